// The game-state commands, one line at a time: the record each line appends or the code that refuses it,
// and whether the command's start line was logged. Records are worked out by hand from their layouts.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/script_support.h"

namespace {

// The complete log expected of one line, so an additional message fails the comparison too.
std::vector<std::string> start_line(std::string_view name) {
  return {"スクリプト命令　" + std::string(name) + "\n"};
}

// The record is written in the same hex form that the compiler helper returns, upper case with
// single blanks, because the two are compared as text.
struct Valid {
  std::string_view lines;
  std::string_view record;
};

// Some cases hold two lines: the second has the comma or value that the first lacks, to show that
// parameters are not looked for past the line end.
struct Invalid {
  std::string_view lines;
  MessageCode code;
  // Tells whether the refusal comes after the command logged its start line, which fixes the order
  // of checking and logging.
  bool logs_start_line;
};

// None of these commands looks at ADV mode, so every case gives the same in both states.
void expect_valid(std::string_view log_name, MessageCode success, std::span<const Valid> cases) {
  // A new compiler for each case and state keeps flags set by one line, such as the delivery
  // selection, from reaching the next case.
  for (const Valid& c : cases) {
    for (std::uint8_t adv : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.lines << " (adv_mode " << int{adv} << ")");
      LineCompiler lc;
      lc.run.flags.adv_mode = adv;
      const CompiledLine line = lc.compile(c.lines);
      EXPECT_EQ(line.code, success);
      EXPECT_EQ(line.record, c.record);
      EXPECT_EQ(line.log, start_line(log_name));
    }
  }
}

// A refused line must append nothing, not even its opcode, and may log no more than the start
// line.
void expect_invalid(std::string_view log_name, std::span<const Invalid> cases) {
  for (const Invalid& c : cases) {
    for (std::uint8_t adv : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.lines << " (adv_mode " << int{adv} << ")");
      LineCompiler lc;
      lc.run.flags.adv_mode = adv;
      const CompiledLine line = lc.compile(c.lines);
      EXPECT_EQ(line.code, c.code);
      EXPECT_EQ(line.record, "");
      EXPECT_EQ(line.log, c.logs_start_line ? start_line(log_name) : std::vector<std::string>{});
    }
  }
}

// Lines compiled in turn against one run, with the delivery flag after each.
struct Step {
  std::string_view line;
  std::string_view record;
  MessageCode code;
  // The flag's value once the line is compiled: 1 while a DELIVERYSELECT waits for its
  // DELIVERYITEMSUB.
  std::uint8_t delivery_select_active;
};

// One compiler serves the whole list, so a step depends on those before it and their order
// matters.
void expect_sequence(std::span<const Step> steps) {
  LineCompiler lc;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    const CompiledLine line = lc.compile(step.line);
    EXPECT_EQ(line.code, step.code);
    EXPECT_EQ(line.record, step.record);
    EXPECT_EQ(lc.run.flags.delivery_select_active, step.delivery_select_active);
  }
}

// After opcode 13 come 00 for MONEY or 01 for MONEY2 and a signed 32-bit amount, low byte first:
// -500 is FFFFFE0C, so 0C FE FF FF. A minus sign is enough to start a number; with no digit right
// behind it the amount is 0.
TEST(Money, Valid) {
  const Valid cases[] = {
      {"MONEY 100000000", "13 00 00 E1 F5 05"},   {"MONEY -100000000", "13 00 00 1F 0A FA"},
      {"MONEY2 -100000000", "13 01 00 1F 0A FA"}, {"MONEY2 100000000", "13 01 00 E1 F5 05"},
      {"MONEY -500", "13 00 0C FE FF FF"},        {"MONEY 0", "13 00 00 00 00 00"},
      {"MONEY 7 gold", "13 00 07 00 00 00"},      {"MONEY -", "13 00 00 00 00 00"},
      {"MONEY --5", "13 00 00 00 00 00"},         {"MONEY -\n5", "13 00 00 00 00 00"},
  };
  expect_valid("MONEY", 29, cases);
}

// Code 162 means that the parameter starts with neither a digit nor a minus, 163 that the amount
// lies beyond 100000000 either way. Both names log as MONEY.
TEST(Money, Invalid) {
  const Invalid cases[] = {
      {"MONEY 100000001", 163, true},
      {"MONEY -100000001", 163, true},
      {"MONEY2 100000001", 163, true},
      {"MONEY 99999999999", 163, true},
      {"MONEY -99999999999", 163, true},
      {"MONEY +5", 162, true},
      {"MONEY x", 162, true},
      {"MONEY", 162, true},
      {"MONEY2 \x82\x54", 162, true},  // a full-width digit
  };
  expect_invalid("MONEY", cases);
}

// The layout is opcode 14, a 16-bit number, one byte, then a signed byte: -5 is stored as FB. The
// middle parameter is not checked, only cut to its low byte, so 256 gives 00, 70000 (0x11170)
// gives 70, and text or nothing gives 00.
TEST(Item, Valid) {
  const Valid cases[] = {
      {"ITEM 300, 1, -5", "14 2C 01 01 FB"},     {"ITEM 12, 0, -3", "14 0C 00 00 FD"},
      {"ITEM 65535, 255, 99", "14 FF FF FF 63"}, {"ITEM 0, 256, -99", "14 00 00 00 9D"},
      {"ITEM 5, 70000, 3", "14 05 00 70 03"},    {"ITEM 5, -1, 3", "14 05 00 FF 03"},
      {"ITEM 5,  +7, 3", "14 05 00 07 03"},      {"ITEM 5, x, 3", "14 05 00 00 03"},
      {"ITEM 5, , 3", "14 05 00 00 03"},         {"ITEM 5,1,3", "14 05 00 01 03"},
      {"ITEM 5x, 1, 3y, 9", "14 05 00 01 03"},   {"ITEM 5, 1,    -", "14 05 00 01 00"},
  };
  expect_valid("ITEM", 30, cases);
}

// The checks run from left to right: first digit (164), range up to 65535 (166), first comma
// (165), second comma (168), then the last parameter's start (164) and its range of -99 to 99
// (167). A case with two faults shows which check comes first.
TEST(Item, Invalid) {
  const Invalid cases[] = {
      {"ITEM 65536, 1, 1", 166, true},
      {"ITEM 99999999999, 1, 1", 166, true},
      {"ITEM 65536", 166, true},  // the range before the comma
      {"ITEM 5", 165, true},
      {"ITEM 5\nITEM 5, 1, 1", 165, true},
      {"ITEM 5, 1", 168, true},
      {"ITEM 5, 1\nITEM 5, 1, 1", 168, true},
      {"ITEM 5, 1, 100", 167, true},
      {"ITEM 5, 1, -100", 167, true},
      {"ITEM 5, 1, x", 164, true},
      {"ITEM 5, 1, +3", 164, true},
      {"ITEM 5, 1,", 164, true},
      {"ITEM -5, 1, 1", 164, true},
      {"ITEM x", 164, true},  // the digit before the comma
      {"ITEM", 164, true},
  };
  expect_invalid("ITEM", cases);
}

// JOIN and LEAVE share opcode 2A and the log name PARTY; the byte after the opcode, 01 or 00,
// tells them apart.
TEST(Party, Valid) {
  const Valid cases[] = {
      {"JOIN 3", "2A 01 03"},
      {"LEAVE 3", "2A 00 03"},
      {"JOIN 255", "2A 01 FF"},
      {"LEAVE 0x", "2A 00 00"},
  };
  expect_valid("PARTY", 41, cases);
}

TEST(Party, Invalid) {
  const Invalid cases[] = {
      {"JOIN 256", 237, true}, {"LEAVE 99999999999", 237, true},
      {"JOIN x", 182, true},   {"JOIN -1", 182, true},
      {"LEAVE", 182, true},
  };
  expect_invalid("PARTY", cases);
}

// The selector comes last here: 00 for SET, 01 for ADD, 02 for SUB. The second parameter is cut to
// a byte, so 256 becomes 00, whereas the first is refused above 255.
TEST(Friendship, Valid) {
  const Valid cases[] = {
      {"FRIENDSHIPSET 3, 10", "32 03 0A 00"},  {"FRIENDSHIPADD 3, 10", "32 03 0A 01"},
      {"FRIENDSHIPSUB 3, 10", "32 03 0A 02"},  {"FRIENDSHIPSET 255, 255", "32 FF FF 00"},
      {"FRIENDSHIPSUB 0, 256", "32 00 00 02"}, {"FRIENDSHIPADD 3x ,  7y", "32 03 07 01"},
  };
  expect_valid("FRIENDSHIP", 49, cases);
}

TEST(Friendship, Invalid) {
  const Invalid cases[] = {
      // The second parameter is read before the start line.
      {"FRIENDSHIPSET 3", 198, false},
      {"FRIENDSHIPSET x", 198, false},
      {"FRIENDSHIPSET 256", 198, false},
      {"FRIENDSHIPSET 3\nFRIENDSHIPSET 3, 1", 198, false},
      {"FRIENDSHIPADD 3, x", 199, false},
      {"FRIENDSHIPADD 3, -1", 199, false},
      {"FRIENDSHIPADD 3,", 199, false},
      {"FRIENDSHIPADD 256, x", 199, false},
      // The first parameter is checked after it.
      {"FRIENDSHIPSET x, 1", 199, true},
      {"FRIENDSHIPSET , 1", 199, true},
      {"FRIENDSHIPSUB 256, 1", 237, true},
  };
  expect_invalid("FRIENDSHIP", cases);
}

// Built like FRIENDSHIP but with a 16-bit second value: 1000 is 0x03E8, stored as E8 03, and 65536
// wraps to 00 00.
TEST(Fqparam, Valid) {
  const Valid cases[] = {
      {"FQPARAMSUB 2, 1000", "3D 02 E8 03 02"},  {"FQPARAMSET 2, 1000", "3D 02 E8 03 00"},
      {"FQPARAMADD 2, 1000", "3D 02 E8 03 01"},  {"FQPARAMSET 255, 65535", "3D FF FF FF 00"},
      {"FQPARAMADD 1, 65536", "3D 01 00 00 01"},
  };
  expect_valid("FQPARAM", 60, cases);
}

// The order of checks is that of FRIENDSHIP, so "256, x" fails for its second parameter (224)
// before the range of the first (237) is looked at.
TEST(Fqparam, Invalid) {
  const Invalid cases[] = {
      {"FQPARAMSET 3", 223, false},    {"FQPARAMSET 3\nFQPARAMSET 3, 1", 223, false},
      {"FQPARAMADD 3, x", 224, false}, {"FQPARAMADD 256, x", 224, false},
      {"FQPARAMSET x, 1", 224, true},  {"FQPARAMSUB 256, 1", 237, true},
  };
  expect_invalid("FQPARAM", cases);
}

// Neither parameter has a range check: the first keeps 16 bits (65537 becomes 1), the second 8
// (256 becomes 0).
TEST(DeliverySelect, Valid) {
  const Valid cases[] = {
      {"DELIVERYSELECT 300, 2", "37 2C 01 02"},
      {"DELIVERYSELECT 65537, 2", "37 01 00 02"},
      {"DELIVERYSELECT 0,256", "37 00 00 00"},
  };
  expect_valid("DELIVERYSELECT", 54, cases);
}

TEST(DeliverySelect, Invalid) {
  const Invalid cases[] = {
      {"DELIVERYSELECT x, 2", 211, false}, {"DELIVERYSELECT x", 211, false},  // the digit before the comma
      {"DELIVERYSELECT 3", 210, false},    {"DELIVERYSELECT 3\nDELIVERYSELECT 3, 2", 210, false},
      {"DELIVERYSELECT 3, x", 211, false}, {"DELIVERYSELECT 3,", 211, false},
  };
  expect_invalid("DELIVERYSELECT", cases);
}

// The form with parameters; the form without them needs a DELIVERYSELECT first (the sequences below).
TEST(DeliveryItemSub, Valid) {
  const Valid cases[] = {
      {"DELIVERYITEMSUB 7, 2", "38 01 07 00 02"},
      {"DELIVERYITEMSUB 65537, 300", "38 01 01 00 2C"},
  };
  // The byte after opcode 38 is 01 when parameters follow. 65537 is cut to 1 and 300 (0x012C) to
  // 2C.
  expect_valid("DELIVERYITEMSUB", 55, cases);
}

// Without a comma the line counts as the form without parameters, even with a number present, and
// is refused with 214 because nothing was selected. With a comma, a parameter that does not start
// with a digit gives 213.
TEST(DeliveryItemSub, Invalid) {
  const Invalid cases[] = {
      {"DELIVERYITEMSUB", 214, false},
      {"DELIVERYITEMSUB 7", 214, false},
      {"DELIVERYITEMSUB 7\nDELIVERYITEMSUB 7, 2", 214, false},
      {"DELIVERYITEMSUB x, 2", 213, false},
      {"DELIVERYITEMSUB 7, x", 213, false},
      {"DELIVERYITEMSUB 7,", 213, false},
  };
  expect_invalid("DELIVERYITEMSUB", cases);
}

// The short form writes 00 and three zero bytes and uses up the selection, so a second one in a
// row is refused. In the last step the 7 has no comma behind it and is left out of the record.
TEST(DeliveryItemSub, FormWithoutParametersTakesTheSelectedDelivery) {
  const Step steps[] = {
      {"DELIVERYSELECT 1, 1", "37 01 00 01", 54, 1},
      {"DELIVERYITEMSUB", "38 00 00 00 00", 55, 0},
      {"DELIVERYITEMSUB", "", 214, 0},
      {"DELIVERYSELECT 1, 1", "37 01 00 01", 54, 1},
      {"DELIVERYITEMSUB 7", "38 00 00 00 00", 55, 0},
  };
  expect_sequence(steps);
}

// A second DELIVERYSELECT before the first is used is accepted and leaves the flag at 1. The form
// with parameters clears it as well, so the short form right after is refused.
TEST(DeliveryItemSub, FormWithParametersNeedsNoSelectAndEndsOne) {
  const Step steps[] = {
      {"DELIVERYITEMSUB 7, 2", "38 01 07 00 02", 55, 0}, {"DELIVERYITEMSUB", "", 214, 0},
      {"DELIVERYSELECT 300, 2", "37 2C 01 02", 54, 1},   {"DELIVERYSELECT 5, 6", "37 05 00 06", 54, 1},
      {"DELIVERYITEMSUB 7, 2", "38 01 07 00 02", 55, 0}, {"DELIVERYITEMSUB", "", 214, 0},
  };
  expect_sequence(steps);
}

// Only an accepted line may change the flag: a selection stays open after a faulty DELIVERYITEMSUB
// or DELIVERYSELECT, and the short form can still use it.
TEST(DeliveryItemSub, RefusedLinesLeaveTheFlag) {
  const Step steps[] = {
      {"DELIVERYSELECT x, 2", "", 211, 0},
      {"DELIVERYITEMSUB", "", 214, 0},
      {"DELIVERYSELECT 1, 1", "37 01 00 01", 54, 1},
      {"DELIVERYITEMSUB x, 1", "", 213, 1},
      {"DELIVERYSELECT 3", "", 210, 1},
      {"DELIVERYITEMSUB", "38 00 00 00 00", 55, 0},
  };
  expect_sequence(steps);
}

// Quest numbers take 16 bits and the other values one byte, all cut without an error: 70000
// becomes 70 11, 511 becomes FF. The CANCEL commands read one parameter and ignore what follows
// it.
TEST(QuestRumor, Valid) {
  const Valid quest_set[] = {
      {"QUESTSET 500, 3", "39 F4 01 03"},
      {"QUESTSET 65536, 256", "39 00 00 00"},
      {"QUESTSET 1x ,  2y", "39 01 00 02"},
  };
  expect_valid("QUESTSET", 56, quest_set);
  const Valid quest_cancel[] = {
      {"QUESTCANCEL 500", "3A F4 01"},
      {"QUESTCANCEL 70000, 5", "3A 70 11"},
  };
  expect_valid("QUESTCANCEL", 57, quest_cancel);
  const Valid rumor_set[] = {
      {"RUMORSET 300, 1", "3B 2C 01"},
      {"RUMORSET 255, 511", "3B FF FF"},
  };
  expect_valid("RUMORSET", 58, rumor_set);
  const Valid rumor_cancel[] = {
      {"RUMORCANCEL 7", "3C 07"},
      {"RUMORCANCEL 256", "3C 00"},
  };
  expect_valid("RUMORCANCEL", 59, rumor_cancel);
}

// The SET commands look for the comma before any digit, so "QUESTSET x" gives 215, where
// DELIVERYSELECT would complain about the digit first. These refusals come before the start line
// is logged.
TEST(QuestRumor, Invalid) {
  const Invalid quest_set[] = {
      {"QUESTSET 5", 215, false},
      {"QUESTSET x", 215, false},  // the comma before the digit
      {"QUESTSET 5\nQUESTSET 5, 1", 215, false},
      {"QUESTSET x, 1", 216, false},
      {"QUESTSET 5, x", 216, false},
      {"QUESTSET 5,", 216, false},
  };
  expect_invalid("QUESTSET", quest_set);
  const Invalid quest_cancel[] = {
      {"QUESTCANCEL x", 218, false},
      {"QUESTCANCEL", 218, false},
  };
  expect_invalid("QUESTCANCEL", quest_cancel);
  const Invalid rumor_set[] = {
      {"RUMORSET 5", 219, false},
      {"RUMORSET x", 219, false},
      {"RUMORSET x, 1", 220, false},
      {"RUMORSET 5, -1", 220, false},
  };
  expect_invalid("RUMORSET", rumor_set);
  const Invalid rumor_cancel[] = {
      {"RUMORCANCEL x", 222, false},
      {"RUMORCANCEL -1", 222, false},
  };
  expect_invalid("RUMORCANCEL", rumor_cancel);
}

// Each line's own spelling gives the selector its encoder reads, also right after another spelling of
// the family (and FRIENDSHIP* and FQPARAM* share theirs).
TEST(GameStateSelectors, EachLineReadsItsOwnSpelling) {
  // The order matters: LEAVE follows JOIN, and FQPARAMSET follows FRIENDSHIPADD, so a selector
  // left over from the line before would show as a wrong byte.
  const Step steps[] = {
      {"MONEY2 1", "13 01 01 00 00 00", 29, 0},
      {"MONEY 1", "13 00 01 00 00 00", 29, 0},
      {"LEAVE 2", "2A 00 02", 41, 0},
      {"JOIN 2", "2A 01 02", 41, 0},
      {"LEAVE 2", "2A 00 02", 41, 0},
      {"FQPARAMSUB 1, 1", "3D 01 01 00 02", 60, 0},
      {"FRIENDSHIPADD 1, 1", "32 01 01 01", 49, 0},
      {"FQPARAMSET 1, 1", "3D 01 01 00 00", 60, 0},
  };
  expect_sequence(steps);
}

struct AdvCase {
  std::string_view lines;
  std::uint8_t adv_mode;
  std::string_view record;
  MessageCode code;
  std::string_view log_name;
};

// AREA, BATTLE, ALCHEMY and BATTLETUTORIAL need ADV mode, tested right after the start line and before
// any parameter; DATEADD is refused in either state. MINIGAME, RESULT and GCHANCE do not need it.
TEST(GameStateAdvMode, ShapesAndDateadd) {
  // "AREA x" is listed in both states: outside ADV mode it gives 152, inside it 181, which shows
  // that the mode is tested before the parameter. AREA, BATTLE and MINIGAME refuse values above
  // 255 with 237, while the commands without parameters ignore trailing text.
  const AdvCase cases[] = {
      {"AREA 3", 0, "", 152, "AREA"},
      {"AREA x", 0, "", 152, "AREA"},
      {"AREA 3", 1, "28 03", 39, "AREA"},
      {"AREA 255", 1, "28 FF", 39, "AREA"},
      {"AREA 256", 1, "", 237, "AREA"},
      {"AREA x", 1, "", 181, "AREA"},
      {"BATTLE 3", 0, "", 152, "BATTLE"},
      {"BATTLE 3", 1, "2B 03", 42, "BATTLE"},
      {"BATTLE 256", 1, "", 237, "BATTLE"},
      {"BATTLE x", 1, "", 183, "BATTLE"},
      {"MINIGAME 255", 0, "66 FF", 68, "MINIGAME"},
      {"MINIGAME 256", 0, "", 237, "MINIGAME"},
      {"MINIGAME x", 1, "", 235, "MINIGAME"},
      {"ALCHEMY", 0, "", 152, "ALCHEMY"},
      {"ALCHEMY", 1, "2C", 43, "ALCHEMY"},
      {"BATTLETUTORIAL", 0, "", 152, "BATTLETUTORIAL"},
      {"BATTLETUTORIAL 5", 1, "3E", 61, "BATTLETUTORIAL"},
      {"RESULT", 0, "67", 69, "RESULT"},
      {"RESULT 9", 0, "67", 69, "RESULT"},
      {"GCHANCE", 0, "69", 70, "GCHANCE"},
      {"GCHANCE", 1, "69", 70, "GCHANCE"},
      {"DATEADD", 0, "", 152, "DATEADD"},
      {"DATEADD 1", 0, "", 152, "DATEADD"},
      {"DATEADD", 1, "", 300, "DATEADD"},
      {"DATEADD 1, 2", 1, "", 300, "DATEADD"},
  };
  for (const AdvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " (adv_mode " << int{c.adv_mode} << ")");
    LineCompiler lc;
    lc.run.flags.adv_mode = c.adv_mode;
    const CompiledLine line = lc.compile(c.lines);
    EXPECT_EQ(line.code, c.code);
    EXPECT_EQ(line.record, c.record);
    // The start line is expected in refused cases too, since these commands log it before their
    // first check.
    EXPECT_EQ(line.log, start_line(c.log_name));
  }
}

}  // namespace
