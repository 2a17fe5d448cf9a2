#pragma once
// The errors of evkit's own, beside the compiler's E codes: what the inputs break together, which no run
// of the compiler on one file can see. One table gives each its code (K and three digits), its name and
// a line of help in both languages; the rule that raises them, the warning controls and `evkit explain`
// read it. Unlike a warning, no setting turns one off.

#include <cstdint>
#include <span>
#include <string_view>

enum class OwnError : std::uint8_t {
  output_collision,
  number_used_twice,
};

struct OwnErrorKind {
  OwnError id{};
  std::string_view code;      // "K001"
  std::string_view name;      // "output-collision"
  std::string_view help;      // one line, English
  std::string_view japanese;  // the same line, CP932
};

std::span<const OwnErrorKind> own_error_kinds();

// The row of an error.
const OwnErrorKind& kind_of(OwnError error);

// The error of that code or name, or null.
const OwnErrorKind* find_own_error(std::string_view code_or_name);
