#include "script/compiler.h"

#include <string>

#include "commands/operands.h"
#include "driver/scan.h"

namespace {

constexpr std::int32_t kLargestImage = 65535;

}  // namespace

// Flattened: the line compiler and the small routines it calls run inside the loop over the lines
// rather than as calls of their own, once for every line.
[[gnu::flatten]] bool compile_script(ScriptRun& run) {
  run.image.image_length = 2;
  run.image.write_position = 2;
  const std::string_view text = run.source.text();
  const char* line = text.data();
  const char* const text_end = line + text.size();
  for (std::int32_t i = 0; i < run.source.normalised_line_count; ++i) {
    const std::size_t rest = static_cast<std::size_t>(text_end - line);
    if (report_code(run.diag, compile_line(std::string_view(line, rest), run))) {
      return false;
    }
    // The next line begins after this one's LF.
    line = find_byte(line, text_end, '\n');
    line += line == text_end ? 0 : 1;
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
  const char* const start = line.data();
  const char* const end = start + line.size();
  const char* at = find_either(start, end, ' ', '\n');
  const std::string_view name(start, static_cast<std::size_t>(at - start));
  const Command* command = lookup_command(name, run.selectors);
  if (command == nullptr) {
    log_line(run.diag, "スクリプト命令が間違っています。");
    log_line(run.diag, name);
    return code::unknown_command;
  }
  while (at != end && *at == ' ') {
    ++at;
  }
  return dispatch_command(*command, std::string_view(at, static_cast<std::size_t>(end - at)), run);
}

MessageCode dispatch_command(const Command& command, std::string_view parameters, ScriptRun& run) {
  if (run.flags.after_goto == 1) {
    return code::after_goto;
  }
  return command.encode(parameters, run, command);
}
