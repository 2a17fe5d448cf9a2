// evkit decompile, roundtrip and dump as a user runs them: what they write, what they refuse to touch,
// what they print and their exit statuses; and the table of evkit's commands.

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "support/test_support.h"

namespace {

// What one run leaves behind. The two streams are kept apart, so a test can tell a result printed
// to standard output from an error printed to standard error.
struct KitRun {
  int status = 0;
  std::string out;
  std::string err;
};

// The arguments leave out the program's name; it is put in front here because run_evkit takes them
// in the shape of main's argc and argv, where the first one names the program.
KitRun run_kit(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "evkit");
  std::ostringstream out;
  std::ostringstream err;
  // The streams are string buffers that are reported as no terminal, so the expected texts below
  // are those of a redirected run.
  KitIo io{.out = out, .err = err, .out_is_terminal = false, .locale = {}, .no_color = false};
  const int status = run_evkit(static_cast<int>(arguments.size()), arguments.data(), io);
  return {status, out.str(), err.str()};
}

// ADV; BG 3; WAIT 30 behind the length header (8 bytes).
const std::string kScript = unhex("08 00 0E 01 0D 03 05 1E");
// The text spells out kScript: 0E 01 is ADV, 0D 03 is BG 3 and 05 1E is WAIT 30. Its first line
// names the input, so it fits only a script that was written as 12.dat.
const std::string kSource = "// 12.dat, decompiled by evkit\r\nADV\r\nBG 3\r\nWAIT 30\r\n";
// One group of type 0 with the set 100 (priority 5) and its filter 2, 1, 2, 3.
const std::string kArea = unhex("00 14 00 00 00 01 00 0D 00 64 00 05 01 02 01 00 02 00 03 00");

TEST(DecompileCommand, WritesBesideTheInputAndNeverReplacesWithoutForce) {
  ScratchDirectory scratch;
  write_file("12.dat", kScript);
  write_file("area12.dat", kArea);
  const KitRun first = run_kit({"decompile", "12.dat", "area12.dat"});
  EXPECT_EQ(first.status, kExitClean) << first.err;
  // The output's name follows the kind of file: a script becomes .txt, while an area file loses
  // its "area" prefix and becomes .csv. Two inputs with the number 12 therefore do not collide.
  EXPECT_EQ(first.out, "12.dat -> 12.txt\narea12.dat -> 12.csv\n");
  EXPECT_EQ(read_file("12.txt"), kSource);
  // A table has no comment lines, so the origin goes into the seventh field of the first row,
  // behind the three empty fields that a script row leaves.
  EXPECT_EQ(read_file("12.csv"), "100,0,5,,,,from area12.dat, decompiled by evkit\r\n,2,1,2,3\r\n");

  write_file("12.txt", "ADV\r\n");  // someone's source
  const KitRun again = run_kit({"decompile", "12.dat"});
  EXPECT_EQ(again.status, kExitProblems);
  EXPECT_EQ(again.err, "12.txt: error: the file exists; --force replaces it\n");
  EXPECT_EQ(read_file("12.txt"), "ADV\r\n");
  // With --force the same input is written over the changed file. --lf alters the line ends alone;
  // the text is otherwise kSource.
  const KitRun forced = run_kit({"decompile", "--force", "--lf", "12.dat"});
  EXPECT_EQ(forced.status, kExitClean) << forced.err;
  EXPECT_EQ(read_file("12.txt"), "// 12.dat, decompiled by evkit\nADV\nBG 3\nWAIT 30\n");
}

TEST(DecompileCommand, RefusesAFileNoSourceCanProduceAndWritesNothingForIt) {
  ScratchDirectory scratch;
  write_file("7.dat", unhex("04 00 05 00"));  // WAIT 0
  write_file("12.dat", kScript);
  std::filesystem::create_directory("out");
  // The refused file comes first, so out/12.txt also shows that the run goes on after a refusal,
  // though its status still reports the problem.
  const KitRun run = run_kit({"decompile", "-o", "out", "7.dat", "12.dat"});
  EXPECT_EQ(run.status, kExitProblems);
  // The number behind the file name is a byte offset, not a line: the header fills bytes 0 and 1,
  // the opcode 05 is byte 2 and the time 0 is byte 3.
  EXPECT_EQ(run.err, "7.dat:3: error: WAIT: the time 0 is outside 1 to 255 (refused with 133)\n");
  EXPECT_FALSE(std::filesystem::exists("out/7.txt"));
  EXPECT_EQ(read_file("out/12.txt"), kSource);
}

TEST(DecompileCommand, WritesToStandardOutputInUtf8WhenAsked) {
  ScratchDirectory scratch;
  write_file("3.dat", unhex("07 00 01 03 82 A0 00"));  // MSG "あ"
  const KitRun cp932 = run_kit({"decompile", "-o", "-", "3.dat"});
  // Without --encoding the text's bytes 82 A0 pass through unchanged; with utf-8 the same
  // character comes out as E3 81 82.
  EXPECT_EQ(cp932.out, "// 3.dat, decompiled by evkit\r\nMSG \"\x82\xA0\"\r\n");
  const KitRun utf8 = run_kit({"decompile", "-o", "-", "--encoding", "utf-8", "--lf", "3.dat"});
  EXPECT_EQ(utf8.out, "// 3.dat, decompiled by evkit\nMSG \"\xE3\x81\x82\"\n");
  // As git's textconv runs it, on a temporary file whose name is nothing to show.
  write_file("a1b2_area12.dat", kArea);
  const KitRun bare =
      run_kit({"decompile", "-o", "-", "--kind", "area", "--lf", "--no-origin", "a1b2_area12.dat"});
  // Without an origin the script row ends at its third field, with no empty fields behind it.
  EXPECT_EQ(bare.out, "100,0,5\n,2,1,2,3\n");
  EXPECT_FALSE(std::filesystem::exists("3.txt"));
}

TEST(RoundtripCommand, FolderOfCompiledFilesAndSourcesBothWays) {
  ScratchDirectory scratch;
  std::filesystem::create_directories("dat/more");
  write_file("dat/12.dat", kScript);
  write_file("dat/more/area12.dat", kArea);
  write_file("dat/7.dat", unhex("04 00 05 00"));
  write_file("dat/notes.txt", "not compiled");
  // Folders are searched to any depth shown here, and notes.txt is passed over without --source,
  // so the count is 3: two identical files and the refused 7.dat.
  const KitRun compiled = run_kit({"roundtrip", "-j", "2", "dat"});
  EXPECT_EQ(compiled.status, kExitProblems);
  EXPECT_EQ(compiled.out,
            "dat/7.dat:3: refused: WAIT: the time 0 is outside 1 to 255 (refused with 133)\n"
            "roundtrip: 3 files, 2 identical, 0 differ, 1 refused\n");

  std::filesystem::create_directory("src");
  // Neither the indentation nor the comment is in the compiled bytes, yet this file counts as
  // identical: the comparison is of compiled bytes, not of source text.
  write_file("src/12.txt", "ADV\r\n  BG 3   // indented\r\nMSGN 1,\"a\"\r\n");
  write_file("src/12.csv", "100,0,300\n,2,1,2,3,,comment\n");
  write_file("src/13.txt", "BG 3\r\n");  // needs ADV: does not compile
  const KitRun sources = run_kit({"roundtrip", "--source", "src"});
  // A source that does not compile is listed and counted but leaves the status clean, unlike the
  // refused compiled file above.
  EXPECT_EQ(sources.status, kExitClean);
  EXPECT_EQ(sources.out,
            "src/13.txt: does not compile (code 152)\n"
            "roundtrip: 3 files, 2 identical, 0 differ, 0 refused, 1 do not compile\n");
}

TEST(DumpCommand, CompiledFilesRecordByRecordAndSourcesLineByLine) {
  ScratchDirectory scratch;
  write_file("12.dat", kScript);
  write_file("area12.dat", kArea);
  write_file("12.txt", "ADV\r\n// nothing\r\nBG 3\r\n");
  EXPECT_EQ(run_kit({"dump", "12.dat"}).out,
            "offset  bytes                    source\n"
            "     0  08 00                    (length 8)\n"
            "     2  0e 01                    ADV\n"
            "     4  0d 03                    BG 3\n"
            "     6  05 1e                    WAIT 30\n");
  // Offsets are decimal and run on through the file: the group header takes 7 bytes and the set
  // header 6, so the filter begins at 13.
  EXPECT_EQ(run_kit({"dump", "area12.dat"}).out,
            "offset  bytes                    row\n"
            "     0  00 14 00 00 00 01 00     (group: trigger type 0, 20 bytes, 1 set)\n"
            "     7  0d 00 64 00 05 01        100,0,5\n"
            "    13  02 01 00 02 00 03 00     ,2,1,2,3\n");
  // A line that writes no bytes shows a dash for its offset. The others count from the file's
  // start, so ADV stands at 2, behind the length header.
  EXPECT_EQ(run_kit({"dump", "12.txt"}).out,
            "line  offset  bytes                    source\n"
            "   1       2  0e 01                    ADV\n"
            "   2       -                           // nothing\n"
            "   3       4  0d 03                    BG 3\n");
  write_file("7.dat", unhex("04 00 05 00"));
  const KitRun refused = run_kit({"dump", "7.dat"});
  EXPECT_EQ(refused.status, kExitProblems);
  // Rows are printed until the refused record is reached; what came before it stays on standard
  // output and the reason goes to standard error.
  EXPECT_EQ(refused.out,
            "offset  bytes                    source\n     0  04 00                    (length 4)\n");
  EXPECT_EQ(refused.err, "7.dat:3: error: WAIT: the time 0 is outside 1 to 255 (refused with 133)\n");
}

}  // namespace

// Each row of evkit's command table makes the subcommand of its name, which is what a line whose first
// word is that name builds alone.
TEST(EvkitCommands, EachRowMakesTheSubcommandOfItsName) {
  for (const KitCommandRow& row : kit_commands()) {
    // A fresh App for each row keeps the subcommands of earlier rows out of the way, so each
    // command is built alone.
    CLI::App app;
    const std::unique_ptr<KitCommand> command = row.make();
    EXPECT_EQ(command->add_to(app)->get_name(), row.name);
  }
}
