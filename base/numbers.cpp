#include "base/numbers.h"

#include <limits>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::int32_t decimal_value(std::string_view text) {
  // The common case first: a number of at most nine digits from the first byte on, which fits.
  std::size_t digits = 0;
  std::uint32_t plain = 0;
  while (digits < text.size() && digits < 9 && is_digit(text[digits])) {
    plain = plain * 10 + static_cast<std::uint32_t>(text[digits] - '0');
    ++digits;
  }
  if (digits > 0 && (digits == text.size() || !is_digit(text[digits]))) {
    return static_cast<std::int32_t>(plain);
  }
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulated as a negative number, which reaches the lower limit without overflow.
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    if (value > kLowest) {
      value = value * 10 - (text[at] - '0');
      if (value < kLowest) {
        value = kLowest;
      }
    }
  }
  if (negative) {
    return static_cast<std::int32_t>(value);
  }
  return value < -std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(-value);
}

std::size_t file_name_separator(std::string_view path) {
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    return slash;
  }
  std::size_t separator = std::string_view::npos;
  for_each_separating_backslash(path, [&](std::size_t at) { separator = at; });
  return separator;
}

namespace {

// The number at the start of the text after the separator at `separator` (npos: the whole path).
std::int32_t number_after(std::string_view path, std::size_t separator) {
  return decimal_value(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace

std::int32_t file_name_number(std::string_view path) { return number_after(path, file_name_separator(path)); }

std::size_t shown_file_name_separator(std::string_view path) {
#ifdef _WIN32
  if (const std::size_t slash = path.rfind('/'); slash != std::string_view::npos) {
    return slash;
  }
  return path.rfind('\\');
#else
  return file_name_separator(path);
#endif
}

std::int32_t shown_file_name_number(std::string_view path) {
  return number_after(path, shown_file_name_separator(path));
}
