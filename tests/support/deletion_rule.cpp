#include "support/deletion_rule.h"

#include <span>

#include "base/file_io.h"
#include "filter/filter_csv.h"
#include "script/pipeline.h"

MessageCode compiled_code(std::string_view path, std::string_view bytes) {
  SilentConsole console;
  KeepingStopSink sink;
  Diagnostics diag(console, sink);
  const std::span<const unsigned char> input(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size());
  if (path.ends_with(".csv")) {
    FilterRun run;
    const MessageCode code = compile_filter_bytes(input, run, diag);
    return code == code::extraction_done ? 0 : code;
  }
  ScriptRun run(diag);
  Stream stream = memory_input(input);
  return compile_script_stream(stream, run) ? 0 : diag.stopped_with;
}

std::optional<std::string> deletion_rule_broken(std::string_view path, std::string_view bytes,
                                                const std::vector<Diagnostic>& diagnostics, bool complete) {
  // The lines as stored, each with its LF; the last one may have none.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
    lines.push_back(bytes.substr(start, lf + 1 - start));
    start = lf + 1;
  }
  lines.push_back(bytes.substr(start));
  std::vector<bool> deleted(lines.size(), false);
  auto remaining = [&] {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!deleted[i]) {
        text += lines[i];
      }
    }
    return text;
  };
  // A script's size stop ends the rule: deleting the line that crossed the limit is no fix.
  bool size_stop = false;
  std::size_t step = 0;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity != Severity::error) {
      continue;
    }
    ++step;
    if (size_stop) {
      return "error " + std::to_string(step) + " follows the size stop, which ends the rule";
    }
    const MessageCode code = compiled_code(path, remaining());
    const std::string expected = code == 0 ? "success" : error_code_name(code);
    if (expected != diagnostic.code) {
      return "error " + std::to_string(step) + " is " + diagnostic.code + " at line " +
             std::to_string(diagnostic.line) + ", the compiler gives " + expected;
    }
    const auto line = static_cast<std::size_t>(diagnostic.line);
    if (line == 0 || line > lines.size() || deleted[line - 1]) {
      return "error " + std::to_string(step) + " names line " + std::to_string(line) +
             ", which is no line left in the file";
    }
    size_stop = !path.ends_with(".csv") && code == code::output_size_mismatch;
    deleted[line - 1] = !size_stop;
  }
  if (complete && !size_stop) {
    const std::string rest = remaining();
    // A table whose rows were all taken out has no row, which no deletion can mend.
    const std::string_view read = std::string_view(rest).substr(0, rest.find('\x1A'));
    const bool no_row_left = path.ends_with(".csv") && read.find_first_not_of("\r\n") == std::string::npos;
    if (const MessageCode code = compiled_code(path, rest); code != 0 && !no_row_left) {
      return "with every reported line deleted the compiler still gives " + error_code_name(code);
    }
  }
  return std::nullopt;
}
