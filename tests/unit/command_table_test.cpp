/*
 * Checks the script language's command table and, on top of it, the compiling of single lines and
 * of whole scripts. The table tests look up each listed spelling, apply its variant through
 * select_variant and compare number, selector and encoder, then try near misses that must find
 * nothing. The image tests cover how the output buffer grows and how the finished length lands in
 * its two-byte header. The line tests use a LineCompiler, whose run flags a test can set
 * beforehand, and compare status code, log and record bytes.
 */
#include "language/command_table.h"

#include <gtest/gtest.h>

#include <set>

#include "commands/bindings.h"
#include "script/compiler.h"
#include "support/script_support.h"

namespace {

// One expected table row. The selector is a pointer to the VariantSelectors member that the
// spelling sets, so one row type serves all the families; it is null for a spelling without
// variants, and its value is then not compared.
struct Spelling {
  const char* spelling;
  int id;
  std::uint8_t VariantSelectors::*selector;
  std::uint8_t value;
};

// Every spelling of the language with its number and the selector value it sets.
const Spelling kSpellings[] = {
    {"NONE", 0, nullptr, 0},
    {"MSG", 1, nullptr, 0},
    {"NAME", 2, nullptr, 0},
    {"SELECT", 3, nullptr, 0},
    {"GOTO", 4, nullptr, 0},
    {"WAIT", 5, nullptr, 0},
    {"KEYWAIT", 6, nullptr, 0},
    {"FLAGSET", 7, nullptr, 0},
    {"FLAGADD", 8, nullptr, 0},
    {"FLAGSUB", 9, nullptr, 0},
    {"FLAGMUL", 10, nullptr, 0},
    {"FLAGDIV", 11, nullptr, 0},
    {"FLAGMOD", 12, nullptr, 0},
    {"BG", 13, nullptr, 0},
    {"ADV", 14, nullptr, 0},
    {"CHTOPL", 15, &VariantSelectors::position_selector, 0},
    {"CHTOPR", 15, &VariantSelectors::position_selector, 1},
    {"CHTOPC", 15, &VariantSelectors::position_selector, 2},
    {"CHFL", 16, &VariantSelectors::ch_kind_selector, 0},
    {"CHFR", 16, &VariantSelectors::ch_kind_selector, 1},
    {"CHFC", 16, &VariantSelectors::ch_kind_selector, 2},
    {"CHL", 16, &VariantSelectors::ch_kind_selector, 3},
    {"CHR", 16, &VariantSelectors::ch_kind_selector, 4},
    {"CHC", 16, &VariantSelectors::ch_kind_selector, 5},
    {"CHILL", 16, &VariantSelectors::ch_kind_selector, 6},
    {"CHILR", 16, &VariantSelectors::ch_kind_selector, 7},
    {"CHILC", 16, &VariantSelectors::ch_kind_selector, 8},
    {"CHIRL", 16, &VariantSelectors::ch_kind_selector, 9},
    {"CHIRR", 16, &VariantSelectors::ch_kind_selector, 10},
    {"CHIRC", 16, &VariantSelectors::ch_kind_selector, 11},
    {"CHIDL", 16, &VariantSelectors::ch_kind_selector, 12},
    {"CHIDR", 16, &VariantSelectors::ch_kind_selector, 13},
    {"CHIDC", 16, &VariantSelectors::ch_kind_selector, 14},
    {"CHOUTFL", 17, &VariantSelectors::chout_kind_selector, 0},
    {"CHOUTFR", 17, &VariantSelectors::chout_kind_selector, 1},
    {"CHOUTFC", 17, &VariantSelectors::chout_kind_selector, 2},
    {"CHOUTL", 17, &VariantSelectors::chout_kind_selector, 3},
    {"CHOUTR", 17, &VariantSelectors::chout_kind_selector, 4},
    {"CHOUTC", 17, &VariantSelectors::chout_kind_selector, 5},
    {"CHOLL", 17, &VariantSelectors::chout_kind_selector, 6},
    {"CHOLR", 17, &VariantSelectors::chout_kind_selector, 7},
    {"CHOLC", 17, &VariantSelectors::chout_kind_selector, 8},
    {"CHORL", 17, &VariantSelectors::chout_kind_selector, 9},
    {"CHORR", 17, &VariantSelectors::chout_kind_selector, 10},
    {"CHORC", 17, &VariantSelectors::chout_kind_selector, 11},
    {"CHODL", 17, &VariantSelectors::chout_kind_selector, 12},
    {"CHODR", 17, &VariantSelectors::chout_kind_selector, 13},
    {"CHODC", 17, &VariantSelectors::chout_kind_selector, 14},
    {"SHOWWINDOW", 18, nullptr, 0},
    {"MONEY", 19, &VariantSelectors::money_selector, 0},
    {"MONEY2", 19, &VariantSelectors::money_selector, 1},
    {"ITEM", 20, nullptr, 0},
    {"BGM", 32, nullptr, 0},
    {"BGMSTOP", 33, nullptr, 0},
    {"SE", 34, nullptr, 0},
    {"SESTOP", 35, nullptr, 0},
    {"VOICE", 36, nullptr, 0},
    {"VOICESTOP", 37, nullptr, 0},
    {"OBJSET", 38, nullptr, 0},
    {"OBJDEL", 39, nullptr, 0},
    {"AREA", 40, nullptr, 0},
    {"DATEADD", 41, nullptr, 0},
    {"JOIN", 42, &VariantSelectors::party_selector, 1},
    {"LEAVE", 42, &VariantSelectors::party_selector, 0},
    {"BATTLE", 43, nullptr, 0},
    {"ALCHEMY", 44, nullptr, 0},
    {"MOVIE", 45, nullptr, 0},
    {"SHAKE", 46, nullptr, 0},
    {"FLASH", 47, nullptr, 0},
    {"FADEIN", 48, &VariantSelectors::fade_selector, 2},
    {"FADEOUT", 48, &VariantSelectors::fade_selector, 0},
    {"MOSAICIN", 49, &VariantSelectors::mosaic_selector, 1},
    {"MOSAICOUT", 49, &VariantSelectors::mosaic_selector, 0},
    {"FRIENDSHIPSET", 50, &VariantSelectors::amount_mode_selector, 0},
    {"FRIENDSHIPADD", 50, &VariantSelectors::amount_mode_selector, 1},
    {"FRIENDSHIPSUB", 50, &VariantSelectors::amount_mode_selector, 2},
    {"TXTDELETE", 51, nullptr, 0},
    {"SKIPSTOP", 52, nullptr, 0},
    {"IF", 53, nullptr, 0},
    {"ENDIF", 54, nullptr, 0},
    {"DELIVERYSELECT", 55, nullptr, 0},
    {"DELIVERYITEMSUB", 56, nullptr, 0},
    {"QUESTSET", 57, nullptr, 0},
    {"QUESTCANCEL", 58, nullptr, 0},
    {"RUMORSET", 59, nullptr, 0},
    {"RUMORCANCEL", 60, nullptr, 0},
    {"FQPARAMSET", 61, &VariantSelectors::amount_mode_selector, 0},
    {"FQPARAMADD", 61, &VariantSelectors::amount_mode_selector, 1},
    {"FQPARAMSUB", 61, &VariantSelectors::amount_mode_selector, 2},
    {"BATTLETUTORIAL", 62, nullptr, 0},
    {"CHSCALEL", 63, &VariantSelectors::position_selector, 0},
    {"CHSCALER", 63, &VariantSelectors::position_selector, 1},
    {"CHSCALEC", 63, &VariantSelectors::position_selector, 2},
    {"CHMOVEL", 64, &VariantSelectors::position_selector, 0},
    {"CHMOVER", 64, &VariantSelectors::position_selector, 1},
    {"CHMOVEC", 64, &VariantSelectors::position_selector, 2},
    {"BGBRIGHT", 65, nullptr, 0},
    {"CHBRIGHTL", 66, &VariantSelectors::position_selector, 0},
    {"CHBRIGHTR", 66, &VariantSelectors::position_selector, 1},
    {"CHBRIGHTC", 66, &VariantSelectors::position_selector, 2},
    {"BG2", 100, nullptr, 0},
    {"MSGN", 101, nullptr, 0},
    {"MINIGAME", 102, nullptr, 0},
    {"RESULT", 103, nullptr, 0},
    {"MSGCHG", 104, nullptr, 0},
    {"GCHANCE", 105, nullptr, 0},
    {"SUBTITLE", 106, nullptr, 0},
    {"SUBDISPON", 107, nullptr, 0},
    {"SUBDISPOFF", 108, nullptr, 0},
};

// Spellings of one family share a number and differ only in the selector value: CHTOPL, CHTOPR and
// CHTOPC are all 15, with position_selector 0, 1 and 2. A new command needs a row in kSpellings
// too, or the size check at the end fails.
TEST(CommandTable, EverySpellingHasItsNumberAndSelector) {
  for (const Spelling& expected : kSpellings) {
    VariantSelectors selectors;
    // Preset every selector, so that a lookup that sets the wrong one shows.
    for (auto field : {&VariantSelectors::position_selector, &VariantSelectors::ch_kind_selector,
                       &VariantSelectors::chout_kind_selector, &VariantSelectors::money_selector,
                       &VariantSelectors::party_selector, &VariantSelectors::fade_selector,
                       &VariantSelectors::mosaic_selector, &VariantSelectors::amount_mode_selector}) {
      // 99 lies above every value in kSpellings, the highest being 14, so a selector left
      // untouched cannot pass for one that was set. This matters most for variants of value 0,
      // such as CHTOPL, which a zeroed field would hide.
      selectors.*field = 99;
    }
    const Command* command = find_command(expected.spelling);
    // An ASSERT, as the lines below dereference the command: a missing spelling ends the test here
    // instead of crashing it.
    ASSERT_NE(command, nullptr) << expected.spelling;
    // Finding a command changes no selector; the line compiler sets it.
    EXPECT_EQ(selectors.position_selector, 99) << expected.spelling;
    select_variant(*command, selectors);
    EXPECT_EQ(static_cast<int>(command->id), expected.id) << expected.spelling;
    EXPECT_NE(encoder_of(*command), nullptr) << expected.spelling;
    EXPECT_EQ(command->selector, expected.selector) << expected.spelling;
    // Applying a null pointer to member is undefined, so the value is compared only for spellings
    // that have a selector.
    if (expected.selector != nullptr) {
      EXPECT_EQ(selectors.*expected.selector, expected.value) << expected.spelling;
    }
  }
  // The loop shows that each listed spelling is in the table; equal sizes show that the table
  // holds no further one.
  EXPECT_EQ(command_table().size(), std::size(kSpellings));
}

// A family's stem is no command by itself: CHTOP must find nothing although CHTOPL, CHTOPR and
// CHTOPC exist. A trailing blank, another case, an added letter and the empty name must fail as
// well, so the lookup may neither trim, fold case nor match a prefix.
TEST(CommandTable, LookupIsExactAndCaseSensitive) {
  for (const char* name : {"msg", "Msg", "MSG ", "CH", "CHTOP", "CHOUT", "SCALE", "MOVE", "CHBRIGHT", "FADE",
                           "MOSAIC", "FRIENDSHIP", "FQPARAM", "PARTY", "", "NONEX",
                           // The first letter and the length of a spelling, another byte elsewhere.
                           "BH", "MSF", "NONF", "NPNE", "FLAGSEU", "FLAGXET", "SHOWWINDOX", "SHOXWINDOW",
                           "FRIENDSHIPSEU", "FRIENDSHIQSET", "DELIVERYITEMSUC", "DFLIVERYITEMSUB"}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

// The status codes of accepted lines stay within 10 to 99, apart from the refusals tested in this
// file, such as 135, 239 and 310.
TEST(CommandTable, SuccessCodesAreTheCommandsOwnStatusCodes) {
  std::set<MessageCode> seen;
  for (const Command& command : command_table()) {
    EXPECT_LT(command.success, 100) << command.spelling;
    EXPECT_GE(command.success, 10) << command.spelling;
    seen.insert(command.success);
  }
  // The set folds the variants of a family into one code. The numbers in kSpellings give the same
  // count: 0 to 20 are 21, 32 to 66 are 35 and 100 to 108 are 9, together 65.
  EXPECT_EQ(seen.size(), 65u) << "codes 10 to 74, one for each command or family";
}

// The size is length plus add, rounded up to a multiple of 64, plus one. 2+62 is 64 and gives 65,
// while 2+63 is 65, rounds to 128 and gives 129; 300+10 rounds to 320 and gives 321. The extra
// byte means that there is always one behind the requested length, even when nothing is added.
TEST(GrowImage, RoundsUpToMultiplesOf64PlusOne) {
  struct Case {
    std::int32_t length, add;
    std::size_t size;
  };
  for (const Case c :
       {Case{2, 1, 65}, Case{2, 62, 65}, Case{2, 63, 129}, Case{64, 0, 65}, Case{300, 10, 321}}) {
    ScriptImage image;
    // The buffer starts exactly as long as its committed part and is filled with 7, so that kept
    // bytes can be told from the zeros that growing adds.
    image.image_buffer.assign(static_cast<std::size_t>(c.length), 7);
    image.image_length = c.length;
    grow_image(image, c.add);
    EXPECT_EQ(image.image_buffer.size(), c.size) << c.length << "+" << c.add;
    EXPECT_EQ(image.image_buffer[static_cast<std::size_t>(c.length) - 1], 7);
    EXPECT_EQ(image.image_buffer[static_cast<std::size_t>(c.length)], 0)
        << "zero behind the committed length";
  }
}

// What compile_script returned, with the committed image bytes as hex. The image is filled in even
// when the compile fails.
struct Compiled {
  bool compiled;
  std::string image;
};

// Compiles text as a whole script. The caller states the number of lines, which is not counted
// from the text, so the two must agree.
Compiled compile_lines(std::string_view text, std::int32_t lines) {
  CapturedDiagnostics captured;
  ScriptRun run(captured.diag);
  std::string normalised(text);
  // The source buffer ends with an extra line feed and a NUL. The NUL is pushed as a character of
  // the string, so that the iterator range below copies it too.
  normalised += '\n';
  normalised.push_back('\0');
  run.source.normalised_text.assign(normalised.begin(), normalised.end());
  run.source.normalised_line_count = lines;
  Compiled result;
  result.compiled = compile_script(run);
  // Only image_length bytes are shown, since the buffer may be larger than the committed image.
  result.image = hex(std::string_view(reinterpret_cast<const char*>(run.image.image_buffer.data()),
                                      static_cast<std::size_t>(run.image.image_length)));
  return result;
}

// The header counts itself: two header bytes, 02 07 for NAME 7, 00 for NONE and 33 for TXTDELETE
// (number 51) make 6, stored low byte first as 06 00.
TEST(CompileScript, StoresTheLengthInTheHeader) {
  const Compiled result = compile_lines("NAME 7\nNONE\nTXTDELETE\n", 3);
  EXPECT_TRUE(result.compiled);
  EXPECT_EQ(result.image, "06 00 02 07 00 33");
}

// Each NONE compiles to one byte, so 298 of them and the header make 300, or 0x012C. The low byte
// comes first: 2C 01. The five characters compared are these two bytes in hex.
TEST(CompileScript, AHeaderOfMoreThanOneByte) {
  std::string text;
  for (int i = 0; i < 298; ++i) {
    text += "NONE\n";
  }
  const Compiled result = compile_lines(text, 298);
  EXPECT_EQ(result.image.substr(0, 5), "2C 01");
}

// The second log line holds the name alone, without its parameters, and no record bytes are
// produced.
TEST(CompileLine, UnknownNameLogsItsTwoLines) {
  LineCompiler lc;
  const CompiledLine line = lc.compile("Msg \"a\"");
  EXPECT_EQ(line.code, 239);
  EXPECT_EQ(line.log, (std::vector<std::string>{"スクリプト命令が間違っています。\n", "Msg\n"}));
  EXPECT_EQ(line.record, "");
}

TEST(CompileLine, BlanksBeforeTheParametersAreSkipped) {
  LineCompiler lc;
  EXPECT_EQ(lc.compile("NAME      9").record, "02 09");
  EXPECT_EQ(lc.compile("KEYWAIT").code, 135) << "a name alone hands over its line feed";
}

// The flag stays set in lc.run over all three calls. A known command is then refused with 310, but
// an unknown name still gets 239.
TEST(DispatchCommand, NothingAfterGoto) {
  LineCompiler lc;
  lc.run.flags.after_goto = 1;
  EXPECT_EQ(lc.compile("NONE").code, 310);
  EXPECT_EQ(lc.compile("NONE").log, std::vector<std::string>{}) << "no encoder runs";
  EXPECT_EQ(lc.compile("nothing").code, 239) << "the name is looked up first";
}

// The script's only line is valid, so the failure comes from the counts, two IF against one ENDIF.
// They are set before the run, which means compile_script must not reset them. The run is built by
// hand because compile_lines offers no access to its flags or diagnostics.
TEST(CompileScript, UnbalancedIfAfterTheLastLine) {
  CapturedDiagnostics captured;
  ScriptRun run(captured.diag);
  const std::string text = "NONE\n\n";
  run.source.normalised_text.assign(text.begin(), text.end());
  run.source.normalised_text.push_back('\0');
  run.source.normalised_line_count = 1;
  run.flags.if_count = 2;
  run.flags.endif_count = 1;
  EXPECT_FALSE(compile_script(run));
  EXPECT_TRUE(captured.diag.stopped);
}

}  // namespace
