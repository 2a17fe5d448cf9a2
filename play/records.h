#pragma once
// The records of a script as the player runs them: each record of the compiled image with its command's
// row, the values its layout gives and the source line that wrote it. A source is compiled in memory
// first and its image read back, so a source and its compiled file give the same records.
//
// Kept thin over decompile/: the decompiler's reader proves the image well formed and the source listing
// places each record on its line; this file only reads each record's values through its layout.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decompile/record_values.h"
#include "language/command_table.h"

// An IF operand and its kind, as the record stores them (decompile/record_values.h).
using PlayOperandKind = OperandKind;
using PlayOperand = ConditionOperand;

struct PlayAnswer {
  std::string text{};  // CP932
  std::int64_t script = 0;
};

struct PlayRecord {
  const Command* command = nullptr;  // the row the record's bytes pick
  std::size_t offset = 0;            // of its opcode in the image
  std::int32_t line = 0;             // the source line that wrote it, from 1; 0 for a compiled file
  // The numbers of its parameters, in the order of the source line, as the record keeps them.
  std::vector<std::int64_t> parameters{};
  bool operand_is_flag = false;  // a flag command's operand names a flag
  std::string text{};            // a message, a choice's question (CP932)
  std::vector<PlayAnswer> answers{};
  std::array<PlayOperand, 2> operands{};  // an IF's left and right
  std::uint8_t comparison = 0;            // an IF's: == 0, <= 1, >= 2, < 3, > 4
};

struct PlayScript {
  std::vector<PlayRecord> records{};
  std::optional<std::string> problem{};  // UTF-8: why the script cannot run (it does not compile, ...)
};

// The records of a compiled image.
PlayScript image_script(std::span<const unsigned char> image);

// The records of a source, compiled in memory, each with its line.
PlayScript source_script(std::span<const unsigned char> source);

// A script row of an area table: the script a trigger may start, and its filters.
struct PlayFilter {
  std::int64_t kind = 0;
  std::array<std::int64_t, 3> values{};
};
struct PlayTrigger {
  std::int64_t script = 0;
  std::int64_t trigger_type = 0;
  std::int64_t priority = 0;
  std::vector<PlayFilter> filters{};
};
struct PlayTable {
  std::vector<PlayTrigger> triggers{};
  std::optional<std::string> problem{};
};

// The script rows of an area file, or of a table compiled in memory.
PlayTable area_table(std::span<const unsigned char> area);
PlayTable source_table(std::span<const unsigned char> source);
