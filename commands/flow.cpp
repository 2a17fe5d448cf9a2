// The flow commands with checks of their own: GOTO and WAIT.

#include <cstdint>

#include "commands/encoders.h"
#include "commands/operands.h"

// GOTO script_id  ->  +0 u8 4  +1 u16 script id (the 16-bit number shape)
// The last command of a script: the line compiler refuses every command after it.
MessageCode encode_goto(std::string_view parameters, ScriptRun& run, const Command& command) {
  const MessageCode result = encode_word_shape(parameters, run, command);
  if (result == command.success) {
    run.flags.after_goto = 1;
  }
  return result;
}

// WAIT n  ->  +0 u8 5  +1 u8 n (in its field's range, 1 to 255)
// The range is tested before the digit, so a word (value 0) is refused as below 1.
MessageCode encode_wait(std::string_view parameters, ScriptRun& run, const Command& command) {
  const FieldLayout& time = field_of(command, 0);
  const std::int32_t value = decimal_value(parameters);
  log_start_line(run, command);
  if (const MessageCode refused = field_refusal(time, value); refused != 0) {
    return refuse_value(run, parameters, refused, time, 0, value);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::wait_not_a_number, 0, 0);
  }
  emit_byte_command(run.image, opcode(command.id), low8(value));
  return command.success;
}
