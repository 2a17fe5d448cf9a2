#pragma once
// Two versions of a scenario's files compared by what they compile to. A script's records are aligned
// command by command (a longest common subsequence over the records), so formatting, comments and
// spellings that compile alike are no change; a table's script rows are compared as a collection of sets
// (a set: its script row and its filters), so rows in another order are no change either. Each hunk is
// classed by the roles of the commands it changes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diff/records.h"

// What a change touches; a hunk may touch several.
enum class DiffClass : std::uint8_t {
  text = 1 << 0,   // a message, its speaker, a question or an answer
  flow = 1 << 1,   // a GOTO, the scripts of a SELECT, an IF's condition, its block, a flag set
  stage = 1 << 2,  // every other command
  sound = 1 << 3,  // music, sounds and voices
  table = 1 << 4,  // a table's rows: its sets' triggers, priorities and filters
};
using DiffClasses = std::uint8_t;
inline constexpr DiffClasses kEveryClass = 0x1F;

struct DiffClassName {
  DiffClass value;
  std::string_view name;
};
inline constexpr DiffClassName kDiffClassNames[] = {{DiffClass::text, "text"},
                                                    {DiffClass::flow, "flow"},
                                                    {DiffClass::stage, "stage"},
                                                    {DiffClass::sound, "sound"},
                                                    {DiffClass::table, "table"}};

// The classes in the order of kDiffClassNames, joined by ", ".
std::string class_names(DiffClasses classes);

// A line of a hunk: a record of both sides (' '), of the old side only ('-') or of the new side only
// ('+'), by its place in the records of its sides.
struct DiffLine {
  char mark = ' ';
  std::size_t old_record = 0;  // for ' ' and '-'
  std::size_t new_record = 0;  // for ' ' and '+'
};

// Where a hunk stands in one side: the line of its first record and how many records it holds there.
struct HunkPlace {
  std::size_t line = 0;  // 0 with count 0: before the first line
  std::size_t count = 0;
  std::size_t offset = 0;  // of its first record in the compiled file
};

struct Hunk {
  DiffClasses classes = 0;
  std::string_view change{};  // for a table's set: "added", "removed" or "changed"
  HunkPlace old_place{};
  HunkPlace new_place{};
  std::vector<DiffLine> lines{};
};

struct FileDiff {
  std::string key{};  // "script 12", "table 12"
  DiffSide old_side{};
  DiffSide new_side{};
  std::vector<Hunk> hunks{};
  std::size_t removed = 0;  // records of the old side that the new one lacks
  std::size_t added = 0;
};

// The hunks of two sides of one kind, each with up to `context` equal records before and after it.
FileDiff diff_sides(std::string key, DiffSide old_side, DiffSide new_side, std::size_t context);

// The classes of a record of this command when it stands alone.
DiffClasses command_classes(const Command& command);

// The files of two folders (or two files) paired for a diff: scripts by their number, tables by their
// area. A folder holding both the source and the compiled file of one number is compared through the
// source.
struct DiffPair {
  std::string key{};
  FileKind kind = FileKind::script;
  std::string old_path{};  // empty when only the new folder has it
  bool old_source = false;
  std::string new_path{};  // empty when only the old folder has it
  bool new_source = false;
};

// The kind of a file by its name (".csv" and "areaN.dat" tables, any other a script) and whether it is a
// source.
struct NamedKind {
  FileKind kind = FileKind::script;
  bool source = true;
};
NamedKind named_kind(std::string_view path);

// What pairs a file with its other version: its name without the extension, and without "area" for a
// compiled table ("12.txt", "12.dat": "12"; "12.csv", "area12.dat": "12").
std::string file_key(std::string_view path, const NamedKind& named);

// The pairs of the two lists of files, in the order of their keys: scripts, then tables, each by number.
std::vector<DiffPair> pair_files(const std::vector<std::string>& old_files,
                                 const std::vector<std::string>& new_files);
