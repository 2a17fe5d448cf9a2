// Placeholders until these encoders are built: each refuses its command as on hold.

#include "commands/encoders.h"

// Gives stage, picture, sound and screen effect commands one shared answer: log the start line,
// then return the same fixed code. The run is passed on for logging only; the bodies read no
// selector or flag and append nothing to the image. The order matters to a reader of the log, who
// sees which command was reached before its refusal. The ADV body leaves run.flags.adv_mode as it
// was, so it does not switch the mode on.
MessageCode encode_adv(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Does not look at run.flags.adv_mode, so the answer is the same in and out of ADV mode.
MessageCode encode_bg2(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_chtop(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Does not read run.selectors.ch_kind_selector, so the kind of character command makes no
// difference to the result.
MessageCode encode_ch(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_chout(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_showwindow(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_objset(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_chscale(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_chmove(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_bgbright(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_chbright(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_voice(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// With the parameters unread, a missing or out-of-range number is not reported; the on-hold code
// comes back instead.
MessageCode encode_shake(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_flash(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_fade(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_mosaic(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}
