// The records of a script with their source places, and the index read from them: what each command
// means comes from its roles in the table, so a command added with a role is read without a change here.

#include "scenario/script_records.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "decompile/decompile.h"
#include "scenario/index.h"

namespace {

std::string place(const SourcePlace& at) {
  return std::to_string(at.line) + ":" + std::to_string(at.column) + "+" + std::to_string(at.length);
}

// A line of the command that compiles: each parameter that names a script is 77, each text in quotes
// "x", each other number 7.
std::string line_of(const Command& command) {
  // Builds the line from the layout's parameter list, so a command added to the table needs no
  // sample here. The three values differ in order that a test can tell from 77, x or 7 which kind
  // of parameter an entry was read from.
  std::string line(command.spelling);
  const auto parameters = command.layout->parameter_list();
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    line += i == 0 ? " " : ", ";
    line += names_script(command, i) ? "77" : parameters[i].name.starts_with('"') ? "\"x\"" : "7";
  }
  return line;
}

// The line as a script, after an ADV when the command needs ADV mode.
std::string script_of(const Command& command) {
  // The ADV goes on a line of its own, which shifts the line number of the command but not its
  // columns.
  return (command.needs_adv ? "ADV\r\n" : "") + line_of(command) + "\r\n";
}

// Looks up the text before the first space. A line without one, such as ENDIF, is looked up whole,
// because substr then takes everything up to the end.
const Command* command_of(std::string_view line) { return find_command(line.substr(0, line.find(' '))); }

// The first command of the table with the role and without `without`.
const Command& first_with(Role role, Role without) {
  for (const Command& command : command_table()) {
    // Role::none as the second argument means that nothing is excluded, so has_role is not asked
    // about it.
    if (has_role(command, role) && (without == Role::none || !has_role(command, without))) {
      return command;
    }
  }
  // The callers use the reference without a check, so a table that lost the role has to end the
  // test here.
  throw std::logic_error("no command has the role");
}

std::vector<const Command*> commands_with(Role role) {
  std::vector<const Command*> found;
  for (const Command& command : command_table()) {
    if (has_role(command, role)) {
      found.push_back(&command);
    }
  }
  return found;
}

TEST(ScriptRoles, EveryCommandThatNamesAScriptGivesALinkAtThatParameter) {
  std::vector<const Command*> flow = commands_with(Role::jumps);
  const std::vector<const Command*> choices = commands_with(Role::asks_choice);
  flow.insert(flow.end(), choices.begin(), choices.end());
  // With no commands found the loop would check nothing and the test would still pass.
  ASSERT_FALSE(flow.empty());
  for (const Command* command : flow) {
    SCOPED_TRACE(command->spelling);
    const ScriptFacts facts = index_script("1.txt", script_of(*command));
    ASSERT_EQ(facts.links.size(), 1u);
    const ScriptLink& link = facts.links.front();
    EXPECT_EQ(link.command, command);
    EXPECT_EQ(link.target, 77);
    // A command with the jumps role has to give go_to; those that came in through asks_choice
    // alone give an answer.
    EXPECT_EQ(link.kind, has_role(*command, Role::jumps) ? LinkKind::go_to : LinkKind::answer);
    EXPECT_EQ(link.at.length, 2);
    // Columns count from 1 and string positions from 0. The text at the link's place must be the
    // 77 that line_of wrote for the parameter naming a script.
    EXPECT_EQ(line_of(*command).substr(static_cast<std::size_t>(link.at.column - 1), 2), "77");
  }
}

TEST(ScriptRoles, EveryCommandThatSetsAFlagOrShowsATextIsIndexed) {
  for (const Command* command : commands_with(Role::sets_flag)) {
    SCOPED_TRACE(command->spelling);
    const ScriptFacts facts = index_script("1.txt", script_of(*command));
    // Exactly one: the command's other numbers are plain 7s, not FLAG operands, and must not be
    // listed as flags read.
    ASSERT_EQ(facts.flags.size(), 1u);
    EXPECT_TRUE(facts.flags[0].sets);
    EXPECT_EQ(facts.flags[0].flag, 7);
    EXPECT_EQ(facts.flags[0].command, command);
  }
  // A text command that names no speaker, needed below to show which speaker an earlier command
  // left in force.
  const Command& plain_text = first_with(Role::shows_text, Role::names_speaker);
  for (const Command* command : commands_with(Role::shows_text)) {
    SCOPED_TRACE(command->spelling);
    const ScriptFacts facts = index_script("1.txt", script_of(*command));
    ASSERT_EQ(facts.messages.size(), 1u);
    EXPECT_EQ(facts.messages[0].text, "x");
    // The 7 is the number line_of wrote; with no speaker named before the text, the index gives
    // -1.
    EXPECT_EQ(facts.messages[0].speaker, has_role(*command, Role::names_speaker) ? 7 : -1);
  }
  for (const Command* command : commands_with(Role::names_speaker)) {
    SCOPED_TRACE(command->spelling);
    const ScriptFacts facts = index_script("1.txt", script_of(*command) + script_of(plain_text));
    ASSERT_FALSE(facts.messages.empty());
    // A command that both names a speaker and shows a text gives a message of its own first. The
    // last message is that of the plain text behind it, which must have taken over the 7.
    EXPECT_EQ(facts.messages.back().speaker, 7);
  }
}

TEST(ScriptRoles, BlocksOpenAndCloseByTheirRoles) {
  const Command& opens = first_with(Role::opens_block, Role::none);
  const Command& closes = first_with(Role::closes_block, Role::none);
  // Written by hand because line_of joins parameters with commas, which is not how a condition is
  // spelled. The check on the layout's shape makes sure that the block opener found in the table
  // does take a condition.
  const std::string condition = "IF (1 == 1)\r\n";  // a condition's own form
  ASSERT_EQ(opens.layout->shape, RecordShape::condition);
  const ScriptFacts facts = index_script(
      "1.txt", condition + condition + "NONE\r\n" + script_of(closes) + script_of(closes) + "NONE\r\n");
  std::vector<std::int32_t> depths;
  for (const ScriptLine& line : facts.lines) {
    depths.push_back(line.depth);
  }
  // An opener is listed at the depth outside its block and a closer at that same depth: the two
  // IFs are at 0 and 1, NONE at 2, the closers at 1 and 0, and the last NONE at 0.
  EXPECT_EQ(depths, (std::vector<std::int32_t>{0, 1, 2, 1, 0, 0}));
}

struct ValuesCase {
  const char* line;
  std::vector<std::int64_t> parameters;  // the first ones
};

TEST(ScriptRecords, ReadsEachShapeThroughItsLayout) {
  // Worked out from the layouts: the values the records keep of the lines' numbers.
  const std::vector<ValuesCase> cases = {
      {"WAIT 9", {9}},
      {"FADEIN 1, 2, 3", {1, 2, 3}},  // the first field holds 1 + 2
      {"FADEOUT 0, 5, 6", {0, 5, 6}},
      {"BG2 261", {5}},  // kept as its low 8 bits, in the BG record between the mosaics
      {"DELIVERYITEMSUB 300, 4", {300, 4}},
      {"FLAGMOD 70000, FLAG9", {70000 & 0xFFFF, 9}},
      {"MSGN 4, \"hi\"", {4}},
      {"GOTO 65535", {65535}},
  };
  // ADV comes first because BG2 is refused without it. It takes record 0, so case i is found in
  // record i + 1.
  std::string source = "ADV\r\n";
  for (const ValuesCase& c : cases) {
    source += std::string(c.line) + "\r\n";
  }
  const ScriptRecords records = source_records(source);
  ASSERT_EQ(records.records.size(), cases.size() + 1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line);
    const ScriptRecord& record = records.records[i + 1];
    EXPECT_EQ(record.command, command_of(cases[i].line));
    for (std::size_t k = 0; k < cases[i].parameters.size(); ++k) {
      EXPECT_EQ(record.values.parameters[k], cases[i].parameters[k]) << k;
    }
  }
  // Record 6 is the FLAGMOD line. FLAG9 and a plain 9 give the same value 9, and this field alone
  // tells them apart.
  EXPECT_TRUE(records.records[6].values.operand_is_flag);
  EXPECT_EQ(records.records[7].values.text, "hi");
  // MSGN writes the bytes of two commands but stays one record, whose size covers both.
  EXPECT_EQ(records.records[7].size, 2u + 1u + 4u);  // NAME 4, then MSG with its text field "hi"

  const ScriptRecords choice =
      source_records("SELECT \"q\", \"a\", 70000, \"b\", 3\r\nIF (ITEM3(2, 9) >= FLAG(4))\r\nENDIF\r\n");
  ASSERT_EQ(choice.records.size(), 3u);
  const RecordValues& select = choice.records[0].values;
  EXPECT_EQ(select.text, "q");
  ASSERT_EQ(select.answers.size(), 2u);
  EXPECT_EQ(select.answers[0].text, "a");
  // 70000 - 65536 = 4464: an answer's script keeps its low 16 bits, as a GOTO's does.
  EXPECT_EQ(select.answers[0].script, 70000 & 0xFFFF);
  EXPECT_EQ(select.answers[1].script, 3);
  const RecordValues& condition = choice.records[1].values;
  EXPECT_EQ(condition.operands[0].kind, OperandKind::item3);
  EXPECT_EQ(condition.operands[0].value, 2);
  // ITEM3 takes two numbers, and the operand keeps them apart as value and second, where FLAG
  // fills value alone.
  EXPECT_EQ(condition.operands[0].second, 9);
  EXPECT_EQ(condition.operands[1].kind, OperandKind::flag);
  EXPECT_EQ(condition.operands[1].value, 4);
  EXPECT_EQ(condition.comparison, 2);
}

TEST(ScriptRecords, LinesWithFaultsWriteNothingAndTheOthersCompileAsWithoutThem) {
  const std::string good = "ADV\r\nWAIT 3\r\nMSG \"a\"\r\nFLAGSET 1, 2\r\nGOTO 5\r\n";
  // The good script with three faulty lines put in: WAIT 0, a command that doesn't exist, and an
  // IF that is never closed. The fault of the open block falls on the IF, so the GOTO behind it
  // still compiles.
  const std::string faulty =
      "ADV\r\nWAIT 3\r\nWAIT 0\r\nMSG \"a\"\r\nNOSUCH 1\r\nFLAGSET 1, 2\r\nIF (1 == 1)\r\nGOTO 5\r\n";
  const Compiled compiled = compile_source(FileKind::script, as_bytes(good));
  ASSERT_TRUE(compiled.ok);
  const ScriptRecords records = source_records(faulty);
  EXPECT_EQ(records.image, compiled.bytes);
  ASSERT_EQ(records.lines.size(), 8u);  // every kept line
  std::vector<std::int32_t> lines;
  // The first record starts right after the two header bytes. Each must begin where the one before
  // it ended, and the last must end with the image, so the records cover it without gap or
  // overlap.
  std::size_t offset = 2;
  for (const ScriptRecord& record : records.records) {
    lines.push_back(records.lines[record.line].line);
    EXPECT_EQ(record.offset, offset);
    offset += record.size;
  }
  EXPECT_EQ(offset, records.image.size());
  EXPECT_EQ(lines, (std::vector<std::int32_t>{1, 2, 4, 6, 8}));

  // No line compiles: the image is its header alone.
  const ScriptRecords none = source_records("NOSUCH\r\nWAIT 0\r\n");
  EXPECT_EQ(none.image, (std::vector<unsigned char>{2, 0}));
  EXPECT_TRUE(none.records.empty());
  // Lines that fail are still listed, although no record points at them.
  EXPECT_EQ(none.lines.size(), 2u);
}

TEST(ScriptRecords, ACompiledFileGivesTheRecordsOfItsSource) {
  const std::string source =
      "ADV\r\nNAME 2\r\nWAIT 1\r\nMSG \"a/b\"\r\nSELECT \"q\", \"a\", 12\r\nIF (FLAG(3) < 2)\r\n\tBG2 "
      "4\r\n\tMSGN 1, \"c\"\r\n"
      "ENDIF\r\nFADEIN 1, 2, 3\r\nGOTO 9\r\n";
  // The same script is read twice, once from its text and once from the image compiled from it,
  // where the lines have to be written anew from the bytes.
  const ScriptRecords from_source = source_records(source);
  const Compiled compiled = compile_source(FileKind::script, as_bytes(source));
  ASSERT_TRUE(compiled.ok);
  const ScriptRecords from_image = image_records(compiled.bytes);
  ASSERT_FALSE(from_image.error.has_value());
  EXPECT_EQ(from_image.image, from_source.image);
  // The loop indexes both lists with one counter, so unequal sizes must end the test first.
  ASSERT_EQ(from_image.records.size(), from_source.records.size());
  for (std::size_t i = 0; i < from_image.records.size(); ++i) {
    const ScriptRecord& a = from_image.records[i];
    const ScriptRecord& b = from_source.records[i];
    SCOPED_TRACE(b.command->spelling);
    EXPECT_EQ(command_of(from_image.lines[a.line].text), a.command);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(a.offset, b.offset);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.values.parameters, b.values.parameters);
    EXPECT_EQ(a.values.text, b.values.text);
    EXPECT_EQ(a.values.answers.size(), b.values.answers.size());
    // The canonical source's line: one line a record.
    EXPECT_EQ(from_image.lines[a.line].line, static_cast<std::int32_t>(i + 1));
  }
  // The places are those of the canonical source: BG2 is indented by its block.
  const KeptLine& bg2 = from_image.lines[from_image.records[6].line];
  // The seventh record is the BG2 inside the IF. Its number is found in text but its column is
  // counted in stored: tab 1, BG2 2 to 4, space 5, number 6.
  EXPECT_EQ(bg2.stored, "\tBG2 4");
  EXPECT_EQ(place(source_place(bg2, number_spans(bg2.text, 0).front())), "7:6+1");
}

TEST(ScriptRecords, FindsParametersAndNumbersInTheSourceForm) {
  // The comma inside the first pair of quotes must not split the parameter, and the spaces around
  // a parameter are not part of its span. Parameters count from 0, so 3 is one past the last and
  // gives no span.
  const std::string_view select = "SELECT \"a, 1\" , \"b\",  12 ";
  ASSERT_TRUE(parameter_span(select, 1).has_value());
  EXPECT_EQ(select.substr(parameter_span(select, 0)->at, parameter_span(select, 0)->length), "\"a, 1\"");
  EXPECT_EQ(select.substr(parameter_span(select, 2)->at, parameter_span(select, 2)->length), "12");
  EXPECT_FALSE(parameter_span(select, 3).has_value());
  EXPECT_FALSE(parameter_span("ENDIF", 0).has_value());
  const std::string_view condition = "IF (ITEM2(4, -5) == FLAG(6))";
  std::vector<std::string_view> numbers;
  for (const TextSpan& span : number_spans(condition, 0)) {
    numbers.push_back(condition.substr(span.at, span.length));
  }
  // The 2 of ITEM2 belongs to the name and is skipped, while the minus sign belongs to the number
  // -5.
  EXPECT_EQ(numbers, (std::vector<std::string_view>{"4", "-5", "6"}));
}

}  // namespace
