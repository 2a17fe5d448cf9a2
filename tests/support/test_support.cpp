/*
 * Turns bytes into readable hex and back, captures a run's console, provides a throwaway working
 * directory and reads or writes whole files. Console and keyboard are temporary files tied to the
 * diagnostics at construction, and the captured text is read back through the very handle the run
 * writes to.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/file_io.h"

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Unsigned, so that bytes from 0x80 up index the digits correctly: 0x81 gives "81".
  for (unsigned char byte : bytes) {
    if (!text.empty()) {
      text.push_back(' ');
    }
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::string hex(const std::vector<unsigned char>& bytes) {
  return hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string unhex(std::string_view text) {
  std::string bytes;
  std::string digits;
  for (char c : text) {
    if (c != ' ') {
      // Digits pair up across blanks, and a single digit left at the end is dropped.
      digits.push_back(c);
    }
    if (digits.size() == 2) {
      bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

CapturedDiagnostics::CapturedDiagnostics(std::string_view typed)
    : console_file(std::tmpfile()),
      keyboard(std::tmpfile()),
      captured_console(console_file, keyboard),
      diag(captured_console, sink) {
  if (!typed.empty()) {  // an empty view may hold no pointer, which fwrite must not get
    std::fwrite(typed.data(), 1, typed.size(), keyboard);
  }
  // Without this, reading would start behind the typed text.
  std::rewind(keyboard);
}

CapturedDiagnostics::~CapturedDiagnostics() {
  std::fclose(console_file);
  std::fclose(keyboard);
}

std::string CapturedDiagnostics::console() const {
  // A stream must be flushed or repositioned between writing and reading.
  std::fflush(console_file);
  // The position equals the length only while the handle stands at the end.
  const long end = std::ftell(console_file);
  std::string text(static_cast<std::size_t>(end), '\0');
  std::rewind(console_file);
  const std::size_t got = std::fread(text.data(), 1, text.size(), console_file);
  text.resize(got);
  // Later output then appends, and the next call again measures the whole text.
  std::fseek(console_file, 0, SEEK_END);
  return text;
}

std::vector<std::string> CapturedDiagnostics::log_lines() const {
  std::vector<std::string> lines;
  for (std::int32_t i = 0; i < diag.log.log_line_count; ++i) {
    lines.push_back(diag.log.line(i));
  }
  return lines;
}

ScratchDirectory::ScratchDirectory() : previous(std::filesystem::current_path()) {
  // mkdtemp replaces the X's in place, so it needs a writable string.
  std::string pattern = (std::filesystem::temp_directory_path() / "evconv-test-XXXXXX").string();
  path = ::mkdtemp(pattern.data());
  std::filesystem::current_path(path);
}

ScratchDirectory::~ScratchDirectory() {
  // Leaves the directory before it is removed.
  std::filesystem::current_path(previous);
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

WholeText read_whole_text(const std::filesystem::path& path) {
  CapturedDiagnostics run;
  Stream stream = open_file(path.string(), "r", run.diag);
  WholeText whole;
  whole.bytes.assign(static_cast<std::size_t>(file_size(stream)), '\0');
  read_text(stream, static_cast<std::int32_t>(whole.bytes.size()),
            reinterpret_cast<unsigned char*>(whole.bytes.data()), &whole.newlines);
  close_file(stream);
  return whole;
}
