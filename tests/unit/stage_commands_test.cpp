// Stage and character commands: ADV mode, backgrounds, the character families, the window switch,
// placed objects, character scale, movement and brightness, background brightness.

#include <gtest/gtest.h>

#include <array>

#include "script/compiler.h"
#include "support/encoder_cases.h"
#include "support/script_support.h"

namespace {

using enum Mode;
using enum StartLine;

TEST(Adv, AppendsItsRecordIgnoringParametersAndMayRepeat) {
  // One compiler serves all three lines, so the second and third ADV run with the mode already on.
  // They still append a record and leave the flag at 1.
  LineCompiler compiler;
  EXPECT_EQ(compiler.run.flags.adv_mode, 0);
  for (std::string_view line : {"ADV", "ADV 3, x", "ADV"}) {
    SCOPED_TRACE(line);
    const CompiledLine adv = compiler.compile(line);
    EXPECT_EQ(adv.code, 24);
    EXPECT_EQ(adv.record, "0E 01");
    EXPECT_EQ(adv.log, std::vector<std::string>{"スクリプト命令　ADV\n"});
    EXPECT_EQ(compiler.run.flags.adv_mode, 1);
  }
}

TEST(Adv, OnceSetServesEveryLaterCommand) {
  LineCompiler compiler;
  // The refused line must not disturb the run: after ADV the same text compiles on the same
  // compiler.
  EXPECT_EQ(compiler.compile("BG 1").code, 152);
  compiler.compile("ADV");
  EXPECT_EQ(compiler.compile("BG 1").record, "0D 01");
  EXPECT_EQ(compiler.compile("CHL 1").record, "10 03 01 00 00");
  // BG2 is written as three records, those of MOSAICOUT 8,30, BG 2 and MOSAICIN 8,30, with 1E
  // being 30.
  EXPECT_EQ(compiler.compile("BG2 2").record, "31 00 08 1E 0D 02 31 01 08 1E");
}

// One run: every line reads the value its own spelling set, also where four families share the
// position selector.
TEST(Selectors, EachLineReadsItsOwnSpelling) {
  LineCompiler compiler;
  compiler.compile("ADV");
  struct Line {
    std::string_view line;
    std::string_view record;
  };
  // The order makes a leftover selector show, because neighbours that could share one need
  // different values: CHTOPC, CHSCALEL, CHBRIGHTR, CHMOVEC and CHTOPL want 2, 0, 1, 2, 0. The
  // other pairs do the same, as CHIDC with 0E before CHFL with 00.
  constexpr Line kLines[] = {
      {"CHTOPC", "0F 02"},
      {"CHSCALEL 5", "3F 00 05"},
      {"CHBRIGHTR 1,2,3,4", "42 01 01 02 03 04"},
      {"CHMOVEC 1,2,3,4", "40 02 01 00 02 00 03 00 04 00"},
      {"CHTOPL", "0F 00"},
      {"CHIDC 1,2", "10 0E 01 00 02"},
      {"CHFL 1", "10 00 01 00 00"},
      {"CHODC 1", "11 0E 01"},
      {"CHOUTFL 1", "11 00 00"},
      {"FADEIN 0,1,2", "30 02 01 02"},
      {"FADEOUT 0,1,2", "30 00 01 02"},
      {"MOSAICIN 1,2", "31 01 01 02"},
      {"MOSAICOUT 1,2", "31 00 01 02"},
  };
  for (const Line& line : kLines) {
    EXPECT_EQ(compiler.compile(line.line).record, line.record) << line.line;
  }
}

// A family pairs the line its commands log with the code an accepted line returns; BG returns 23.
constexpr Family kBg{"スクリプト命令　BG\n", 23};

TEST(Bg, Valid) {
  // One byte of number behind 0D, so 255 is the largest. Reading stops at the first character that
  // is no digit, which makes 7abc a 7.
  constexpr Accepted kCases[] = {
      {"BG 0", "0D 00", after_adv},
      {"BG 255", "0D FF", after_adv},
      {"BG 7abc", "0D 07", after_adv},
  };
  expect_accepted(kBg, kCases);
}

TEST(Bg, Invalid) {
  // Tests run in the order ADV mode, first character, range. A number too large for an int is
  // refused as out of range like 256, and a minus sign counts as no digit.
  constexpr Refused kCases[] = {
      {"BG 5", 152, logged, before_adv},
      {"BG x", 152, logged, before_adv},  // ADV mode is tested before the number
      {"BG 256", 237, logged, after_adv},
      {"BG 99999999999", 237, logged, after_adv},
      {"BG x", 150, logged, after_adv},
      {"BG -1", 150, logged, after_adv},
      {"BG", 150, logged, after_adv},
  };
  expect_refused(kBg, kCases);
}

constexpr Family kBg2{"スクリプト命令　BG2\n", 66};

TEST(Bg2, Valid) {
  // The number keeps its low 8 bits: 261 - 256 = 5, where BG would refuse it. 0x is 0 because
  // reading stops at the x.
  constexpr Accepted kCases[] = {
      {"BG2 5", "31 00 08 1E 0D 05 31 01 08 1E", after_adv},
      {"BG2 255", "31 00 08 1E 0D FF 31 01 08 1E", after_adv},
      {"BG2 261", "31 00 08 1E 0D 05 31 01 08 1E", after_adv},  // no test against 255
      {"BG2 0x", "31 00 08 1E 0D 00 31 01 08 1E", after_adv},
  };
  expect_accepted(kBg2, kCases);
}

TEST(Bg2, Invalid) {
  // There is no range case here, only a missing ADV and a first character that is no digit. As
  // with BG, the mode is tested first, so BG2 x gives 152 without it.
  constexpr Refused kCases[] = {
      {"BG2 5", 152, logged, before_adv}, {"BG2 x", 152, logged, before_adv},
      {"BG2 x", 232, logged, after_adv},  {"BG2 -5", 232, logged, after_adv},
      {"BG2", 232, logged, after_adv},
  };
  expect_refused(kBg2, kCases);
}

constexpr Family kChTop{"スクリプト命令　TOP\n", 25};

TEST(ChTop, Valid) {
  // The letter at the end of the spelling gives the second byte, L 0, R 1 and C 2, and whatever
  // follows the command is ignored.
  constexpr Accepted kCases[] = {
      {"CHTOPL", "0F 00", after_adv},
      {"CHTOPR x, 9", "0F 01", after_adv},
      {"CHTOPC 7", "0F 02", after_adv},
  };
  expect_accepted(kChTop, kCases);
}

TEST(ChTop, Invalid) {
  constexpr Refused kCases[] = {
      {"CHTOPL", 152, logged, before_adv},
      {"CHTOPR", 152, logged, before_adv},
      {"CHTOPC", 152, logged, before_adv},
  };
  expect_refused(kChTop, kCases);
}

constexpr Family kCh{"スクリプト命令　CH\n", 26};

// The record is 10, the kind, the first number low byte first, and the second number or 0. So 300,
// which is 012C in hex, gives 2C 01, and CHIRL 300,2 gives 10 09 2C 01 02.
TEST(Ch, Valid) {
  constexpr Accepted kCases[] = {
      // Kinds 0 to 5: one number, its low 16 bits, untested; the rest of the line is ignored.
      {"CHFL 1", "10 00 01 00 00"},
      {"CHFR 2", "10 01 02 00 00"},
      {"CHFC 3", "10 02 03 00 00"},
      {"CHL 300", "10 03 2C 01 00"},
      {"CHL word", "10 03 00 00 00"},
      {"CHL -1", "10 03 FF FF 00"},
      {"CHL", "10 03 00 00 00"},
      {"CHR 65535", "10 04 FF FF 00"},
      {"CHC 65536, 9", "10 05 00 00 00"},
      // Kinds 6 to 14: a second number from 1 to 255 behind a comma.
      {"CHILL 3, 7", "10 06 03 00 07"},
      {"CHILR 3,1", "10 07 03 00 01"},
      {"CHILC 3,255", "10 08 03 00 FF"},
      {"CHIRL 300,2", "10 09 2C 01 02"},
      {"CHIRR x,2", "10 0A 00 00 02"},
      {"CHIRC 1 ,2z", "10 0B 01 00 02"},
      {"CHIDL 65537,2", "10 0C 01 00 02"},
      {"CHIDR 1,2", "10 0D 01 00 02"},
      {"CHIDC 1,  2", "10 0E 01 00 02"},
  };
  expect_accepted(kCh, kCases);
}

TEST(Ch, Invalid) {
  // The second number has a code for each fault: 155 without a comma, 154 without a digit behind
  // it, 156 above 255 and 157 for 0. A comma or digit on the next line does not count, since the
  // scan ends at the line feed. The first number is not tested at all.
  constexpr Refused kCases[] = {
      {"CHILL 3,0", 157, not_logged},
      {"CHILL 3,256", 156, not_logged},
      {"CHILL 3", 155, not_logged},
      {"CHIDC", 155, not_logged},
      {"CHILL 3\nCHILL 3,7", 155, not_logged},
      {"CHILL 3,x", 154, not_logged},
      {"CHILL 3,-1", 154, not_logged},
      {"CHILL 3,\n5", 154, not_logged},
  };
  expect_refused(kCh, kCases);
}

constexpr Family kChOut{"スクリプト命令　CHOUT\n", 27};

TEST(ChOut, Valid) {
  // Even a missing or unreadable number gives a record, with 0 in its place. In the higher kinds
  // 300 - 256 = 44 is 2C and -1 is FF.
  constexpr Accepted kCases[] = {
      // Kinds 0 to 5 ignore the text.
      {"CHOUTFL", "11 00 00"},
      {"CHOUTFR 5", "11 01 00"},
      {"CHOUTFC x", "11 02 00"},
      {"CHOUTL 9, 9", "11 03 00"},
      {"CHOUTR", "11 04 00"},
      {"CHOUTC 1", "11 05 00"},
      // Kinds 6 to 14 take the number's low 8 bits, untested.
      {"CHOLL 300", "11 06 2C"},
      {"CHOLR 1", "11 07 01"},
      {"CHOLC 255", "11 08 FF"},
      {"CHORL 256", "11 09 00"},
      {"CHORR x", "11 0A 00"},
      {"CHORC -1", "11 0B FF"},
      {"CHODL 2", "11 0C 02"},
      {"CHODR", "11 0D 00"},
      {"CHODC 4", "11 0E 04"},
  };
  expect_accepted(kChOut, kCases);
}

constexpr Family kShowWindow{"スクリプト命令　SHOWWINDOW\n", 28};

TEST(ShowWindow, Valid) {
  constexpr Accepted kCases[] = {
      {"SHOWWINDOW 0", "12 00"},
      {"SHOWWINDOW 1", "12 01"},
      {"SHOWWINDOW 1x", "12 01"},
  };
  expect_accepted(kShowWindow, kCases);
}

TEST(ShowWindow, Invalid) {
  // With +2 the value 2 is already too large and gives 161. With +1 and -1 the value passes, and
  // the sign as first character gives 160.
  constexpr Refused kCases[] =
      {
          {"SHOWWINDOW 2", 161},  {"SHOWWINDOW 99999999999", 161},
          {"SHOWWINDOW +2", 161},  // the value is tested before the first byte
          {"SHOWWINDOW -1", 160}, {"SHOWWINDOW +1", 160},
          {"SHOWWINDOW x", 160},  {"SHOWWINDOW", 160},
      };
  expect_refused(kShowWindow, kCases);
}

constexpr Family kObjSet{"スクリプト命令　OBJSET\n", 37};

TEST(ObjSet, Valid) {
  // The fields are one byte, two bytes low byte first, and two single bytes: 300 is 2C 01 and 191
  // is BF. The largest values are 255, 65535, 191 and 7.
  constexpr Accepted kCases[] = {
      {"OBJSET 1,300,191,7", "26 01 2C 01 BF 07"},
      {"OBJSET 255, 65535, 0, 0", "26 FF FF FF 00 00"},
      {"OBJSET 0 ,0 ,0 ,0", "26 00 00 00 00 00"},
  };
  expect_accepted(kObjSet, kCases);
}

TEST(ObjSet, Invalid) {
  // The code depends on which fault is met first, reading from left to right. A missing comma
  // gives 174, a missing digit 175, and the ranges 176 to 179 in the order of the numbers. So
  // OBJSET x,300 gives 174: the comma is missed before the x is looked at.
  constexpr Refused kCases[] = {
      {"OBJSET 256,0,0,0", 176},
      {"OBJSET 999,x", 176},  // the first number's range comes before the others are read
      {"OBJSET 1,65536,0,0", 177},
      {"OBJSET 1,65536", 177},  // each range is tested as its number is read
      {"OBJSET 1,300,192,7", 178},
      {"OBJSET 1,300,191,8", 179},
      {"OBJSET 1,300,191", 174},
      {"OBJSET 1,300,191\nOBJSET 1,300,191,7", 174},
      {"OBJSET 1,x,191,7", 175},
      {"OBJSET 1,300,191,", 175},
      // The first number's digit is tested last: until then it counts as 0.
      {"OBJSET x,300,191,7", 175},
      {"OBJSET -1,0,0,0", 175},
      {"OBJSET x,300,192,7", 178},
      {"OBJSET x,300", 174},
  };
  expect_refused(kObjSet, kCases);
}

constexpr Family kObjDel{"スクリプト命令　OBJDEL\n", 38};

TEST(ObjDel, Valid) {
  constexpr Accepted kCases[] = {
      {"OBJDEL 0", "27 00"},
      {"OBJDEL 255", "27 FF"},
  };
  expect_accepted(kObjDel, kCases);
}

TEST(ObjDel, Invalid) {
  // Too large a number gives 237, the code BG uses for its range as well, while an unreadable or
  // missing one has its own code 180.
  constexpr Refused kCases[] = {
      {"OBJDEL 256", 237},
      {"OBJDEL x", 180},
      {"OBJDEL", 180},
  };
  expect_refused(kObjDel, kCases);
}

constexpr Family kChScale{"スクリプト命令　SCALE\n", 62};

TEST(ChScale, Valid) {
  constexpr Accepted kCases[] = {
      {"CHSCALEL 0", "3F 00 00"},
      {"CHSCALER 255", "3F 01 FF"},
      {"CHSCALEC 7x", "3F 02 07"},
  };
  expect_accepted(kChScale, kCases);
}

TEST(ChScale, Invalid) {
  // The first character is tested before the range, and the two refusals differ in the log: 225
  // comes without the command's line, 237 after it.
  constexpr Refused kCases[] = {
      {"CHSCALEC x", 225, not_logged},
      {"CHSCALEL -1", 225, not_logged},
      {"CHSCALER", 225, not_logged},
      {"CHSCALER 256", 237, logged},
  };
  expect_refused(kChScale, kCases);
}

constexpr Family kChMove{"スクリプト命令　MOVE\n", 63};

TEST(ChMove, Valid) {
  // Four numbers of two bytes each, low byte first. The first is held to 255 although it has room
  // for more; the others keep their low 16 bits, so 65536 gives 0 and 70000 gives 4464, which is
  // 70 11.
  constexpr Accepted kCases[] = {
      {"CHMOVEL 1,2,3,65536", "40 00 01 00 02 00 03 00 00 00"},
      {"CHMOVER 255, 300, 65535, 0", "40 01 FF 00 2C 01 FF FF 00 00"},
      {"CHMOVEC 0 ,0 ,70000 ,0", "40 02 00 00 00 00 70 11 00 00"},
  };
  expect_accepted(kChMove, kCases);
}

TEST(ChMove, Invalid) {
  // Unlike OBJSET, which tests each range as its number is read, the whole list comes first here:
  // 256 with a number missing gives 226 and not 237.
  constexpr Refused kCases[] = {
      {"CHMOVEL 256,0,0,0", 237, logged},
      {"CHMOVEL 1,2,3", 226, not_logged},
      {"CHMOVEL 256,2,3", 226, not_logged},  // the list is read before the first number's range
      {"CHMOVEL 1,2,3\nCHMOVEL 1,2,3,4", 226, not_logged},
      {"CHMOVEL x,2,3,4", 227, not_logged},
      {"CHMOVER 1,2,x,4", 227, not_logged},
      {"CHMOVEC 1,2,3,", 227, not_logged},
  };
  expect_refused(kChMove, kCases);
}

constexpr Family kBgBright{"スクリプト命令　BGBRIGHT\n", 64};

TEST(BgBright, Valid) {
  // Only the first number is tested against 255. The other two keep their low 8 bits: 300 becomes
  // 2C and 256 becomes 0.
  constexpr Accepted kCases[] = {
      {"BGBRIGHT 1,300,2", "41 01 2C 02"},
      {"BGBRIGHT 255, 0, 256", "41 FF 00 00"},
  };
  expect_accepted(kBgBright, kCases);
}

TEST(BgBright, Invalid) {
  // A missing comma gives 228, and an empty place or a minus sign where a digit should be gives
  // 229.
  constexpr Refused kCases[] = {
      {"BGBRIGHT 256,0,0", 237, logged},    {"BGBRIGHT 1,2", 228, not_logged},
      {"BGBRIGHT 1", 228, not_logged},      {"BGBRIGHT ,1,2", 229, not_logged},
      {"BGBRIGHT 1,2,-3", 229, not_logged},
  };
  expect_refused(kBgBright, kCases);
}

constexpr Family kChBright{"スクリプト命令　CHBRIGHT\n", 65};

TEST(ChBright, Valid) {
  // The letter of the spelling gives the position byte, and the numbers follow as one byte each.
  // From the second on they wrap: 256 to 0, 257 to 1, 300 to 2C.
  constexpr Accepted kCases[] = {
      {"CHBRIGHTL 1,2,3,4", "42 00 01 02 03 04"},
      {"CHBRIGHTR 255,256,257,0", "42 01 FF 00 01 00"},
      {"CHBRIGHTC 0, 0, 0, 300", "42 02 00 00 00 2C"},
  };
  expect_accepted(kChBright, kCases);
}

TEST(ChBright, Invalid) {
  // CHBRIGHTR x also lacks its commas, yet gives 231: the first number's digit is tested before
  // the first comma is looked for, the other way round from OBJSET.
  constexpr Refused kCases[] = {
      {"CHBRIGHTL 256,0,0,0", 237, logged},
      {"CHBRIGHTL 1,2,3", 230, not_logged},
      {"CHBRIGHTR x", 231, not_logged},
      {"CHBRIGHTC 1,2,3,y", 231, not_logged},
  };
  expect_refused(kChBright, kCases);
}

// A line compiled on its own, with nothing behind it, not even its line feed: every scan stops at the
// end of the text.
TEST(StageCommands, ALineWithoutLineFeedEndsEveryScan) {
  struct Case {
    std::string_view line;
    MessageCode code;
  };
  // The last two lines are accepted and return the codes of their families, 26 and 27. The
  // compiler is new for each case and has seen no ADV, so these commands also compile outside ADV
  // mode.
  constexpr Case kCases[] = {
      {"CHILL 3", 155},    {"CHILL 3,", 154}, {"CHILL 3, ", 154}, {"OBJSET 1,2,3", 174},
      {"CHMOVEL 1,", 227}, {"CHSCALEL", 225}, {"CHL 300", 26},    {"CHOLL", 27},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    LineCompiler compiler;
    // Calls compile_line directly, so the text is passed just as it stands in the table.
    EXPECT_EQ(compile_line(c.line, compiler.run), c.code);
  }
}

}  // namespace
