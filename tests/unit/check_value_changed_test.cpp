// W003 against what the compiler writes, for every command of the table and every number its line holds:
// a line written as the decompiler writes lines ("SPELLING a, b, c") is compiled, its record read back,
// and a value that reads back as another is warned of at its column, with the value the game gets; a
// line that reads back as itself gets no W003.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "check/check.h"
#include "decompile/decompile.h"
#include "language/command_table.h"

namespace {

// A line with "{}" where each number goes, from the first to the last.
std::vector<std::string> line_forms(const Command& command) {
  const std::string spelling(command.spelling);
  switch (command.layout->shape) {
    case RecordShape::message:
    case RecordShape::no_record:
      return {};
    case RecordShape::name_and_message:
      return {spelling + " {}, \"a\""};
    case RecordShape::choice:
      return {spelling + " \"q\", \"a\", {}", spelling + " \"q\", \"a\", 1, \"b\", {}"};
    case RecordShape::flag_arithmetic:
      return {spelling + " {}, {}", spelling + " {}, FLAG{}"};
    case RecordShape::condition:
      return {"IF ({} == {})", "IF (FLAG({}) < {})", "IF (ITEM1({}) >= FLAG({}))", "IF ({} <= ITEM2({}, {}))",
              "IF (ITEM3({}, {}) > {})"};
    default:
      break;
  }
  std::string form = spelling;
  for (std::size_t i = 0; i < command.layout->parameter_count; ++i) {
    form += i == 0 ? " {}" : ", {}";
  }
  return {form};
}

std::size_t holes(const std::string& form) {
  std::size_t count = 0;
  for (std::size_t at = form.find("{}"); at != std::string::npos; at = form.find("{}", at + 2)) {
    ++count;
  }
  return count;
}

// The form with its numbers put in; `column` gets the 1-based column of number `marked`.
std::string filled(const std::string& form, const std::vector<std::string>& numbers, std::size_t marked,
                   std::int32_t& column) {
  std::string line;
  std::size_t from = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const std::size_t at = form.find("{}", from);
    line += form.substr(from, at - from);
    if (i == marked) {
      column = static_cast<std::int32_t>(line.size() + 1);
    }
    line += numbers[i];
    from = at + 2;
  }
  return line + form.substr(from);
}

struct CompiledLine {
  bool compiles = false;
  std::string read_back;
};

// The line behind an ADV (which some commands need), and an IF closed.
std::string script_of(const std::string& line) {
  return "ADV\n" + line + "\n" + (line.starts_with("IF ") ? "ENDIF\n" : "");
}

// The line compiled, and its record read back.
CompiledLine compile_and_read(const std::string& line) {
  const std::string source = script_of(line);
  const Compiled compiled = compile_source(FileKind::script, as_bytes(source));
  if (!compiled.ok) {
    return {};
  }
  const Reading reading = read_compiled(FileKind::script, compiled.bytes);
  EXPECT_TRUE(reading.ok() && reading.lines.size() >= 2) << line;
  return {true, reading.ok() && reading.lines.size() >= 2 ? reading.lines[1].text : std::string()};
}

// The W003 of the line (line 2, behind the ADV), as "column: message".
std::vector<std::string> value_warnings(const std::string& line) {
  const std::string source = script_of(line);
  std::vector<std::string> found;
  for (const Diagnostic& d :
       check_bytes("12.txt", as_bytes(source), CheckOptions{.language = Language::english})) {
    if (d.code == "W003") {
      found.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message);
    }
  }
  return found;
}

// The numbers put into every place: each field width's edges, beyond them, and below 0.
const std::vector<std::string> kValues = {"0",     "1",   "44",    "127",   "128",        "255",
                                          "256",   "300", "32767", "32768", "65535",      "65536",
                                          "70000", "-1",  "-129",  "-5",    "2147483647", "99999999999"};

}  // namespace

TEST(CheckValueChanged, EveryNumberOfEveryCommandThatReadsBackAsAnotherIsWarnedOf) {
  std::size_t changed = 0;
  std::size_t kept = 0;
  for (const Command& command : command_table()) {
    for (const std::string& form : line_forms(command)) {
      const std::size_t count = holes(form);
      if (count == 0) {
        continue;  // no number to change
      }
      // The other numbers: the first of these with which the line compiles and reads back as itself.
      std::optional<std::vector<std::string>> base;
      for (const char* value : {"1", "0", "2", "3"}) {
        std::int32_t ignored = 0;
        const std::vector<std::string> candidate(count, value);
        const std::string line = filled(form, candidate, count, ignored);
        if (const CompiledLine compiled = compile_and_read(line);
            compiled.compiles && compiled.read_back == line) {
          base = candidate;
          break;
        }
      }
      ASSERT_TRUE(base.has_value()) << form << ": no line of small numbers compiles";
      for (std::size_t place = 0; place < count; ++place) {
        for (const std::string& value : kValues) {
          std::vector<std::string> numbers = *base;
          numbers[place] = value;
          std::int32_t column = 0;
          const std::string line = filled(form, numbers, place, column);
          const CompiledLine compiled = compile_and_read(line);
          if (!compiled.compiles) {
            continue;  // refused: an error, no warning
          }
          const std::vector<std::string> warnings = value_warnings(line);
          if (compiled.read_back == line) {
            ++kept;
            EXPECT_EQ(warnings, std::vector<std::string>{}) << line;
            continue;
          }
          ++changed;
          // The number the game gets stands where this one stood in the line read back, whose text before
          // it is the line's own.
          const auto start = static_cast<std::size_t>(column - 1);
          ASSERT_EQ(compiled.read_back.substr(0, start), line.substr(0, start)) << line;
          std::size_t got_end = start + (compiled.read_back[start] == '-' ? 1 : 0);
          while (got_end < compiled.read_back.size() && is_digit(compiled.read_back[got_end])) {
            ++got_end;
          }
          const std::string got = compiled.read_back.substr(start, got_end - start);
          ASSERT_EQ(warnings.size(), 1u) << line << " reads back as " << compiled.read_back;
          const std::string expected_start = "2:" + std::to_string(column) + ": " + value + " does not fit ";
          EXPECT_EQ(warnings[0].substr(0, expected_start.size()), expected_start) << line;
          EXPECT_TRUE(warnings[0].ends_with(": the game gets " + got))
              << line << " reads back as " << compiled.read_back << ", warned: " << warnings[0];
        }
      }
    }
  }
  // Both sides are met many times over (a guard against a table that stops giving lines).
  EXPECT_GT(changed, 100u);
  EXPECT_GT(kept, 100u);
}

TEST(CheckValueChanged, TheHandWrittenEncodersFieldsAndTheWidthTheyKeep) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"FLAGSET 70000, 1", {"2:9: 70000 does not fit in two bytes: the game gets 4464"}},
      {"FLAGSET 1, FLAG70000", {"2:16: 70000 does not fit in two bytes: the game gets 4464"}},
      {"IF (FLAG(1) == 300)", {"2:16: 300 does not fit in one byte: the game gets 44"}},
      {"SELECT \"q\", \"a\", 70000", {"2:18: 70000 does not fit in two bytes: the game gets 4464"}},
      {"CHL 65536", {"2:5: 65536 does not fit in two bytes: the game gets 0"}},
      {"FLAGSET -1, 1", {"2:9: -1 does not fit in two bytes: the game gets 65535"}},
      {"FLAGSET 4464, 1", {}},
      {"IF (FLAG(300) == 44)", {}},
      {"SELECT \"70000\", \"a\", 1", {}},
  };
  for (const auto& [line, expected] : cases) {
    EXPECT_EQ(value_warnings(line), expected) << line;
  }
}

TEST(CheckValueChanged, ALineWithoutNumbersLeavesTheNextLinesRecordInItsPlace) {
  // A line without digits is passed over by the size of its record: the next line's record must still
  // be read where it begins.
  for (const Command& command : command_table()) {
    for (const std::string& form : line_forms(command)) {
      if (holes(form) != 0 || has_role(command, Role::closes_block)) {
        continue;
      }
      const std::string source = "ADV\n" + form + "\nCHOLL 300\n";
      std::vector<std::string> found;
      for (const Diagnostic& d :
           check_bytes("12.txt", as_bytes(source), CheckOptions{.language = Language::english})) {
        found.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code);
      }
      EXPECT_EQ(found, std::vector<std::string>{"3:7 W003"}) << form;
    }
  }
}
