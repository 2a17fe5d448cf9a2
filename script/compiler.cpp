#include "script/compiler.h"

#include <algorithm>
#include <string>

#include "base/scan.h"
#include "commands/bindings.h"
#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

// A line's command name, up to its first blank or LF, and where the name ends.
struct LineName {
  std::string_view name;
  const char* end = nullptr;
};

LineName line_name(std::string_view line) {
  const char* const start = line.data();
  const char* const end = find_either(start, start + line.size(), ' ', '\n');
  return {std::string_view(start, static_cast<std::size_t>(end - start)), end};
}

// Compiles the line whose name has been found: `line_end` is the end of the text the line runs on to.
MessageCode compile_named_line(const LineName& name, const char* line_end, ScriptRun& run) {
  const Command* command = find_command(name.name);
  if (command == nullptr) {
    log_line(run.diag, "スクリプト命令が間違っています。");
    log_line(run.diag, name.name);
    return code::unknown_command;
  }
  select_variant(*command, run.selectors);
  const char* at = name.end;
  while (at != line_end && *at == ' ') {
    ++at;
  }
  return dispatch_command(*command, std::string_view(at, static_cast<std::size_t>(line_end - at)), run);
}

}  // namespace

// Flattened: the line compiler and the small routines it calls run inside the loop over the lines
// rather than as calls of their own, once for every line.
[[gnu::flatten]] bool compile_script(ScriptRun& run) {
  start_image(run.image);
  const std::string_view text = run.source.text();
  const char* line = text.data();
  const char* const text_end = line + text.size();
  for (std::int32_t i = 0; i < run.source.normalised_line_count; ++i) {
    const LineName name = line_name(std::string_view(line, static_cast<std::size_t>(text_end - line)));
    if (report_code(run.diag, compile_named_line(name, text_end, run))) {
      return false;
    }
    // The next line begins after this one's LF, which often ends the name itself.
    line = name.end != text_end && *name.end == '\n' ? name.end : find_byte(name.end, text_end, '\n');
    line += line == text_end ? 0 : 1;
  }
  if (run.flags.if_count != run.flags.endif_count) {
    report_code(run.diag, code::unbalanced_if);
    return false;
  }
  if (run.image.image_length > kLargestImageLength) {
    log_line(run.diag, image_too_large_line(run.image.image_length));
    report_code(run.diag, code::output_size_mismatch);
    return false;
  }
  store_header(run.image);
  return true;
}

std::string image_too_large_line(std::int32_t length) {
  return "コンパイルしたスクリプトが大きすぎます（" + std::to_string(length) +
         "バイト）。65535バイト以内に収めてください。";
}

MessageCode compile_line(std::string_view line, ScriptRun& run) {
  run.failure = Failure();
  run.failure_text = nullptr;
  const MessageCode code = compile_named_line(line_name(line), line.data() + line.size(), run);
  if (code < kFirstErrorCode) {
    return code;
  }
  if (run.failure.code != code || run.failure_text == nullptr) {
    // Refused before an encoder read a parameter (an unknown name, a command after GOTO, ADV mode): the
    // command's name.
    run.failure = Failure(code, Failure::kNoParameter, 0);
  } else {
    // The place counts from the text the encoder read; on the line, it lies within what the line says.
    const auto from = static_cast<std::size_t>(run.failure_text - line.data());
    run.failure.at = std::min(from + run.failure.at, said_end(line));
  }
  return code;
}

MessageCode dispatch_command(const Command& command, std::string_view parameters, ScriptRun& run) {
  if (run.flags.after_goto == 1) {
    return code::after_goto;
  }
  const Encoder encode = encoder_of(command);
  if (encode == encode_parameterless) {
    return encode_parameterless(parameters, run, command);  // the commonest encoder, inside the line loop
  }
  return encode(parameters, run, command);
}
