#include "script/compiler.h"

#include <cstring>
#include <string>

#include "commands/operands.h"

namespace {

constexpr std::int32_t kLargestImage = 65535;

}  // namespace

bool compile_script(ScriptRun& run) {
  run.image.image_length = 2;
  run.image.write_position = 2;
  const std::string_view text = run.source.text();
  std::size_t line = 0;
  for (std::int32_t i = 0; i < run.source.normalised_line_count; ++i) {
    if (report_code(run.diag, compile_line(text.substr(line), run))) {
      return false;
    }
    // The next line begins after this one's LF (memchr itself: for a short line, the checks that
    // string_view::find and substr wrap around it cost more than the search).
    const void* line_feed = std::memchr(text.data() + line, '\n', text.size() - line);
    line = line_feed == nullptr
               ? text.size()
               : static_cast<std::size_t>(static_cast<const char*>(line_feed) - text.data()) + 1;
  }
  if (run.flags.if_count != run.flags.endif_count) {
    report_code(run.diag, code::unbalanced_if);
    return false;
  }
  if (run.image.image_length > kLargestImage) {
    // The header holds 16 bits: a longer image cannot be loaded.
    log_line(run.diag, "コンパイルしたスクリプトが大きすぎます（" + std::to_string(run.image.image_length) +
                           "バイト）。65535バイト以内に収めてください。");
    report_code(run.diag, code::output_size_mismatch);
    return false;
  }
  store_header(run.image);
  return true;
}

MessageCode compile_line(std::string_view line, ScriptRun& run) {
  std::size_t name_end = 0;
  while (name_end < line.size() && line[name_end] != ' ' && line[name_end] != '\n') {
    ++name_end;
  }
  const std::string_view name = line.substr(0, name_end);
  const Command* command = lookup_command(name, run.selectors);
  if (command == nullptr) {
    log_line(run.diag, "スクリプト命令が間違っています。");
    log_line(run.diag, name);
    return code::unknown_command;
  }
  return dispatch_command(*command, line.substr(skip_blanks(line, name_end)), run);
}

MessageCode dispatch_command(const Command& command, std::string_view parameters, ScriptRun& run) {
  if (run.flags.after_goto == 1) {
    return code::after_goto;
  }
  return command.encode(parameters, run, command);
}
