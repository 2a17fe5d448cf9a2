#pragma once
// One finding of the checking road: an error the compiler would stop on, or a warning of what it accepts
// but changes. Every output (text, JSON Lines, SARIF, the language server) prints this one type.

#include <cstdint>
#include <string>
#include <vector>

enum class Severity : std::uint8_t { error, warning };

// What a fix mends: a command name spelled wrong (the "did you mean" of the notes), a full-width space
// outside quotes, an IF without its ENDIF.
enum class FixKind : std::uint8_t { spelling, full_width_space, missing_endif };

// An edit of the file that mends what a diagnostic tells: `text` takes the place of `length` characters
// from the 1-based line and column (an insertion when `length` is 0).
struct Fix {
  FixKind kind = FixKind::spelling;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::int32_t length = 0;
  std::string text;  // UTF-8, with the file's own line end where it adds a line

  bool operator==(const Fix&) const = default;
};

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
  std::vector<Fix> fixes;          // the edits that mend it, where one is known

  bool operator==(const Diagnostic&) const = default;
};

// The code string of a compiler code: "E" and three or more digits.
std::string error_code_name(std::uint16_t code);
