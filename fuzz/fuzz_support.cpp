#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "driver/file_io.h"

QuietDiagnostics::QuietDiagnostics() {
  diag.console = std::fopen("/dev/null", "w");
  diag.keyboard = std::fopen("/dev/null", "r");
  if (diag.console == nullptr || diag.keyboard == nullptr) {
    std::fprintf(stderr, "cannot open /dev/null\n");
    std::abort();
  }
}

QuietDiagnostics::~QuietDiagnostics() {
  std::fclose(diag.console);
  std::fclose(diag.keyboard);
}

InputText read_as_input(const std::uint8_t* data, std::size_t size, std::string_view extension,
                        Diagnostics& diag) {
  // Memory-backed when the machine has it: many workers creating files on one disk slow each other.
  std::error_code ignored;
  const std::filesystem::path directory = std::filesystem::is_directory("/dev/shm", ignored)
                                              ? std::filesystem::path("/dev/shm")
                                              : std::filesystem::temp_directory_path();
  const std::string name =
      (directory / ("evconv-fuzz-" + std::to_string(::getpid()) + std::string(extension))).string();
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, size, 1, file) != 1) || std::fclose(file) != 0) {
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
    std::abort();
  }
  Stream stream = open_file(name, "r", diag);
  if (!stream) {
    std::fprintf(stderr, "cannot open %s\n", name.c_str());
    std::abort();
  }
  InputText input;
  input.size = file_size(stream);
  input.bytes.assign(static_cast<std::size_t>(input.size) + 1, 0);
  read_text(stream, input.size, input.bytes.data(), &input.newline_count);
  close_file(stream);
  std::remove(name.c_str());
  return input;
}

void fuzz_failure(std::string_view what, const std::uint8_t* data, std::size_t size) {
  std::fprintf(stderr, "\n%.*s\ninput (%zu bytes):", static_cast<int>(what.size()), what.data(), size);
  for (std::size_t i = 0; i < size && i < 4096; ++i) {
    std::fprintf(stderr, " %02X", data[i]);
  }
  std::fprintf(stderr, "\n");
  std::abort();
}
