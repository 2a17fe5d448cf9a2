// The CP932 <-> UTF-8 codec on codes whose UTF-8 is worked out from the code page's table. Bytes are
// written as escapes: the tests are compiled with the CP932 execution character set.

#include "text/codec.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "text/source_text.h"

namespace {

TEST(Codec, Cp932ToUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"WAIT 1\r\n", "57 41 49 54 20 31 0D 0A"},
      {"\x82\xA0", "E3 81 82"},     // hiragana A, U+3042
      {"\x81\x40", "E3 80 80"},     // the full-width space, U+3000
      {"\x81\x60", "EF BD 9E"},     // the wave dash as Microsoft maps it, U+FF5E
      {"\x81\x5F", "EF BC BC"},     // the full-width backslash, U+FF3C
      {"\x5C\x7E", "5C 7E"},        // single bytes 5C and 7E stay ASCII
      {"\xB1", "EF BD B1"},         // half-width katakana A, U+FF71
      {"\x87\x40", "E2 91 A0"},     // NEC's circled digit one, U+2460
      {"\x82", "EF BF BD"},         // a lead byte at the end
      {"\x82\x20", "EF BF BD 20"},  // a lead byte before a byte that is no trail byte
      {"\x85\x40"
       "A",
       "EF BF BD 40 41"},    // an empty row: the lead byte alone is replaced, then on
      {"\xFD", "EF BF BD"},  // no character
  };
  for (const auto& [cp932, utf8] : cases) {
    EXPECT_EQ(hex(cp932_to_utf8(cp932)), utf8) << hex(cp932);
  }
}

TEST(Codec, Utf8ToCp932) {
  EXPECT_EQ(hex(utf8_to_cp932("\xE3\x81\x82 1").bytes), "82 A0 20 31");
  EXPECT_EQ(hex(utf8_to_cp932("\xE2\x91\xA0").bytes), "87 40");
  // Characters CP932 cannot hold, and bytes that are no UTF-8: where the first one stands.
  EXPECT_EQ(utf8_to_cp932("a\xE2\x82\xAC").unmappable_at, 1u);  // the euro sign
  EXPECT_EQ(utf8_to_cp932("ab\xC3").unmappable_at, 2u);
  EXPECT_TRUE(utf8_to_cp932("").ok());
}

TEST(Codec, ColumnsCountCharacters) {
  EXPECT_EQ(cp932_columns("MSG \"\x82\xA0\x82\xA2\"", 5), 5);
  EXPECT_EQ(cp932_columns("MSG \"\x82\xA0\x82\xA2\"", 7), 6);
  EXPECT_EQ(cp932_columns("\xB1\xB2", 2), 2);
}

// A file is shown as UTF-8 when it begins with a byte order mark or reads as UTF-8 with a character of
// three bytes; else as the Shift-JIS the compiler reads. Each row: the bytes, the encoding, the text
// shown, and the columns of the first `bytes` bytes in that encoding.
TEST(SourceText, AFileIsShownAndCountedInItsOwnEncoding) {
  const std::string hello = reinterpret_cast<const char*>(u8"MSG \"やあ\" X");  // や, あ: 3 bytes each
  struct Case {
    std::string bytes;
    SourceEncoding encoding;
    std::string shown;
    std::size_t prefix;
    std::int32_t columns;
  };
  const std::vector<Case> cases{
      {"ADV", SourceEncoding::cp932, "ADV", 3, 3},
      // Read as CP932 the same 13 bytes would be 10 characters: E3 82, 84 E3, 81 82 are pairs.
      {hello, SourceEncoding::utf8, hello, 13, 9},
      {"MSG \"\x82\xA0\"", SourceEncoding::cp932, reinterpret_cast<const char*>(u8"MSG \"あ\""), 7, 6},
      // Two-byte UTF-8 alone (é) is as likely Shift-JIS: not taken for UTF-8.
      {"\xC3\xA9", SourceEncoding::cp932, reinterpret_cast<const char*>(u8"ﾃｩ"), 2, 2},
      // The byte order mark is no character: left out of the text and of the columns.
      {"\xEF\xBB\xBF"
       "ADV",
       SourceEncoding::utf8, "ADV", 4, 1},
      {"\xEF\xBB\xBF"
       "ADV",
       SourceEncoding::utf8, "ADV", 3, 0},
      // After a byte order mark, bytes that are no UTF-8 (Shift-JIS あ, a surrogate) show as U+FFFD,
      // each byte a character.
      {"\xEF\xBB\xBF\x82\xA0!", SourceEncoding::utf8, "\xEF\xBF\xBD\xEF\xBF\xBD!", 6, 3},
      {"\xEF\xBB\xBF\xED\xA0\x80", SourceEncoding::utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.bytes));
    EXPECT_EQ(source_encoding(c.bytes), c.encoding);
    EXPECT_EQ(hex(SourceDecoder(c.encoding).decode(c.bytes)), hex(c.shown));
    EXPECT_EQ(source_columns(c.bytes, c.prefix, c.encoding), c.columns);
  }
}

}  // namespace
