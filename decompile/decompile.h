#pragma once
// Compiled files back to source, proven: the source a file reads back to is compiled in memory, exactly
// as the compiler would compile it, and must give the file's bytes again. Sources compile the same way,
// so a round trip can start from either side.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "decompile/reading.h"

enum class FileKind : std::uint8_t { script, area };

// A compiled file's kind by its name: "area<N>.dat" is an area filter file, any other a compiled script.
FileKind compiled_kind(std::string_view path);

// The file name of the source of a compiled file: N.dat gives N.txt, areaN.dat gives N.csv.
std::string source_file_name(std::string_view path, FileKind kind);

// The file's name after its last "/" or "\".
std::string_view base_name(std::string_view path);

// Reads a compiled file back into its source lines or table rows.
Reading read_compiled(FileKind kind, std::span<const unsigned char> bytes);

// The canonical source of what was read: a script begins with a comment naming `origin`, a table's
// first row carries it in its seventh column (which is never read); an empty origin is not written. IF blocks
// are indented with a tab; lines end in CR LF unless `lf`. CP932, as the compiler reads it.
std::string source_text(const Reading& reading, FileKind kind, std::string_view origin, bool lf);

// A source compiled in memory, as the compiler compiles a file holding these bytes.
struct Compiled {
  bool ok = false;
  std::vector<unsigned char> bytes{};
  MessageCode code = 0;   // the code that stopped the compilation
  std::string message{};  // the last line it logged (CP932)
};
Compiled compile_source(FileKind kind, std::span<const unsigned char> source);

// Where two files first differ; a byte past the end of a file is -1.
struct Difference {
  std::size_t offset = 0;
  int expected = -1;
  int got = -1;
};
std::optional<Difference> first_difference(std::span<const unsigned char> expected,
                                           std::span<const unsigned char> got);

// Reads the file back, writes its source and proves it by compiling it again; any difference refuses
// the file at its first differing offset.
struct Decompiled {
  std::string source{};
  std::optional<ReadError> error{};
};
Decompiled decompile(FileKind kind, std::span<const unsigned char> bytes, std::string_view origin, bool lf);

inline std::span<const unsigned char> as_bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}
