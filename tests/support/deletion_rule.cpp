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
  // A table whose rows were all taken out has no row, which no deletion can mend.
  const auto no_row_left = [&](const std::string& rest) {
    const std::string_view read = std::string_view(rest).substr(0, rest.find('\x1A'));
    return path.ends_with(".csv") && read.empty();
  };
  // A script's size stop ends the rule too: deleting the line that crossed the limit is no fix.
  bool ended = false;
  bool last_taken_held_end_of_text = false;
  std::size_t step = 0;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.severity != Severity::error) {
      continue;
    }
    ++step;
    if (ended) {
      return "error " + std::to_string(step) + " follows an error that ends the rule";
    }
    const std::string rest = remaining();
    const MessageCode code = compiled_code(path, rest);
    const std::string expected = code == 0 ? "success" : error_code_name(code);
    if (expected != diagnostic.code) {
      return "error " + std::to_string(step) + " is " + diagnostic.code + " at line " +
             std::to_string(diagnostic.line) + ", the compiler gives " + expected;
    }
    const auto line = static_cast<std::size_t>(diagnostic.line);
    // A table without any row ends the rule, unless a 0x1A on its line hides the rows behind it.
    if (no_row_left(rest) && (line == 0 || line > lines.size() || deleted[line - 1] ||
                              lines[line - 1].find('\x1A') == std::string_view::npos)) {
      ended = true;
      continue;
    }
    if (line == 0 || line > lines.size() || deleted[line - 1]) {
      return "error " + std::to_string(step) + " names line " + std::to_string(line) +
             ", which is no line left in the file";
    }
    ended = !path.ends_with(".csv") && code == code::output_size_mismatch;
    deleted[line - 1] = !ended;
    last_taken_held_end_of_text = lines[line - 1].find('\x1A') != std::string_view::npos;
  }
  // A table whose last line held a 0x1A and was taken out, bringing in no rows: its 107 stands for both.
  const bool cut_to_nothing = no_row_left(remaining()) && last_taken_held_end_of_text;
  if (complete && !ended && !cut_to_nothing) {
    if (const MessageCode code = compiled_code(path, remaining()); code != 0) {
      return "with every reported line deleted the compiler still gives " + error_code_name(code);
    }
  }
  return std::nullopt;
}
