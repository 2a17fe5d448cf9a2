/*
 * Keeps a UTF-8 text beside the byte offsets where its lines begin, and converts between the
 * protocol's positions, byte offsets and columns in code points. The first start is 0 and each
 * later one is the byte after an LF, so an offset's line is found by binary search. An edit
 * changes the text and then makes the starts again from the line it touched.
 */
#include "kit/lsp_text.h"

#include <algorithm>

#include "base/characters.h"

namespace {

// The code units one character takes in the encoding, and its bytes in the text (never past its end).
struct Step {
  std::size_t bytes = 1;
  std::int64_t units = 1;
};

// `at` must lie inside the text. A character of four UTF-8 bytes is a surrogate pair in UTF-16, so
// it counts 2 units there and 4 in UTF-8.
Step step_at(std::string_view text, std::size_t at, PositionEncoding encoding) {
  const std::size_t length =
      std::min(utf8_character_bytes(static_cast<unsigned char>(text[at])), text.size() - at);
  const auto units =
      static_cast<std::int64_t>(encoding == PositionEncoding::utf8 ? length : (length == 4 ? 2 : 1));
  return {length, units};
}

}  // namespace

TextLines::TextLines(std::string text) : text_(std::move(text)), starts_{0} { find_starts(0); }

void TextLines::find_starts(std::size_t from_line) {
  // The starts up to `from_line` stay, and the search resumes at the last of them.
  starts_.resize(from_line + 1);
  for (std::size_t lf = text_.find('\n', starts_.back()); lf != std::string::npos;
       lf = text_.find('\n', lf + 1)) {
    starts_.push_back(lf + 1);
  }
}

std::string_view TextLines::line(std::size_t index) const {
  if (index >= starts_.size()) {
    return {};
  }
  const std::size_t begin = starts_[index];
  std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : text_.size();
  // The last line has no LF behind it, so a CR at its end stays part of it.
  if (end > begin && index + 1 < starts_.size() && text_[end - 1] == '\r') {
    --end;
  }
  return std::string_view(text_).substr(begin, end - begin);
}

std::optional<std::size_t> TextLines::offset(std::int64_t line, std::int64_t character,
                                             PositionEncoding encoding) const {
  if (line < 0 || character < 0) {
    return std::nullopt;
  }
  const auto index = static_cast<std::size_t>(line);
  if (index == starts_.size() && character == 0) {
    return text_.size();
  }
  if (index >= starts_.size()) {
    return std::nullopt;
  }
  const std::string_view text = this->line(index);
  std::size_t at = 0;
  std::int64_t units = 0;
  while (at < text.size()) {
    const Step step = step_at(text, at, encoding);
    // In UTF-16, character 2 of "a", a four-byte character and "b" stops here at byte 1, since 1 +
    // 2 > 2.
    if (units + step.units > character) {
      break;
    }
    units += step.units;
    at += step.bytes;
  }
  return starts_[index] + at;
}

TextPoint TextLines::point(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
  std::size_t column = 0;
  for (std::size_t at = starts_[line]; at < offset;
       at += utf8_character_bytes(static_cast<unsigned char>(text_[at]))) {
    ++column;
  }
  return {line, column};
}

std::int64_t TextLines::character(std::size_t line, std::size_t column, PositionEncoding encoding) const {
  const std::string_view text = this->line(line);
  std::int64_t units = 0;
  std::size_t at = 0;
  for (std::size_t k = 0; k < column && at < text.size(); ++k) {
    const Step step = step_at(text, at, encoding);
    units += step.units;
    at += step.bytes;
  }
  return units;
}

void TextLines::replace(std::size_t begin, std::size_t end, std::string_view with) {
  text_.replace(begin, end - begin, with);
  // The lines before the one that holds `begin` keep their starts.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), begin);
  // The starts are still those of the old text, but the ones up to `begin` hold in both.
  find_starts(static_cast<std::size_t>(after - starts_.begin()) - 1);
}
