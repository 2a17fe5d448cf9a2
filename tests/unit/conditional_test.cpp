/*
 * Checks how IF and ENDIF lines compile: the status code, the record bytes, the log and the counts
 * kept in the run's flags. Most tests are rows of source line, expected code and expected record
 * in hex, handed to expect_line_cases. The tests of logs and counts keep one LineCompiler over
 * several lines instead, as the counts build up in its run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/line_cases.h"
#include "support/script_support.h"

namespace {

using Log = std::vector<std::string>;

// Records: 35 left-kind right-kind operator left-value(u16) right-value(u16) left-second right-second.
TEST(If, Valid) {
  // The kinds are 0 for a plain number, 1 for FLAG and 2 to 4 for ITEM1 to ITEM3; the operators
  // are 0 for ==, 1 for <=, 2 for >=, 3 for < and 4 for >. Values keep their low 16 bits, low byte
  // first: 70000 is 0x11170 and is stored as 70 11. A second argument keeps one byte, so 300
  // becomes 2C.
  expect_line_cases({
      {"IF (FLAG(10) >= 3)", 52, "35 01 00 02 0A 00 03 00 00 00"},
      {"IF (ITEM2(7,2) == 1)", 52, "35 03 00 00 07 00 01 00 02 00"},
      {"IF (300 == FLAG(300))", 52, "35 00 01 00 2C 00 2C 01 00 00"},
      {"IF (12==3)", 52, "35 00 00 00 0C 00 03 00 00 00"},
      {"IF (FLAG(1) <= 2)", 52, "35 01 00 01 01 00 02 00 00 00"},
      {"IF (FLAG(1) < 2)", 52, "35 01 00 03 01 00 02 00 00 00"},
      {"IF (FLAG(1) > 2)", 52, "35 01 00 04 01 00 02 00 00 00"},
      {"IF (FLAG(1) 5)", 52, "35 01 00 00 01 00 05 00 00 00"},  // no operator: an equality
      {"IF ( FLAG(   3 )  <   2 )", 52, "35 01 00 03 03 00 02 00 00 00"},
      {"IF (ITEM1(500) > 0)", 52, "35 02 00 04 F4 01 00 00 00 00"},
      {"IF (ITEM3(1, 300) <= ITEM2(4 ,  5))", 52, "35 04 03 01 01 00 04 00 2C 05"},
      {"IF (FLAG(70000) == ITEM1(65535))", 52, "35 01 02 00 70 11 FF FF 00 00"},
      {"IF (FLAG(3x) == 1)", 52, "35 01 00 00 03 00 01 00 00 00"},
      {"IF (FLAG(1)==2) tail", 52, "35 01 00 00 01 00 02 00 00 00"},
      {"IF (FLAG(1)==2 junk)", 52, "35 01 00 00 01 00 02 00 00 00"},
  });
}

// A line feed ends the line for each check: a parenthesis or comma behind it does not count. Codes
// 203 to 208 tell which call has a bad or missing argument; other unreadable conditions give 202.
TEST(If, Invalid) {
  expect_line_cases({
      {"IF", 200, ""},
      {"IF FLAG", 200, ""},
      {"IF FLAG\n(1)", 200, ""},
      {"IF (1 == 2\n)", 200, ""},
      {"IF 1 == 2)", 200, ""},
      {"IF ((", 200, ""},  // the enclosure is tested before the balance
      {"IF (FLAG(1) == 2", 201, ""},
      {"IF (FLAG(1) == 2\n)", 201, ""},
      {"IF ((x)", 201, ""},  // the balance is tested before the parse
      {"IF ((FLAG(1) == 2))", 202, ""},
      {"IF (FLAG (1) == 2)", 202, ""},
      {"IF (flag(1) == 2)", 202, ""},
      {"IF (FLAG(1) != 2)", 202, ""},
      {"IF (FLAG(1) = 2)", 202, ""},
      {"IF (FLAG(1) == )", 202, ""},
      {"IF (-1 == 2)", 202, ""},
      {"IF (x == FLAG(y))", 202, ""},  // the left operand is read first
      {"IF (FLAG(x) == 2)", 203, ""},
      {"IF (FLAG() == 2)", 203, ""},
      {"IF (1 == FLAG(x))", 203, ""},
      {"IF (ITEM1() == 2)", 204, ""},
      {"IF (ITEM2(x,1) == 2)", 205, ""},
      {"IF (ITEM2(7,x) == 2)", 205, ""},
      {"IF (ITEM2(7) == 1)", 206, ""},
      {"IF (ITEM2(7) == 1)\n,", 206, ""},
      {"IF (ITEM2(7) == ITEM1(3,4))", 206, ""},
      {"IF (ITEM3(x,1) == 1)", 207, ""},
      {"IF (ITEM3(1, ) == 1)", 207, ""},
      {"IF (ITEM3(1) == 1)", 208, ""},
  });
}

// "IF ))(FLAG(3 == 1" has two of each parenthesis, so a balance check that compares totals passes
// it. The parse then misses the closing one and gives 200, not the 203 of a bad FLAG argument.
TEST(If, ACallWithoutItsParenthesisOnTheLine) {
  // Stray ")" before the first "(" let the counts agree; the parse stays on the line.
  expect_line_cases({
      {"IF ))(FLAG(3 == 1", 200, ""},
      {"IF ))(ITEM1(3 == 1\n)", 200, ""},
      {"IF ))(ITEM2(7,1 == 1\n)", 200, ""},
      {"IF ))(ITEM3(7 == 1", 200, ""},
      {"IF ))(1 == FLAG(3", 200, ""},
  });
}

// A refused IF must not be counted either, or it would upset the comparison with the ENDIFs at the
// end of the script.
TEST(If, LogsItsStartLineOnlyAfterItsChecks) {
  LineCompiler compiler;
  EXPECT_EQ(compiler.compile("IF (FLAG(x) == 1)").log, Log{});
  EXPECT_EQ(compiler.run.flags.if_count, 0);
  const CompiledLine passed = compiler.compile("IF (FLAG(1) == 1)");
  EXPECT_EQ(passed.log, Log{"スクリプト命令　IF\n"});
  EXPECT_EQ(compiler.run.flags.if_count, 1);
}

// Text after ENDIF is ignored. An ENDIF with no IF before it is accepted on its own line and still
// counted.
TEST(Endif, AppendsItsOpcodeAndCounts) {
  expect_line_cases({
      {"ENDIF", 53, "36"},
      {"ENDIF (x", 53, "36"},
  });
  LineCompiler compiler;
  EXPECT_EQ(compiler.compile("ENDIF").log, Log{"スクリプト命令　ENDIF\n"});
  compiler.compile("ENDIF");
  compiler.compile("IF (1 == 1)");
  EXPECT_EQ(compiler.run.flags.endif_count, 2);
  EXPECT_EQ(compiler.run.flags.if_count, 1);
}

}  // namespace
