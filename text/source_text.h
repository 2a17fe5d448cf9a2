#pragma once
// A scenario file's text as its writer sees it. The compiler reads every file as Shift-JIS, but a file
// saved as UTF-8 (one that begins with a UTF-8 byte order mark, or whose bytes read as UTF-8: warning
// W009) is shown and counted as UTF-8, so that its lines read as they were written and a column counts
// the characters the writer typed. Every command that shows a file's lines or places goes this way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/codec.h"

enum class SourceEncoding : std::uint8_t { cp932, utf8 };

// Whether the bytes begin with a UTF-8 byte order mark or are well-formed UTF-8 with at least one
// character of three bytes (as Japanese is): a plain ASCII file reads the same either way and is not.
bool detected_as_utf8(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 throughout (no sequence cut short, no overlong form, no
// surrogate, nothing above U+10FFFF).
bool well_formed_utf8(std::string_view bytes);

// How a whole file's bytes are shown.
SourceEncoding source_encoding(std::string_view bytes);

// Pieces of one file (lines, a command's parameters, a message) as UTF-8: CP932 through the codec, or
// UTF-8 as it stands, a byte that begins no well-formed character as U+FFFD and a byte order mark at the
// start of a piece left out (it is no character of the text). One per thread, as Cp932Decoder.
class SourceDecoder {
 public:
  explicit SourceDecoder(SourceEncoding encoding) : encoding_(encoding) {}
  std::string decode(std::string_view piece);
  SourceEncoding encoding() const { return encoding_; }

 private:
  SourceEncoding encoding_;
  Cp932Decoder cp932_;
};

// The characters of the first `bytes` bytes of a line of the file, as decode() shows them: CP932's
// one- and two-byte characters, or UTF-8's sequences (a byte order mark at the line's start counts none).
std::int32_t source_columns(std::string_view line, std::size_t bytes, SourceEncoding encoding);
