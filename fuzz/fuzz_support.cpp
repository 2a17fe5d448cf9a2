#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "base/file_io.h"

InputText read_as_input(const std::uint8_t* data, std::size_t size) {
  InputText input;
  if (size == 0) {
    input.bytes.assign(1, 0);  // an empty file: only the byte behind the text
    return input;
  }
  // The stream is the file layer's, over a memory-backed FILE: no file per input, so the workers do
  // not wait on each other's file system calls.
  Stream stream;
  stream.file = ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  stream.text = true;
  if (!stream) {
    std::fprintf(stderr, "cannot open the input as a stream\n");
    std::abort();
  }
  input.size = file_size(stream);
  input.bytes.assign(static_cast<std::size_t>(input.size) + 1, 0);
  read_text(stream, input.size, input.bytes.data(), &input.newline_count);
  close_file(stream);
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
