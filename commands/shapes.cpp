// The encoders shared by commands of one shape, driven by the command's table row.

#include "commands/encoders.h"
#include "commands/operands.h"

constexpr std::string_view kStartLineHead = "スクリプト命令　";

// NAME, KEYWAIT, MSGCHG, BG, OBJDEL, BGM, BGMSTOP, SE, SESTOP, MOVIE, AREA, BATTLE, MINIGAME value
//   ->  +0 u8 opcode  +1 u8 value
// The value must begin with a digit and lie in its field's range; BG, MOVIE, AREA and BATTLE need ADV
// mode first.
MessageCode encode_byte_shape(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (command.needs_adv && run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, command.not_a_number);
      refused != 0) {
    return refused;
  }
  emit_byte_command(run.image, opcode(command.id), low8(decimal_value(parameters)));
  return command.success;
}

// VOICE, GOTO value  ->  +0 u8 opcode  +1 u16 value
// The value must begin with a digit and lie in its field's range.
MessageCode encode_word_shape(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, command.not_a_number);
      refused != 0) {
    return refused;
  }
  const std::int32_t value = decimal_value(parameters);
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
  std::size_t operand_at = 0;
  switch (
      emit_flag_command(run.image, opcode(command.id), parameters, command.zero_divisor != 0, &operand_at)) {
    case kNotANumber:
      return refuse(run, parameters, command.not_a_number, 1, operand_at);
    case kNoSeparator:
      return refuse_missing(run, parameters, command.no_separator, 1);
    case kZeroDivisor:
      return refuse(run, parameters, command.zero_divisor, 1, operand_at);
    default:
      return command.success;
  }
}
