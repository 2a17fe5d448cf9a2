// Placeholders until these encoders are built: each refuses its command as on hold.

#include "commands/encoders.h"

// Handles message, choice, jump, wait and condition commands by logging the start line and
// returning a fixed code. No text is read and no record is begun.
MessageCode encode_msg(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_msgn(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_select(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Does not set run.flags.after_goto, which stands for a GOTO that has compiled.
MessageCode encode_goto(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_wait(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Leaves if_count alone, as encode_endif does endif_count, so a refused pair keeps the two in
// step.
MessageCode encode_if(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_endif(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}
