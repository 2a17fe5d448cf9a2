// The flow commands with checks of their own: GOTO and WAIT.

#include <cstdint>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

constexpr MessageCode kGotoNotANumber = 130;
constexpr MessageCode kWaitNotANumber = 132;
constexpr MessageCode kWaitBelow1 = 133;
constexpr MessageCode kWaitAbove255 = 134;

}  // namespace

// GOTO script_id  ->  +0 u8 4  +1 u16 script id
// The last command of a script: the line compiler refuses every command after it.
MessageCode encode_goto(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::int32_t script_id = decimal_value(parameters);
  log_start_line(run, command.log_name);
  if (!is_digit(first_byte(parameters))) {
    return kGotoNotANumber;
  }
  if (script_id > 65535) {
    return code::above_65535;
  }
  begin_record(run.image, 3);
  put_u8(run.image, opcode(command.id));
  put_u16le(run.image, low16(script_id));
  end_record(run.image);
  run.flags.after_goto = 1;
  return command.success;
}

// WAIT n  ->  +0 u8 5  +1 u8 n (1 to 255)
// The range is tested before the digit, so a word (value 0) is refused as below 1.
MessageCode encode_wait(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::int32_t value = decimal_value(parameters);
  log_start_line(run, command.log_name);
  if (value < 1) {
    return kWaitBelow1;
  }
  if (value > 255) {
    return kWaitAbove255;
  }
  if (emit_byte_command(run.image, opcode(command.id), low8(value), parameters) != kAppended) {
    return kWaitNotANumber;
  }
  return command.success;
}
