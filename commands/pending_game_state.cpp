// Placeholders until these encoders are built: each refuses its command as on hold.

#include "commands/encoders.h"

// Answers each of its commands in the same two steps: the start line goes to the log under the
// command's log name, then a fixed code goes back to the caller. The parameter text is left
// unnamed because no body reads it, so well-formed and malformed parameters get the same answer.
// No body opens a record, sets a flag or fills run.failure.
MessageCode encode_money(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_item(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_dateadd(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_party(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_friendship(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_fqparam(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Leaves run.flags.delivery_select_active as it was, so refusing this command does not change what
// later lines find there.
MessageCode encode_delivery_select(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_delivery_item_sub(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_quest_set(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_quest_cancel(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

// Logging comes before the return, so the log names the command even though it is refused.
MessageCode encode_rumor_set(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}

MessageCode encode_rumor_cancel(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  return code::on_hold;
}
