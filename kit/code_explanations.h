#pragma once
// What `evkit explain CODE` says of a code: the code's own message (the compiler's table for an E code,
// the warnings' table for a W code), with a wrong and a right example where one has been written.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "check/check.h"

// A short file that gives the code when checked (`wrong`) and one that does not (`right`). `path` names
// the file, so that a table and a script are told apart; the sources are stored as the compiler reads them.
struct CodeExample {
  std::string_view code;  // "E133", "W001"
  std::string_view path;
  std::string_view wrong;
  std::string_view right;
};

std::span<const CodeExample> code_examples();

// The example of a code, or null.
const CodeExample* example_of(std::string_view code);

// The explanation of a code ("E133", "133", "W001" or a warning's name) in the language, UTF-8, ending in a
// line feed; nothing for a code that is neither an error of the compiler's table nor a warning.
std::optional<std::string> explain_code(std::string_view code, Language language);
