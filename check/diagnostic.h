#pragma once
// One finding of the checking road: an error the compiler would stop on, or a warning of what it accepts
// but changes. Every output (text, JSON Lines, SARIF, the language server) prints this one type.

#include <cstdint>
#include <string>
#include <vector>

enum class Severity : std::uint8_t { error, warning };

struct Diagnostic {
  std::string file;  // the path as the user gave it or the folder walk found it
  // 1-based; a line of 0 is the file as a whole (one that cannot be read). Columns count characters: a
  // double-byte Shift-JIS character is one.
  std::int32_t line = 0;
  std::int32_t column = 0;
  Severity severity = Severity::error;
  std::string code;     // "E227" for the compiler's code 227, "W001" for a warning
  std::string message;  // UTF-8: the compiler's own message for the code (or its English text)
  // UTF-8: the lines the compiler logs before the message (the unknown name, the numbers of a decreasing
  // trigger type, the size of an image that is too large).
  std::vector<std::string> detail;
  std::vector<std::string> notes;  // UTF-8: what is really wrong, where the code's text misleads; hints
  std::string command;             // the command name of a command line, else empty
  std::string source_line;         // UTF-8: the line as stored, without its line end; empty for line 0
};

// The code string of a compiler code: "E" and three or more digits.
std::string error_code_name(std::uint16_t code);
