/*
 * Checks the message lookup by code: the Japanese texts, the kind stored with a code, and the
 * English counterparts. The Japanese texts are compared with plain literals, so the first test
 * settles the encoding that the later comparisons rest on. The table is then sampled by kind (own,
 * silent, fallback) and its own texts are counted. The English tests start from the same table, so
 * a new Japanese text without an English one fails here.
 */
#include "base/messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"

namespace {

std::string text_of(MessageCode code) { return std::string(lookup_message(code).text); }

TEST(MessageTable, TextsAreStoredAsShiftJis) {
  // This is a literal of the test itself, not a table entry: eight full-width characters must come
  // out as sixteen bytes.
  EXPECT_EQ(hex("スクリプト命令　"), "83 58 83 4E 83 8A 83 76 83 67 96 BD 97 DF 81 40");
  // The wave dash of "1～255" in message 156.
  const std::string message = text_of(156);
  // The literal is split because a hex escape takes in every hex digit behind it; unsplit, the
  // digits of 255 would join \x60.
  const std::size_t range = message.find(
      "1\x81\x60"
      "255");
  EXPECT_NE(range, std::string::npos) << hex(message);
  EXPECT_EQ(hex(text_of(102)),
            "83 74 83 40 83 43 83 8B 82 AA 8A 4A 82 AF 82 DC 82 B9 82 F1 82 C5 82 B5 82 BD 81 42");
}

TEST(MessageTable, OwnTextsOfEachKindOfCode) {
  struct Case {
    MessageCode code;
    std::string text;
  };
  const Case cases[] = {
      {0, "CSVデータ（フィルタ）のコンバート"},
      {9, "TXTデータの加工処理終了。\n"},
      {10, "  NONEコンバート成功。\n"},
      {23, "  FLAGBGコンバート成功。\n"},
      {73, "  CONV_SUBDISPOFFコンバート成功。\n"},
      {74, "  MSGCHGコンバート成功。\n"},
      {90, "ログ出力成功。\n"},
      {91, "ログが存在しません。"},
      {100, "オプションが存在しません。"},
      {114, "スクリプトファイル内の記述が「\"」で正しく囲われていません。"},
      {179,
       "スクリプト命令「OBJSET」で指定されているパラメータ4つ目が7より大きいです。0～7 "
       "内で設定してください\n\t"
       "向きは0:前 1:右前 2:右 3:右後 4:後 5:左後 6:左 7:左前。"},
      {238, "パラメータの数値で 65535 より大きい数値が設定されています。0～65535 内で設定してください。"},
      {300, "現在この命令は保留中です。"},
      {310, "スクリプト命令「GOTO」の後にもスクリプト命令が書かれています。"},
  };
  for (const Case& c : cases) {
    // The kind is compared as well as the text, because a fallback code also yields a text.
    EXPECT_EQ(lookup_message(c.code).kind, MessageKind::own) << c.code;
    EXPECT_EQ(text_of(c.code), c.text) << c.code;
  }
}

TEST(MessageTable, SilentCodes) {
  for (MessageCode code : {106, 108, 117, 239}) {
    EXPECT_EQ(lookup_message(code).kind, MessageKind::silent) << code;
  }
}

TEST(MessageTable, GapsAndCodesPastTheEndGiveTheDefault) {
  // Mostly the edges of the gaps: 3 and 6 lie between the runs ending at 2 and starting at 7, 75
  // and 89 between 74 and 90.
  for (MessageCode code : {3, 6, 75, 89, 92, 99, 105, 182, 236, 240, 299, 301, 309, 311, 65535}) {
    EXPECT_EQ(lookup_message(code).kind, MessageKind::fallback) << code;
    EXPECT_EQ(text_of(code), "設定外のログ表示。プログラム修正が必要か？") << code;
  }
}

TEST(MessageTable, EveryCodeUpTo310HasAnEntryOfItsKind) {
  int own = 0;
  for (int code = 0; code <= 310; ++code) {
    own += lookup_message(static_cast<MessageCode>(code)).kind == MessageKind::own ? 1 : 0;
  }
  // 0-2, 7-9, 10-74, 90-91, and the 135 error codes with texts of their own.
  EXPECT_EQ(own, 3 + 3 + 65 + 2 + 135);
}

// Every code a check can report: the file that cannot be opened, the table's and the normalisation's
// codes, every command's, the limits of a table, the command on hold and the command after GOTO.
std::vector<MessageCode> codes_a_check_reports() {
  std::vector<MessageCode> codes = {102, 106, 107, 108, 109, 115, 116, 117, 290, 291, 292, 300, 310};
  // The whole range goes in, gaps included: 182 and 236 have only the fallback in Japanese, yet
  // need an English text.
  for (MessageCode code = 118; code <= 239; ++code) {
    codes.push_back(code);
  }
  return codes;
}

TEST(EnglishMessages, EveryJapaneseTextAndEveryCodeACheckReportsHasOne) {
  std::vector<MessageCode> codes = codes_a_check_reports();
  for (int code = 0; code < static_cast<int>(kMessageTableSize); ++code) {
    if (lookup_message(static_cast<MessageCode>(code)).kind == MessageKind::own) {
      // A code may now be listed twice, as 102 is; it is merely checked again.
      codes.push_back(static_cast<MessageCode>(code));
    }
  }
  for (MessageCode code : codes) {
    const std::string_view text = english_message(code);
    EXPECT_NE(text, kEnglishDefaultMessage) << code;
    EXPECT_FALSE(text.empty()) << code;
    // Printable ASCII, so that the execution character set cannot touch it (179 keeps its line break).
    for (char c : text) {
      // A byte from 0x80 up fails whether char is signed (negative, below 0x20) or unsigned (above
      // 0x7E).
      EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\n' || c == '\t') << code << ": " << text;
    }
  }
}

TEST(EnglishMessages, TextsBySampleAndTheFallback) {
  EXPECT_EQ(english_message(102), "The file could not be opened.");
  EXPECT_EQ(english_message(156), "CH: the second parameter is above 255; give 1 to 255.");
  EXPECT_EQ(english_message(209),
            "The numbers of 'IF' and 'ENDIF' differ. They come in pairs: make them match.");
  EXPECT_EQ(english_message(11), "  MSG converted.\n");
  // 289 and 293 enclose the reported codes 290 to 292, and 240 follows the last of the range
  // ending at 239.
  for (MessageCode code : {3, 105, 240, 289, 293, 301, 311, 65535}) {
    EXPECT_EQ(english_message(code), "No message is set for this code. Does the program need fixing?")
        << code;
  }
}

}  // namespace
