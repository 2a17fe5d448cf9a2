#pragma once
// Where on a command line an error lies, and what to tell the writer beside the compiler's message where
// that message misleads or where a hint helps.

#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"

// A note in both languages: the Japanese as a literal of this code (stored as CP932), the English ASCII.
struct LineNote {
  std::string japanese;
  std::string english;
};

struct LineFinding {
  std::size_t at = 0;  // byte offset in the kept line: the parameter that failed, or the command name
  std::vector<LineNote> notes;
};

// The place and notes of the error `code` on the kept (normalised) line.
LineFinding locate_line_error(std::string_view kept, MessageCode code);

// The spelling nearest to an unknown command name, or empty when none is near.
std::string_view nearest_spelling(std::string_view name);
