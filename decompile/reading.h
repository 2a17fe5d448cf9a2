#pragma once
// What reading a compiled file back gives: the source lines (or table rows) its records stand for, each
// with the bytes it covers, or the place and reason why no source can produce the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Why a file cannot be read back: the offset of the record (or field) at fault and what is wrong, in
// words that name the record.
struct ReadError {
  std::size_t offset = 0;
  std::string message{};
};

// One source line or table row and the bytes it stands for.
struct ReadLine {
  std::size_t offset = 0;  // of its first byte in the file
  std::size_t size = 0;
  std::string text{};      // CP932, without indentation or line end; empty for a group header
  std::int32_t depth = 0;  // the IF blocks around a script line
  std::string note{};      // what a dump shows for a line without text (a group header)
};

struct Reading {
  std::vector<ReadLine> lines{};
  std::optional<ReadError> error{};

  bool ok() const { return !error.has_value(); }
};

// The little-endian number of `width` bytes at `at`, as unsigned or as two's complement.
inline std::int64_t read_number(std::span<const unsigned char> bytes, std::size_t at, std::size_t width,
                                bool is_signed) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= std::uint64_t{bytes[at + i]} << (8 * i);
  }
  if (is_signed && width < 8 && (value >> (8 * width - 1)) != 0) {
    return static_cast<std::int64_t>(value) - (std::int64_t{1} << (8 * width));
  }
  return static_cast<std::int64_t>(value);
}
