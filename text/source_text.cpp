#include "text/source_text.h"

#include "base/characters.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes of the well-formed UTF-8 character at `at`, or 0 where none begins: a byte that begins no
// sequence, a sequence cut short, an overlong form, a surrogate or a code point above U+10FFFF.
std::size_t utf8_character_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t size = utf8_sequence_length(lead);
  if (size == 0 || at + size > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < size; ++k) {
    if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  const auto second = static_cast<unsigned char>(text[at + 1 < text.size() ? at + 1 : at]);
  const bool out_of_range = (lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
                            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90);
  return out_of_range ? 0 : size;
}

// Whether the text is UTF-8 (each lead byte followed by its continuation bytes) with at least one
// character of three bytes.
bool looks_like_utf8(std::string_view text) {
  bool wide = false;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t size = utf8_sequence_length(static_cast<unsigned char>(text[i]));
    if (size == 0 || i + size > text.size()) {
      return false;
    }
    for (std::size_t k = 1; k < size; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    wide = wide || size >= 3;
    i += size;
  }
  return wide;
}

}  // namespace

bool detected_as_utf8(std::string_view bytes) {
  return bytes.starts_with(kByteOrderMark) || looks_like_utf8(bytes);
}

bool well_formed_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t size = utf8_character_at(bytes, at);
    if (size == 0) {
      return false;
    }
    at += size;
  }
  return true;
}

SourceEncoding source_encoding(std::string_view bytes) {
  return detected_as_utf8(bytes) ? SourceEncoding::utf8 : SourceEncoding::cp932;
}

std::string SourceDecoder::decode(std::string_view piece) {
  if (encoding_ == SourceEncoding::cp932) {
    return cp932_.decode(piece);
  }
  if (piece.starts_with(kByteOrderMark)) {
    piece.remove_prefix(kByteOrderMark.size());
  }
  std::string text;
  text.reserve(piece.size());
  for (std::size_t at = 0; at < piece.size();) {
    const std::size_t size = utf8_character_at(piece, at);
    if (size == 0) {
      text += "\xEF\xBF\xBD";
      ++at;
    } else {
      text.append(piece, at, size);
      at += size;
    }
  }
  return text;
}

std::int32_t source_columns(std::string_view line, std::size_t bytes, SourceEncoding encoding) {
  if (encoding == SourceEncoding::cp932) {
    return cp932_columns(line, bytes);
  }
  std::int32_t columns = 0;
  std::size_t at = line.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  while (at < bytes && at < line.size()) {
    at += std::max<std::size_t>(utf8_character_at(line, at), 1);
    ++columns;
  }
  return columns;
}
