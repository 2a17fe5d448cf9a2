// The decompiler: compiled records read back into source lines, one hand-worked record per spelling;
// the files no source can produce, each refused at its offset with its reason; the layouts of the
// command table against the encoders; the examples and the language reference.

#include "decompile/decompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decompile/source_listing.h"
#include "kit/language_reference.h"
#include "language/command_table.h"
#include "support/test_support.h"

namespace {

// Converts char to unsigned char one by one. The string's own length sets the end, so zero bytes
// inside a compiled file are kept.
std::vector<unsigned char> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A compiled script of these records (hex), behind its 2-byte length header.
std::vector<unsigned char> script_file(std::string_view records) {
  // The header counts itself as well as the records: an empty script has the length 2, and three
  // bytes of records give 5.
  const std::string body = unhex(records);
  const std::size_t size = body.size() + 2;
  // The low byte comes first. Two bytes hold at most 65535, so a longer body would get a wrong
  // header; the test of the oversized script builds its file without this function.
  std::string file{static_cast<char>(size & 0xFF), static_cast<char>(size >> 8)};
  return bytes_of(file + body);
}

// One case may hold several records, and records and lines need not match in number. MSGN 3, "ab"
// is the record of NAME 3 followed by that of MSG "ab", and BG2 5 is three records: MOSAICOUT 8,
// 30, then BG 5, then MOSAICIN 8, 30. The lines leave out the title and the leading ADV, which
// expected_source adds.
struct ScriptCase {
  std::string records;  // hex, behind "0e 01" (ADV), so that every command may stand
  std::vector<std::string> lines;
};

// Every spelling once, each record worked out by hand from its layout.
const std::vector<ScriptCase> kScriptCases = {
    // Text and choice commands.
    {"00", {"NONE"}},
    {"01 03 61 62 00", {"MSG \"ab\""}},
    {"01 01 00", {"MSG \"\""}},
    {"02 05", {"NAME 5"}},
    {"02 03 01 03 61 62 00", {"MSGN 3, \"ab\""}},
    {"03 02 71 00 01 02 61 00 0d 00", {"SELECT \"q\", \"a\", 13"}},
    {"03 01 00 02 01 00 ff ff 02 62 00 00 00", {"SELECT \"\", \"\", 65535, \"b\", 0"}},
    {"68 ff", {"MSGCHG 255"}},
    {"33", {"TXTDELETE"}},
    {"6a 6b 6c", {"SUBTITLE", "SUBDISPON", "SUBDISPOFF"}},
    // Flow, wait and flag commands.
    {"04 ff ff", {"GOTO 65535"}},
    {"05 ff 05 01", {"WAIT 255", "WAIT 1"}},
    {"06 00", {"KEYWAIT 0"}},
    {"07 03 00 00 05 00", {"FLAGSET 3, 5"}},
    {"08 03 00 01 0c 00", {"FLAGADD 3, FLAG12"}},
    {"09 ff ff 00 00 00", {"FLAGSUB 65535, 0"}},
    {"0a 2c 01 00 2c 01", {"FLAGMUL 300, 300"}},
    // A literal divisor may not begin with 0, but 65536 writes the operand 0.
    {"0b 01 00 00 00 00", {"FLAGDIV 1, 65536"}},
    {"0c 01 00 01 00 00", {"FLAGMOD 1, FLAG0"}},
    {"34", {"SKIPSTOP"}},
    {"35 01 00 02 0a 00 03 00 00 00 05 1e 36", {"IF (FLAG(10) >= 3)", "\tWAIT 30", "ENDIF"}},
    {"35 03 00 00 07 00 01 00 02 00 35 00 02 03 ff 00 2c 01 00 00 36 36",
     {"IF (ITEM2(7, 2) == 1)", "\tIF (255 < ITEM1(300))", "\tENDIF", "ENDIF"}},
    {"35 04 01 04 01 00 02 00 09 00 36", {"IF (ITEM3(1, 9) > FLAG(2))", "ENDIF"}},
    {"35 00 00 01 00 00 00 00 00 00 36", {"IF (0 <= 0)", "ENDIF"}},
    // Stage and character commands.
    {"0d ff", {"BG 255"}},
    {"0e 01", {"ADV"}},
    {"0f 00 0f 01 0f 02", {"CHTOPL", "CHTOPR", "CHTOPC"}},
    {"10 00 2c 01 00 10 01 00 00 00 10 02 ff ff 00 10 03 78 00 00 10 04 01 00 00 10 05 02 00 00",
     {"CHFL 300", "CHFR 0", "CHFC 65535", "CHL 120", "CHR 1", "CHC 2"}},
    {"10 06 03 00 07 10 07 2d 00 02 10 08 00 00 01 10 09 01 00 ff 10 0a 02 00 02 10 0b 03 00 03 "
     "10 0c 04 00 04 10 0d 05 00 05 10 0e 06 00 06",
     {"CHILL 3, 7", "CHILR 45, 2", "CHILC 0, 1", "CHIRL 1, 255", "CHIRR 2, 2", "CHIRC 3, 3", "CHIDL 4, 4",
      "CHIDR 5, 5", "CHIDC 6, 6"}},
    {"11 00 00 11 01 00 11 02 00 11 03 00 11 04 00 11 05 00",
     {"CHOUTFL", "CHOUTFR", "CHOUTFC", "CHOUTL", "CHOUTR", "CHOUTC"}},
    {"11 06 2c 11 07 00 11 08 ff 11 09 01 11 0a 02 11 0b 03 11 0c 04 11 0d 05 11 0e 06",
     {"CHOLL 44", "CHOLR 0", "CHOLC 255", "CHORL 1", "CHORR 2", "CHORC 3", "CHODL 4", "CHODR 5", "CHODC 6"}},
    {"12 01 12 00", {"SHOWWINDOW 1", "SHOWWINDOW 0"}},
    {"26 01 2c 01 bf 07", {"OBJSET 1, 300, 191, 7"}},
    {"27 03", {"OBJDEL 3"}},
    {"3f 00 64 3f 01 00 3f 02 ff", {"CHSCALEL 100", "CHSCALER 0", "CHSCALEC 255"}},
    {"40 00 ff 00 02 00 03 00 ff ff 40 01 00 00 00 00 00 00 00 00 40 02 01 00 01 00 01 00 01 00",
     {"CHMOVEL 255, 2, 3, 65535", "CHMOVER 0, 0, 0, 0", "CHMOVEC 1, 1, 1, 1"}},
    {"41 01 2c 02", {"BGBRIGHT 1, 44, 2"}},
    {"42 00 01 02 03 04 42 01 ff 00 00 00 42 02 00 00 00 ff",
     {"CHBRIGHTL 1, 2, 3, 4", "CHBRIGHTR 255, 0, 0, 0", "CHBRIGHTC 0, 0, 0, 255"}},
    {"31 00 08 1e 0d 05 31 01 08 1e", {"BG2 5"}},
    // The same records with other mosaic numbers are three lines.
    {"31 00 08 1d 0d 05 31 01 08 1e", {"MOSAICOUT 8, 29", "BG 5", "MOSAICIN 8, 30"}},
    // Sound, movie and screen-effect commands.
    {"20 07", {"BGM 7"}},
    {"21 00", {"BGMSTOP 0"}},
    {"22 04", {"SE 4"}},
    {"23 01", {"SESTOP 1"}},
    {"24 2c 01", {"VOICE 300"}},
    {"25", {"VOICESTOP"}},
    {"2d 03", {"MOVIE 3"}},
    {"2e 05 0a 14", {"SHAKE 5, 10, 20"}},
    {"2f 02 01 2f 00 01", {"FLASH 2, 1", "FLASH 0, 1"}},
    {"30 03 1e 00 30 02 00 00 30 01 1e 00 30 00 ff ff",
     {"FADEIN 1, 30, 0", "FADEIN 0, 0, 0", "FADEOUT 1, 30, 0", "FADEOUT 0, 255, 255"}},
    {"31 01 04 02 31 00 04 02", {"MOSAICIN 4, 2", "MOSAICOUT 4, 2"}},
    // Game-state commands.
    {"13 00 00 e1 f5 05", {"MONEY 100000000"}},
    {"13 01 00 1f 0a fa", {"MONEY2 -100000000"}},
    {"14 2c 01 01 fb 14 ff ff ff 63", {"ITEM 300, 1, -5", "ITEM 65535, 255, 99"}},
    {"28 03", {"AREA 3"}},
    {"2a 01 03 2a 00 03", {"JOIN 3", "LEAVE 3"}},
    {"2b 03", {"BATTLE 3"}},
    {"2c", {"ALCHEMY"}},
    {"32 03 0a 00 32 03 0a 01 32 ff 00 02",
     {"FRIENDSHIPSET 3, 10", "FRIENDSHIPADD 3, 10", "FRIENDSHIPSUB 255, 0"}},
    {"37 2c 01 02 38 00 00 00 00 38 01 07 00 02",
     {"DELIVERYSELECT 300, 2", "DELIVERYITEMSUB", "DELIVERYITEMSUB 7, 2"}},
    {"39 f4 01 03", {"QUESTSET 500, 3"}},
    {"3a f4 01", {"QUESTCANCEL 500"}},
    {"3b 2c 01", {"RUMORSET 44, 1"}},
    {"3c 07", {"RUMORCANCEL 7"}},
    {"3d 02 e8 03 00 3d 02 e8 03 01 3d ff ff ff 02",
     {"FQPARAMSET 2, 1000", "FQPARAMADD 2, 1000", "FQPARAMSUB 255, 65535"}},
    {"3e", {"BATTLETUTORIAL"}},
    {"66 01", {"MINIGAME 1"}},
    {"67", {"RESULT"}},
    {"69", {"GCHANCE"}},
};

std::string expected_source(const std::vector<std::string>& lines) {
  std::string text = "// 12.dat, decompiled by evkit\nADV\n";
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

TEST(Decompile, EveryRecordShapeReadsBackToItsLineAndCompilesToItAgain) {
  std::set<std::string> spellings;
  for (const ScriptCase& c : kScriptCases) {
    // The ADV in front lets commands such as BG stand, which are refused before any ADV. Its two
    // bytes shift the offsets of an error: the case's first record begins at byte 4.
    const Decompiled got = decompile(FileKind::script, script_file("0e 01 " + c.records), "12.dat", true);
    // This must stop the test, since the source of a refused file says nothing about the spelling.
    // The message is built only on failure, when there is an error to read.
    ASSERT_FALSE(got.error) << c.records << ": at " << got.error->offset << ": " << got.error->message;
    EXPECT_EQ(got.source, expected_source(c.lines)) << c.records;
    for (const std::string& line : c.lines) {
      const std::size_t start = line.find_first_not_of('\t');
      // Takes the first word behind the tabs of an IF body: in "\tWAIT 30" it begins at 1 and the
      // space is at 5, which gives WAIT. In a line without a space, such as ENDIF, find returns
      // npos and substr takes the rest.
      spellings.insert(line.substr(start, line.find(' ', start) - start));
    }
  }
  // Every spelling that writes a record has its case; DATEADD never compiles.
  for (const Command& command : command_table()) {
    if (command.layout->shape != RecordShape::no_record) {
      EXPECT_TRUE(spellings.contains(std::string(command.spelling))) << command.spelling << " has no case";
    }
  }
}

TEST(Decompile, CrLfLineEndsAndAnEmptyScript) {
  // The body is empty, so the file is just the header 02 00. The result is the title alone, with
  // no ADV added, and the argument false gives CR LF line ends.
  const Decompiled got = decompile(FileKind::script, script_file(""), "7.dat", false);
  ASSERT_FALSE(got.error);
  EXPECT_EQ(got.source, "// 7.dat, decompiled by evkit\r\n");
}

// The offset counts from the first byte of the file, so 2 is the first byte behind a script's
// length header.
struct RefusedCase {
  std::string file;  // hex of the whole file, its header included
  std::size_t offset;
  std::string message;
};

// Checks both where and why each file is refused. The kind is passed in, so area files go through
// under the name 12.dat as well.
void expect_refused(FileKind kind, const std::vector<RefusedCase>& cases) {
  for (const RefusedCase& c : cases) {
    const std::string file = unhex(c.file);
    const Decompiled got = decompile(kind, bytes_of(file), "12.dat", true);
    // A file that is read back after all ends this function at once, and the cases behind it in
    // the list do not run. A wrong offset or message only marks a failure and the loop goes on.
    ASSERT_TRUE(got.error) << c.file << " was read back as\n" << got.source;
    EXPECT_EQ(got.error->offset, c.offset) << c.file;
    EXPECT_EQ(got.error->message, c.message) << c.file;
  }
}

// The offset points at the byte at fault where there is one: in 08 00 26 00 00 00 c0 00 the opcode
// is byte 2 and the height c0, which is 192, is byte 6. IF and ENDIF are counted over the whole
// script, so a mismatch is reported at the file's end: offset 3 for the three bytes 03 00 36.
TEST(Decompile, RefusesScriptsNoSourceCanProduce) {
  // Numbers are read with the width and sign of their field: the amount 01 e1 f5 05 is 100000001,
  // one too many, and the change 9c is -100 as a signed byte, one too few. Messages with a
  // "refused with" code name a rule on values or order; those without one describe bytes that do
  // not have a record's form.
  expect_refused(
      FileKind::script,
      {
          {"", 0, "the file is shorter than its 2-byte length header"},
          {"05 00 00", 0, "the length header says 5 bytes, the file holds 3"},
          {"03 00 15", 2, "unknown opcode 21: no command writes a record beginning with it"},
          {"03 00 29", 2, "unknown opcode 41: no command writes a record beginning with it"},  // DATEADD
          {"04 00 04 01", 2, "a truncated GOTO record: it takes 3 bytes, the file has 2 left"},
          {"06 00 0e 01 0f 03", 5, "TOP: the selector byte 3 names no spelling of the family"},
          {"04 00 05 00", 3, "WAIT: the time 0 is outside 1 to 255 (refused with 133)"},
          {"04 00 0e 02", 3, "ADV: the field \"ADV mode on\" holds 2, the command always writes 1"},
          {"04 00 0d 03", 2, "BG before any ADV: it needs ADV mode (refused with 152)"},
          {"06 00 04 01 00 00", 5, "a record after GOTO: no command may follow a GOTO (refused with 310)"},
          {"07 00 10 06 03 00 00", 6, "CHILL: the value 0 is outside 1 to 255 (refused with 157)"},
          {"07 00 10 03 01 00 05", 6,
           "CHL: the field \"no second value\" holds 5, the command always writes 0"},
          {"04 00 12 02", 3, "SHOWWINDOW: the shown 2 is outside 0 to 1 (refused with 161)"},
          {"08 00 26 00 00 00 c0 00", 6, "OBJSET: the height 192 is outside 0 to 191 (refused with 178)"},
          {"08 00 13 00 01 e1 f5 05", 4,
           "MONEY: the amount 100000001 is outside -100000000 to 100000000 (refused with 163)"},
          {"07 00 14 00 00 00 9c", 6, "ITEM: the change -100 is outside -99 to 99 (refused with 167)"},
          {"0c 00 40 00 00 01 00 00 00 00 00 00", 4,
           "CHMOVEL: the first 256 is outside 0 to 255 (refused with 237)"},
          {"0d 00 35 00 00 00 00 01 00 00 00 00 36", 6,
           "IF: the left operand's value 256 is above 255, which its kind keeps in 8 bits"},
          {"0d 00 35 01 05 00 00 00 00 00 00 00 36", 4, "IF: the right operand's kind 5 is none of 0 to 4"},
          {"0d 00 35 01 00 05 00 00 00 00 00 00 36", 5, "IF: the comparison 5 is none of 0 to 4"},
          {"0d 00 35 01 00 00 00 00 00 00 01 00 36", 10,
           "IF: the left operand's second value 1 must be 0 for its kind"},
          {"0c 00 35 01 00 00 01 00 01 00 00 00", 12,
           "1 IF and 0 ENDIF records: their numbers must agree (refused with 209)"},
          {"03 00 36", 3, "0 IF and 1 ENDIF records: their numbers must agree (refused with 209)"},
          {"08 00 07 00 00 02 00 00", 5,
           "FLAGSET: the operand kind 2 is neither 0 (a number) nor 1 (a flag)"},
          {"06 00 01 03 61 62", 3, "MSG: the text's count byte says 3 bytes, the file has 2 left"},
          {"04 00 01 00", 3, "MSG: a text's count byte is 0; it counts the text and its closing 0"},
          {"06 00 01 02 61 62", 5, "MSG: the text does not end in the 0 its count byte places there"},
          {"07 00 01 03 23 61 00", 4,
           "MSG: the text holds the byte 35, which cannot stand between the quotes of a script line"},
          {"07 00 01 03 61 22 00", 5,
           "MSG: the text holds the byte 34, which cannot stand between the quotes of a script line"},
          {"0a 00 01 06 61 2f 2f 2f 61 00", 4, "MSG: the message has more than 3 lines (refused with 121)"},
          {"06 00 03 01 00 00", 5, "SELECT: 0 answers; a choice has 1 to 12 (refused with 126)"},
          {"06 00 03 01 00 01", 6, "SELECT: the record is truncated before its text"},
          {"07 00 38 00 00 00 00", 2,
           "DELIVERYITEMSUB without parameters and no DELIVERYSELECT since the last one (refused with 214)"},
          {"07 00 38 00 01 00 00", 4, "DELIVERYITEMSUB: the form without parameters holds the numbers 0"},
          {"05 00 2f 03 01", 3,
           "FLASH: first x 2 must be less than second x 6, 3 and 1 are not (refused with 192)"},
          {"06 00 30 04 00 00", 3,
           "FADE: the first byte 4 is none of 0 to 3 (FADEOUT 0 or 1, FADEIN 2 or 3)"},
          {"08 00 0e 01 2e 06 00 00", 5, "SHAKE: the strength 6 is outside 0 to 5 (refused with 187)"},
      });
}

TEST(Decompile, RefusesAScriptLongerThanItsHeaderCanSay) {
  // The file's first two bytes are its header and say 0. The expected message is about the size,
  // so the limit is checked before the header is compared with the file's length.
  std::vector<unsigned char> file(65536, 0);  // NONE records
  const Decompiled got = decompile(FileKind::script, file, "12.dat", true);
  ASSERT_TRUE(got.error);
  EXPECT_EQ(got.error->offset, 0u);
  EXPECT_EQ(got.error->message,
            "the file holds 65536 bytes; a compiled script holds at most 65535, the most its header can say");
}

// Both sides of the limit are tried, since 35 bytes must pass and 36 must not. These scripts have
// no ADV in front, so the MSG record begins at byte 2.
TEST(Decompile, MessageLinesUpTo35BytesAndNoLonger) {
  const std::string line35(35, 'a');
  const std::string line36(36, 'a');
  const auto record = [](const std::string& text) {
    // The count byte covers the text and its closing 0: 35 letters give 36, written 24 in hex, and
    // 36 letters give 37. The result is hex because script_file expects hex.
    return "01 " + hex(std::string(1, static_cast<char>(text.size() + 1))) + " " + hex(text) + " 00";
  };
  const Decompiled fits = decompile(FileKind::script, script_file(record(line35)), "12.dat", true);
  ASSERT_FALSE(fits.error) << fits.error->message;
  EXPECT_EQ(fits.source, "// 12.dat, decompiled by evkit\nMSG \"" + line35 + "\"\n");
  const Decompiled refused = decompile(FileKind::script, script_file(record(line36)), "12.dat", true);
  ASSERT_TRUE(refused.error);
  // The offset is that of the text's first byte, behind the header, the opcode and the count byte,
  // and not that of the letter that is one too many.
  EXPECT_EQ(refused.error->offset, 4u);
  EXPECT_EQ(refused.error->message, "MSG: a line of the message is longer than 35 bytes (refused with 120)");
}

TEST(Decompile, AreaFilesReadBackToOneRowPerSetAndFilter) {
  // One group of type 0 with one set (script ID 100, priority 5) holding one filter (kind 2, values
  // 1, 2, 3), and a second group of type 3 with two sets without filters.
  const std::string file = unhex(
      "00 14 00 00 00 01 00  0d 00 64 00 05 01  02 01 00 02 00 03 00 "
      "03 13 00 00 00 02 00  06 00 ff ff ff 00  06 00 00 00 00 00");
  // The sizes can be checked by hand. A group header takes 7 bytes and a set 6 plus 7 for each
  // filter, so the first block is 7 + 13 = 20 (hex 14) and the second 7 + 6 + 6 = 19 (hex 13).
  const Decompiled got = decompile(FileKind::area, bytes_of(file), "area12.dat", true);
  ASSERT_FALSE(got.error) << got.error->message;
  // The type stands once in a group's header but is repeated in each of its script rows, as the 3
  // in the last two. A filter row begins with an empty field and belongs to the script row above
  // it, so the order of rows matters. Only the first row carries the origin.
  EXPECT_EQ(got.source, "100,0,5,,,,from area12.dat, decompiled by evkit\n,2,1,2,3\n65535,3,255\n0,3,0\n");
}

TEST(Decompile, RefusesAreaFilesNoTableCanProduce) {
  // Three sizes must agree: the block size with the file, the set size with its filter count, and
  // the sets together with the block. With one set of 6 bytes the block is 13, so a block size of
  // 14 is refused at byte 1 if the file ends at 13, and at byte 13 if a stray byte follows the
  // set.
  expect_refused(
      FileKind::area,
      {
          {"", 0, "an empty file: every table has a script row, so every area file a group"},
          {"00 07 00", 0, "a truncated group header: it takes 7 bytes, the file has 3 left"},
          {"0a 0d 00 00 00 01 00 06 00 64 00 05 00", 0,
           "group: the trigger type 10 is outside 0 to 9 (refused with 290)"},
          {"01 0d 00 00 00 01 00 06 00 64 00 05 00 00 0d 00 00 00 01 00 06 00 64 00 05 00", 13,
           "group: the trigger type 0 follows 1; groups come one per type, in ascending order"},
          {"00 0d 00 00 00 01 00 06 00 64 00 05 00 00 0d 00 00 00 01 00 06 00 64 00 05 00", 13,
           "group: the trigger type 0 follows 0; groups come one per type, in ascending order"},
          {"00 0e 00 00 00 01 00 06 00 64 00 05 00", 1,
           "group: the block size 14 does not fit the 13 bytes from the group's start to the file's end"},
          {"00 07 00 00 00 00 00", 5, "group: no sets; a group holds the sets of its type's script rows"},
          {"00 0d 00 00 00 01 00 07 00 64 00 05 00", 7, "set: the set size 7 is not 6 + 7 x its 0 filters"},
          {"00 0d 00 00 00 01 00 0d 00 64 00 05 01", 7, "set: its 13 bytes run past the group's block size"},
          {"00 0e 00 00 00 01 00 06 00 64 00 05 00 ff", 13,
           "group: its block size says 14 bytes, its sets end after 13"},
          {"00 0d 00 00 00 02 00 06 00 64 00 05 00", 13,
           "set: its header runs past the group's block size (set 2 of 2)"},
      });
}

std::string read_text_file(const std::string& path) {
  // Binary mode keeps CR LF and text bytes as they are on every platform, which matters because
  // sources are compiled from these bytes. A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Decompile, EveryExampleRoundTrips) {
  for (const auto& entry : std::filesystem::directory_iterator(EVCONV_EXAMPLES_DIR)) {
    const std::string name = entry.path().filename().string();
    // The extension alone decides the kind: .csv is compiled as an area table and everything else
    // in the folder as a script, so a file of another sort placed there would be compiled too.
    const FileKind kind = name.ends_with(".csv") ? FileKind::area : FileKind::script;
    const Compiled compiled = compile_source(kind, as_bytes(read_text_file(entry.path().string())));
    ASSERT_TRUE(compiled.ok) << name;
    const Decompiled back = decompile(kind, compiled.bytes, name, false);
    // Only the absence of an error is asked for. The source text is not compared with the example,
    // whose comments and spacing are not in the compiled bytes.
    EXPECT_FALSE(back.error) << name << ": " << back.error->message;
  }
}

// Each row's layout is the size its encoder writes: a line made of the layout's parameters compiles to
// a record of exactly that size, which reads back to the same line.
TEST(Decompile, EveryLayoutIsTheSizeItsEncoderWrites) {
  // Ties two descriptions of a record together: the layout, from which the line is made and the
  // size is taken, and the encoder, whose output is measured. Changing one without the other shows
  // up as a wrong size or a line that reads back differently.
  for (const Command& command : command_table()) {
    const RecordLayout& layout = *command.layout;
    const std::int32_t size = record_size(layout);
    if (size == 0) {
      continue;  // MSG, MSGN, SELECT (sized by their texts, in the cases above) and DATEADD
    }
    std::string line(command.spelling);
    // An IF needs its ENDIF (one byte) and an ENDIF its IF (ten bytes).
    std::string opening;
    std::string closing;
    // Counts the bytes of the partner record that an IF or ENDIF brings along, so that they can be
    // told from the size under test.
    std::size_t around = 0;
    if (layout.shape == RecordShape::condition) {
      // An IF record takes ten bytes: the opcode, the kinds of both operands, the comparison, two
      // values of 2 bytes each and two second values of 1 byte each. Its condition is written by
      // hand, and the loop below skips this shape.
      line += " (FLAG(1) == 1)";
      closing = "ENDIF\n";
      around = 1;
    } else if (command.spelling == "ENDIF") {
      opening = "IF (FLAG(1) == 1)\n";
      around = 10;
    }
    for (std::size_t i = 0; layout.shape != RecordShape::condition && i < layout.parameter_count; ++i) {
      // Starts from 1 and moves it into the range of each checked field that this parameter fills,
      // so a field whose least value is above 1 gets that least value. Fields not filled from a
      // parameter, and those with another conversion, leave it alone.
      std::int32_t value = 1;
      for (const FieldLayout& field : layout.field_list()) {
        if (field.source == FieldSource::parameter && field.parameter == i &&
            field.conversion == Conversion::checked) {
          value = std::clamp(value, field.min, field.max);
        }
      }
      line += (i == 0 ? " " : ", ") + std::to_string(value);
    }
    // The ADV lets commands that need ADV mode compile. It costs two bytes, which the expected
    // size below includes.
    const std::string source = "ADV\n" + opening + line + "\n" + closing;
    const Compiled compiled = compile_source(FileKind::script, as_bytes(source));
    ASSERT_TRUE(compiled.ok) << line << ": code " << compiled.code;
    // The sum is the length header, the ADV, the record and its partner. BG gives 2 + 2 + 2 + 0 =
    // 6; IF gives 2 + 2 + 10 + 1 = 15, and ENDIF the same with 1 and 10 swapped.
    EXPECT_EQ(compiled.bytes.size(), 2 + 2 + static_cast<std::size_t>(size) + around) << line;
    const Decompiled back = decompile(FileKind::script, compiled.bytes, "12.dat", true);
    ASSERT_FALSE(back.error) << line << ": " << back.error->message;
    EXPECT_EQ(back.source, "// 12.dat, decompiled by evkit\nADV\n" + opening + line + "\n" + closing) << line;
  }
}

TEST(Decompile, SourceListingPutsEachLineBesideItsBytes) {
  // Mixes lines with and without bytes: a title, an empty line, an indented command with a
  // comment, and an end without a line break.
  const std::string source = "// title\r\nADV\r\n\r\n  BG 3 // a comment\r\nMSGN 1, \"a\"\r\nWAIT";
  const SourceListing listing = list_source(FileKind::script, as_bytes(source));
  ASSERT_TRUE(listing.compiled.ok);
  // The header 0C 00 says 12: itself 2, ADV 2, BG 2 and MSGN 6.
  EXPECT_EQ(hex(listing.compiled.bytes), "0C 00 0E 01 0D 03 02 01 01 02 61 00");
  struct Expected {
    bool compiled;
    std::size_t offset;
    std::size_t size;
  };
  // Lines that write nothing keep offset 0 and size 0, so the flag has to be looked at before the
  // numbers. MSGN writes two records, 02 01 and 01 02 61 00, and both count to its one line: 6
  // bytes from offset 6.
  const std::vector<Expected> expected = {
      {false, 0, 0}, {true, 2, 2}, {false, 0, 0}, {true, 4, 2}, {true, 6, 6}};
  // The sizes must agree before the loop, which indexes both lists with one counter.
  ASSERT_EQ(listing.lines.size(), expected.size());  // the last line has no LF: it is not compiled
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listing.lines[i].compiled, expected[i].compiled) << listing.lines[i].text;
    EXPECT_EQ(listing.lines[i].offset, expected[i].offset) << listing.lines[i].text;
    EXPECT_EQ(listing.lines[i].size, expected[i].size) << listing.lines[i].text;
  }
}

TEST(Decompile, TableListingGivesTheGroupHeaderToTheRowThatBeginsTheGroup) {
  // Both script rows have the type 0 and so share one group, although an empty line stands between
  // them.
  const std::string source = "100,0,5\n,2,1,2,3\n\n101,0,6\n";
  const SourceListing listing = list_source(FileKind::area, as_bytes(source));
  ASSERT_TRUE(listing.compiled.ok);
  ASSERT_EQ(listing.lines.size(), 4u);
  EXPECT_EQ(listing.lines[0].offset, 0u);
  // The 7 bytes of the group header and the 6 of the set header. The filter is not in this size;
  // it has the next row to itself.
  EXPECT_EQ(listing.lines[0].size, 13u);  // the group header and the set header
  EXPECT_EQ(listing.lines[1].offset, 13u);
  EXPECT_EQ(listing.lines[1].size, 7u);
  EXPECT_FALSE(listing.lines[2].compiled);
  EXPECT_EQ(listing.lines[3].offset, 20u);
  // Just the set header: the group was begun by the first row, so this row adds no group header.
  // It follows at 13 + 7 = 20.
  EXPECT_EQ(listing.lines[3].size, 6u);
}

TEST(LanguageReference, TheCommittedFileIsUpToDate) {
  // The file is compared byte for byte, line ends included. Comparing inside EXPECT_TRUE keeps a
  // failure to the message below instead of printing both texts in full.
  EXPECT_TRUE(read_text_file(EVCONV_DOCS_DIR "/language.md") == language_reference())
      << "docs/language.md is out of date: run cmake --build --preset release -t docs";
}

}  // namespace
