#pragma once
// Reading decimal numbers from texts and file names, the same for scripts, tables and output names.

#include <cstdint>
#include <string_view>

#include "base/characters.h"

// One byte from "0" to "9"; Shift-JIS bytes (0x80 and above) are no digits.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value as the standard decimal conversion reads it from the text's start: white space skipped, one
// sign, digits up to the first other byte, 0 without digits, clamped to the signed 32-bit range. Nothing
// past the end of the view is read.
std::int32_t decimal_value(std::string_view text);

// Calls `backslash(at)` for each backslash of the path that is a byte of its own, not the second byte
// of a double-byte character. The path is read from its start: a second byte looks like any other.
template <typename Backslash>
void for_each_separating_backslash(std::string_view path, Backslash&& backslash) {
  for (std::size_t at = 0; at < path.size();
       at += is_cp932_lead_byte(static_cast<unsigned char>(path[at])) ? 2 : 1) {
    if (path[at] == '\\') {
      backslash(at);
    }
  }
}

// Where an input path's file name begins its separator: the last "/", or when there is none the last
// separating backslash; npos for a path with neither. A "/" is never the
// second byte of a double-byte character.
std::size_t file_name_separator(std::string_view path);

// The number at the start of the path's file name (the text after its separator, or the whole path).
std::int32_t file_name_number(std::string_view path);

// The same for a path in UTF-8 as the companion holds and shows it. On Windows the compiler is given that
// path in CP932, where a "\" that separates is one in UTF-8 too and UTF-8 has no other: every "\"
// separates. Elsewhere the compiler is given these very bytes.
std::size_t shown_file_name_separator(std::string_view path);
std::int32_t shown_file_name_number(std::string_view path);

// The separator of the folders of a path shown to the user: the platform's own.
#ifdef _WIN32
inline constexpr char shown_separator = '\\';
#else
inline constexpr char shown_separator = '/';
#endif
