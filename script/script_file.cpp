#include "script/script_file.h"

#include "commands/operands.h"
#include "driver/file_io.h"

std::string script_file_name(std::string_view input_path) {
  std::size_t separator = input_path.rfind('/');
  if (separator == std::string_view::npos) {
    separator = input_path.rfind('\\');
  }
  if (separator == std::string_view::npos) {
    // Beside the input, which is in the current directory; never the input path itself.
    return std::to_string(decimal_value(input_path)) + ".dat";
  }
  std::string name(input_path.substr(0, separator));
  name += '\\';
  name += std::to_string(decimal_value(input_path.substr(separator + 1)));
  name += ".dat";
  return name;
}

bool write_script_file(std::string_view input_path, ScriptRun& run) {
  const std::string output_path = script_file_name(input_path);
  Stream stream = open_file_logged(output_path, "wb+", run.diag, input_path);
  if (!stream) {
    report_code(run.diag, code::cannot_open);
    return false;
  }
  if (!write_block(stream, run.image.image_length, run.image.image_buffer.data(), true, run.diag)) {
    report_code(run.diag, code::cannot_write);
    close_file(stream);
    return false;
  }
  if (!commit_file(stream)) {
    report_code(run.diag, code::cannot_write);
    return false;
  }
  return true;
}
