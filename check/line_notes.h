#pragma once
// What to tell the writer beside the compiler's message about a refused command line, worked out from
// the encoder's typed failure: where the message misleads or where a hint helps.

#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"

// A note in both languages: the Japanese as a literal of this code (stored as CP932), the English ASCII.
struct LineNote {
  std::string japanese;
  std::string english;
  std::string_view spelling = {};  // the command name the note suggests instead of the line's, if any
};

// The notes of the failure on the kept (normalised) line, whose command is spelled `name`.
std::vector<LineNote> line_error_notes(std::string_view kept, std::string_view name, const Failure& failure);

// The spelling nearest to an unknown command name, or empty when none is near.
std::string_view nearest_spelling(std::string_view name);
