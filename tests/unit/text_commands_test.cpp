/*
 * Runs script lines for the text commands through the line compiler and compares the result code,
 * the emitted bytes and, in some tests, the log. Table rows give a line, its code and the bytes as
 * hex, with an empty string where the line fails and adds nothing. Text is written here in UTF-8
 * but expected as CP932, so length limits count CP932 bytes. The log tests drive a LineCompiler
 * directly, because the tables don't cover log output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/line_cases.h"
#include "support/script_support.h"

namespace {

using Log = std::vector<std::string>;

// Lengths come in pairs around a limit: 35 bytes is the longest part MSG accepts between slashes
// and 36 the shortest it refuses; 254 and 255 do the same for a SELECT question or answer.
const std::string kA35(35, 'a');
const std::string kA36(36, 'a');
const std::string kA254(254, 'a');
const std::string kA255(255, 'a');

// Adds no separator, so a repeated hex group such as "82 A0 " carries its own space and leaves one
// at the end; the text after it must then start without a space.
std::string times(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += text;
  }
  return out;
}

// The record is 01, a length byte, the text and 00, and the length includes that 00. Three parts
// of 35 with two slashes make 107 bytes, so the length is 108, or 6C. Slashes stay in the text,
// parts may be empty, and whatever follows the closing quote is ignored.
TEST(Msg, Valid) {
  expect_line_cases({
      {"MSG \"\"", 11, "01 01 00"},
      {"MSG \"ab\"", 11, "01 03 61 62 00"},
      {"MSG \"a/b\"", 11, "01 04 61 2F 62 00"},
      {"MSG \"a/b/c\"", 11, "01 06 61 2F 62 2F 63 00"},
      {"MSG \"//\"", 11, "01 03 2F 2F 00"},
      {"MSG \"ab\" tail, \"x\"", 11, "01 03 61 62 00"},
      {"MSG \"a\tb\"", 11, "01 04 61 09 62 00"},
      {"MSG \"" + kA35 + "\"", 11, "01 24 " + repeated_hex('a', 35) + " 00"},
      {"MSG \"" + times("あ", 17) + "\"", 11, "01 23 " + times("82 A0 ", 17) + "00"},
      {"MSG \"" + kA35 + "/" + kA35 + "/" + kA35 + "\"", 11,
       "01 6C " + repeated_hex('a', 35) + " 2F " + repeated_hex('a', 35) + " 2F " + repeated_hex('a', 35) +
           " 00"},
  });
}

// The part limit is in bytes: 17 two-byte characters make 34 and fit, 18 make 36 and give 120. A
// third slash gives 121 even with nothing after it.
TEST(Msg, Invalid) {
  expect_line_cases({
      {"MSG", 118, ""},
      {"MSG ab\"", 118, ""},
      {"MSG \"ab", 119, ""},
      {"MSG \"ab\nMSG \"cd\"", 119, ""},
      {"MSG \"" + kA36 + "\"", 120, ""},
      {"MSG \"" + times("あ", 18) + "\"", 120, ""},
      {"MSG \"a/" + kA36 + "\"", 120, ""},
      {"MSG \"a/b/c/d\"", 121, ""},
      {"MSG \"a/b/c/\"", 121, ""},
      {"MSG \"" + kA36 + "/b/c/d\"", 120, ""},  // the walk stops at the first failure
      {"MSG \"a/b/c/" + kA36 + "\"", 121, ""},
  });
}

// The number is read up to the first character that isn't a digit, so "12ab" stores 12, or 0C.
TEST(ByteShapedTextCommands, Valid) {
  expect_line_cases({
      {"NAME 0", 12, "02 00"},
      {"NAME 255", 12, "02 FF"},
      {"NAME 12ab", 12, "02 0C"},
      {"MSGCHG 7", 74, "68 07"},
      {"MSGCHG 255", 74, "68 FF"},
  });
}

// A missing number has a code of its own for each command, 122 or 236, while a value above 255
// gives 237 for both. A sign doesn't count as part of a number, and the number must be on the
// command's own line.
TEST(ByteShapedTextCommands, Invalid) {
  expect_line_cases({
      {"NAME 256", 237, ""},
      {"NAME word", 122, ""},
      {"NAME", 122, ""},
      {"NAME +1", 122, ""},
      {"NAME\n5", 122, ""},
      {"MSGCHG 256", 237, ""},
      {"MSGCHG word", 236, ""},
      {"MSGCHG", 236, ""},
  });
}

TEST(ByteShapedTextCommands, MsgchgMessages) {
  LineCompiler compiler;
  const CompiledLine line = compiler.compile("MSGCHG 1");
  ASSERT_EQ(line.code, 74);
  log_code_message(compiler.run.diag, line.code);
  // The inner compile runs first as an argument, so its command heading is logged before the
  // message for its code.
  log_code_message(compiler.run.diag, compiler.compile("MSGCHG x").code);
  // The captured log gathers everything since the compiler was made, so both compiles and both
  // messages appear in order.
  EXPECT_EQ(compiler.captured.log_lines(),
            (Log{"スクリプト命令　MSGCHG\n", "  MSGCHGコンバート成功。\n\n", "スクリプト命令　MSGCHG\n",
                 "設定外のログ表示。プログラム修正が必要か？\n"}));
}

TEST(ParameterlessTextCommands, AppendTheirOpcode) {
  expect_line_cases({
      {"NONE", 10, "00"},
      {"NONE 1, \"x\"", 10, "00"},
      {"TXTDELETE", 50, "33"},
      {"TXTDELETE more", 50, "33"},
      {"SUBTITLE", 71, "6A"},
      {"SUBTITLE \"x\"", 71, "6A"},
      {"SUBDISPON", 72, "6B"},
      {"SUBDISPON 1", 72, "6B"},
      {"SUBDISPOFF", 73, "6C"},
      {"SUBDISPOFF x", 73, "6C"},
  });
}

// The result is a NAME record followed directly by a MSG record: 02 03, then 01 03 61 62 00. Stray
// text before the comma and before the opening quote is skipped.
TEST(Msgn, Valid) {
  expect_line_cases({
      {"MSGN 3,\"ab\"", 67, "02 03 01 03 61 62 00"},
      {"MSGN 3x , y \"ab\" z", 67, "02 03 01 03 61 62 00"},
      {"MSGN 255,\"\"", 67, "02 FF 01 01 00"},
      {"MSGN 0,\"a/b/c\"", 67, "02 00 01 06 61 2F 62 2F 63 00"},
  });
}

TEST(Msgn, Invalid) {
  // A part that fails takes the NAME record back with it: the image is as before the line.
  expect_line_cases({
      {"MSGN", 122, ""},
      {"MSGN x,\"ab\"", 122, ""},
      {"MSGN x", 122, ""},  // NAME is checked before the comma
      {"MSGN 256,\"ab\"", 237, ""},
      {"MSGN 3 \"ab\"", 233, ""},
      {"MSGN 3\n,\"ab\"", 233, ""},
      {"MSGN 3,ab", 234, ""},
      {"MSGN 3,\n\"ab\"", 234, ""},
      {"MSGN 3,\"ab", 119, ""},
      {"MSGN 3,\"" + kA36 + "\"", 120, ""},
      {"MSGN 3,\"a/b/c/d\"", 121, ""},
  });
}

TEST(Msgn, LogsItsSplitThenBothParts) {
  LineCompiler compiler;
  EXPECT_EQ(compiler.compile("MSGN 3, \"ab\" tail").log,
            (Log{"スクリプト命令　MSGN\n", "  NAMEとMSGに分解\n", "スクリプト命令　NAME\n",
                 "スクリプト命令　MSG\n", "  パラメータ\n", "\t\"ab\" tail\n"}));
  // The log of a compile holds just that call's lines, even on a reused compiler. NAME fails on
  // "x", so the MSG heading never appears.
  EXPECT_EQ(compiler.compile("MSGN x").log,
            (Log{"スクリプト命令　MSGN\n", "  NAMEとMSGに分解\n", "スクリプト命令　NAME\n"}));
}

// SELECT with `count` answers "A" leading to script 1.
std::string select_with_answers(int count) { return "SELECT \"Q\"" + times(",\"A\",1", count); }

// The record is 03, the question, a count byte, then each answer followed by its script number in
// two bytes, low byte first. Question and answers are stored as length, text and 00. So 300
// becomes 2C 01, and 65536 wraps to 00 00 instead of failing.
TEST(Select, Valid) {
  expect_line_cases({
      {"SELECT \"Q\",\"A\",1", 13, "03 02 51 00 01 02 41 00 01 00"},
      {"SELECT \"Q\" , \"A\" ,   7", 13, "03 02 51 00 01 02 41 00 07 00"},
      {"SELECT \"Q\"x,y\"A\"z,7 tail", 13, "03 02 51 00 01 02 41 00 07 00"},
      {"SELECT \"\",\"\",0", 13, "03 01 00 01 01 00 00 00"},
      {"SELECT \"Why?\",\"Yes\",10,\"No\",20", 13,
       "03 05 57 68 79 3F 00 02 04 59 65 73 00 0A 00 03 4E 6F 00 14 00"},
      {"SELECT \"Q\",\"はい\",300", 13, "03 02 51 00 01 05 82 CD 82 A2 00 2C 01"},
      {"SELECT \"Q\",\"A\",65535", 13, "03 02 51 00 01 02 41 00 FF FF"},
      {"SELECT \"Q\",\"A\",65536", 13, "03 02 51 00 01 02 41 00 00 00"},
      {"SELECT \"Q\",\"A\",1\n\"", 13, "03 02 51 00 01 02 41 00 01 00"},  // a later line is not counted
      {"SELECT \"Q\",\"A\",12x", 13, "03 02 51 00 01 02 41 00 0C 00"},
      {select_with_answers(12), 13, "03 02 51 00 0C " + times("02 41 00 01 00 ", 11) + "02 41 00 01 00"},
      {"SELECT \"" + kA254 + "\",\"A\",1", 13, "03 FF " + repeated_hex('a', 254) + " 00 01 02 41 00 01 00"},
      {"SELECT \"Q\",\"" + kA254 + "\",1", 13, "03 02 51 00 01 FF " + repeated_hex('a', 254) + " 00 01 00"},
  });
}

// Several rows break two rules at once to pin the order of the checks. Thirteen answers give 125,
// but with an odd quote added the result is 124, so quotes are counted before answers. An overlong
// answer followed by a bad number gives 129, so its length is checked before its number.
TEST(Select, Invalid) {
  expect_line_cases({
      {"SELECT", 123, ""},
      {"SELECT Q\",\"A\",1", 123, ""},  // before the quotes are counted
      {"SELECT \"Q\",\"A\",1,\"B", 124, ""},
      {select_with_answers(13), 125, ""},
      {select_with_answers(13) + ",\"", 124, ""},
      {"SELECT \"Q\"", 126, ""},
      {"SELECT \"Q\",1\n,\"A\",1", 126, ""},
      {"SELECT \"Q\" \"A\",1", 124, ""},  // no answer opens behind the comma: the quotes run out
      {"SELECT \"Q\" \"X\",\"A\",1,", 124, ""},
      {"SELECT \"Q\" \"A\"", 127, ""},
      {"SELECT \"Q\",\"A\" 1", 127, ""},
      {"SELECT \"Q\",\"A\"\n,1", 127, ""},
      {"SELECT \"Q\",\"A\",1 \"B\",2", 124, ""},
      {"SELECT \"Q\",\"A\",1 \"B\" 2", 127, ""},
      {"SELECT \"Q\",\"A\",x", 128, ""},
      {"SELECT \"Q\",\"A\", -1", 128, ""},
      {"SELECT \"Q\",\"A\",", 128, ""},
      {"SELECT \"Q\",\"A\",\n1", 128, ""},
      {"SELECT \"Q\",\"A\",1,\"B\",x", 128, ""},
      {"SELECT \"" + kA255 + "\",\"A\",1", 129, ""},
      {"SELECT \"Q\",\"" + kA255 + "\",1", 129, ""},
      {"SELECT \"" + kA255 + "\",\"A\" 1", 129, ""},  // the question is measured before the answers are read
      {"SELECT \"Q\",\"A\",1,\"" + kA255 + "\",x", 129, ""},
  });
}

// The logged parameters are the raw rest of the line, including the tail that the record drops,
// and stop at the line break. A bare command that will fail still logs an empty parameter line.
TEST(QuotedTextCommands, LogTheirParametersBeforeAnyCheck) {
  const struct {
    std::string_view line;
    Log log;
  } cases[] = {
      {"MSG \"ab\" tail\nNONE", {"スクリプト命令　MSG\n", "  パラメータ\n", "\t\"ab\" tail\n"}},
      {"MSG", {"スクリプト命令　MSG\n", "  パラメータ\n", "\t\n"}},
      {"SELECT \"Q\",\"A\",1 tail\nNONE",
       {"スクリプト命令　SELECT\n", "  パラメータ\n", "\t\"Q\",\"A\",1 tail\n"}},
      {"SELECT", {"スクリプト命令　SELECT\n", "  パラメータ\n", "\t\n"}},
  };
  for (const auto& c : cases) {
    LineCompiler compiler;
    // Printing the line tells which case failed, since the loop shares one assertion.
    EXPECT_EQ(compiler.compile(c.line).log, c.log) << c.line;
  }
}

}  // namespace
