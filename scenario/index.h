#pragma once
// What the files of a scenario say about each other: each script's number, where it jumps (the
// commands that jump) and what it offers (the answers of a choice), what it says (its messages, with
// their speakers), the flags it sets and tests with the conditions that test them, and the tables' script
// rows with their triggers. A script's facts are read from the records of its lines
// (scenario/script_records.h), through the commands' roles and layouts; a line with a fault gives nothing,
// and the lines after it are read as the compiler would read them without it, so the index of a file being
// edited stays useful. The warnings across files, the language server, the graph and the report read it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/command_table.h"
#include "scenario/script_records.h"

enum class LinkKind : std::uint8_t { go_to, answer };

// A jump to another script: a command that jumps, or an answer of a choice.
struct ScriptLink {
  LinkKind kind = LinkKind::go_to;
  const Command* command = nullptr;  // the line's row
  std::int32_t target = 0;           // the script ID as the game gets it (low 16 bits)
  std::string text;                  // UTF-8: the answer's text; empty for a jump
  std::string question;              // UTF-8: the choice's question; empty for a jump
  SourcePlace at;                    // the target's number in the source
  std::string source;                // UTF-8: the line as stored
};

// A flag named by a command: set (the flag arithmetic changes its first flag) or tested (a condition's
// flag operand, a flag operand of the arithmetic).
struct FlagUse {
  std::int32_t flag = 0;  // as the game gets it (low 16 bits)
  bool sets = false;
  // What a set gives the flag when that is a known number (the arithmetic that sets it to a number
  // operand, as the record keeps it); none for every other set, and for a test.
  std::optional<std::int32_t> value;
  const Command* command = nullptr;
  SourcePlace at;
  std::string source;  // UTF-8: the line as stored
};

// A message box: its speaker (the number of the last command that named one), and its text (UTF-8;
// "/" breaks it into lines).
struct MessageBox {
  std::int32_t speaker = -1;  // -1 when no NAME came before it
  std::string text;
  SourcePlace at;
};

// One kept line of a script, for outlines and listings: every line the normalisation keeps, the ones the
// compiler refuses too.
struct ScriptLine {
  std::int32_t line = 0;
  std::string command;           // as written
  const Command* row = nullptr;  // the command of that spelling, or null
  std::string parameters;        // UTF-8, the rest of the line
  std::int32_t depth = 0;        // blocks around it
  SourcePlace name_at;           // the command name
};

// A condition of a block: its two operands and their comparison, as the record keeps them.
struct ConditionUse {
  std::array<ConditionOperand, 2> operands{};
  std::uint8_t comparison = 0;
  SourcePlace at;      // the condition, from its first "(" to its last ")"
  std::string source;  // UTF-8: the line as stored
};

struct ScriptFacts {
  std::string path;
  std::int32_t number = 0;  // the script ID its compiled file carries (the number its name begins with)
  std::vector<ScriptLink> links;
  std::vector<FlagUse> flags;
  std::vector<ConditionUse> conditions;
  std::vector<MessageBox> messages;
  std::vector<ScriptLine> lines;
};

// A script row of a table: the script a trigger may start.
struct TriggerEntry {
  std::int32_t script_id = 0;  // low 16 bits, as stored
  std::int32_t trigger_type = 0;
  std::int32_t priority = 0;  // as stored: a value above 255 becomes 255
  std::int32_t filter_count = 0;
  SourcePlace at;      // the script ID's column
  std::string source;  // UTF-8: the row as stored
};

struct TableFacts {
  std::string path;
  std::int32_t number = 0;  // the area file's number
  std::vector<TriggerEntry> triggers;
};

// How much of a script the index keeps: everything; only what connects files (links, flags and conditions),
// as the warnings across files tell them; or only the numbers of those, without their places and lines, as
// the warnings across files gather them.
enum class IndexDetail : std::uint8_t { full, connections, numbers };

// `compiled`, when given, is what the compiler made of the script's bytes (their check's), which is then
// not made again.
ScriptFacts index_script(std::string_view path, std::string_view bytes,
                         IndexDetail detail = IndexDetail::full, const CompiledScript* compiled = nullptr);
TableFacts index_table(std::string_view path, std::string_view bytes, IndexDetail detail = IndexDetail::full);

// A scenario's files together, with the scripts found by number.
struct ScenarioIndex {
  std::vector<ScriptFacts> scripts;
  std::vector<TableFacts> tables;
  std::multimap<std::int32_t, std::size_t> script_by_number;  // into `scripts`

  void add_script(ScriptFacts facts);
  void add_table(TableFacts facts);
  // The scripts of that number (several files may claim one number).
  std::vector<const ScriptFacts*> scripts_numbered(std::int32_t number) const;
};
