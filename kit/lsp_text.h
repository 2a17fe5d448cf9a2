#pragma once
// The texts of the editor: UTF-8 with their lines, positions in the encoding the client and the server
// agreed on (UTF-16 code units by default, bytes of UTF-8 when the client offers them), and the edits a
// client sends.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class PositionEncoding : std::uint8_t { utf16, utf8 };

// A place in a text: a 0-based line and a 0-based column in characters (code points).
struct TextPoint {
  std::size_t line = 0;
  std::size_t column = 0;
};

// A UTF-8 text and where its lines begin. A line ends at an LF; a CR before the LF is not part of it, as
// the compiler reads a CR LF as one line end.
class TextLines {
 public:
  TextLines() : starts_{0} {}
  explicit TextLines(std::string text);

  const std::string& text() const { return text_; }
  std::size_t line_count() const { return starts_.size(); }
  std::string_view line(std::size_t index) const;

  // The byte offset of a position of the protocol; a character past the line's end is its end, a
  // character inside a character's code units its start. Nothing for a line past the text (the position
  // just after the last line, character 0, is the text's end).
  std::optional<std::size_t> offset(std::int64_t line, std::int64_t character,
                                    PositionEncoding encoding) const;
  // The character place of a byte offset.
  TextPoint point(std::size_t offset) const;
  // The protocol's character for a column of a line (a column past the line's end is its end).
  std::int64_t character(std::size_t line, std::size_t column, PositionEncoding encoding) const;

  // Replaces the bytes from `begin` to `end` (begin <= end <= size).
  void replace(std::size_t begin, std::size_t end, std::string_view with);

 private:
  void find_starts(std::size_t from_line);

  std::string text_;
  std::vector<std::size_t> starts_;
};
