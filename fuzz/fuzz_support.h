#pragma once
// What the fuzz targets share: a run's diagnostics that print nowhere and never write a log file, the
// input bytes put into a file and read back through the file layer as the converters read them, and
// the one way a target reports a broken promise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/log.h"

// A console that shows nothing and never waits; no log file name, so a stop writes nothing.
struct QuietDiagnostics {
  SilentConsole console;
  ToolStopSink sink;
  Diagnostics diag{console, sink};
};

// An input as read_text stores it: `size` bytes (the file's size on disk: the translated text, then
// 0xFF filler), then one more byte 0, as the converters allocate it.
struct InputText {
  std::vector<unsigned char> bytes;
  std::int32_t size = 0;
  std::int32_t newline_count = 0;
};

// Reads the bytes as the tool reads an input: a text-mode stream measured with file_size and read with
// read_text.
InputText read_as_input(const std::uint8_t* data, std::size_t size);

// Prints what broke, with the input's bytes as hex, and aborts so that libFuzzer saves the input.
[[noreturn]] void fuzz_failure(std::string_view what, const std::uint8_t* data, std::size_t size);
