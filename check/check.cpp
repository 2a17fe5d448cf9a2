#include "check/check.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "check/findings.h"
#include "check/script_check.h"
#include "check/table_check.h"
#include "text/codec.h"

std::string error_code_name(std::uint16_t code) {
  char name[8];
  std::snprintf(name, sizeof name, "E%03u", static_cast<unsigned>(code));
  return name;
}

bool is_table_path(std::string_view path) { return path.ends_with(".csv"); }

std::vector<Diagnostic> check_bytes(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options) {
  return is_table_path(path) ? check_table(path, bytes, options) : check_script(path, bytes, options);
}

std::vector<Diagnostic> check_file(const std::string& path, const CheckOptions& options) {
  // Only a regular file of a size the compiler can read is read; anything else is a file the compiler
  // cannot open, with its code and its console message.
  std::error_code error;
  const std::filesystem::path file(path);
  const bool regular = std::filesystem::is_regular_file(file, error);
  const std::uintmax_t size = regular ? std::filesystem::file_size(file, error) : 0;
  std::string bytes;
  bool read =
      regular && !error && size <= static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max());
  if (read) {
    std::ifstream stream(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    read = !stream.bad() && stream.is_open();
  }
  if (!read) {
    Findings findings(path, options);
    findings.error(code::cannot_open, 0, {}, 0, {"ファイルが見つかりません(" + path + ")"});
    return findings.take();
  }
  return check_bytes(
      path,
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
      options);
}
