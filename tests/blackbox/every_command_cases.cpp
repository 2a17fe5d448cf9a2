// One script that uses every command of the language, every spelling of the families, with Japanese
// texts, comments, blank lines, indentation and tabs, ending in a GOTO. Each source line stands next
// to the record it compiles to, worked out from the record layouts (little-endian numbers). DATEADD
// never compiles, so it has cases of its own.

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"
#include "blackbox/script_road.h"

namespace {

struct ScriptLine {
  std::string source;  // the line without its line end
  std::string hex;     // the record it compiles to; empty for a comment or a blank line
};

// The selector families are written so that a spelling whose selector is 0 follows one whose selector
// is not: a selector left over from the line before shows in the record.
std::vector<ScriptLine> every_command() {
  return {
      {"// Every command once: 12, the workshop", ""},
      {"ADV", "0E 01"},
      {"", ""},
      {"// Text and choices.  \"an unmatched quote in a comment changes nothing", ""},
      {"NONE        // the empty command", "00"},
      // count 27: おはよう。 (82 A8 82 CD 82 E6 82 A4 81 42), "//" kept inside the quotes (an empty
      // second line), 今日は早いね。 (8D A1 93 FA 82 CD 91 81 82 A2 82 CB 81 42); NUL
      {"MSG \"おはよう。//今日は早いね。\"",
       "01 1B 82 A8 82 CD 82 E6 82 A4 81 42 2F 2F 8D A1 93 FA 82 CD 91 81 82 A2 82 CB 81 42 00"},
      {"NAME 3", "02 03"},
      // NAME 2; MSG with count 14: はい、 (82 CD 82 A2 81 41), the tab kept inside the quotes, 師匠。
      // (8E 74 8F A0 81 42); NUL. The tab after the comma is outside the quotes.
      {"MSGN 2,\t\"はい、\t師匠。\"", "02 02 01 0E 82 CD 82 A2 81 41 09 8E 74 8F A0 81 42 00"},
      // どうする？ (count 11), 2 answers: 手伝う (count 7) → 13, 出かける (count 9) → 14
      {"\tSELECT \"どうする？\", \"手伝う\", 13, \"出かける\",   14",
       "03 0B 82 C7 82 A4 82 B7 82 E9 81 48 00 02"
       " 07 8E E8 93 60 82 A4 00 0D 00"
       " 09 8F 6F 82 A9 82 AF 82 E9 00 0E 00"},
      {"MSGCHG 7", "68 07"},
      {"TXTDELETE", "33"},
      {"SUBTITLE", "6A"},
      {"SUBDISPON", "6B"},
      {"SUBDISPOFF", "6C"},
      {" \t ", ""},
      {"// Flow, waits and flags.", ""},
      {"WAIT 30", "05 1E"},
      {"KEYWAIT 0", "06 00"},
      {"FLAGSET 10, 1", "07 0A 00 00 01 00"},
      {"FLAGADD 10, FLAG11", "08 0A 00 01 0B 00"},
      {"FLAGSUB 65536, 2", "09 00 00 00 02 00"},  // flag 65536: its low 16 bits, 0
      {"FLAGMUL 3, 70000", "0A 03 00 00 70 11"},  // 70000 = 0x11170: 0x1170
      {"FLAGDIV 4, FLAG0", "0B 04 00 01 00 00"},  // a flag reference is never refused as a divisor
      {"FLAGMOD -1, 7", "0C FF FF 00 07 00"},     // flag -1: 0xFFFF
      {"SKIPSTOP", "34"},
      {"", ""},
      {"// The stage.", ""},
      {"BG 255   // a trailing comment leaves the blanks", "0D FF"},
      {"BG2 261", "31 00 08 1E 0D 05 31 01 08 1E"},  // MOSAICOUT 8, 30; BG 261 & 0xFF; MOSAICIN 8, 30
      {"CHTOPC", "0F 02"},
      {"CHTOPR", "0F 01"},
      {"CHTOPL 9", "0F 00"},
      // The CH family: kind, first parameter (16 bits), second (8 bits; 0 for kinds 0 to 5).
      {"CHFR 2", "10 01 02 00 00"},
      {"CHFC 3", "10 02 03 00 00"},
      {"CHL 300", "10 03 2C 01 00"},
      {"CHR 65537", "10 04 01 00 00"},
      {"CHC x", "10 05 00 00 00"},
      {"CHILL 3, 7", "10 06 03 00 07"},
      {"CHILR 45,2", "10 07 2D 00 02"},
      {"CHILC 1, 255", "10 08 01 00 FF"},
      {"CHIRL 2, 1", "10 09 02 00 01"},
      {"CHIRR 3, 4", "10 0A 03 00 04"},
      {"CHIRC 4, 5", "10 0B 04 00 05"},
      {"CHIDL 5, 6", "10 0C 05 00 06"},
      {"CHIDR 6, 7", "10 0D 06 00 07"},
      {"CHIDC 1000, 8", "10 0E E8 03 08"},
      {"CHFL 1, 9", "10 00 01 00 00"},
      // The CHOUT family: kind, parameter (8 bits; 0 for kinds 0 to 5).
      {"CHOUTFR 5", "11 01 00"},
      {"CHOUTFC", "11 02 00"},
      {"CHOUTL", "11 03 00"},
      {"CHOUTR", "11 04 00"},
      {"CHOUTC", "11 05 00"},
      {"CHOLL 300", "11 06 2C"},
      {"CHOLR 1", "11 07 01"},
      {"CHOLC 2", "11 08 02"},
      {"CHORL 3", "11 09 03"},
      {"CHORR 4", "11 0A 04"},
      {"CHORC 5", "11 0B 05"},
      {"CHODL 6", "11 0C 06"},
      {"CHODR 7", "11 0D 07"},
      {"CHODC 8", "11 0E 08"},
      {"CHOUTFL", "11 00 00"},
      {"SHOWWINDOW 1", "12 01"},
      {"OBJSET 1,\t300,191,7", "26 01 2C 01 BF 07"},
      {"OBJDEL 4", "27 04"},
      {"CHSCALEC 0", "3F 02 00"},
      {"CHSCALER 255", "3F 01 FF"},
      {"CHSCALEL 100", "3F 00 64"},
      {"CHMOVER 255, 300, 0, 65535", "40 01 FF 00 2C 01 00 00 FF FF"},
      {"CHMOVEC 10, 20, 30, 40", "40 02 0A 00 14 00 1E 00 28 00"},
      {"CHMOVEL 1,2,3,65536", "40 00 01 00 02 00 03 00 00 00"},
      {"BGBRIGHT 1,300,2", "41 01 2C 02"},
      {"CHBRIGHTC 255, 256, 0, 9", "42 02 FF 00 00 09"},
      {"CHBRIGHTL 1, 2, 3, 4", "42 00 01 02 03 04"},
      {"CHBRIGHTR 5, 6, 7, 8", "42 01 05 06 07 08"},
      {"", ""},
      {"// Sound, movies and the screen.", ""},
      {"BGM\t7", "20 07"},
      {"BGMSTOP 1", "21 01"},
      {"SE 4", "22 04"},
      {"SESTOP 2", "23 02"},
      {"VOICE 300", "24 2C 01"},
      {"VOICESTOP", "25"},
      {"MOVIE 3", "2D 03"},
      {"SHAKE 5, 10, 20", "2E 05 0A 14"},
      {"FLASH 2, 1", "2F 02 01"},           // 2 × 2 < 1 × 6
      {"FADEIN 1, 30, 0", "30 03 1E 00"},   // 1 + 2
      {"FADEOUT 0, 15, 2", "30 00 0F 02"},  // 0 + 0
      {"MOSAICIN 4, 2", "31 01 04 02"},
      {"MOSAICOUT 6, 3", "31 00 06 03"},
      {"", ""},
      {"// The game's state.", ""},
      {"MONEY2 -100000000", "13 01 00 1F 0A FA"},  // 0xFA0A1F00
      {"MONEY 100000000", "13 00 00 E1 F5 05"},    // 0x05F5E100
      {"ITEM 300, 1, -5", "14 2C 01 01 FB"},
      {"AREA 3", "28 03"},
      {"JOIN 2", "2A 01 02"},
      {"LEAVE 3", "2A 00 03"},
      {"BATTLE 9", "2B 09"},
      {"ALCHEMY", "2C"},
      {"FRIENDSHIPSUB 4, 5", "32 04 05 02"},
      {"FRIENDSHIPSET 1, 2", "32 01 02 00"},
      {"FRIENDSHIPADD 3, 10", "32 03 0A 01"},
      {"DELIVERYSELECT 300, 2", "37 2C 01 02"},
      {"DELIVERYITEMSUB", "38 00 00 00 00"},  // the delivery that DELIVERYSELECT chose
      {"DELIVERYITEMSUB 7, 2", "38 01 07 00 02"},
      {"QUESTSET 500, 3", "39 F4 01 03"},
      {"QUESTCANCEL 500", "3A F4 01"},
      {"RUMORSET 300, 1", "3B 2C 01"},
      {"RUMORCANCEL 7", "3C 07"},
      {"FQPARAMADD 2, 1000", "3D 02 E8 03 01"},
      {"FQPARAMSUB 3, 65537", "3D 03 01 00 02"},
      {"FQPARAMSET 1, 2", "3D 01 02 00 00"},
      {"BATTLETUTORIAL", "3E"},
      {"MINIGAME 5", "66 05"},
      {"RESULT", "67"},
      {"GCHANCE", "69"},
      {"", ""},
      // IF: left kind, right kind, operator, left value (16 bits), right value (16 bits), left second
      // value, right second value.
      {"IF (FLAG(10) >= 3)", "35 01 00 02 0A 00 03 00 00 00"},
      {"\tIF (ITEM2(7, 2) == 1)", "35 03 00 00 07 00 01 00 02 00"},
      {"\t\tIF ( ITEM1( 300 ) <= 300 )", "35 02 00 01 2C 01 2C 00 00 00"},  // the number: its low 8 bits
      {"\t\tENDIF", "36"},
      {"\tENDIF", "36"},
      {"ENDIF", "36"},
      {"IF (ITEM3(1,2) < FLAG(4))", "35 04 01 03 01 00 04 00 02 00"},
      {"    IF (5 > 4)", "35 00 00 04 05 00 04 00 00 00"},
      {"    ENDIF", "36"},
      {"ENDIF", "36"},
      {"GOTO 13", "04 0D 00"},
  };
}

// The file's length: the records above and the 2 header bytes.
//   text:   1 + 29 + 2 + 18 + 36 + 2 + 1 + 1 + 1 + 1                          =  92
//   flow:   2 + 2 + 6 × 6 + 1                                                 =  41
//   stage:  2 + 10 + 3 × 2 + 15 × 5 + 15 × 3 + 2 + 6 + 2 + 3 × 3 + 3 × 10 + 4 + 3 × 6  = 209
//   sound:  2 × 4 + 3 + 1 + 2 + 4 + 3 + 4 × 4                                 =  37
//   state:  6 × 2 + 5 + 2 + 3 × 2 + 2 + 1 + 4 × 3 + 4 + 5 × 2 + 4 + 3 + 3 + 2 + 5 × 3 + 1 + 2 + 1 + 1 = 86
//   IF:     10 × 5 + 5                                                        =  55
//   GOTO:   3
// ADV 2 + 92 + 41 + 209 + 37 + 86 + 55 + 3 + the header 2 = 527 = 0x020F.
constexpr char kHeaderHex[] = "0F 02";

std::string joined(const std::vector<ScriptLine>& lines, const std::string& line_end, bool skip_adv) {
  std::string text;
  for (const ScriptLine& line : lines) {
    if (!(skip_adv && line.source == "ADV")) {
      text += line.source + line_end;
    }
  }
  return text;
}

std::string expected_hex(const std::vector<ScriptLine>& lines) {
  std::string hex = kHeaderHex;
  for (const ScriptLine& line : lines) {
    if (!line.hex.empty()) {
      hex += " " + line.hex;
    }
  }
  return hex;
}

std::vector<BlackBoxCase> every_command_cases() {
  const std::vector<ScriptLine> lines = every_command();
  std::vector<BlackBoxCase> cases = {
      compiled("every command, CR LF", {{"12.txt", joined(lines, "\r\n", false)}}, "12.txt", "12.dat",
               expected_hex(lines)),
      compiled("every command, LF", {{"ev/12.txt", joined(lines, "\n", false)}}, "ev/12.txt", "ev/12.dat",
               expected_hex(lines)),
      // Without its ADV the script runs up to its first command that needs ADV mode.
      {.name = "every command without ADV",
       .files = {{"12.txt", joined(lines, "\r\n", true)}},
       .arguments = {"12.txt"},
       .exit_status = 1,
       .outputs = {{"12.dat", std::nullopt}},
       .log =
           ExpectedLog{
               .name = "12.log",
               .last_lines = {"  SKIPSTOPコンバート成功。", "", "スクリプト命令　BG",
                              "スクリプト命令「ADV」が呼ばれていないのにADV中専用命令を使用しました。"}},
       .console = then_stop_banner(script_console("12.txt", up_to_compile())),
       .whole_console = true},
  };
  // DATEADD is on hold: refused outside ADV mode with 152, inside it with 300; nothing is written.
  struct DateAddRow {
    std::string name;
    std::string script;
    std::vector<std::string> log;  // after the normalisation
  };
  const DateAddRow rows[] = {
      {"DATEADD before ADV",
       "DATEADD 3\r\nADV\r\n",
       {"スクリプト命令　DATEADD", "スクリプト命令「ADV」が呼ばれていないのにADV中専用命令を使用しました。"}},
      {"DATEADD after ADV",
       "ADV\r\nDATEADD\r\n",
       {"スクリプト命令　ADV", "  ADVコンバート成功。", "", "スクリプト命令　DATEADD",
        "現在この命令は保留中です。"}},
  };
  for (const DateAddRow& row : rows) {
    cases.push_back({.name = row.name,
                     .files = {{"12.txt", row.script}},
                     .arguments = {"12.txt"},
                     .exit_status = 1,
                     .outputs = {{"12.dat", std::nullopt}},
                     .log = ExpectedLog{.name = "12.log",
                                        .last_lines = log_after_normalised("12.txt", row.log),
                                        .whole = true},
                     .console = then_stop_banner(script_console("12.txt", up_to_compile())),
                     .whole_console = true});
  }
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryCommand, BlackBox, ::testing::ValuesIn(every_command_cases()), case_name);
