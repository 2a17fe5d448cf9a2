#pragma once
// The one reader of a project file's TOML text (evkit.toml): its sections are read by the settings
// they hold (the warnings, the cast's names).

#include <toml++/toml.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

// What toml++ (3.3) must not be given: a byte above ASCII outside a string and a comment (where TOML
// allows none), or an escape TOML does not know. It tests such characters for being whitespace with a
// table that misses some of them (U+02DA, many kana) and reaches a point it takes for unreachable; they
// are refused before it reads them, with their line. A quote opens a string only where a key or a value
// begins (after a line's start, "=", "[", "{", "," or "."), and not inside a bare word (a number, a
// bare key, or a broken value such as "--[[\"", which toml++ reads on to its end as one word). Three
// quotes open a multi-line string only where a value begins: where a key begins they are an empty
// quoted key and a quote.
inline std::optional<std::string> toml_text_refused(std::string_view text) {
  std::size_t line = 1;
  char last = '\n';      // the last character outside strings that is no blank
  bool bare = false;     // inside a bare word, which ends at a blank, a line's end, ",", "]", "}" or "="
  std::string brackets;  // the "[" and "{" open outside strings, the innermost last
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool opens = !bare && std::string_view("\n=[{,.").find(last) != std::string_view::npos;
    const bool key_begins =
        last == '.' ||
        (brackets.empty() ? last == '\n' : brackets.back() == '{' && (last == '{' || last == ','));
    if (c == '#') {
      i = std::min(text.find('\n', i), text.size()) - 1;
    } else if ((c == '"' || c == '\'') && opens) {
      const std::size_t width = !key_begins && text.substr(i, 3) == std::string(3, c) ? 3 : 1;
      const std::string_view quote = text.substr(i, width);
      std::size_t end = i + width;
      for (; end < text.size() && text.substr(end, width) != quote; ++end) {
        line += text[end] == '\n' ? 1 : 0;
        if (text[end] == '\n' && width == 1) {
          break;  // toml++ tells the open string
        }
        if (c == '"' && text[end] == '\\') {
          const char escaped = end + 1 < text.size() ? text[end + 1] : ' ';
          if (std::string_view("btnfr\"\\uU \t\r\n").find(escaped) == std::string_view::npos) {
            return "line " + std::to_string(line) + ": an escape that TOML does not know";
          }
          if (escaped != '\n') {
            ++end;
          }
        }
      }
      i = std::min(end + width, text.size()) - 1;
      while (width == 3 && i + 1 < text.size() && text[i + 1] == c) {
        ++i;  // a closing quote may take up to two quotes of the string's own
      }
      last = c;
      continue;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return "line " + std::to_string(line) + ": a character above ASCII outside a string or a comment";
    }
    if (c == '\n') {
      ++line;
    }
    if (c == '[' || c == '{') {
      brackets += c;
    } else if ((c == ']' || c == '}') && !brackets.empty()) {
      brackets.pop_back();
    }
    if (std::string_view(" \t\r\n,]}=").find(c) != std::string_view::npos) {
      bare = false;
    } else if (c != '[' && c != '{' && c != '"' && c != '\'') {
      bare = true;
    }
    if (c != ' ' && c != '\t' && c != '\r') {
      last = c;
    }
  }
  return std::nullopt;
}

// Parses the text into `table`; an error text with its line when it is no TOML.
inline std::optional<std::string> parse_project_toml(std::string_view text, toml::table& table) {
  if (std::optional<std::string> refused = toml_text_refused(text)) {
    return refused;
  }
  // Where the text leaves the grammar, toml++ may read on past the point where the refusal above can tell
  // strings apart, and meet such a character there: the text with every byte above ASCII made ASCII is
  // read first. Once it is TOML, its quotes open strings where the refusal found them, and the text itself
  // holds such characters only in strings.
  std::string ascii(text);
  std::replace_if(
      ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, 'x');
  try {
    table = toml::parse(ascii);
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    std::ostringstream message;
    message << "line " << error.source().begin.line << ": " << error.description();
    return message.str();
  }
  return std::nullopt;
}
