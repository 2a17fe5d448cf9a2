// The index of a scenario, read from sources: every link, flag, message and trigger with its place.

#include <gtest/gtest.h>

#include "scenario/index.h"

namespace {

std::string place(const SourcePlace& at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column) + "+" + std::to_string(at.length);
}

}  // namespace

TEST(ScenarioIndex, ReadsLinksFlagsAndMessagesWithTheirPlaces) {
  const ScriptFacts facts = index_script("ev/12_gate.txt",
                                         "ADV\r\n"
                                         "NAME 3\r\n"
                                         "MSG \"hello/there\"  // \"\r\n"
                                         "\tSELECT \"go?\", \"yes\", 13, \"no\",65550\r\n"
                                         "IF (FLAG(7) == FLAG(8))\r\n"
                                         "  FLAGADD 70001, FLAG2\r\n"
                                         "  FLAGSET 99\r\n"  // refused (137): no flag
                                         "ENDIF\r\n"
                                         "MSGN 5,\"bye\"\r\n"
                                         "GOTO 65549\r\n"  // refused (238): no link
                                         "GOTO 13\r\n"
                                         "GOTO 9");  // no LF: not compiled, not indexed
  // The number is read from the digits that open the file's name, 12_gate.txt, and the folder
  // plays no part.
  EXPECT_EQ(facts.number, 12);
  ASSERT_EQ(facts.links.size(), 3u);
  EXPECT_EQ(facts.links[0].kind, LinkKind::answer);
  EXPECT_EQ(facts.links[0].target, 13);
  EXPECT_EQ(facts.links[0].text, "yes");
  EXPECT_EQ(facts.links[0].question, "go?");
  EXPECT_EQ(place(facts.links[0].at), "4:23+2");  // the tab is one column
  EXPECT_EQ(facts.links[1].target, 14);           // 65550 keeps its low 16 bits
  EXPECT_EQ(place(facts.links[1].at), "4:32+5");
  EXPECT_EQ(facts.links[2].kind, LinkKind::go_to);
  EXPECT_EQ(facts.links[2].target, 13);
  EXPECT_EQ(place(facts.links[2].at), "11:6+2");
  // The target alone could not tell this link from one made of the refused GOTO above it, since
  // 65549 - 65536 is 13 as well. The source text and the line in the place do.
  EXPECT_EQ(facts.links[2].source, "GOTO 13");

  // The IF reads two flags, and FLAGADD gives two entries: the flag it changes, then the FLAG2 it
  // reads as its operand.
  ASSERT_EQ(facts.flags.size(), 4u);
  EXPECT_EQ(facts.flags[0].flag, 7);
  EXPECT_FALSE(facts.flags[0].sets);
  EXPECT_EQ(place(facts.flags[0].at), "5:10+1");
  EXPECT_EQ(facts.flags[1].flag, 8);
  EXPECT_EQ(place(facts.flags[1].at), "5:21+1");
  EXPECT_EQ(facts.flags[2].flag, 70001 & 0xFFFF);
  EXPECT_TRUE(facts.flags[2].sets);
  // The length is that of the number as written, five digits, although the flag kept is 70001 -
  // 65536 = 4465.
  EXPECT_EQ(place(facts.flags[2].at), "6:11+5");
  EXPECT_EQ(facts.flags[3].flag, 2);
  EXPECT_FALSE(facts.flags[3].sets);
  EXPECT_EQ(place(facts.flags[3].at), "6:22+1");

  ASSERT_EQ(facts.messages.size(), 2u);
  // MSG names no speaker itself, so it takes the 3 of the NAME line above it, while MSGN below
  // brings its own number.
  EXPECT_EQ(facts.messages[0].speaker, 3);
  EXPECT_EQ(facts.messages[0].text, "hello/there");
  // The place takes in the quotes: eleven characters of text and two quotes make 13.
  EXPECT_EQ(place(facts.messages[0].at), "3:5+13");
  EXPECT_EQ(facts.messages[1].speaker, 5);
  EXPECT_EQ(facts.messages[1].text, "bye");
  EXPECT_EQ(place(facts.messages[1].at), "9:8+5");

  // Every kept line is listed, the refused ones too.
  ASSERT_EQ(facts.lines.size(), 11u);
  EXPECT_EQ(facts.lines[5].command, "FLAGADD");
  EXPECT_EQ(facts.lines[5].depth, 1);
  EXPECT_EQ(facts.lines[6].command, "FLAGSET");
  EXPECT_EQ(facts.lines[6].depth, 1);
  // ENDIF is listed at the depth of the IF it closes, so just the two lines between them are at 1.
  EXPECT_EQ(facts.lines[7].depth, 0);
}

TEST(ScenarioIndex, ReadsTheConditionsOperandsByTheirKinds) {
  // ITEM2 takes two numbers and ITEM1's 1 is its name's: the flag is the condition's fourth number.
  const ScriptFacts facts = index_script("1.txt",
                                         "IF (ITEM2(4, 5) >= FLAG(300))\r\n"
                                         "ENDIF\r\n"
                                         "IF (ITEM1(6) < 7)\r\n"
                                         "ENDIF\r\n");
  ASSERT_EQ(facts.flags.size(), 1u);
  EXPECT_EQ(facts.flags[0].flag, 300);
  EXPECT_EQ(place(facts.flags[0].at), "1:25+3");
}

TEST(ScenarioIndex, ReadsTheScriptRowsOfATable) {
  // A row with a number in its first field starts a trigger, and a row whose first field is empty
  // is a filter of the trigger above it.
  const TableFacts facts = index_table("tables/3.csv",
                                       "1001,0,10,,,,note\n"
                                       ",1,3,0,0\n"
                                       "\n"
                                       ",2,12,1,0\n"
                                       "1002,2,300\n"
                                       "70000,4\n");
  EXPECT_EQ(facts.number, 3);
  ASSERT_EQ(facts.triggers.size(), 3u);
  EXPECT_EQ(facts.triggers[0].script_id, 1001);
  EXPECT_EQ(facts.triggers[0].filter_count, 2);  // the empty row does not end the block
  EXPECT_EQ(place(facts.triggers[0].at), "1:1+4");
  // The 300 of the third field comes out as the ceiling 255; its low 8 bits would have been 44.
  EXPECT_EQ(facts.triggers[1].priority, 255);
  EXPECT_EQ(facts.triggers[1].trigger_type, 2);
  EXPECT_EQ(facts.triggers[2].script_id, 70000 & 0xFFFF);
  // This row ends after its second field, and the missing priority reads as 0.
  EXPECT_EQ(facts.triggers[2].priority, 0);
}
