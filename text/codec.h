#pragma once
// Shift-JIS (code page 932) and UTF-8: the files and the compiler's texts are CP932; what the companion
// shows in a terminal or an editor is UTF-8. iconv's "CP932" on POSIX, the code page 932 conversions of
// the system on Windows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/characters.h"

// The UTF-8 of a CP932 text. A byte that does not begin a character CP932 can read (a lead byte without
// its trail byte, a code with no character) becomes U+FFFD, and the text goes on at the next byte.
std::string cp932_to_utf8(std::string_view cp932);

// The same conversion for many texts in a row: what the conversion needs is opened once, at the first
// text that is not ASCII, and kept while the object lives. One per thread; a reader of a whole file
// makes one.
class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  std::string decode(std::string_view cp932);

 private:
  struct Conversion;
  std::unique_ptr<Conversion> conversion_;  // null until needed; unused on Windows
};

// The CP932 bytes of a UTF-8 text, or where it cannot be: the byte offset in the UTF-8 of the first
// character that CP932 cannot hold (or of an invalid UTF-8 sequence).
struct Cp932Text {
  std::string bytes;
  std::size_t unmappable_at = std::string_view::npos;
  bool ok() const { return unmappable_at == std::string_view::npos; }
};
Cp932Text utf8_to_cp932(std::string_view utf8);

// The characters of the first `bytes` bytes of a CP932 line: a lead byte and the byte after it count once.
std::int32_t cp932_columns(std::string_view line, std::size_t bytes);
