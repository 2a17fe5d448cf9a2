/*
 * Turns compiler codes and warnings into Diagnostic records in the language asked for. Message
 * texts come in as CP932 or ASCII and leave as UTF-8, and byte offsets into a stored line leave as
 * 1-based character columns. Errors and warnings share one private step that fills in the place
 * and the source line; notes and fixes are then added to the Diagnostic handed back. That
 * Diagnostic lives in the collector's vector, so a caller must finish with it before adding the
 * next finding, which may move it.
 */
#include "check/findings.h"

#include <algorithm>

#include "text/codec.h"

namespace {

// A note or warning in the language asked for: the Japanese is a literal of this code, stored as CP932.
std::string in_language(std::string_view japanese, std::string_view english, Language language) {
  return language == Language::english ? std::string(english) : cp932_to_utf8(japanese);
}

}  // namespace

std::string code_message(MessageCode code, Language language) {
  const Message message = lookup_message(code);
  // An empty text is what makes error() put the producer's first line in the message's place.
  if (message.kind == MessageKind::silent) {
    return {};
  }
  if (language == Language::english) {
    // A code with no English text falls through to the Japanese one, so the reader still gets a
    // message.
    if (const std::string_view english = english_message(code); !english.empty()) {
      return std::string(english);
    }
  }
  std::string text = cp932_to_utf8(message.text);
  // Some messages end in a line feed of their own, which only spaces the log.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

Diagnostic& Findings::add(Severity severity, std::int32_t line, std::string_view line_text, std::size_t at) {
  Diagnostic& diagnostic = diagnostics_.emplace_back();
  diagnostic.file = path_;
  diagnostic.line = line;
  // The characters before byte `at` are counted: after one double-byte character and one ASCII
  // letter, `at` is 3, the count 2 and the column 3.
  diagnostic.column = line == 0 ? 0 : cp932_columns(line_text, at) + 1;
  diagnostic.severity = severity;
  diagnostic.source_line = line == 0 ? std::string() : cp932_to_utf8(line_text);
  return diagnostic;
}

Diagnostic& Findings::error(MessageCode code, std::int32_t line, std::string_view line_text, std::size_t at,
                            const std::vector<ProducerLine>& producer) {
  // Warnings leave this count alone, so max_errors limits errors only.
  ++errors_;
  Diagnostic& diagnostic = add(Severity::error, line, line_text, at);
  diagnostic.code = error_code_name(code);
  const Language language = options_.language;
  std::vector<std::string> detail;
  for (const ProducerLine& produced : producer) {
    detail.push_back(language == Language::english ? produced.english : cp932_to_utf8(produced.japanese));
  }
  diagnostic.message = code_message(code, language);
  if (diagnostic.message.empty() && !detail.empty()) {
    // A code without a message of its own: its producer's first line says what is wrong.
    diagnostic.message = detail.front();
    // The line now stands in the message, so it leaves the detail or it would be shown twice.
    detail.erase(detail.begin());
  }
  diagnostic.detail = std::move(detail);
  return diagnostic;
}

Diagnostic* Findings::warning(Warning warning, std::int32_t line, std::string_view line_text, std::size_t at,
                              std::string_view japanese, std::string_view english) {
  if (!options_.warnings.reports(warning) || ignored_on_line(line_text, warning)) {
    return nullptr;
  }
  Diagnostic& diagnostic = add(Severity::warning, line, line_text, at);
  diagnostic.code = std::string(kind_of(warning).code);
  diagnostic.message = in_language(japanese, english, options_.language);
  return &diagnostic;
}

void Findings::note(Diagnostic& diagnostic, std::string_view japanese, std::string_view english) const {
  diagnostic.notes.push_back(in_language(japanese, english, options_.language));
}

void Findings::fix(Diagnostic& diagnostic, FixKind kind, std::int32_t line, std::string_view line_text,
                   std::size_t at, std::size_t bytes, std::string text) {
  // The length is the difference of two columns: a two-byte full-width space has `bytes` 2 but
  // length 1, and `bytes` 0 gives length 0, an insertion.
  const std::int32_t column = cp932_columns(line_text, at);
  diagnostic.fixes.push_back({.kind = kind,
                              .line = line,
                              .column = column + 1,
                              .length = cp932_columns(line_text, at + bytes) - column,
                              .text = std::move(text)});
}

void Findings::follows_from(Diagnostic& diagnostic, std::int32_t line) const {
  const std::string number = std::to_string(line);
  note(diagnostic, ("行 " + number + " のエラーから生じたものです").c_str(),
       ("follows from the error at line " + number).c_str());
}
