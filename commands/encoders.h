#pragma once
// Every encoder of the script language. Each checks its parameter text in a fixed order, appends its
// record by the appending rule and returns its success code, or an error code with the image unchanged.

#include <string_view>

#include "base/log.h"
#include "commands/operands.h"
#include "commands/script_run.h"
#include "language/command_table.h"

// What the start line begins with, before the command's name (shapes.cpp).
extern const std::string_view kStartLineHead;

// Logs the start line: kStartLineHead and the command's name as the table gives it.
inline void log_start_line(ScriptRun& run, const Command& command) {
  log_line(run.diag, LastingText{kStartLineHead}, LastingText{command.log_name});
}

// Records what an encoder refuses and gives its code: the parameter (from 0, or Failure::kNoParameter),
// the byte of the text `text` where it stands (or where a missing one should), and the numbers that
// tell the refusal. Only a refusal records; a line that compiles leaves the record as it was.
inline MessageCode refuse(ScriptRun& run, std::string_view text, MessageCode code, std::uint8_t parameter,
                          std::size_t at, std::initializer_list<std::int32_t> numbers = {},
                          FailureNumbers says = FailureNumbers::none) {
  run.failure = Failure(code, parameter, at, numbers, says);
  run.failure_text = text.data();
  return code;
}

// A value outside its field's range: its numbers are the value, the lowest and the highest accepted.
inline MessageCode refuse_value(ScriptRun& run, std::string_view text, MessageCode code,
                                const FieldLayout& field, std::size_t at, std::int32_t value) {
  return refuse(run, text, code, field.parameter, at, {value, field.min, field.max}, FailureNumbers::range);
}

// The layout's field of the command's parameter `parameter`, which its encoder checks or stores.
inline const FieldLayout& field_of(const Command& command, std::uint8_t parameter) {
  return *parameter_field(*command.layout, parameter);
}

// The test of the number that the text begins with, as the field of the command's parameter
// `parameter` checks it (check_number), recorded when it fails; 0 when it passes.
inline MessageCode refuse_number(ScriptRun& run, std::string_view text, const Command& command,
                                 std::uint8_t parameter, MessageCode not_a_number, std::size_t at = 0) {
  const FieldLayout& field = field_of(command, parameter);
  const MessageCode refused = check_number(text.substr(at), field, not_a_number);
  if (refused == not_a_number) {
    return refuse(run, text, refused, parameter, at);
  }
  if (refused != 0) {
    return refuse_value(run, text, refused, field, at, decimal_value(text.substr(at)));
  }
  return 0;
}

// A separator that the line lacks before the parameter `parameter`: where the line's text ends.
inline MessageCode refuse_missing(ScriptRun& run, std::string_view text, MessageCode code,
                                  std::uint8_t parameter) {
  return refuse(run, text, code, parameter, said_end(text), {parameter}, FailureNumbers::separator);
}

// A refusal of next_parameter or next_parameters, recorded.
inline MessageCode refuse_parameter(ScriptRun& run, std::string_view text, const Command& command,
                                    const Parameter& parameter) {
  if (const FieldLayout* field = parameter_field(*command.layout, parameter.index);
      field != nullptr && field->conversion == Conversion::checked &&
      field_refusal(*field, parameter.value) == parameter.error) {
    return refuse_value(run, text, parameter.error, *field, parameter.position, parameter.value);
  }
  if (parameter.no_separator) {
    return refuse_missing(run, text, parameter.error, parameter.index);
  }
  return refuse(run, text, parameter.error, parameter.index, parameter.position);
}

// NONE, TXTDELETE, SKIPSTOP, VOICESTOP, ALCHEMY, BATTLETUTORIAL, RESULT, GCHANCE, SUBTITLE, SUBDISPON,
// SUBDISPOFF  ->  +0 u8 opcode
// Whatever follows the name is ignored; ALCHEMY and BATTLETUTORIAL need ADV mode first. Defined here so
// that the line loop runs it inside itself (dispatch_command).
inline MessageCode encode_parameterless(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (command.needs_adv && run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  emit_bytes_command(run.image, opcode(command.id), {});
  return command.success;
}

// Shapes shared by many commands, driven by their table row (commands/shapes.cpp).
MessageCode encode_byte_shape(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_word_shape(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_flag_arithmetic(std::string_view parameters, ScriptRun& run, const Command& command);

// Text and choice commands (commands/text.cpp).
MessageCode encode_msg(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_msgn(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_select(std::string_view parameters, ScriptRun& run, const Command& command);

// Flow and wait commands (commands/flow.cpp).
MessageCode encode_goto(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_wait(std::string_view parameters, ScriptRun& run, const Command& command);

// Conditional blocks (commands/conditional.cpp).
MessageCode encode_if(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_endif(std::string_view parameters, ScriptRun& run, const Command& command);

// Stage and character commands (commands/stage.cpp).
MessageCode encode_adv(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_bg2(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_chtop(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_ch(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_chout(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_showwindow(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_objset(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_chscale(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_chmove(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_bgbright(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_chbright(std::string_view parameters, ScriptRun& run, const Command& command);

// Sound, movie and screen-effect commands (commands/effects.cpp).
MessageCode encode_shake(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_flash(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_fade(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_mosaic(std::string_view parameters, ScriptRun& run, const Command& command);

// Game-state commands (commands/game_state.cpp).
MessageCode encode_money(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_item(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_dateadd(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_party(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_amount(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_delivery_select(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_delivery_item_sub(std::string_view parameters, ScriptRun& run, const Command& command);
MessageCode encode_quest_rumor(std::string_view parameters, ScriptRun& run, const Command& command);
