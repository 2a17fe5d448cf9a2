#pragma once
// Reading decimal numbers from texts and file names, the same for scripts, tables and output names.

#include <cstdint>
#include <string_view>

// One byte from "0" to "9"; Shift-JIS bytes (0x80 and above) are no digits.
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The value as the standard decimal conversion reads it from the text's start: white space skipped, one
// sign, digits up to the first other byte, 0 without digits, clamped to the signed 32-bit range. Nothing
// past the end of the view is read.
std::int32_t decimal_value(std::string_view text);

// Where an input path's file name begins its separator: the last "/", or when there is none the last
// backslash; npos for a path with neither.
std::size_t file_name_separator(std::string_view path);

// The number at the start of the path's file name (the text after its separator, or the whole path).
std::int32_t file_name_number(std::string_view path);
