#pragma once
// What the fuzz targets share: a run's diagnostics that print nowhere and never write a log file, the
// input bytes put into a file and read back through the file layer as the converters read them, and
// the one way a target reports a broken promise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// The input read a byte or a run of bytes at a time; past its end every byte is 0.
struct FuzzBytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t next() { return at < size ? data[at++] : 0; }
  std::string take(std::size_t count);
  std::string rest() { return take(size - std::min(at, size)); }
};

// What stands at a name in a folder on disk: every kind the tools meet where they read or write files.
enum class EntryKind : std::uint8_t {
  file,
  link_to_file,    // to the folder's first regular file, or to nothing without one
  link_to_device,  // /dev/zero, which reads without end
  dangling_link,
  link_up,  // to the folder above: a loop for a walk that follows links
  fifo,     // which waits for a writer
  folder,
  count
};

struct DiskEntry {
  std::string name;  // with "/" before the folder's own folders
  EntryKind kind = EntryKind::file;
  std::string bytes;           // a file's, or for a link to a file that file's
  bool leads_to_file = false;  // a file, or a link to one
};

// A folder of its own for one input, made new and removed with everything in it when it goes.
struct FuzzFolder {
  std::filesystem::path path;
  std::vector<DiskEntry> entries;
  FuzzFolder();
  ~FuzzFolder();
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;
  // Makes up to `most` entries, each named by the input from `names` (a later entry of a name that
  // is taken is left out), its kind and its bytes (up to 255) from the input.
  void make(FuzzBytes& input, const std::vector<std::string>& names, std::size_t most);
};
