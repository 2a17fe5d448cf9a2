// The CP932 <-> UTF-8 codec on codes whose UTF-8 is worked out from the code page's table. Bytes are
// written as escapes: the tests are compiled with the CP932 execution character set.

#include "text/codec.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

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

}  // namespace
