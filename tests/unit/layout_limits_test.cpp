// The record layouts are what the encoders check: for every checked field of every command, its highest
// value compiles, one above it is refused with the field's `above` code and one below its lowest with
// its `below` code, each recorded with the parameter and the value. A layout and its encoder that part
// ways fail here, and so cannot give the docs or the hover a wrong code.

#include <gtest/gtest.h>

#include <string>

#include "base/console.h"
#include "commands/script_run.h"
#include "language/command_table.h"
#include "script/compiler.h"

namespace {

// A value the field takes: its lowest for a checked one; for one cut to its width a number that keeps
// FLASH's first x 2 < second x 6 for every first it takes.
std::int32_t accepted(const FieldLayout& field) {
  return field.conversion == Conversion::checked ? field.min : 200;
}

// The command's line with `value` for the parameter `parameter` and accepted values for the others.
std::string line_with(const Command& command, std::uint8_t parameter, std::int32_t value) {
  std::string line(command.spelling);
  const RecordLayout& layout = *command.layout;
  for (std::uint8_t i = 0; i < layout.parameter_count; ++i) {
    const FieldLayout* field = parameter_field(layout, i);
    line += i == 0 ? " " : ", ";
    // A parameter without a field is a quoted text (MSGN's).
    line += i == parameter ? std::to_string(value) : field ? std::to_string(accepted(*field)) : "\"a\"";
  }
  return line;
}

struct Compiled {
  MessageCode code = 0;
  Failure failure;
};

// Compiles the line behind an ADV line, as the checking road does, line by line.
Compiled compile(const std::string& line) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  ScriptRun run(diag);
  const std::string adv = "ADV\n" + line + "\n\n";
  compile_line(adv, run);
  const std::string text = line + "\n\n";
  const MessageCode code = compile_line(text, run);
  return {code, run.failure};
}

TEST(LayoutLimits, EveryCheckedFieldIsWhatItsEncoderChecks) {
  int fields = 0;
  for (const Command& command : command_table()) {
    for (const FieldLayout& field : command.layout->field_list()) {
      if (field.source != FieldSource::parameter || field.conversion != Conversion::checked) {
        continue;
      }
      ++fields;
      const std::string highest = line_with(command, field.parameter, field.max);
      EXPECT_EQ(compile(highest).code, command.success) << highest;
      struct Refused {
        std::int32_t value;
        MessageCode code;
      };
      for (const Refused refused :
           {Refused{field.max + 1, field.above}, Refused{field.min - 1, field.below}}) {
        if (refused.code == 0) {
          continue;  // no test on this side
        }
        const std::string line = line_with(command, field.parameter, refused.value);
        const Compiled compiled = compile(line);
        EXPECT_EQ(compiled.code, refused.code) << line;
        EXPECT_EQ(compiled.failure.code, refused.code) << line;
        EXPECT_EQ(compiled.failure.parameter, field.parameter) << line;
        EXPECT_EQ(compiled.failure.says, FailureNumbers::range) << line;
        EXPECT_EQ(compiled.failure.number(0), refused.value) << line;
        EXPECT_EQ(compiled.failure.number(1), field.min) << line;
        EXPECT_EQ(compiled.failure.number(2), field.max) << line;
        // The place is the refused number's first byte (its sign for a negative one).
        const std::string text = std::to_string(refused.value);
        EXPECT_EQ(line.substr(compiled.failure.at, text.size()), text) << line;
      }
    }
  }
  EXPECT_GT(fields, 0);
}

}  // namespace
