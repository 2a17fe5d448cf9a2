/*
 * Compiles single script lines for jumps, waits, flag arithmetic and SKIPSTOP, and compares the
 * result code and the record bytes in hex. Most cases are rows of line, code and record, where a
 * refused line has an empty record. Tests about state keep one LineCompiler over several lines,
 * because an accepted GOTO sets a flag in its run that changes how later lines are treated.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/line_cases.h"
#include "support/script_support.h"

namespace {

using Log = std::vector<std::string>;

// The target follows opcode 04 as two bytes, low byte first: 300 is 0x012C, so 2C 01. Reading ends
// at the first character that is no digit, so 12ab is 12.
TEST(Goto, Valid) {
  expect_line_cases({
      {"GOTO 0", 14, "04 00 00"},
      {"GOTO 300", 14, "04 2C 01"},
      {"GOTO 65535", 14, "04 FF FF"},
      {"GOTO 12ab", 14, "04 0C 00"},
  });
}

// Code 130 means no digit where the parameter should start, 238 a number above 65535. A digit on
// the next line does not count.
TEST(Goto, Invalid) {
  expect_line_cases({
      {"GOTO 65536", 238, ""},
      {"GOTO 99999999999", 238, ""},
      {"GOTO x", 130, ""},
      {"GOTO", 130, ""},
      {"GOTO\n5", 130, ""},
      {"GOTO -1", 130, ""},
      {"GOTO +99999", 130, ""},  // the digit is tested before the range
  });
}

TEST(Goto, NoKnownCommandMayFollow) {
  LineCompiler compiler;
  ASSERT_EQ(compiler.compile("GOTO 5").code, 14);
  EXPECT_EQ(compiler.run.flags.after_goto, 1);
  // The same compiler is used throughout, so this also shows that a line refused with 310 does not
  // clear the flag.
  for (std::string_view line : {"NONE", "GOTO 6", "MSG \"a\""}) {
    const CompiledLine after = compiler.compile(line);
    EXPECT_EQ(after.code, 310) << line;
    EXPECT_EQ(after.record, "") << line;
    EXPECT_EQ(after.log, Log{}) << line;
  }
  // Command names are case-sensitive, and an unknown one is reported as such even after a GOTO.
  const CompiledLine unknown = compiler.compile("Msg \"a\"");
  EXPECT_EQ(unknown.code, 239);
  EXPECT_EQ(unknown.log, (Log{"スクリプト命令が間違っています。\n", "Msg\n"}));
}

TEST(Goto, ARefusedGotoLetsLaterLinesCompile) {
  for (std::string_view refused : {"GOTO x", "GOTO 65536"}) {
    LineCompiler compiler;
    compiler.compile(refused);
    EXPECT_EQ(compiler.run.flags.after_goto, 0) << refused;
    EXPECT_EQ(compiler.compile("NONE").record, "00") << refused;
  }
}

TEST(Wait, Valid) {
  expect_line_cases({
      {"WAIT 1", 15, "05 01"},
      {"WAIT 255", 15, "05 FF"},
      {"WAIT 7x", 15, "05 07"},
  });
}

// Text without a number counts as 0 and so fails the lower bound with 133. "+5" reads as 5 and
// passes the range, then fails with 132 because its first character is no digit.
TEST(Wait, Invalid) {
  // The range is tested before the digit.
  expect_line_cases({
      {"WAIT 0", 133, ""},
      {"WAIT 256", 134, ""},
      {"WAIT word", 133, ""},
      {"WAIT", 133, ""},
      {"WAIT -5", 133, ""},
      {"WAIT +5", 132, ""},
      {"WAIT +300", 134, ""},
  });
}

TEST(Keywait, Table) {
  expect_line_cases({
      {"KEYWAIT 0", 16, "06 00"},
      {"KEYWAIT 255", 16, "06 FF"},
      {"KEYWAIT 256", 237, ""},
      {"KEYWAIT", 135, ""},
      {"KEYWAIT x", 135, ""},
  });
}

// After the opcode come the flag number, a byte that is 00 for a plain number or 01 for a FLAG
// operand, and the operand. Numbers keep their low 16 bits: 70000 is 0x11170, stored as 70 11.
// Dividing by FLAG0 is accepted, since that 0 is a flag's number and not the divisor.
TEST(FlagCommands, Valid) {
  expect_line_cases({
      {"FLAGSET 3,5", 17, "07 03 00 00 05 00"},
      {"FLAGSET 3, FLAG12", 17, "07 03 00 01 0C 00"},
      {"FLAGSET -1,5", 17, "07 FF FF 00 05 00"},
      {"FLAGSET 65536,5", 17, "07 00 00 00 05 00"},
      {"FLAGSET 3,0", 17, "07 03 00 00 00 00"},
      {"FLAGADD 300,  70000", 18, "08 2C 01 00 70 11"},
      {"FLAGSUB 1,FLAG2", 19, "09 01 00 01 02 00"},
      {"FLAGMUL 1,9", 20, "0A 01 00 00 09 00"},
      {"FLAGDIV 3,7", 21, "0B 03 00 00 07 00"},
      {"FLAGDIV 3,FLAG0", 21, "0B 03 00 01 00 00"},
      {"FLAGMOD 3,10", 22, "0C 03 00 00 0A 00"},
      {"FLAGMOD 3,FLAG0", 22, "0C 03 00 01 00 00"},
  });
}

// Each command has its own pair of codes, for a bad operand and for a missing comma; FLAGDIV and
// FLAGMOD add one for a literal zero. The comma must stand on the command's own line.
TEST(FlagCommands, Invalid) {
  expect_line_cases({
      {"FLAGSET 3 5", 137, ""},
      {"FLAGSET 3 5\nNAME 1,2", 137, ""},
      {"FLAGSET 3, FLAG 12", 136, ""},
      {"FLAGSET 3, flag12", 136, ""},
      {"FLAGSET 3,", 136, ""},
      {"FLAGADD 3,x", 138, ""},
      {"FLAGADD 3", 139, ""},
      {"FLAGSUB 3,x", 140, ""},
      {"FLAGSUB", 141, ""},
      {"FLAGMUL 3,x", 142, ""},
      {"FLAGMUL 3 x", 143, ""},
      {"FLAGDIV 3,x", 144, ""},
      {"FLAGDIV 3 0", 145, ""},  // the comma is looked for first
      {"FLAGDIV 3,0", 146, ""},
      {"FLAGDIV 3,05", 146, ""},
      {"FLAGMOD 3,x", 147, ""},
      {"FLAGMOD 3", 148, ""},
      {"FLAGMOD 3,0", 149, ""},
  });
}

TEST(FlagCommands, LogTheirOwnNames) {
  LineCompiler compiler;
  // The name is logged even though the line is refused for its zero.
  EXPECT_EQ(compiler.compile("FLAGMOD 3,0").log, Log{"スクリプト命令　FLAGMOD\n"});
  EXPECT_EQ(compiler.compile("FLAGSET 3,1").log, Log{"スクリプト命令　FLAGSET\n"});
}

TEST(Skipstop, AppendsItsOpcode) {
  expect_line_cases({
      {"SKIPSTOP", 51, "34"},
      {"SKIPSTOP 1, 2", 51, "34"},
  });
}

}  // namespace
