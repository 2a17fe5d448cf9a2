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
// A code of the inputs together (K001) needs a second input: `beside` is its path in the wrong example
// and `beside_right` in the right one, both holding the bytes of `wrong` (and `right`).
struct CodeExample {
  std::string_view code;  // "E133", "W001", "K001"
  std::string_view path;
  std::string_view wrong;
  std::string_view right;
  std::string_view beside = {};
  std::string_view beside_right = {};
};

std::span<const CodeExample> code_examples();

// The example of a code, or null.
const CodeExample* example_of(std::string_view code);

// The explanation of a code ("E133", "133", "W001", "K001" or a warning's or evkit's error's name) in the
// language, UTF-8, ending in a line feed; nothing for a code that is none of the compiler's errors, the
// warnings and evkit's own errors.
std::optional<std::string> explain_code(std::string_view code, Language language);
