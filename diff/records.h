#pragma once
// The records of one side of a diff: a compiled script's commands or a table's rows, each as the
// canonical line the decompiler reads it back into, with its place in the file it came from. A source is
// compiled in memory and its image read back through the same readers, so a source and the file it
// compiles to give the same records; only their places differ.
//
// A thin reader over decompile/: the records and their places are all it takes from there.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decompile/decompile.h"
#include "language/command_table.h"

struct DiffRecord {
  std::string text{};                // the canonical line (CP932): a command line, a script row, a filter row
  const Command* command = nullptr;  // a script's record: the command the line spells
  std::size_t line = 0;              // from 1: the source line; in a compiled file, the record's number
  std::size_t offset = 0;            // of the record's first byte in the compiled file
  std::int32_t depth = 0;            // the IF blocks around a script's record
};

struct DiffSide {
  std::string shown{};  // the name printed for it (UTF-8)
  FileKind kind = FileKind::script;
  bool present = true;  // false for the missing side of a file only in one folder
  std::vector<DiffRecord> records{};
  std::string problem{};  // UTF-8: why its records could not be read, or empty
};

// The side of bytes that are a source (`source`) or a compiled file of that kind; no bytes give an
// absent side without records.
DiffSide read_diff_side(std::string shown, FileKind kind, bool source,
                        const std::optional<std::vector<unsigned char>>& bytes);
