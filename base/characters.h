#pragma once
// How many bytes a character takes in the two encodings the tools meet: Shift-JIS (CP932), which the
// compiler reads, and UTF-8, which terminals, editors and the language server speak.

#include <algorithm>
#include <cstddef>

// Whether the byte begins a double-byte CP932 character. Its second byte can be that of a backslash
// (as in 表 or ソ, 0x95 0x5C and 0x83 0x5C), which then belongs to the character and separates nothing.
constexpr bool is_cp932_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The bytes of the UTF-8 sequence that `lead` begins: 1 to 4, or 0 for a byte that begins none (a
// continuation byte, an overlong lead 0xC0 or 0xC1, or 0xF5 and above).
constexpr std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

// The bytes a reader steps over at `lead`: its UTF-8 sequence, or 1 for a byte that begins none.
constexpr std::size_t utf8_character_bytes(unsigned char lead) {
  return std::max<std::size_t>(utf8_sequence_length(lead), 1);
}
