#include "script/script_file.h"

#include "base/file_io.h"
#include "base/numbers.h"

std::string script_file_name(std::string_view input_path) {
  const std::size_t separator = file_name_separator(input_path);
  const std::string name = std::to_string(file_name_number(input_path)) + ".dat";
  if (separator == std::string_view::npos) {
    // Beside the input, which is in the current directory; never the input path itself.
    return name;
  }
  return std::string(input_path.substr(0, separator)) + "\\" + name;
}

bool write_script_file(std::string_view input_path, ScriptRun& run) {
  const std::string output_path = script_file_name(input_path);
  Stream stream = open_file_logged(output_path, "wb+", run.diag, input_path);
  if (!stream) {
    report_code(run.diag, code::cannot_open);
    return false;
  }
  // The temporary goes before the log is written: on a full disk it holds the room the log needs.
  if (!write_block(stream, run.image.image_length, run.image.image_buffer.data(), true, run.diag)) {
    close_file(stream);
    report_code(run.diag, code::cannot_write);
    return false;
  }
  if (!commit_file(stream)) {
    report_code(run.diag, code::cannot_write);
    return false;
  }
  return true;
}
