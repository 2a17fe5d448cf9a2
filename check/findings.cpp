#include "check/findings.h"

#include <algorithm>

#include "base/log.h"
#include "text/codec.h"

namespace {

// The ASCII numbers of a line, in order: within "[...]" when it has brackets, else every run of digits.
// The line is CP932: a byte behind a lead byte is part of its character, never a bracket.
std::vector<std::string> numbers_of(std::string_view line) {
  std::vector<std::string_view> brackets;
  std::vector<std::string_view> runs;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    if (line[i] == '[') {
      const std::size_t close = line.find(']', i);
      brackets.push_back(line.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1));
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
      ++end;
    }
    if (end > i) {
      runs.push_back(line.substr(i, end - i));
      i = end - 1;
    }
  }
  const std::vector<std::string_view>& numbers = brackets.empty() ? runs : brackets;
  return std::vector<std::string>(numbers.begin(), numbers.end());
}

std::string number_or_blank(const std::vector<std::string>& numbers, std::size_t i) {
  return i < numbers.size() ? numbers[i] : std::string("?");
}

// A note or warning in the language asked for: the Japanese is a literal of this code, stored as CP932.
std::string in_language(std::string_view japanese, std::string_view english, Language language) {
  return language == Language::english ? std::string(english) : cp932_to_utf8(japanese);
}

}  // namespace

std::string english_producer_line(std::string_view line) {
  const std::vector<std::string> n = numbers_of(line);
  if (line.starts_with("ファイルが見つかりません(") && line.ends_with(")")) {
    return "file not found (" +
           cp932_to_utf8(
               line.substr(std::string_view("ファイルが見つかりません(").size(),
                           line.size() - std::string_view("ファイルが見つかりません(").size() - 1)) +
           ")";
  }
  if (line.starts_with("スクリプト命令が間違っています。")) {
    return "unknown command";
  }
  if (line.starts_with("定義ファイルで定義されていないコードが書かれています。")) {
    return "a \"#\" code that no definition file defines";
  }
  if (line.starts_with("トリガータイプの数値が減りました。")) {
    return "the trigger type decreases";
  }
  if (line.starts_with("直前のスクリプトIDは")) {
    return "the script row before it has script ID [" + number_or_blank(n, 0) + "] and trigger type [" +
           number_or_blank(n, 1) + "]";
  }
  if (line.starts_with("パラメータが足りません。")) {
    return "a filter value is missing: a filter row needs all three (in block " + number_or_blank(n, 0) + ")";
  }
  if (line.starts_with("スクリプトIDが65535個を超えています。")) {
    return "more than 65535 script rows: the 65536th has script ID [" + number_or_blank(n, 0) + "]";
  }
  if (line.starts_with("コンパイルしたスクリプトが大きすぎます")) {
    return "the compiled script is too large (" + number_or_blank(n, 0) +
           " bytes): keep it within 65535 bytes";
  }
  if (line.starts_with("スクリプトID [")) {
    if (line.find("のフィルタセットです。") != std::string_view::npos) {
      return "it is the filter set of script ID [" + number_or_blank(n, 0) + "] with trigger type [" +
             number_or_blank(n, 1) + "]";
    }
    if (line.find("のフィルタが255個を超えています。") != std::string_view::npos) {
      return "script ID [" + number_or_blank(n, 0) + "] has more than 255 filter rows";
    }
    if (line.find("が0～9の範囲外です。") != std::string_view::npos) {
      return "script ID [" + number_or_blank(n, 0) + "]: trigger type [" + number_or_blank(n, 1) +
             "] is outside 0 to 9";
    }
  }
  return cp932_to_utf8(line);
}

std::string code_message(MessageCode code, Language language) {
  const Message message = lookup_message(code);
  if (message.kind == MessageKind::silent) {
    return {};
  }
  if (language == Language::english) {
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

std::vector<std::string> last_logged_lines(const LogBuffer& log) {
  std::vector<std::string> lines;
  if (log.log_line_count == 0) {
    return lines;
  }
  std::string text = log.line(log.log_line_count - 1);
  text.pop_back();  // its line feed
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string::npos; lf = text.find('\n', start)) {
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

Diagnostic& Findings::add(Severity severity, std::int32_t line, std::string_view line_text, std::size_t at) {
  Diagnostic& diagnostic = diagnostics_.emplace_back();
  diagnostic.file = path_;
  diagnostic.line = line;
  diagnostic.column = line == 0 ? 0 : cp932_columns(line_text, at) + 1;
  diagnostic.severity = severity;
  diagnostic.source_line = line == 0 ? std::string() : cp932_to_utf8(line_text);
  return diagnostic;
}

Diagnostic& Findings::error(MessageCode code, std::int32_t line, std::string_view line_text, std::size_t at,
                            const std::vector<std::string>& producer) {
  ++errors_;
  Diagnostic& diagnostic = add(Severity::error, line, line_text, at);
  diagnostic.code = error_code_name(code);
  const Language language = options_.language;
  std::vector<std::string> detail;
  for (const std::string& produced : producer) {
    detail.push_back(language == Language::english ? english_producer_line(produced)
                                                   : cp932_to_utf8(produced));
  }
  diagnostic.message = code_message(code, language);
  if (diagnostic.message.empty() && !detail.empty()) {
    // A code without a message of its own: its producer's first line says what is wrong.
    diagnostic.message = detail.front();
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

void Findings::follows_from(Diagnostic& diagnostic, std::int32_t line) const {
  const std::string number = std::to_string(line);
  note(diagnostic, ("行 " + number + " のエラーから生じたものです").c_str(),
       ("follows from the error at line " + number).c_str());
}
