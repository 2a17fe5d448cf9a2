// The encoders shared by commands of one shape, driven by the command's table row.

#include "commands/encoders.h"
#include "commands/operands.h"

constexpr std::string_view kStartLineHead = "スクリプト命令　";

// NAME, KEYWAIT, MSGCHG, BG, OBJDEL, BGM, BGMSTOP, SE, SESTOP, MOVIE, AREA, BATTLE, MINIGAME value
//   ->  +0 u8 opcode  +1 u8 value
// The value must begin with a digit and be at most 255; BG, MOVIE, AREA and BATTLE need ADV mode first.
MessageCode encode_byte_shape(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (command.needs_adv && run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  return emit_result_code(
      emit_byte_command(run.image, opcode(command.id), low8(decimal_value(parameters)), parameters),
      command.not_a_number, command.success);
}

// VOICE, GOTO value  ->  +0 u8 opcode  +1 u16 value
// The value must begin with a digit and be at most 65535.
MessageCode encode_word_shape(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (!is_digit(first_byte(parameters))) {
    return command.not_a_number;
  }
  const std::int32_t value = decimal_value(parameters);
  if (value > 65535) {
    return code::above_65535;
  }
  begin_record(run.image, 3);
  put_u8(run.image, opcode(command.id));
  put_u16le(run.image, low16(value));
  end_record(run.image);
  return command.success;
}

// FLAGSET, FLAGADD, FLAGSUB, FLAGMUL, FLAGDIV, FLAGMOD flag, operand  ->  the flag record
// FLAGDIV and FLAGMOD refuse a literal divisor that begins with 0.
MessageCode encode_flag_arithmetic(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  switch (emit_flag_command(run.image, opcode(command.id), parameters, command.zero_divisor != 0)) {
    case kNotANumber:
      return command.not_a_number;
    case kNoSeparator:
      return command.no_separator;
    case kZeroDivisor:
      return command.zero_divisor;
    default:
      return command.success;
  }
}
