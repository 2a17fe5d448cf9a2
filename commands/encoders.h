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

// NONE, TXTDELETE, SKIPSTOP, VOICESTOP, ALCHEMY, BATTLETUTORIAL, RESULT, GCHANCE, SUBTITLE, SUBDISPON,
// SUBDISPOFF  ->  +0 u8 opcode
// Whatever follows the name is ignored; ALCHEMY and BATTLETUTORIAL need ADV mode first. Defined here so
// that the line loop runs it inside itself (dispatch_command).
inline MessageCode encode_parameterless(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (command.needs_adv && run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  emit_bytes_command(run.image, opcode(command.id), {}, std::nullopt);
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
