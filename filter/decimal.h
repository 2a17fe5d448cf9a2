#pragma once
// Numbers in tables and file names are read as the C library's decimal conversion reads them, but
// only from the text given: a column is handed over up to its row's end, so a read never runs into
// the next row.

#include <cstdint>
#include <string_view>

// Leading white space, one sign, then digits up to the first other byte; 0 without digits; clamped
// to the signed 32-bit range.
inline std::int32_t read_decimal(std::string_view text) {
  constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) {
      magnitude = kLimit;  // saturated: further digits change nothing
    }
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) {
    return INT32_MAX;
  }
  return static_cast<std::int32_t>(value);
}
