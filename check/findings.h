#pragma once
// What both checking roads share: the lines of a file as the compiler reads them, and the making of a
// Diagnostic from a code in the language asked for.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/messages.h"
#include "check/check.h"
#include "script/normalised_lines.h"

// A line the compiler logs before a code's message, in both languages: the Japanese as the log holds it
// (CP932), the English ASCII. Both are rendered from the same typed failure.
struct ProducerLine {
  std::string japanese;
  std::string english;
};

// Collects the diagnostics of one file.
class Findings {
 public:
  Findings(std::string_view path, const CheckOptions& options) : path_(path), options_(options) {}

  // Adds an error of the compiler's code at the 1-based line, at the byte `at` of the line's text (a
  // column in characters is worked out from it). `producer` holds the lines the compiler logs for the
  // code before its message (those of a code without a message of its own come first in the
  // diagnostic's message).
  Diagnostic& error(MessageCode code, std::int32_t line, std::string_view line_text, std::size_t at,
                    const std::vector<ProducerLine>& producer = {});
  // Adds a warning, in both languages: the Japanese as a literal of this code (stored as CP932), the
  // English in ASCII. Null when the settings or the line's own comment silence it.
  Diagnostic* warning(Warning warning, std::int32_t line, std::string_view line_text, std::size_t at,
                      std::string_view japanese, std::string_view english);
  // Adds a note in both languages, given as for a warning.
  void note(Diagnostic& diagnostic, std::string_view japanese, std::string_view english) const;
  // Adds the fix that puts `text` (UTF-8) in the place of the `bytes` bytes at byte `at` of the 1-based
  // line `line`, whose stored text is `line_text`.
  static void fix(Diagnostic& diagnostic, FixKind kind, std::int32_t line, std::string_view line_text,
                  std::size_t at, std::size_t bytes, std::string text);
  // Marks a diagnostic that is there only because the 1-based line `line` was refused and left out.
  void follows_from(Diagnostic& diagnostic, std::int32_t line) const;

  // Whether as many errors as asked for have been found.
  bool full() const { return options_.max_errors != 0 && errors_ >= options_.max_errors; }
  Language language() const { return options_.language; }
  // The diagnostics so far, and how many there are.
  std::vector<Diagnostic> take() { return std::exchange(diagnostics_, {}); }
  std::size_t count() const { return diagnostics_.size(); }

 private:
  Diagnostic& add(Severity severity, std::int32_t line, std::string_view line_text, std::size_t at);

  std::string path_;
  CheckOptions options_;
  std::size_t errors_ = 0;
  std::vector<Diagnostic> diagnostics_;
};

// The code's own message in the language (UTF-8); empty for a code whose producer logs its own lines.
std::string code_message(MessageCode code, Language language);
