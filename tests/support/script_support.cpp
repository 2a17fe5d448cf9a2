/*
 * Compiles lines one at a time against a lasting run and reports just what each added, by noting
 * the image length and log count beforehand and cutting both there afterwards.
 */
#include "support/script_support.h"

#include "script/compiler.h"

LineCompiler::LineCompiler() {
  // Both start behind the 2-byte header, so the first record lands at offset 2.
  run.image.image_length = 2;
  run.image.write_position = 2;
}

CompiledLine LineCompiler::compile(std::string_view lines) {
  std::string text(lines);
  text += "\n\n";
  text.push_back('\0');
  run.source.normalised_text.assign(text.begin(), text.end());
  const std::int32_t before_length = run.image.image_length;
  const std::int32_t before_log = run.diag.log.log_line_count;
  CompiledLine compiled;
  compiled.code = compile_line(run.source.text(), run);
  // A line that appends nothing leaves the record empty.
  if (run.image.image_length > before_length) {
    const auto* bytes = reinterpret_cast<const char*>(run.image.image_buffer.data());
    compiled.record = hex(std::string_view(bytes + before_length,
                                           static_cast<std::size_t>(run.image.image_length - before_length)));
  }
  const std::vector<std::string> all = captured.log_lines();
  compiled.log.assign(all.begin() + before_log, all.end());
  return compiled;
}
