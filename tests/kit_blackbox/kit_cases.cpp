// Runs the built evkit, as a user would, in a fresh directory per case, and checks its exit status, its
// standard output and error whole, and that it wrote nothing. Outputs are UTF-8, written here as escapes
// (the tests are compiled with the CP932 execution character set); a CR before an LF is dropped, as a
// Windows build writes its streams in text mode.
//
// The executable and how it is started come from the environment or from the same settings given as
// arguments (which win):
//   EVKIT_EXE       --exe=PATH           the executable (default: this build's evkit)
//   EVKIT_LAUNCHER  --launcher=COMMAND   words put before it, split at blanks ("wine")

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kit/graphviz.h"
#include "support/json_schema.h"
#include "support/process.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Starts the evkit executable as a child process in small folders made for the occasion and
// compares its exit status, its two output streams and what it leaves on disk with worked-out
// expectations. main puts the command-line settings into the environment before GoogleTest builds
// the cases, because settings() is read both while expected paths are made (native, native_json)
// and while a case runs. KitCase tables go through one test body, run_evkit and run_evkit_in,
// which also demand an unchanged directory. Commands that write files have tests of their own,
// which call run_command directly and then inspect the folder. Streams are compared after
// without_crs, so one expectation serves both platforms.
struct Settings {
  std::string exe;
  std::vector<std::string> launcher;
  // Decided by the executable's name and not by the platform the tests were built for: an
  // evkit.exe started through a launcher on a POSIX system counts as Windows, so expected paths
  // get "\" and the cases made with POSIX calls are skipped.
  bool windows() const { return exe.ends_with(".exe"); }
};

// Reads the environment again on each call and keeps nothing, so whatever main has put there by
// then is what the caller gets. A call made while globals are initialised would come before main
// and miss the arguments.
Settings settings() {
  Settings found;
  const char* exe = std::getenv("EVKIT_EXE");
  // An empty EVKIT_EXE counts as unset. The path is made absolute against the tests' own working
  // directory, because the executable is later started in a scratch folder, from where a relative
  // path would lead elsewhere.
  found.exe = fs::absolute(exe != nullptr && *exe != '\0' ? exe : EVKIT_DEFAULT_EXE).string();
  const char* launcher = std::getenv("EVKIT_LAUNCHER");
  // A null pointer must not reach the stream's constructor, hence the empty text for an unset
  // variable. Extraction with >> skips runs of blanks, so "wine  -x" gives the two words "wine"
  // and "-x" and a blank value gives none; there is no quoting, so a word cannot hold a blank.
  std::istringstream words(launcher != nullptr ? launcher : "");
  for (std::string word; words >> word;) {
    found.launcher.push_back(word);
  }
  // With no launcher set the list stays empty, and the executable itself becomes the first word of
  // the command.
  return found;
}

// A path as evkit shows it on the platform the cases run for: with Windows' own "\\" there, "/" elsewhere.
std::string native(std::string path) {
  // The question goes to settings(), so a case that calls this must be built after main has stored
  // the arguments. That is why the case tables with paths are functions and not constants.
  if (settings().windows()) {
    // Replaces each separator and not just the first: "ev/sub/14.txt" becomes "ev\sub\14.txt".
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  return path;
}

// The same path as a JSON string, quoted, where a "\" is written "\\".
std::string native_json(const std::string& path) { return json(native(path)).dump(); }

// Copies the text without the CRs that stand directly before an LF. A lone CR and one at the very
// end stay, so a stray one still fails a comparison: "a\r\nb\r" becomes "a\nb\r", and "\r\r\n"
// loses just its second CR.
std::string without_crs(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The length is tested before text[i + 1] is looked at, which is what keeps a CR in last place
    // as an ordinary character.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      out += text[i];
    }
  }
  return out;
}

// kExamples calls this while the globals are initialised, before main runs, so it may depend on
// the compiled-in folder but not on anything given as an argument.
std::string example(const char* name) { return read_file(fs::path(EVCONV_EXAMPLES_DIR) / name); }

// One input of a case. Line ends are spelled out in the bytes, since several cases turn on them: a
// last line without a line feed is a warning, and a file with bare LFs must compile like one with
// CRLFs.
struct File {
  std::string name;  // "/" between folders, created as needed
  std::string bytes;
};

using Snapshot = std::map<std::string, std::string>;

// Records a folder tree as a map from relative path to content, so that two of them can be
// compared with ==. The map sorts by path, so the order in which the system lists entries has no
// influence. Folders count too: one that evkit created would show up as a new key.
Snapshot snapshot(const fs::path& root) {
  Snapshot files;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator();
       ++entry) {
    // Anything but a plain file is recorded by its name with empty text. is_regular_file follows
    // links, so the link test beside it is needed to keep a link's target from being read; a FIFO
    // is left unread as well, since opening one with no writer would block. KitWalk's folder holds
    // both.
    files[entry->path().lexically_relative(root).generic_string()] =
        entry->is_regular_file() && !entry->is_symlink() ? read_file(entry->path()) : "";
  }
  // Paths are kept relative to the root and with "/", so a snapshot does not depend on where the
  // scratch folder lies.
  return files;
}

// What a finished run gave back. Both texts have already been through without_crs, so callers
// compare them with plain LF literals.
struct KitRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs evkit with the arguments in a directory holding the files, and checks that it changed none of
// them and made no other.
KitRun run_evkit_in(const fs::path& directory, const std::vector<File>& files,
                    const std::vector<std::string>& arguments) {
  // The parent of "ev/12.txt" is made first; for a bare "12.txt" the parent is the directory
  // itself. Entries the caller has already placed in the directory stay, which KitWalk uses for
  // its pipe and links.
  for (const File& file : files) {
    const fs::path path = directory / file.name;
    fs::create_directories(path.parent_path());
    write_file(path, file.bytes);
  }
  // Taken after the inputs are written and before the run. Taken any earlier, the inputs
  // themselves would count as changes made by evkit.
  const Snapshot before = snapshot(directory);
  // The command is the launcher's words, then the executable, then the arguments, for example
  // "wine", "/build/evkit.exe", "check", "ev". Without a launcher it begins with the executable.
  const Settings found = settings();
  std::vector<std::string> command = found.launcher;
  command.push_back(found.exe);
  command.insert(command.end(), arguments.begin(), arguments.end());
  const RunOutcome outcome = run_command(directory, command, 300);
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function without
  // a value and so do not compile in one that returns a KitRun. After a failed start the function
  // goes on and the caller's own checks fail too.
  EXPECT_EQ(outcome.failure, "");
  EXPECT_EQ(snapshot(directory), before) << "the run changed its directory";
  // The status is passed on as it is; the two streams lose the CRs a text-mode stream adds.
  return {outcome.exit_status, without_crs(outcome.console), without_crs(outcome.errors)};
}

// Gives the run a directory of its own. The result holds copies of the texts, so it outlives the
// scratch folder, which goes when the function returns.
KitRun run_evkit(const std::vector<File>& files, const std::vector<std::string>& arguments) {
  const ScratchDirectory scratch;
  // Made here because run_evkit_in creates folders just as far as its files need them: a case
  // without files, such as "--version", would otherwise have no directory to start in.
  fs::create_directories(scratch.path / "run");
  return run_evkit_in(scratch.path / "run", files, arguments);
}

// A folder of faults: a script with two errors, a table whose first row has no script ID, a script
// whose last line has no line feed, and entries the walk leaves alone.
const std::vector<File> kFaultyFolder = {
    {"ev/12.txt", "ADV\r\nWAIT 300\r\nBG x\r\nNONE\r\n"},
    {"ev/13.csv", ",1\r\n12,1,5\r\n"},
    {"ev/sub/14.txt", "WAIT 1"},
    {"ev/.draft.txt", "FOO\r\n"},
    {"ev/notes.md", "FOO\r\n"},
};

// A run of evkit and what it must give. Every member has a default, so a case names what matters
// to it and gets no files, status 0 and two empty streams for the rest. With designated
// initialisers the fields must be given in the order they are declared in.
struct KitCase {
  std::string name = {};
  std::vector<File> files = {};
  std::vector<std::string> arguments = {};
  int status = 0;
  std::string out = {};
  std::optional<std::string> err = std::string();  // none: only that it begins with "evkit: "
};

// Shows a case by its name in GoogleTest's messages.
void PrintTo(const KitCase& test, std::ostream* out) { *out << test.name; }

// Carries a KitCase and adds no set-up. The check, diff, play and plan tables are all instantiated
// on it and share the one test body below.
class KitBlackBox : public ::testing::TestWithParam<KitCase> {};

// The bundled examples, in a folder ev.
const std::vector<File> kExamples = {
    {"ev/12.txt", example("12.txt")},     {"ev/12.csv", example("12.csv")},
    {"ev/13.txt", example("13.txt")},     {"ev/14.txt", example("14.txt")},
    {"ev/1001.txt", example("1001.txt")}, {"ev/1002.txt", example("1002.txt")},
    {"ev/1010.txt", example("1010.txt")}, {"ev/1011.txt", example("1011.txt")},
    {"ev/1020.txt", example("1020.txt")}};

// The cases of check, with usage errors and a few failures of other commands. Columns count from
// 1: in "WAIT 300" the parameter begins after the five characters "WAIT ", hence 2:6 and the caret
// under the 3. The faulty folder's summary says 3 files although it holds five, as .draft.txt and
// notes.md are left out by the walk; named on the command line, notes.md is checked. Findings go
// to standard output, and with --format json the summary moves to standard error. Status is 1 for
// errors, 0 for warnings alone and 2 for usage errors.
std::vector<KitCase> kit_cases() {
  return {
      {.name = "the bundled examples are clean",
       .files = kExamples,
       .arguments = {"check", "ev"},
       .out = "no errors in 9 files\n"},
      {.name = "text: every fault with its line, column, source line and caret",
       .files = kFaultyFolder,
       .arguments = {"check", "--lang", "en", "ev"},
       .status = 1,
       .out = native("ev/12.txt") +
              ":2:6: error: WAIT: the parameter is above 255; give 0 to 255. [E134]\n"
              "    2 | WAIT 300\n"
              "      |      ^\n" +
              native("ev/12.txt") + ":2:6: note: the first parameter is 300: give 1 to 255\n" +
              native("ev/12.txt") +
              ":3:4: error: BG: the parameter is not a number. [E150]\n"
              "    3 | BG x\n"
              "      |    ^\n" +
              native("ev/13.csv") +
              ":1:1: error: The data does not begin with a number: give a script ID. [E107]\n"
              "    1 | ,1\n"
              "      | ^\n" +
              native("ev/13.csv") +
              ":1:1: note: the first row of a table must be a script row, beginning with its script "
              "ID\n" +
              native("ev/sub/14.txt") +
              ":1:1: warning: the last line does not end in a line feed: the compiler ignores it "
              "[W001]\n"
              "    1 | WAIT 1\n"
              "      | ^\n"
              "3 errors and 1 warning in 3 of 3 files\n"},
      {.name = "JSON Lines: one object a line, the summary on standard error",
       .files = kFaultyFolder,
       .arguments = {"check", "--format", "json", "--lang", "en", "-j", "2", "ev"},
       .status = 1,
       .out =
           R"j({"file":)j" + native_json("ev/12.txt") +
           R"j(,"line":2,"column":6,"severity":"error","code":"E134","message":"WAIT: the parameter is above 255; give 0 to 255.","detail":[],"notes":["the first parameter is 300: give 1 to 255"],"command":"WAIT"}
{"file":)j" +
           native_json("ev/12.txt") +
           R"j(,"line":3,"column":4,"severity":"error","code":"E150","message":"BG: the parameter is not a number.","detail":[],"notes":[],"command":"BG"}
{"file":)j" +
           native_json("ev/13.csv") +
           R"j(,"line":1,"column":1,"severity":"error","code":"E107","message":"The data does not begin with a number: give a script ID.","detail":[],"notes":["the first row of a table must be a script row, beginning with its script ID"]}
{"file":)j" +
           native_json("ev/sub/14.txt") +
           R"j(,"line":1,"column":1,"severity":"warning","code":"W001","message":"the last line does not end in a line feed: the compiler ignores it","detail":[],"notes":[]}
)j",
       .err = "3 errors and 1 warning in 3 of 3 files\n"},
      {.name = "a warning alone leaves the exit status 0",
       .files = {{"14.txt", "WAIT 1"}},
       .arguments = {"check", "--format", "json", "--lang", "en", "14.txt"},
       .out =
           R"j({"file":"14.txt","line":1,"column":1,"severity":"warning","code":"W001","message":"the last line does not end in a line feed: the compiler ignores it","detail":[],"notes":[]}
)j",
       .err = "1 warning in 1 file\n"},
      {.name = "Japanese: a file that cannot be read, with the compiler's not-found line",
       .arguments = {"check", "--lang", "ja", "gone.txt"},
       .status = 1,
       .out =
           "gone.txt: error: "
           "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE"
           "\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82 [E102]\n"
           "gone.txt: note: "
           "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE8\xA6\x8B\xE3\x81\xA4\xE3\x81\x8B"
           "\xE3\x82\x8A\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93(gone.txt)\n"
           "gone.txt: note: no such file or folder\n"
           "1 error in 1 file\n"},
      {.name = "a file named on the command line is checked whatever its name",
       .files = {{"notes.md", "ADV\r\nBG x\r\n"}},
       .arguments = {"check", "--color", "always", "--lang", "en", "notes.md"},
       .status = 1,
       .out = "\x1b[1mnotes.md:2:4: \x1b[1;31merror: \x1b[0m\x1b[1mBG: the parameter is not a number. "
              "[E150]\x1b[0m\n"
              "    2 | BG x\n"
              "      | \x1b[1;32m   ^\x1b[0m\n"
              "1 error in 1 file\n"},
      {.name = "--version", .arguments = {"--version"}, .out = "evkit 1.0.0\n"},
      {.name = "usage: no path", .arguments = {"check"}, .status = 2, .err = std::nullopt},
      {.name = "usage: an unknown format",
       .arguments = {"check", "--format", "xml", "a.txt"},
       .status = 2,
       .err = std::nullopt},
      {.name = "usage: no jobs",
       .arguments = {"check", "-j", "0", "a.txt"},
       .status = 2,
       .err = std::nullopt},
      {.name = "usage: an unknown command", .arguments = {"frob", "a.txt"}, .status = 2, .err = std::nullopt},
      {.name = "a path that names nothing fails the graph before a line of it is written",
       .arguments = {"graph", "gone"},
       .status = 1,
       .err = "evkit: gone: no such file or folder\n"},
      {.name = "a file that cannot be decompiled is told with the reason",
       .arguments = {"decompile", "gone.dat"},
       .status = 1,
       .err = "gone.dat: error: cannot read the file: no such file or folder\n"},
      {.name = "the round trip of a source points to --source",
       .files = {{"12.txt", "NONE\r\n"}},
       .arguments = {"roundtrip", "12.txt"},
       .status = 1,
       .out = "12.txt: refused: a source, not a compiled file (--source round-trips sources)\n"
              "roundtrip: 1 file, 0 identical, 0 differ, 1 refused\n"},
      {.name = "a warning made an error by evkit.toml prints as an error with its name",
       .files = {{"ev/evkit.toml", "[warnings]\nerror = true\n"}, {"ev/14.txt", "WAIT 1"}},
       .arguments = {"check", "--lang", "en", "ev"},
       .status = 1,
       .out = native("ev/14.txt") +
              ":1:1: error: the last line does not end in a line feed: the compiler ignores it [W001, "
              "-Werror=missing-newline]\n"
              "    1 | WAIT 1\n"
              "      | ^\n"
              "1 error in 1 file\n"},
      {.name = "the bundled examples hold no condition that can never hold",
       .files = kExamples,
       .arguments = {"check", "-Wcondition-never-holds", "ev"},
       .out = "no errors in 9 files\n"},
      {.name = "the examples set flag 7 for their table's filters, which W027 cannot see",
       .files = kExamples,
       .arguments = {"check", "--lang", "en", "-Wflag-never-tested", "ev"},
       .out = native("ev/1010.txt") +
              ":6:9: warning: flag 7 is set, and no input tests it or reads it into another flag "
              "[W027]\n"
              "    6 | FLAGSET 7, 1\n"
              "      |         ^\n" +
              native("ev/1011.txt") +
              ":6:9: warning: flag 7 is set, and no input tests it or reads it into another flag "
              "[W027]\n"
              "    6 | FLAGSET 7, 2\n"
              "      |         ^\n"
              "2 warnings in 2 of 9 files\n"},
      {.name = "near misses of the flag warnings: set to 2 and tested == 2, set only to 1, set from a flag",
       .files = {{"ev/1.txt", "FLAGSET 1, 2\r\nFLAGSET 2, 1\r\nFLAGSET 3, FLAG1\r\nFLAGSET 4, 1\r\n"},
                 {"ev/2.txt",
                  "IF (FLAG(1) == 2)\r\nIF (FLAG(2) == 2)\r\nIF (FLAG(3) == 5)\r\nENDIF\r\nENDIF\r\n"
                  "ENDIF\r\n"}},
       .arguments = {"check", "--lang", "en", "-Wcondition-never-holds", "-Wflag-never-tested", "ev"},
       .out = native("ev/1.txt") +
              ":4:9: warning: flag 4 is set, and no input tests it or reads it into another flag "
              "[W027]\n"
              "    4 | FLAGSET 4, 1\n"
              "      |         ^\n" +
              native("ev/2.txt") +
              ":2:4: warning: this condition holds in no run: flag 2 can only be 0 or 1 [W026]\n"
              "    2 | IF (FLAG(2) == 2)\n"
              "      |    ^\n"
              "2 warnings in 2 of 2 files\n"},
      {.name = "evkit.toml's entry scripts start the scenario: what hangs off neither them nor a table",
       .files = {{"ev/evkit.toml", "[scenario]\nentry = [1]\n"},
                 {"ev/1.txt", "GOTO 2\r\n"},
                 {"ev/2.txt", "NONE\r\n"},
                 {"ev/3.txt", "GOTO 2\r\n"},
                 {"ev/4.txt", "GOTO 3\r\n"}},
       .arguments = {"check", "--lang", "en", "-Wunreachable", "-Wunreferenced", "ev"},
       .out = native("ev/3.txt") +
              ":1:1: warning: no path of GOTOs and answers from an entry point (a table's script row, "
              "evkit.toml's entry) reaches script 3 [W025]\n" +
              native("ev/4.txt") +
              ":1:1: warning: no GOTO, SELECT answer or table row names script 4 [W023]\n"
              "2 warnings in 2 of 4 files\n"},
  };
}

// UTF-8 text written readably (the tests' own literals are stored as CP932).
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A script and the versions of it that evkit diff is shown: one in another form that compiles alike, one
// with a message changed, one with an answer leading elsewhere.
const std::string kMorning =
    "ADV\r\nBG 3\r\nMSGN 1, \"おはよう。\"\r\nSELECT \"行く？\", \"はい\", 13, \"いいえ\", 14\r\nGOTO 13\r\n";
// Differs from kMorning in form alone: a comment line and a trailing comment, blank lines,
// indentation, bare LFs, no blanks after commas, and MSGN 1 written as NAME 1 followed by MSG. The
// diff of the two must be empty with status 0, so a change here must keep the compiled bytes
// alike.
const std::string kMorningReformatted =
    "// the morning\nADV\n\n  BG 3      // the workshop\nNAME 1\nMSG \"おはよう。\"\n"
    "\tSELECT \"行く？\",\"はい\",13,\"いいえ\",14\nGOTO 13\n";
// Differs from kMorning in the text of the third record and nowhere else, so the hunk is classed
// as text alone and the other four records appear as context.
const std::string kMorningNewMessage =
    "ADV\r\nBG 3\r\nMSGN 1, \"こんにちは。\"\r\nSELECT \"行く？\", \"はい\", 13, \"いいえ\", 14\r\nGOTO "
    "13\r\n";
// Only the last number of the SELECT differs, 14 against 15. The record also holds texts, but they
// are equal, so the change is classed as flow and disappears under "--only text,sound".
const std::string kMorningNewTarget =
    "ADV\r\nBG 3\r\nMSGN 1, \"おはよう。\"\r\nSELECT \"行く？\", \"はい\", 13, \"いいえ\", 15\r\nGOTO 13\r\n";

// ADV; BG 3; WAIT 30 behind the length header, and its source.
const std::string kWaitScript = unhex("08 00 0E 01 0D 03 05 1E");
// One group of type 0 with the set 100 (priority 5) and its filter 2, 1, 2, 3, and its source.
const std::string kOneSetArea = unhex("00 14 00 00 00 01 00 0D 00 64 00 05 01 02 01 00 02 00 03 00");

// The cases of diff. Status 0 means no difference, 1 a difference and 2 trouble or wrong usage;
// called with git's seven or nine arguments it stays 0 although a difference is printed. Offsets
// count from the start of the compiled file: in kWaitScript the length takes 2 bytes, ADV and BG 3
// take 2 each, so WAIT stands at offset 6 as the third record. Records are numbered without
// comment lines, so the source with "// brighter" in it still gives "@@ -1,3 +1,3 @@". The table
// cases show that moved rows and trailing remarks are no change.
std::vector<KitCase> diff_cases() {
  return {
      {.name = "a script in another form that compiles alike is no change",
       .files = {{"old/12.txt", kMorning}, {"new/12.txt", kMorningReformatted}},
       .arguments = {"diff", "old/12.txt", "new/12.txt"}},
      {.name = "a changed message is a text change",
       .files = {{"old/12.txt", kMorning}, {"new/12.txt", kMorningNewMessage}},
       .arguments = {"diff", "old/12.txt", "new/12.txt"},
       .status = 1,
       .out = utf8(u8"--- old/12.txt\n"
                   u8"+++ new/12.txt\n"
                   u8"@@ -1,5 +1,5 @@ text\n"
                   u8" ADV\n"
                   u8" BG 3\n"
                   u8"-MSGN 1, \"おはよう。\"\n"
                   u8"+MSGN 1, \"こんにちは。\"\n"
                   u8" SELECT \"行く？\", \"はい\", 13, \"いいえ\", 14\n"
                   u8" GOTO 13\n")},
      {.name = "a changed answer target is a flow change, with one record of context",
       .files = {{"old/12.txt", kMorning}, {"new/12.txt", kMorningNewTarget}},
       .arguments = {"diff", "-U", "1", "old/12.txt", "new/12.txt"},
       .status = 1,
       .out = utf8(u8"--- old/12.txt\n"
                   u8"+++ new/12.txt\n"
                   u8"@@ -3,3 +3,3 @@ flow\n"
                   u8" MSGN 1, \"おはよう。\"\n"
                   u8"-SELECT \"行く？\", \"はい\", 13, \"いいえ\", 14\n"
                   u8"+SELECT \"行く？\", \"はい\", 13, \"いいえ\", 15\n"
                   u8" GOTO 13\n")},
      {.name = "only text: a flow change is no difference",
       .files = {{"old/12.txt", kMorning}, {"new/12.txt", kMorningNewTarget}},
       .arguments = {"diff", "--only", "text,sound", "old/12.txt", "new/12.txt"}},
      {.name = "a source against its own compiled file",
       .files = {{"12.txt", "ADV\r\nBG 3\r\nWAIT 30\r\n"},
                 {"12.dat", kWaitScript},
                 {"5.csv", "100,0,5\r\n,2,1,2,3\r\n"},
                 {"area5.dat", kOneSetArea}},
       .arguments = {"diff", "12.txt", "12.dat"}},
      {.name = "a table against its own area file",
       .files = {{"5.csv", "100,0,5\r\n,2,1,2,3\r\n"}, {"area5.dat", kOneSetArea}},
       .arguments = {"diff", "area5.dat", "5.csv"}},
      {.name = "a compiled file against a changed source: records numbered on the compiled side",
       .files = {{"12.dat", kWaitScript}, {"12.txt", "ADV\r\n// brighter\r\nBG 4\r\nWAIT 30\r\n"}},
       .arguments = {"diff", "12.dat", "12.txt"},
       .status = 1,
       .out = "--- 12.dat\n"
              "+++ 12.txt\n"
              "@@ -1,3 +1,3 @@ stage\n"
              " ADV\n"
              "-BG 3\n"
              "+BG 4\n"
              " WAIT 30\n"},
      {.name = "reordered table rows are no change",
       .files = {{"old/5.csv", "100,0,5\r\n,2,1,2,3\r\n200,0,7\r\n300,1,2\r\n,1,4,0,0\r\n"},
                 {"new/5.csv", "200,0,7\r\n100,0,5,,,,the gate\r\n,2,1,2,3\r\n300,1,2\r\n,1,4,0,0\r\n"}},
       .arguments = {"diff", "old/5.csv", "new/5.csv"}},
      {.name = "table rows changed, removed and added",
       .files = {{"old/5.csv", "100,0,5\r\n,2,1,2,3\r\n200,0,7\r\n300,1,2\r\n,1,4,0,0\r\n"},
                 {"new/5.csv", "100,0,6\r\n,2,1,2,4\r\n200,0,7\r\n400,1,1\r\n"}},
       .arguments = {"diff", "old/5.csv", "new/5.csv"},
       .status = 1,
       .out = "--- old/5.csv\n"
              "+++ new/5.csv\n"
              "@@ -1,2 +1,2 @@ table: changed\n"
              "-100,0,5\n"
              "+100,0,6\n"
              "-,2,1,2,3\n"
              "+,2,1,2,4\n"
              "@@ -4,2 +0,0 @@ table: removed\n"
              "-300,1,2\n"
              "-,1,4,0,0\n"
              "@@ -0,0 +4,1 @@ table: added\n"
              "+400,1,1\n"},
      {.name = "two folders: scripts by number, one removed and one added",
       .files = {{"old/12.txt", "ADV\r\nBG 3\r\n"},
                 {"old/13.txt", "ADV\r\nWAIT 30\r\n"},
                 {"new/12.dat", unhex("06 00 0E 01 0D 03")},
                 {"new/sub/14.txt", "ADV\r\nSE 4\r\n"}},
       .arguments = {"diff", "old", "new"},
       .status = 1,
       .out = "--- " + native("old/13.txt") +
              "\n"
              "+++ /dev/null\n"
              "@@ -1,2 +0,0 @@ stage\n"
              "-ADV\n"
              "-WAIT 30\n"
              "--- /dev/null\n"
              "+++ " +
              native("new/sub/14.txt") +
              "\n"
              "@@ -0,0 +1,2 @@ stage, sound\n"
              "+ADV\n"
              "+SE 4\n"},
      {.name = "JSON: the hunk with its places and classes",
       .files = {{"12.dat", kWaitScript}, {"13.dat", unhex("08 00 0E 01 0D 03 05 1F")}},
       .arguments = {"diff", "--format", "json", "-U", "0", "12.dat", "13.dat"},
       .status = 1,
       .out =
           R"j({"added":1,"equal":false,"files":[{"hunks":[{"classes":["stage"],"lines":[{"depth":0,"line":3,"mark":"-","offset":6,"text":"WAIT 30"},{"depth":0,"line":3,"mark":"+","offset":6,"text":"WAIT 31"}],"new":{"count":1,"line":3,"offset":6},"old":{"count":1,"line":3,"offset":6}}],"key":"script 12","kind":"script","new":"13.dat","old":"12.dat"}],"hunks":{"flow":0,"sound":0,"stage":1,"table":0,"text":0},"problems":[],"removed":1}
)j"},
      {.name = "trouble: a compiled file no source can produce",
       .files = {{"7.dat", unhex("04 00 05 00")}, {"12.dat", kWaitScript}},
       .arguments = {"diff", "7.dat", "12.dat"},
       .status = 2,
       .err = "evkit: 7.dat: offset 3: WAIT: the time 0 is outside 1 to 255 (refused with 133)\n"},
      {.name = "trouble: a script against a table",
       .files = {{"12.dat", kWaitScript}, {"5.csv", "100,0,5\r\n"}},
       .arguments = {"diff", "12.dat", "5.csv"},
       .status = 2,
       .err = "evkit: 5.csv: a script against a table\n"},
      {.name = "trouble: a file that is not there",
       .files = {{"12.dat", kWaitScript}},
       .arguments = {"diff", "12.dat", "gone.dat"},
       .status = 2,
       .err = "evkit: gone.dat: cannot be read\n"},
      {.name = "git's seven arguments: the path names the kind, the sides are temporary files",
       .files = {{"tmp/Xy_area5.dat", kOneSetArea},
                 {"tmp/Zw_area5.dat", unhex("00 14 00 00 00 01 00 0D 00 64 00 06 01 02 01 00 02 00 03 00")}},
       .arguments = {"diff", "ev/area5.dat", "tmp/Xy_area5.dat", "1111111", "100644", "tmp/Zw_area5.dat",
                     "2222222", "100644"},
       .out = "--- a/ev/area5.dat\n"
              "+++ b/ev/area5.dat\n"
              "@@ -1,2 +1,2 @@ table: changed\n"
              "-100,0,5\n"
              "+100,0,6\n"
              " ,2,1,2,3\n"},
      {.name = "git's nine arguments of a renamed file: the new side by its new path",
       .files = {{"tmp/Xy_12.dat", kWaitScript}, {"tmp/Zw_13.dat", unhex("08 00 0E 01 0D 03 05 1F")}},
       .arguments = {"diff", "ev/12.dat", "tmp/Xy_12.dat", "1111111", "100644", "tmp/Zw_13.dat", "2222222",
                     "100644", "ev/13.dat",
                     "similarity index 90%\nrename from ev/12.dat\nrename to ev/13.dat\n"},
       .out = "--- a/ev/12.dat\n"
              "+++ b/ev/13.dat\n"
              "@@ -1,3 +1,3 @@ stage\n"
              " ADV\n"
              " BG 3\n"
              "-WAIT 30\n"
              "+WAIT 31\n"},
      {.name = "usage: three paths", .arguments = {"diff", "a", "b", "c"}, .status = 2, .err = std::nullopt},
      {.name = "usage: an unknown class",
       .arguments = {"diff", "--only", "music", "a", "b"},
       .status = 2,
       .err = std::nullopt},
  };
}

// Runs one case of any of the tables instantiated on KitBlackBox. The check that the run left its
// directory alone happens inside run_evkit, so it holds for these cases without being written in
// them.
TEST_P(KitBlackBox, Run) {
  const KitCase& test = GetParam();
  const KitRun run = run_evkit(test.files, test.arguments);
  // Standard error is printed along with a wrong status, as it usually says why evkit stopped.
  EXPECT_EQ(run.status, test.status) << run.err;
  // Asks whether a text was given, not whether it is empty. The default is an empty text, which is
  // present and so demands a silent standard error; only std::nullopt leads to the looser check
  // below.
  if (test.err) {
    EXPECT_EQ(run.out, test.out);
    EXPECT_EQ(run.err, *test.err);
  } else {
    // A usage error: nothing on standard output, the message and the usage on standard error.
    EXPECT_EQ(run.out, "");
    // The wording of a usage error is left open. What is fixed is the prefix "evkit: " and that
    // the usage follows somewhere after it.
    EXPECT_TRUE(run.err.starts_with("evkit: ")) << run.err;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << run.err;
  }
}

// Makes a test name out of a case's sentence, as GoogleTest takes only letters, digits and
// underscores there: "usage: no path" becomes "usage__no_path". Names that differ in punctuation
// alone would become one, and GoogleTest refuses duplicates within an instantiation, so they must
// differ in a letter or digit.
template <typename Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, and a
    // char with its high bit set is negative where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) {
      c = '_';
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Check, KitBlackBox, ::testing::ValuesIn(kit_cases()), case_name<KitCase>);
INSTANTIATE_TEST_SUITE_P(Diff, KitBlackBox, ::testing::ValuesIn(diff_cases()), case_name<KitCase>);

// A scenario to play, worked by hand: 12 speaks, counts flag 10 up to 3, tests it in nested IFs and
// asks where to go: 13 takes 4 from flag 10 (65535, modulo 65536), asks again and then throws that
// answer away with a GOTO to 15, which divides by flag 20 (0); 14 leads to itself with the same flags;
// 99 is no script. The table of area 12 starts 12 (with a filter) or 14.
const std::vector<File> kPlayed = {
    {"ev/12.txt",
     "NAME 1\r\nMSG \"Hello/there\"\r\nFLAGADD 10, 3\r\nIF (FLAG(10) == 3)\r\n\tIF (FLAG(11) > 0)\r\n"
     "\t\tMSG \"never\"\r\n\tENDIF\r\n\tSE 98\r\nENDIF\r\nSELECT \"Where?\", \"Left\", 13, \"Right\", 14, "
     "\"Nowhere\", 99\r\n"},
    {"ev/13.txt", "FLAGSUB 10, 4\r\nSELECT \"Again?\", \"Yes\", 12\r\nGOTO 15\r\n"},
    {"ev/14.txt", "// round and round\r\nGOTO 14\r\n"},
    // FLAGDIV 10, FLAG20: the length 8, then 11, flag 10, kind 1 (a flag), flag 20.
    {"ev/15.dat", std::string("\x08\x00\x0B\x0A\x00\x01\x14\x00", 8)},
    {"ev/12.csv", "12,0,10\r\n,1,3,0,0\r\n14,2,5\r\n"},
    {"evkit.toml", "[names]\n1 = \"Aiko\"\n"},
};

// The events of a play from script 12 up to its question, shared by the cases that start there
// without a preset flag. Flag 10 goes from 0 to 3, so the outer IF holds; flag 11 is 0, so the
// inner one does not and "never" is not spoken; SE 98 follows after the inner ENDIF. The slash in
// "Hello/there" separates the message's two lines, and the speaker's name comes from evkit.toml.
std::string played_to_13() {
  return R"j({"event":"start","script":12,"set":[],"max_steps":100000}
{"event":"script","script":12}
{"event":"message","speaker":1,"name":"Aiko","lines":["Hello","there"],"at":{"file":)j" +
         native_json("ev/12.txt") + R"j(,"line":2}}
{"event":"flag","flag":10,"value":3}
{"event":"if","holds":true}
{"event":"if","holds":false}
{"event":"command","name":"SE","parameters":[98]}
{"event":"choice","question":"Where?","answers":[{"text":"Left","script":13},{"text":"Right","script":14},{"text":"Nowhere","script":99}]}
)j";
}

// The ends of two paths: 14 entered again with the same flags, and an answer that leads to 99. Made when
// the cases are, as the paths they show follow the platform of the executable.
std::string loop_at_14() {
  return R"j({"event":"next","script":14,"replaced":null}
{"event":"script","script":14}
{"event":"next","script":14,"replaced":null}
{"event":"end","reason":"loop","message":"script 14 again with the same flags, with no choice since","at":{"file":)j" +
         native_json("ev/14.txt") + R"j(,"line":2}}
)j";
}
std::string no_99() {
  return R"j({"event":"next","script":99,"replaced":null}
{"event":"end","reason":"error","message":"no script 99 in the scenario","at":{"file":)j" +
         native_json("ev/12.txt") + R"j(,"line":10}}
)j";
}

std::vector<KitCase> play_cases() {
  return {
      {.name = "a choice, a GOTO that throws the next answer away, a division by 0 in a compiled file",
       .files = kPlayed,
       .arguments = {"play", "--from", "12", "--choose", "1,1", "--format", "json", "ev"},
       .status = 1,
       .out = played_to_13() + R"j({"event":"chose","answer":1}
{"event":"next","script":13,"replaced":null}
{"event":"script","script":13}
{"event":"flag","flag":10,"value":65535}
{"event":"choice","question":"Again?","answers":[{"text":"Yes","script":12}]}
{"event":"chose","answer":1}
{"event":"next","script":12,"replaced":null}
{"event":"next","script":15,"replaced":12}
{"event":"script","script":15}
{"event":"end","reason":"error","message":"FLAGDIV: flag 10 by flag 20, which is 0","at":{"file":)j" +
              native_json("ev/15.dat") + R"j(,"offset":2}}
)j"},
      {.name = "a script that leads to itself with the same flags is a loop",
       .files = kPlayed,
       .arguments = {"play", "--from", "12", "--choose", "2", "--format", "json", "ev"},
       .out = played_to_13() + R"j({"event":"chose","answer":2}
)j" + loop_at_14()},
      {.name = "an answer that leads to no script",
       .files = kPlayed,
       .arguments = {"play", "--from", "12", "--choose", "3", "--format", "json", "ev"},
       .status = 1,
       .out = played_to_13() + R"j({"event":"chose","answer":3}
)j" + no_99()},
      {.name = "an area's script rows, one picked, a preset flag that makes the inner IF hold, the sixth "
               "record past the limit",
       .files = kPlayed,
       .arguments = {"play", "--area", "12", "--choose", "1", "--set", "FLAG(11)=7", "--max-steps", "5",
                     "--format", "json", "ev"},
       .out =
           R"j({"event":"triggers","area":12,"rows":[{"script":12,"trigger":0,"priority":10,"filters":[{"kind":1,"values":[3,0,0]}]},{"script":14,"trigger":2,"priority":5,"filters":[]}]}
{"event":"chose","answer":1}
{"event":"start","script":12,"set":["FLAG(11)=7"],"max_steps":5}
{"event":"script","script":12}
{"event":"message","speaker":1,"name":"Aiko","lines":["Hello","there"],"at":{"file":)j" +
           native_json("ev/12.txt") + R"j(,"line":2}}
{"event":"flag","flag":10,"value":3}
{"event":"if","holds":true}
{"event":"if","holds":true}
{"event":"end","reason":"max-steps","message":"the step limit of 5 records is reached","at":{"file":)j" +
           native_json("ev/12.txt") + R"j(,"line":6}}
)j"},
      {.name = "text: answers from standard input, which ends at the second question",
       .files = kPlayed,
       .arguments = {"play", "--from", "13", "ev"},
       .out = "== script 13\n"
              "FLAG(10) = 65532\n"
              "? Again?\n"
              "  1. Yes -> 12\n"
              "== end (no-choice): no answer given at " +
              native("ev/13.txt") + ":2\n"},
      {.name = "a replay shows the text that has changed and where the path changed",
       .files = {kPlayed[2],
                 {"ev/16.txt", "MSG \"new words\"\r\nGOTO 14\r\n"},
                 {"old.jsonl", R"j({"event":"start","script":16,"set":[],"max_steps":100000}
{"event":"script","script":16}
{"event":"message","speaker":null,"name":null,"lines":["old words"],"at":{"file":"ev/16.txt","line":1}}
{"event":"next","script":13,"replaced":null}
)j"}},
       .arguments = {"play", "--replay", "old.jsonl", "--format", "json", "ev"},
       .status = 1,
       .out = R"j({"event":"start","script":16,"set":[],"max_steps":100000}
{"event":"script","script":16}
{"event":"changed","was":{"event":"message","speaker":null,"name":null,"lines":["old words"],"at":{"file":"ev/16.txt","line":1}}}
{"event":"message","speaker":null,"name":null,"lines":["new words"],"at":{"file":)j" +
              native_json("ev/16.txt") + R"j(,"line":1}}
{"event":"path-changed","was":{"event":"next","script":13,"replaced":null}}
)j" + loop_at_14()},
      {.name = "random answers: seed 1 gives splitmix64's first number 3 mod 3, so the third answer",
       .files = kPlayed,
       .arguments = {"play", "--from", "12", "--random", "1", "--format", "json", "ev"},
       .status = 1,
       .out = played_to_13() + R"j({"event":"chose","answer":3}
)j" + no_99()},
      {.name = "usage: play with neither --from nor --area",
       .files = kPlayed,
       .arguments = {"play", "ev"},
       .status = 2,
       .err = "evkit: play: give --from SCRIPT or --area N\n"},
      {.name = "usage: play with a preset that is no flag or item",
       .files = kPlayed,
       .arguments = {"play", "--from", "12", "--set", "FLAG10=1", "ev"},
       .status = 2,
       .err = "evkit: play: --set FLAG10=1: give FLAG(n)=v, ITEM1(n)=v, ITEM2(n, m)=v or ITEM3(n, m)=v with "
              "numbers\n"},
  };
}

// Runs through the same KitBlackBox body as the tables above; the prefix keeps its test names
// apart from theirs.
INSTANTIATE_TEST_SUITE_P(Play, KitBlackBox, ::testing::ValuesIn(play_cases()), case_name<KitCase>);

// A scenario of two ways out, worked by hand: 1 greets and asks Left (2) or Right (3); 2 sets flag 1 to
// 1, skips an IF on flag 2 and ends; 3 sets flag 1 to 2 and asks again: Yes goes back to 1, No to 4,
// which ends. Area 1's one row starts 1. At a choice the states are 1's question with no flags, 3's
// with flag 1 at 2, and 1's again with flag 1 at 2 (Right again from there meets 3's state once more);
// the ends are 2 with flag 1 at 1 and 4 with flag 1 at 2.
const std::vector<File> kRoutes = {
    {"ev/1.txt", "MSG \"Welcome\"\r\nSELECT \"Which way?\", \"Left\", 2, \"Right\", 3\r\n"},
    {"ev/2.txt",
     "FLAGSET 1, 1\r\nIF (FLAG(2) == 1)\r\n\tMSG \"Never here\"\r\nENDIF\r\nMSG \"Left it is\"\r\n"},
    {"ev/3.txt", "FLAGSET 1, 2\r\nSELECT \"Again?\", \"Yes\", 1, \"No\", 4\r\n"},
    {"ev/4.txt", "MSG \"Bye\"\r\n"},
    {"ev/1.csv", "1,0,10\r\n"},
};

// Returns the files with one more at the end. The list is taken by value, so the shared constant
// it is called with, kRoutes, stays as it is for the other cases.
std::vector<File> with(std::vector<File> files, const File& more) {
  files.push_back(more);
  return files;
}

// Both tests hold for kRoutes. Answer 1 leads to script 2, which sets flag 1 to 1 and ends with no
// next script. The second starts from area 1, whose table has a single row, and none of its
// answers is spent on picking that row: 2 goes Right to script 3, and 2 again says No and reaches
// 4 with flag 1 at 2.
const File kPassingPlan = {"routes.evtest.toml", R"t([[test]]
name = "left"
from = 1
choose = [1]
says = ["Welcome", "Left it is"]
reaches = [2]
never = [3]
flags = { 1 = 1 }
end = "no-next"

[[test]]
name = "right, then no"
area = 1
choose = [2, 2]
says = ["Bye"]
flags = { 1 = 2 }
)t"};

// Two failures found at different moments. The first test breaks its "never" as soon as the answer
// 2 leads to script 3, so its second answer is not used. The second runs to the end, where flag 1
// is 1 and not the 2 it asks for.
const File kFailingPlan = {"right.evtest.toml", R"t([[test]]
name = "right is never taken"
from = 1
choose = [2, 2]
never = [3]

[[test]]
name = "the wrong flag"
from = 1
choose = [1]
flags = { 1 = 2 }
)t"};

// The cases of test, plans first and exploring after. In kRoutes the exhaustive paths that end are
// 1; 2,1,1; and 2,2, while 2,1,2 comes back to a state already seen: 3 paths, of which the first
// two end alike, so 2 end states. One answer deep, path 1 ends and the state behind Right is cut.
// The random runs take the entries 12 and 14 in turn, and run 0 uses seed 1, so it picks the third
// answer as "play --random 1" does. In the case with two sources of entries, 8 comes from the
// table and is not listed again for evkit.toml.
std::vector<KitCase> test_cases() {
  return {
      {.name = "a plan whose tests pass",
       .files = with(kRoutes, kPassingPlan),
       .arguments = {"test"},
       .out = "PASS ./routes.evtest.toml: left\nPASS ./routes.evtest.toml: right, then no\n2 passed, 0 "
              "failed\n"},
      {.name = "a plan that fails where 3 is entered, after the SELECT that led there, and at the end",
       .files = with(kRoutes, kFailingPlan),
       .arguments = {"test", "right.evtest.toml", "ev"},
       .status = 1,
       .out = "FAIL right.evtest.toml: right is never taken\n"
              "  " +
              native("ev/1.txt") +
              ":2: script 3 is entered, which the test says never is\n"
              "    == script 1\n"
              "      Welcome\n"
              "    ? Which way?\n"
              "      1. Left -> 2\n"
              "      2. Right -> 3\n"
              "    > 2\n"
              "    -> next script 3\n"
              "    == script 3\n"
              "FAIL right.evtest.toml: the wrong flag\n"
              "  " +
              native("ev/2.txt") +
              ":5: FLAG(1) is 1 at the end, not 2\n"
              "    == script 1\n"
              "      Welcome\n"
              "    ? Which way?\n"
              "      1. Left -> 2\n"
              "      2. Right -> 3\n"
              "    > 1\n"
              "    -> next script 2\n"
              "    == script 2\n"
              "    FLAG(1) = 1\n"
              "    IF does not hold: on after its ENDIF\n"
              "      Left it is\n"
              "    == end (no-next): the script ended with no next script\n"
              "0 passed, 2 failed\n"},
      {.name = "JSON: the failure's place and the transcript up to it",
       .files = with(kRoutes, {"one.evtest.toml",
                               "[[test]]\nname = \"no bye\"\nfrom = 3\nchoose = [2]\nsays = [\"Hi\"]\n"}),
       .arguments = {"test", "--format", "json", "one.evtest.toml", "ev"},
       .status = 1,
       .out =
           R"j({"tests":[{"plan":"one.evtest.toml","name":"no bye","passed":false,"failure":{"message":"no message says \"Hi\"","at":{"file":)j" +
           native_json("ev/4.txt") +
           R"j(,"line":1},"transcript":[{"event":"start","script":3,"set":[],"max_steps":100000},{"event":"script","script":3},{"event":"flag","flag":1,"value":2},{"event":"choice","question":"Again?","answers":[{"text":"Yes","script":1},{"text":"No","script":4}]},{"event":"chose","answer":2},{"event":"next","script":4,"replaced":null},{"event":"script","script":4},{"event":"message","speaker":null,"name":null,"lines":["Bye"],"at":{"file":)j" +
           native_json("ev/4.txt") +
           R"j(,"line":1}},{"event":"end","reason":"no-next","message":"the script ended with no next script"}]}}],"passed":0,"failed":1}
)j"},
      {.name = "exhaustive: three states at a choice, two ends, each path once",
       .files = kRoutes,
       .arguments = {"test", "--explore", "--exhaustive", "ev"},
       .out = "explored from 1 entry points: 3 paths, 3 states at a choice, 2 distinct end states, 0 paths "
              "cut at depth 20\n"},
      {.name = "exhaustive, one answer deep: the states behind the first choice are cut",
       .files = kRoutes,
       .arguments = {"test", "--explore", "--exhaustive", "--depth", "1", "ev"},
       .out = "explored from 1 entry points: 1 paths, 2 states at a choice, 1 distinct end states, 1 paths "
              "cut at depth 1\n"},
      {.name = "exhaustive: every fault the paths from the table's two rows meet, with the first path to it",
       .files = kPlayed,
       .arguments = {"test", "--explore", "--exhaustive", "ev"},
       .status = 1,
       .out = native("ev/15.dat") +
              ":@2: warning: FLAGDIV: flag 10 by flag 20, which is 0 [runtime-error] (from 12, "
              "answers 1,1)\n" +
              native("ev/12.txt") +
              ":10: warning: no script 99 in the scenario [missing-script] (from 12, answers 3)\n" +
              native("ev/14.txt") +
              ":2: warning: script 14 again with the same flags, with no choice since [loop] (from "
              "12, answers 2)\n" +
              native("ev/13.txt") +
              ":3: warning: this replaces the chosen answer's script 12 with 15 "
              "[goto-replaces-choice] (from 12, answers 1,1)\n"
              "explored from 2 entry points: 4 paths, 2 states at a choice, 4 distinct end states, 0 paths "
              "cut at depth 20\n"},
      {.name = "random runs from seed 1: run i answers with splitmix64 from seed 1 + i, the entries in turn",
       .files = kPlayed,
       .arguments = {"test", "--explore", "--runs", "4", "--seed", "1", "--format", "json", "ev"},
       .status = 1,
       .out =
           R"j({"entries":[12,14],"runs":[{"from":12,"answers":[3],"end":"error"},{"from":14,"answers":[],"end":"loop"},{"from":12,"answers":[1,1],"end":"error"},{"from":14,"answers":[],"end":"loop"}],"findings":[{"kind":"runtime-error","at":{"file":)j" +
           native_json("ev/15.dat") +
           R"j(,"offset":2},"message":"FLAGDIV: flag 10 by flag 20, which is 0","from":12,"answers":[1,1]},{"kind":"missing-script","at":{"file":)j" +
           native_json("ev/12.txt") +
           R"j(,"line":10},"message":"no script 99 in the scenario","from":12,"answers":[3]},{"kind":"loop","at":{"file":)j" +
           native_json("ev/14.txt") +
           R"j(,"line":2},"message":"script 14 again with the same flags, with no choice since","from":14,"answers":[]},{"kind":"goto-replaces-choice","at":{"file":)j" +
           native_json("ev/13.txt") +
           R"j(,"line":3},"message":"this replaces the chosen answer's script 12 with 15","from":12,"answers":[1,1]}],"end_states":3}
)j"},
      {.name = "exploring from the table's rows, then from evkit.toml's entry scripts",
       .files = {{"ev/evkit.toml", "[scenario]\nentry = [7, 8]\n"},
                 {"ev/3.csv", "8,0,5\n"},
                 {"ev/7.txt", "SELECT \"Go?\", \"Yes\", 8, \"No\", 9\r\n"},
                 {"ev/8.txt", "NONE\r\n"},
                 {"ev/9.txt", "FLAGSET 1, 1\r\n"}},
       .arguments = {"test", "--explore", "--exhaustive", "--format", "json", "ev"},
       .out =
           R"j({"entries":[8,7],"runs":[{"from":8,"answers":[],"end":"no-next"},{"from":7,"answers":[1],"end":"no-next"},{"from":7,"answers":[2],"end":"no-next"}],"findings":[],"end_states":2,"states":1,"cut":0}
)j"},
      {.name = "a plan that is no plan",
       .files = with(kRoutes, {"bad.evtest.toml", "[[test]]\nname = \"x\"\nfrom = 1\nchose = [1]\n"}),
       .arguments = {"test"},
       .status = 1,
       .err = "evkit: test: ./bad.evtest.toml: line 4: chose: no such key of a test\n"},
      {.name = "usage: no plans",
       .files = kRoutes,
       .arguments = {"test", "ev"},
       .status = 2,
       .err = "evkit: test: no test plans (*.evtest.toml) under the paths\n"},
  };
}

INSTANTIATE_TEST_SUITE_P(Plans, KitBlackBox, ::testing::ValuesIn(test_cases()), case_name<KitCase>);

// Feeds the same broken evkit.toml to two commands and expects one message from both. They differ
// in status and prefix: check ends with 2 and "evkit: ", test with 1 and "evkit: test: ".
TEST(KitProjectFile, AWrongEntryIsAnErrorWithItsLineForCheckAndTestAlike) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[scenario]\nentry = [1, 70000]\n", "line 2: scenario.entry must hold script numbers from 0 to 65535"},
      {"[scenario]\nentry = [65535, -1]\n",
       "line 2: scenario.entry must hold script numbers from 0 to 65535"},
      {"[scenario]\n\nentry = [\n  1,\n  \"2\",\n]\n",
       "line 5: scenario.entry must hold script numbers from 0 to 65535"},
      {"[scenario]\nentry = [1.0]\n", "line 2: scenario.entry must hold script numbers from 0 to 65535"},
      {"[scenario]\nentry = 5\n", "line 2: scenario.entry must be a list of script numbers"},
      {"[scenario]\nentri = [1]\n", "unknown key scenario.entri (known: entry)"},
      {"scenario = 1\n", "[scenario] must be a table"},
  };
  for (const auto& [toml, message] : cases) {
    SCOPED_TRACE(toml);
    // The script beside the project file has no fault of its own, so any failure comes from
    // evkit.toml.
    const std::vector<File> files = {{"ev/evkit.toml", toml}, {"ev/1.txt", "NONE\r\n"}};
    const KitRun check = run_evkit(files, {"check", "ev"});
    EXPECT_EQ(check.status, 2);
    // Nothing may be printed as a report, as the project file is refused before there are results
    // to show.
    EXPECT_EQ(check.out, "");
    // Compared from its end, since the message names the project file by a path whose front part
    // is not fixed here.
    EXPECT_TRUE(check.err.ends_with("evkit.toml: " + message + "\n")) << check.err;
    const KitRun explore = run_evkit(files, {"test", "--explore", "ev"});
    EXPECT_EQ(explore.status, 1);
    // Beginning and end are checked apart for the same reason: the path of the project file stands
    // between them.
    EXPECT_TRUE(explore.err.starts_with("evkit: test: ")) << explore.err;
    EXPECT_TRUE(explore.err.ends_with("evkit.toml: " + message + "\n")) << explore.err;
  }
}

// Runs the faulty folder of the text and JSON cases once more as SARIF, checks the log against the
// schema and then compares the few fields that a reader of the log relies on.
TEST(KitSarif, OneRunThatCodeScanningToolsRead) {
  const KitRun run = run_evkit(kFaultyFolder, {"check", "--format", "sarif", "--lang", "en", "ev"});
  EXPECT_EQ(run.status, 1);
  // With this format the summary goes to standard error, which leaves standard output as a single
  // JSON document that can be parsed whole.
  EXPECT_EQ(run.err, "3 errors and 1 warning in 3 of 3 files\n");
  // Throws on malformed output, which GoogleTest reports as a failure of this test.
  const json log = json::parse(run.out);
  // Compared with an empty list instead of testing for emptiness, so that a failure prints the
  // violations themselves.
  EXPECT_EQ(schema_violations(sarif_schema(), log), std::vector<std::string>{}) << run.out;
  std::vector<std::string> found;
  // Boils a result down to one string such as "E134 error ev/12.txt:2:6", so that a single
  // comparison covers rule, level, place and order.
  for (const json& result : log["runs"][0]["results"]) {
    const json& location = result["locations"][0]["physicalLocation"];
    found.push_back(result["ruleId"].get<std::string>() + " " + result["level"].get<std::string>() + " " +
                    location["artifactLocation"]["uri"].get<std::string>() + ":" +
                    std::to_string(location["region"]["startLine"].get<int>()) + ":" +
                    std::to_string(location["region"]["startColumn"].get<int>()));
  }
  // The paths are not put through native(): an artifact's uri has "/" on Windows too. The order is
  // that of the text report, by file and then by line.
  EXPECT_EQ(found, (std::vector<std::string>{"E134 error ev/12.txt:2:6", "E150 error ev/12.txt:3:4",
                                             "E107 error ev/13.csv:1:1", "W001 warning ev/sub/14.txt:1:1"}));
  std::vector<std::string> rules;
  for (const json& rule : log["runs"][0]["tool"]["driver"]["rules"]) {
    rules.push_back(rule["id"]);
  }
  // The rules stand sorted by ID and not in the order of the findings: E107 comes first here
  // although E134 is found before it.
  EXPECT_EQ(rules, (std::vector<std::string>{"E107", "E134", "E150", "W001"}));
}

// Many files in several levels of folders: the same report, in the same order, for every -j.
TEST(KitJobs, TheSameReportForEveryNumberOfJobs) {
  // The 150 files spread over 15 folders, since i % 5 and i % 3 together take 15 combinations.
  // Each file has a number of its own, so no two inputs compete for one output, which would be an
  // error in itself.
  std::vector<File> files;
  for (int i = 0; i < 150; ++i) {
    const std::string name =
        "ev/" + std::to_string(i % 5) + "/" + std::to_string(i % 3) + "/" + std::to_string(i);
    // Multiples of 6 become tables, and those that are multiples of 12 get a bad first row. Among
    // the scripts, odd multiples of 3 get WAIT 300 and even numbers get BG x: 3 is ev/3/0/3.txt
    // with one error, 2 has one as well, 1 has none. A number that is both even and a multiple of
    // 3 is already a table, so a script has at most one fault.
    files.push_back(i % 6 == 0
                        ? File{name + ".csv", i % 4 == 0 ? ",1\n" : "1,0,1\n"}
                        : File{name + ".txt", "ADV\r\n" + std::string(i % 3 == 0 ? "WAIT 300\r\n" : "") +
                                                  (i % 2 == 0 ? "BG x\r\n" : "NONE\r\n")});
  }
  for (const char* format : {"text", "json"}) {
    // The report of a single job is the reference. Its content is not written out here; the other
    // tests fix what a report says, this one that it does not change.
    const KitRun one = run_evkit(files, {"check", "--format", format, "-j", "1", "ev"});
    EXPECT_EQ(one.status, 1);
    // One count well below the number of folders and one above it, so that work is shared out in
    // different ways.
    for (const char* jobs : {"3", "16"}) {
      const KitRun many = run_evkit(files, {"check", "--format", format, "-j", jobs, "ev"});
      EXPECT_EQ(many.status, 1);
      // Compares the texts whole, so findings that come out in another order fail as much as
      // missing ones.
      EXPECT_EQ(many.out, one.out) << format << " -j " << jobs;
      EXPECT_EQ(many.err, one.err) << format << " -j " << jobs;
    }
  }
}

// What the walk cannot read is reported in its place, and nothing waits: a pipe, a link to nothing, a
// link back to a folder above. Made by POSIX calls, so for the native build only.
TEST(KitWalk, WhatCannotBeReadIsReportedAndNothingWaits) {
  // Looks at the executable under test and not at the system the tests run on: with an evkit.exe
  // under Wine the calls would succeed, but the case is meant for the native build.
  if (settings().windows()) {
    GTEST_SKIP() << "pipes and links are made with POSIX calls";
  }
  const ScratchDirectory scratch;
  const fs::path directory = scratch.path / "run";
  // A folder that is named like a script. The walk must go into it for 1.txt and must not take it
  // for a file.
  fs::create_directories(directory / "ev/x.txt");
  // ASSERT, because without the pipe the rest of the test would check nothing useful. No process
  // opens it for writing, so an evkit that opened it for reading would hang.
  ASSERT_EQ(::mkfifo((directory / "ev/3_pipe.txt").c_str(), 0644), 0);
  // The target is kept as written and looked up beside the link, as ev/nowhere, which does not
  // exist.
  fs::create_symlink("nowhere", directory / "ev/2_dangling.txt");
  // From inside ev/x.txt, ".." is ev, which holds x.txt again, so a walk that followed the link
  // would go round for ever.
  fs::create_directory_symlink("..", directory / "ev/x.txt/up");
  // Uses run_evkit_in, as the directory already holds entries that a File cannot describe. Its
  // snapshot comparison works with them, since it records pipes and links by name without opening
  // them.
  const KitRun run =
      run_evkit_in(directory, {{"ev/x.txt/1.txt", "WAIT 1\r\n"}}, {"check", "--format", "json", "ev"});
  EXPECT_EQ(run.status, 1);
  std::vector<std::string> found;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const json object = json::parse(line);
    // The last note is the one that gives the reason, so that one is picked. E102 is the same for
    // all three and would not tell them apart.
    found.push_back(object["file"].get<std::string>() + " " + object["code"].get<std::string>() + " " +
                    object["notes"].back().get<std::string>());
  }
  // In the order of the paths, each at the place where the walk met it. x.txt/1.txt is missing
  // from the list because it has no fault, but it counts in the summary, which makes 4 files with
  // errors in 3.
  EXPECT_EQ(found,
            (std::vector<std::string>{"ev/2_dangling.txt E102 no such file or folder",
                                      "ev/3_pipe.txt E102 not a regular file",
                                      "ev/x.txt/up E102 a link to a folder that contains it: not walked"}));
  EXPECT_EQ(run.err, "3 errors in 3 of 4 files\n");
}

// The rule of outputs: inputs of one number are errors of check and of build alike (with and without an
// output folder), at each input, naming every one of them; the other inputs are built. Paths print as
// given, a file the walk found below the folder named, an output after its input's own folder, all with
// the platform's separator throughout ("\" on Windows, also for a "/" given; "/" elsewhere, also for a "\").
struct OutputCase {
  std::string name;
  std::vector<File> files;
  std::vector<std::string> paths;  // what check and build are given
  // The default fits the cases where inputs clash; the near misses set 0 instead.
  int status = 1;
  // Compared with the output of check, of build and of build with an output folder alike, so it
  // must hold nothing that depends on the command. The summary lines do and are cut off before the
  // comparison.
  std::string diagnostics;           // what check and build print before their summary lines
  std::vector<std::string> built;    // the outputs build writes (without -o)
  std::vector<std::string> refused;  // outputs it must not write
  std::string err = {};              // standard error
};

// Gives no line or column, as the trouble lies in the file's name and not in its text. The wording
// is the same for K001 and K002.
std::string output_note(const std::string& file) {
  return file +
         ": note: give all but one a number of their own, or leave them out with [files] exclude in "
         "evkit.toml\n";
}

// Each input of a conflict prints the same error, then the note.
std::string conflicts(const std::vector<std::string>& files, const std::string& code,
                      const std::string& message) {
  // For two files this gives four lines: the error and its note at the first, then the same
  // message and note at the second. The message names both inputs in either place.
  std::string text;
  for (const std::string& file : files) {
    text += file + ": error: " + message + " [" + code + "]\n" + output_note(file);
  }
  return text;
}

// K001 stands for two inputs with one output file, K002 for one script number in two folders,
// whose outputs would differ in path. A table's output is area7.dat in the working directory
// whatever the folder of the input, so two tables of area 7 clash under K001 even from different
// folders. "012" counts as 12, "105_old" as 105, while 120 is a number of its own and a table may
// share a script's number. Inputs outside the clash, such as 13.txt, are still built.
std::vector<OutputCase> output_cases() {
  // Shared by the three cases of the 105 pair, which must print the same text whether the inputs
  // come from walking "." or are named with either separator.
  const std::string ev_105 = native("ev/105.txt");
  const std::string ev_105_old = native("ev/105_old.txt");
  const std::string old_105 =
      ev_105 + " and " + ev_105_old + " compile to one output, " + native("ev/105.dat");
  return {
      {.name = "a copy by an _old suffix, the folder walked from the current one",
       .files = {{"ev/105.txt", "WAIT 1\r\n"}, {"ev/105_old.txt", "WAIT 2\r\n"}},
       .paths = {"."},
       .diagnostics = conflicts({ev_105, ev_105_old}, "K001", old_105),
       .built = {},
       .refused = {"ev/105.dat"}},
      {.name = "one number written with a leading zero",
       .files = {{"ev/012.txt", "WAIT 1\r\n"}, {"ev/12.txt", "WAIT 2\r\n"}, {"ev/13.txt", "WAIT 3\r\n"}},
       .paths = {"ev"},
       .diagnostics = conflicts({native("ev/012.txt"), native("ev/12.txt")}, "K001",
                                native("ev/012.txt") + " and " + native("ev/12.txt") +
                                    " compile to one output, " + native("ev/12.dat")),
       .built = {"ev/13.dat"},
       .refused = {"ev/12.dat"}},
      {.name = "one number in two folders, which a GOTO names",
       .files = {{"ev/1.txt", "GOTO 12\r\n"}, {"ev/a/12.txt", "WAIT 1\r\n"}, {"ev/b/12.txt", "WAIT 2\r\n"}},
       .paths = {"ev"},
       .diagnostics = conflicts({native("ev/a/12.txt"), native("ev/b/12.txt")}, "K002",
                                native("ev/a/12.txt") + " and " + native("ev/b/12.txt") +
                                    " are each script 12, and the game has one script of each number"),
       .built = {"ev/1.dat"},
       .refused = {"ev/a/12.dat", "ev/b/12.dat"}},
      {.name = "the table of one area twice",
       .files = {{"ev/12.txt", "WAIT 1\r\n"}, {"ev/7.csv", "12,0,5\r\n"}, {"ev/town/7.csv", "12,0,6\r\n"}},
       .paths = {"ev"},
       .diagnostics = conflicts(
           {native("ev/7.csv"), native("ev/town/7.csv")}, "K001",
           native("ev/7.csv") + " and " + native("ev/town/7.csv") + " compile to one output, area7.dat"),
       .built = {"ev/12.dat"},
       .refused = {"area7.dat"}},
      {.name = "files named, with either separator",
       .files = {{"ev/105.txt", "WAIT 1\r\n"}, {"ev/105_old.txt", "WAIT 2\r\n"}},
       .paths = {"ev\\105.txt", "ev/105_old.txt"},
       .diagnostics = conflicts({ev_105, ev_105_old}, "K001", old_105),
       .built = {},
       .refused = {"ev/105.dat"}},
      {.name = "a project file that still turns the former warning off",
       .files = {{"evkit.toml", "[warnings]\ndisable = [\"output-collision\"]\n"},
                 {"ev/105.txt", "WAIT 1\r\n"},
                 {"ev/105_old.txt", "WAIT 2\r\n"}},
       .paths = {"."},
       .diagnostics = conflicts({ev_105, ev_105_old}, "K001", old_105),
       .built = {},
       .refused = {"ev/105.dat"},
       .err =
           "evkit: note: -Wno-output-collision has no effect: output-collision is now the error K001, which "
           "is always reported\n"},
      {.name = "near misses: a script and a table of one number, and a number that begins with it",
       .files = {{"ev/12.txt", "WAIT 1\r\n"}, {"ev/12.csv", "12,0,5\r\n"}, {"ev/120.txt", "WAIT 2\r\n"}},
       .paths = {"ev"},
       .status = 0,
       .diagnostics = "",
       .built = {"ev/12.dat", "area12.dat", "ev/120.dat"},
       .refused = {}},
  };
}

// What a command printed before its last line (the summary).
std::string before_last_line(const std::string& text) {
  // The text ends with an LF, so the search starts one character before it and finds the end of
  // the line before the last. For "a\nb\n" it starts at index 2, finds index 1 and "a\n" remains.
  // A text of one line or none has no such LF and gives an empty result.
  const std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
  return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// Runs check, build and build with an output folder on the same inputs in one directory and
// expects equal diagnostics from them, then looks at what the two builds left. It calls
// run_command itself, because run_evkit_in would report the built files as a change of the
// directory.
TEST(KitOutputs, CheckAndBuildRefuseInputsOfOneNumberAlike) {
  const Settings found = settings();
  for (const OutputCase& test : output_cases()) {
    SCOPED_TRACE(test.name);
    const ScratchDirectory scratch;
    const fs::path directory = scratch.path / "run";
    for (const File& file : test.files) {
      fs::create_directories((directory / file.name).parent_path());
      write_file(directory / file.name, file.bytes);
    }
    // check comes first, while the folder still holds nothing but inputs. The plain build then
    // writes beside the inputs and the last one into "out", so the two do not overwrite each
    // other's files.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"check"}, {"build"}, {"build", "-o", "out"}}) {
      // The last word tells the three runs apart in a failure message: "check", "build" or "out".
      SCOPED_TRACE(command.back());
      std::vector<std::string> run = found.launcher;
      run.push_back(found.exe);
      run.insert(run.end(), command.begin(), command.end());
      // The language is set because the expected messages are written in English; the paths go
      // last, as the case gives them.
      run.insert(run.end(), {"--lang", "en"});
      run.insert(run.end(), test.paths.begin(), test.paths.end());
      const RunOutcome outcome = run_command(directory, run, 300);
      // Ends the whole test, with the cases still to come, as a command that could not be run says
      // nothing about the rule.
      ASSERT_EQ(outcome.failure, "");
      EXPECT_EQ(outcome.exit_status, test.status) << outcome.errors;
      EXPECT_EQ(before_last_line(without_crs(outcome.console)), test.diagnostics);
      EXPECT_EQ(without_crs(outcome.errors), test.err);
    }
    // Checked once both builds are done. An output of the plain build is expected at its own path,
    // and the same file name in "out", where the folder named on the command line is not repeated:
    // ev/13.dat and out/13.dat.
    for (const std::string& output : test.built) {
      EXPECT_TRUE(fs::is_regular_file(directory / output)) << output;
      EXPECT_TRUE(fs::is_regular_file(directory / "out" / fs::path(output).filename())) << output;
    }
    // exists() and not is_regular_file(), so that nothing at all may stand at the name of a
    // refused output.
    for (const std::string& output : test.refused) {
      EXPECT_FALSE(fs::exists(directory / output)) << output;
      EXPECT_FALSE(fs::exists(directory / "out" / fs::path(output).filename())) << output;
    }
  }
}

// Hostile folders and targets: links, FIFOs and devices where files are read or written, folders where
// files are named, missing output folders and a full disk. Each case makes its folder, runs evkit (which
// must end by itself) and looks at what it left. Links and FIFOs are made with POSIX calls, and a full
// disk is a file size limit, so those cases run natively only; the rest run under Wine too.
struct HostileCase {
  // Also the name of the GoogleTest case once case_name has replaced its blanks and punctuation,
  // so it must be unique within its list.
  std::string name = {};
  // Set for the cases whose make uses mkfifo or links, or whose prepare sets a resource limit.
  // They are skipped when the executable is an .exe.
  bool posix_only = false;
  // Fills the run's directory. The test calls it without asking whether it is set, and calling an
  // empty std::function throws, so a case has to give one.
  std::function<void(const fs::path&)> make = {};
  std::vector<std::string> arguments = {};
  int status = 0;
  // Written with "/" on each platform and with "<folder>" for the run's directory; the test brings
  // the real output into that form before it compares.
  std::string out = {};
  std::string err = {};
  // Looks at the directory after evkit has ended. The default accepts whatever is there, for cases
  // where the status and the messages say enough.
  std::function<void(const fs::path&)> left = [](const fs::path&) {};
  // Handed to run_command along with the command; the result tells whether the preparation worked.
  // The full-disk case uses it to set the limit on file size.
  std::function<bool()> prepare = [] { return true; };
};

// GoogleTest finds this through the namespace of HostileCase, so it has to stay beside the type.
void PrintTo(const HostileCase& test, std::ostream* out) { *out << test.name; }

class KitHostile : public ::testing::TestWithParam<HostileCase> {};

// The image of a script of `lines` lines "WAIT n": its length (2 bytes and 2 a line) in two bytes, then
// for each line WAIT's code 5 and n.
std::string wait_image(int n, int lines = 1) {
  // The length counts its own two bytes and is stored low byte first. One line gives 4, so the
  // image is 04 00 05 n; a hundred give 202, stored as CA 00. Two bytes hold up to 65535, which
  // limits `lines` to 32766.
  const int length = 2 + 2 * lines;
  std::string image = {static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
  for (int line = 0; line < lines; ++line) {
    image += {'\x05', static_cast<char>(n)};
  }
  return image;
}

// The source decompile writes of it.
std::string wait_source(const std::string& dat, int n) {
  // Describes an image of one line. The name in the heading is the file's own without its folders,
  // so d/sub/8.dat is "8.dat" here. Both lines end in CRLF.
  return "// " + dat + ", decompiled by evkit\r\nWAIT " + std::to_string(n) + "\r\n";
}

// Makes the missing folders first, so a case can name a path of several levels at once.
void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

void fifo(const fs::path& path) {
  fs::create_directories(path.parent_path());
  // A fatal assertion leaves just this helper. The test that called it goes on, with the failure
  // recorded.
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// The target is stored as it is given and looked up from the link's own folder: "../outside.txt"
// at d/7.txt leads to outside.txt in the run's directory. It need not exist.
void link(const fs::path& target, const fs::path& path) {
  fs::create_directories(path.parent_path());
  fs::create_symlink(target, path);
}

// A scenario folder with a script beside a link to /dev/zero and a FIFO named like scripts.
void trapped_scenario(const fs::path& at) {
  // The good script makes sure the command still has something to produce, so the cases can demand
  // output beside the two refusals. /dev/zero has no end, and a pipe without a writer blocks
  // whoever opens it, so reading either one would keep evkit from ending.
  put(at / "ev/6.txt", "WAIT 1\r\n");
  link("/dev/zero", at / "ev/5.txt");
  fifo(at / "ev/7.txt");
}

// Two levels with different times, 1 and 2, so that a source written from the wrong image would be
// noticed.
void compiled_folder(const fs::path& at) {
  put(at / "d/7.dat", wait_image(1));
  put(at / "d/sub/8.dat", wait_image(2));
}

// Looks for names ending in ".tmp" in the folder and below it, for the cases that must not leave a
// half-finished file beside the real one.
void no_temporaries(const fs::path& folder) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << entry.path();
  }
}

// dotted_key(3) is "a.a.a = 1": one part to begin with and one more for each round of the loop, so
// the number given is the number of parts.
std::string dotted_key(int parts) {
  std::string key = "a";
  for (int part = 1; part < parts; ++part) {
    key += ".a";
  }
  return key + " = 1\n";
}

// Here the expected paths are plain "/" paths and do not go through native(), because the test
// turns the separators of the real output round. A case that reads must say so when it cannot, and
// a case that writes must treat a link at its target as an entry to replace or refuse, without
// touching what the link leads to. The left functions check both the new file and the bystander.
std::vector<HostileCase> hostile_cases() {
  const std::string not_regular = "not a regular file";
  return {
      {.name = "graph: a link to /dev/zero and a FIFO named like scripts are refused unread",
       .posix_only = true,
       .make = trapped_scenario,
       .arguments = {"graph", "ev", "-o", "flow.dot"},
       .status = 1,
       .err = "evkit: ev/5.txt: not a regular file\nevkit: ev/7.txt: not a regular file\n",
       .left = [](const fs::path& at) { EXPECT_TRUE(fs::is_regular_file(at / "flow.dot")); }},
      {.name = "report: the same folder",
       .posix_only = true,
       .make = trapped_scenario,
       .arguments = {"report", "ev", "-o", "site"},
       .status = 1,
       .out = "evkit: report of 1 scripts and 0 tables: site/index.html\n",
       .err = "evkit: ev/5.txt: not a regular file\nevkit: ev/7.txt: not a regular file\n"},
      {.name = "report: links planted at page names are replaced, never followed",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             // The bystander holds a known text, and the first link leads straight to it, so a
             // page written through the link would overwrite "keep". The second link is absolute
             // and leads into a folder that is not there, so writing through it would fail.
             put(at / "ev/6.txt", "WAIT 1\r\n");
             put(at / "outside.html", "keep");
             link("../outside.html", at / "site/index.html");
             link("/nowhere/graph.html", at / "site/graph.html");
           },
       .arguments = {"report", "ev", "-o", "site"},
       .out = "evkit: report of 1 scripts and 0 tables: site/index.html\n",
       .left =
           [](const fs::path& at) {
             EXPECT_EQ(read_file(at / "outside.html"), "keep");
             for (const char* page : {"site/index.html", "site/graph.html"}) {
               // symlink_status looks at the entry itself. fs::is_regular_file would follow a link
               // that was still there and could call it a regular file.
               EXPECT_EQ(fs::symlink_status(at / page).type(), fs::file_type::regular) << page;
             }
             no_temporaries(at / "site");
           }},
      {.name = "report: a link where a folder of the site belongs stops it",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             put(at / "ev/6.txt", "WAIT 1\r\n");
             fs::create_directories(at / "elsewhere");
             // The target counts from inside site, so it is the empty folder made on the line
             // before. Had the link been followed, 6.html would stand there.
             link("../elsewhere", at / "site/scripts");
           },
       .arguments = {"report", "ev", "-o", "site"},
       .status = 1,
       .err = "evkit: report: site/scripts/6.html: cannot be written\n",
       .left = [](const fs::path& at) { EXPECT_TRUE(fs::is_empty(at / "elsewhere")); }},
      {.name = "report: a FIFO at a page's name is refused, and nothing waits",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             put(at / "ev/6.txt", "WAIT 1\r\n");
             // Here the obstacle is a page in the middle of the site and not a link: the report
             // must stop with an error instead of waiting for a reader of the pipe.
             fifo(at / "site/flags.html");
           },
       .arguments = {"report", "ev", "-o", "site"},
       .status = 1,
       .err = "evkit: report: site/flags.html: cannot be written\n",
       .left =
           [](const fs::path& at) {
             // The pipe must still be a pipe; a regular file would mean that it had been replaced.
             EXPECT_EQ(fs::symlink_status(at / "site/flags.html").type(), fs::file_type::fifo);
           }},
      {.name = "decompile: a link to nothing at the source's name is kept without --force",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             put(at / "d/7.dat", wait_image(1));
             // The link leads to nothing, so a test for existence that follows links would call
             // the name free. It must count as taken all the same.
             link("../nowhere", at / "d/7.txt");
           },
       .arguments = {"decompile", "d/7.dat"},
       .status = 1,
       .err = "d/7.txt: error: the file exists; --force replaces it\n",
       .left =
           [](const fs::path& at) {
             EXPECT_TRUE(fs::is_symlink(at / "d/7.txt"));
             // Opening the link for writing would have created this file, so its absence shows
             // that nothing went through the link.
             EXPECT_FALSE(fs::exists(at / "nowhere"));
           }},
      {.name = "decompile --force: a link is replaced, and what it leads to is left alone",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             put(at / "d/7.dat", wait_image(1));
             put(at / "outside.txt", "keep");
             // With --force the name may be reused. The case tells replacing the link from writing
             // through it by the text in outside.txt.
             link("../outside.txt", at / "d/7.txt");
           },
       .arguments = {"decompile", "--force", "d/7.dat"},
       .out = "d/7.dat -> d/7.txt\n",
       .left =
           [](const fs::path& at) {
             // The three checks belong together: the target is unchanged, the name is no longer a
             // link, and the source stands there in full.
             EXPECT_EQ(read_file(at / "outside.txt"), "keep");
             EXPECT_FALSE(fs::is_symlink(at / "d/7.txt"));
             EXPECT_EQ(read_file(at / "d/7.txt"), wait_source("7.dat", 1));
           }},
      // The file size limit stands for the disk: the new source (831 bytes) does not fit, the message
      // on standard error (a file as well) does.
      {.name = "decompile --force on a full disk keeps the old source whole",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             // A hundred lines make the source long enough to pass the limit: 31 bytes of heading
             // and 100 times the 8 bytes of "WAIT 1\r\n" are the 831 bytes named above.
             put(at / "d/7.dat", wait_image(1, 100));
             put(at / "d/7.txt", "OLD\r\n");
           },
       .arguments = {"decompile", "--force", "d/7.dat"},
       .status = 1,
       .err = "d/7.txt: error: cannot write the file: larger than the system lets a file grow\n",
       .left =
           [](const fs::path& at) {
             // The old text must survive whole, which rules out truncating the file before the new
             // text is known to fit; the unfinished new one must be gone as well.
             EXPECT_EQ(read_file(at / "d/7.txt"), "OLD\r\n");
             no_temporaries(at / "d");
           },
       .prepare =
           [] {
             // 400 bytes lie between the one-line message, which has to fit, and the source, which
             // must not. The soft and the hard limit are set alike.
             const rlimit limit{.rlim_cur = 400, .rlim_max = 400};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
           }},
      {.name = "decompile: a folder is walked for its compiled files",
       .make = compiled_folder,
       .arguments = {"decompile", "-j", "2", "d"},
       .out = "d/7.dat -> d/7.txt\nd/sub/8.dat -> d/sub/8.txt\n",
       .left =
           [](const fs::path& at) {
             // Both sources stand beside their images, and the heading of the nested one names
             // 8.dat without its folder.
             EXPECT_EQ(read_file(at / "d/7.txt"), wait_source("7.dat", 1));
             EXPECT_EQ(read_file(at / "d/sub/8.txt"), wait_source("8.dat", 2));
           }},
      {.name = "decompile -o: the folder is made when missing, with the input's folders",
       .make = compiled_folder,
       .arguments = {"decompile", "-o", "new/src", "d"},
       .out = "d/7.dat -> new/src/7.txt\nd/sub/8.dat -> new/src/sub/8.txt\n",
       .left =
           [](const fs::path& at) {
             // The walked folder's own name is dropped and what lies below it is kept: d/sub/8.dat
             // becomes new/src/sub/8.txt.
             EXPECT_EQ(read_file(at / "new/src/7.txt"), wait_source("7.dat", 1));
             EXPECT_EQ(read_file(at / "new/src/sub/8.txt"), wait_source("8.dat", 2));
           }},
      {.name = "dump: a folder is refused as a usage error",
       .make = compiled_folder,
       .arguments = {"dump", "d"},
       .status = 2,
       .err = "evkit: dump: d: a folder; dump lists one file, name it\n"},
      {.name = "decompile: a FIFO as the input is refused unread",
       .posix_only = true,
       .make = [](const fs::path& at) { fifo(at / "p.dat"); },
       .arguments = {"decompile", "p.dat"},
       .status = 1,
       .err = "p.dat: error: cannot read the file: " + not_regular + "\n"},
      {.name = "dump: a FIFO as the input is refused unread",
       .posix_only = true,
       .make = [](const fs::path& at) { fifo(at / "p.dat"); },
       .arguments = {"dump", "p.dat"},
       .status = 1,
       .err = "p.dat: error: cannot read the file: " + not_regular + "\n"},
      {.name = "roundtrip: a FIFO as the input is refused unread",
       .posix_only = true,
       .make = [](const fs::path& at) { fifo(at / "p.dat"); },
       .arguments = {"roundtrip", "p.dat"},
       .status = 1,
       .out = "p.dat: refused: cannot read the file: " + not_regular +
              "\nroundtrip: 1 file, 0 identical, 0 differ, 1 refused\n"},
      {.name = "project file: a key of 64 parts is read, and told as a key the file has no place for",
       .make =
           [](const fs::path& at) {
             // 64 parts are the most that are accepted, so the file is parsed and refused just for
             // its unknown key. With 65 parts, in deep_project_files, the message is about the
             // length of the key.
             put(at / "evkit.toml", dotted_key(64));
             put(at / "6.txt", "WAIT 1\r\n");
           },
       .arguments = {"check", "6.txt"},
       .status = 2,
       .err = "evkit: <folder>/evkit.toml: unknown table or key 'a' (known: warnings, names, files, "
              "scenario)\n"},
      {.name = "project file: a FIFO is refused and nothing waits",
       .posix_only = true,
       .make =
           [](const fs::path& at) {
             fifo(at / "evkit.toml");
             // The script is in order, so the refusal can only come from the project file, which
             // is looked for although the command names just the script.
             put(at / "6.txt", "WAIT 1\r\n");
           },
       .arguments = {"check", "6.txt"},
       .status = 2,
       .err = "evkit: <folder>/evkit.toml: cannot be read: not a regular file\n"},
  };
}

// The project files the TOML parser cannot take safely (its stack would overflow): refused by name.
std::vector<HostileCase> deep_project_files() {
  std::vector<HostileCase> cases;
  // 65 is the first count past the limit, which fixes where it lies; 200000 is far past it, so a
  // file that reached the parser would end evkit and not just give a wrong message.
  for (const int parts : {65, 200000}) {
    cases.push_back({.name = "project file: a key of " + std::to_string(parts) + " parts is refused",
                     .make =
                         [parts](const fs::path& at) {
                           // The number is captured by value, because the function runs when the
                           // test does, long after the loop has ended.
                           put(at / "evkit.toml", dotted_key(parts));
                           put(at / "6.txt", "WAIT 1\r\n");
                         },
                     .arguments = {"check", "6.txt"},
                     .status = 2,
                     .err = "evkit: <folder>/evkit.toml: line 1: a key of more than 64 dotted parts\n"});
  }
  cases.push_back({.name = "project file: dotted headers and quoted parts count too",
                   .make =
                       [](const fs::path& at) {
                         // Builds a table header of 200001 quoted parts, to show that the count
                         // covers headers and quoted names and not just bare keys before an "=".
                         std::string header = "[\"x\"";
                         for (int part = 0; part < 200000; ++part) {
                           header += ".\"x\"";
                         }
                         put(at / "evkit.toml", "# a comment. with. dots\n" + header + "]\n");
                         put(at / "6.txt", "WAIT 1\r\n");
                       },
                   .arguments = {"check", "6.txt"},
                   .status = 2,
                   .err = "evkit: <folder>/evkit.toml: line 2: a key of more than 64 dotted parts\n"});
  return cases;
}

// The order is fixed: make fills the folder, evkit runs, its streams are compared, and left looks
// at the folder while the scratch directory still exists.
TEST_P(KitHostile, EndsByItselfAndLeavesWhatItShould) {
  const HostileCase& test = GetParam();
  const Settings found = settings();
  // Asked before make is called, so nothing is created for a case that is skipped.
  if (test.posix_only && found.windows()) {
    GTEST_SKIP() << "made with POSIX calls";
  }
  const ScratchDirectory scratch;
  const fs::path directory = scratch.path / "run";
  fs::create_directories(directory);
  test.make(directory);
  std::vector<std::string> command = found.launcher;
  command.push_back(found.exe);
  command.insert(command.end(), test.arguments.begin(), test.arguments.end());
  const RunOutcome outcome = run_command(directory, command, 60, test.prepare);
  // A run that did not come to its own end is a failure here; the checks below would have no
  // meaning after it.
  ASSERT_EQ(outcome.failure, "");
  // The machine's path of the run's folder, and Windows' separators, as the expectations write them.
  const auto shown = [&](std::string text) {
    // Comes first, because the tests know the directory with "/" and would not find it in a
    // Windows path. Under Wine "Z:\tmp\run\evkit.toml" becomes "Z:/tmp/run/evkit.toml", then
    // "Z:<folder>/evkit.toml", and at last "<folder>/evkit.toml".
    if (found.windows()) {
      std::replace(text.begin(), text.end(), '\\', '/');
    }
    // Starts again from the front after each replacement and ends because "<folder>" does not hold
    // the directory's path.
    for (std::size_t at = text.find(directory.string()); at != std::string::npos;
         at = text.find(directory.string())) {
      text.replace(at, directory.string().size(), "<folder>");
    }
    // Under Wine the folder is on drive Z:.
    for (std::size_t at = text.find("Z:<folder>"); at != std::string::npos; at = text.find("Z:<folder>")) {
      // Takes away the two characters "Z:" and leaves "<folder>" in place.
      text.erase(at, 2);
    }
    return without_crs(text);
  };
  EXPECT_EQ(outcome.exit_status, test.status) << outcome.errors;
  EXPECT_EQ(shown(outcome.console), test.out);
  EXPECT_EQ(shown(outcome.errors), test.err);
  // Runs also when a comparison above has failed, as those do not end the test, so a failure shows
  // both the wrong message and the wrong files.
  test.left(directory);
}

// The two lists share the fixture and the test body; their prefixes keep the names apart, so a
// name has to be unique just within its own list.
INSTANTIATE_TEST_SUITE_P(Files, KitHostile, ::testing::ValuesIn(hostile_cases()), case_name<HostileCase>);
INSTANTIATE_TEST_SUITE_P(ProjectFile, KitHostile, ::testing::ValuesIn(deep_project_files()),
                         case_name<HostileCase>);

// Outputs an earlier build wrote whose input is gone: each is noted after the diagnostics (the exit
// status is the build's), and --prune removes it, but not one edited since, nor a file the build did not
// write. Beside the inputs and in an output folder, whose manifest names the input from there.
TEST(KitBuild, OutputsWhoseInputIsGoneAreNotedAndPrunedUnlessEditedSince) {
  const ScratchDirectory scratch;
  const fs::path directory = scratch.path / "run";
  // 12 keeps its input to the end, 13 becomes the plain case of a lost input, and 14 is the one
  // whose output is edited.
  for (const char* name : {"ev/12.txt", "ev/13.txt", "ev/14.txt"}) {
    put(directory / name, "WAIT 1\r\n");
  }
  const Settings found = settings();
  // The exit status, then the output up to the summary's time.
  const auto build = [&](std::vector<std::string> arguments) {
    // The arguments follow the word "build", and standard error must be empty in each of these
    // runs, as the notes belong to the output.
    std::vector<std::string> command = found.launcher;
    command.push_back(found.exe);
    command.emplace_back("build");
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunOutcome outcome = run_command(directory, command, 120);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.errors, "");
    const std::string out = without_crs(outcome.console);
    // Status and output become one string, so that one comparison covers both. The last " in "
    // begins the time in the summary, which differs from run to run; what stands before it is
    // fixed, for example "0\nbuilt 3, failed 0, up to date 0".
    return std::to_string(outcome.exit_status) + "\n" + out.substr(0, out.rfind(" in "));
  };
  // "ev/13.dat: note: its input ev/13.txt is gone…", with the platform's separator.
  const auto note = [&](const std::string& folder, const std::string& number, const std::string& fate) {
    // The output is named by the folder it lies in, but the input is named below ev in both cases,
    // also for an output in "out".
    const std::string s = found.windows() ? "\\" : "/";
    return folder + s + number + ".dat: note: its input ev" + s + number + ".txt is gone" + fate + "\n";
  };
  // The three fates a note can end with: listed without --prune, removed with it, and kept with it
  // because the content has changed.
  const std::string left = " (--prune removes the output)";
  const std::string removed = ": the output is removed";
  const std::string edited = ", but the output is not removed: it was changed since the build wrote it";
  EXPECT_EQ(build({"ev"}), "0\nbuilt 3, failed 0, up to date 0");
  // Again 3 built and none up to date, since the outputs beside the inputs say nothing about those
  // in "out".
  EXPECT_EQ(build({"-o", "out", "ev"}), "0\nbuilt 3, failed 0, up to date 0");
  // Both inputs go after the two builds, so each of the output folders has a record of files whose
  // input is now missing.
  fs::remove(directory / "ev/13.txt");
  fs::remove(directory / "ev/14.txt");
  // One more byte is enough to make the file differ from what the build wrote. The text is kept so
  // that the test can show later that it was not touched.
  const std::string edited_bytes = read_file(directory / "ev/14.dat") + "x";
  write_file(directory / "ev/14.dat", edited_bytes);
  // Named like an output but without a record of any build, so it must be neither noted nor
  // removed.
  put(directory / "ev/15.dat", "by hand");

  // Without --prune the edited 14 gets the same note as 13, and the status stays 0. 15.dat is not
  // mentioned.
  const std::string listed =
      "0\n" + note("ev", "13", left) + note("ev", "14", left) + "built 0, failed 0, up to date 1";
  EXPECT_EQ(build({"ev"}), listed);
  // Run twice on purpose: noting an output must not drop its record, or the second run would be
  // silent and a later --prune would have nothing to go by.
  EXPECT_EQ(build({"ev"}), listed);
  EXPECT_EQ(build({"--prune", "ev"}),
            "0\n" + note("ev", "13", removed) + note("ev", "14", edited) + "built 0, failed 0, up to date 1");
  EXPECT_FALSE(fs::exists(directory / "ev/13.dat"));
  // The edited output is compared by content, as existing alone would not show that it was left as
  // it was.
  EXPECT_EQ(read_file(directory / "ev/14.dat"), edited_bytes);
  EXPECT_EQ(read_file(directory / "ev/15.dat"), "by hand");
  // In "out" neither file was edited, so both go. Editing ev/14.dat has no bearing on the copy
  // here.
  EXPECT_EQ(
      build({"-o", "out", "--prune", "ev"}),
      "0\n" + note("out", "13", removed) + note("out", "14", removed) + "built 0, failed 0, up to date 1");
  EXPECT_EQ(snapshot(directory / "out").size(), 3U);  // 12.dat, the manifest and the findings across files
  // Once the edited output is gone too, its record goes with it.
  fs::remove(directory / "ev/14.dat");
  // Without its output there is nothing left to note for 14, so the run prints just the summary.
  EXPECT_EQ(build({"--prune", "ev"}), "0\nbuilt 0, failed 0, up to date 1");
  // Looks into the manifest itself, because a silent run alone would not show that the record is
  // gone.
  EXPECT_EQ(read_file(directory / "ev/.evkit-build.json").find("14.dat"), std::string::npos);
}

// `-o -Tpng.svg` is a file's name, never one of dot's options: dot draws onto its standard output and
// evkit writes the file.
TEST(KitHostileGraph, AnOutputNamedLikeAnOptionIsAFile) {
  // Asks on the machine of the tests, so it makes sense just for the native build; drawing needs
  // Graphviz to be installed.
  if (settings().windows() || find_on_path("dot").empty()) {
    GTEST_SKIP() << "Graphviz's dot is not on this platform's PATH";
  }
  const ScratchDirectory scratch;
  const fs::path directory = scratch.path / "run";
  put(directory / "6.txt", "WAIT 1\r\n");
  const Settings found = settings();
  std::vector<std::string> command = found.launcher;
  command.push_back(found.exe);
  // The odd name stands as the value of -o, where it has to be taken as a path in spite of its
  // leading "-".
  for (const char* argument : {"graph", "6.txt", "-o", "-Tpng.svg"}) {
    command.emplace_back(argument);
  }
  const RunOutcome outcome = run_command(directory, command, 60);
  EXPECT_EQ(outcome.exit_status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  // The file must exist under exactly that name and begin as XML does. That makes it an SVG, by
  // the ending of the name; had "-Tpng" been read as an option, the content would be a PNG image.
  EXPECT_EQ(read_file(directory / "-Tpng.svg").substr(0, 5), "<?xml");
}

// A real repository: git-setup's settings make git diff and git log -p --ext-diff show the changes of
// compiled files as evkit diff does, and git log -p show them through the textconv's decompiled text.
TEST(KitGit, DiffAndLogOfCompiledFilesThroughTheSettingsGitSetupWrote) {
  // git would have to start an .exe by itself, without the launcher these tests put before it.
  if (settings().windows()) {
    GTEST_SKIP() << "git runs the native evkit";
  }
  const ScratchDirectory scratch;
  const fs::path repository = scratch.path / "repository";
  fs::create_directories(repository / "ev");
  // Runs git in the repository and returns what it printed. The list is taken by value because the
  // program and its settings are put in front of it; no pager and no colours keep the output
  // plain, whatever the machine's own git settings say.
  const auto git = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"git", "-c", "core.pager=cat", "-c", "color.ui=never"});
    const RunOutcome outcome = run_command(repository, arguments, 120);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.exit_status, 0) << outcome.errors;
    return outcome.console;
  };
  git({"init", "-q", "."});
  // A commit needs a name and an address. They are set in this repository, so the test does not
  // depend on the user's configuration.
  git({"config", "user.name", "evkit"});
  git({"config", "user.email", "evkit@example.invalid"});
  const RunOutcome setup =
      run_command(repository, {settings().exe, "git-setup", "--program", settings().exe}, 60);
  ASSERT_EQ(setup.exit_status, 0) << setup.errors;
  // The order of the two lines matters: git lets a later matching line win, so area5.dat, which
  // matches both patterns, is treated as an area and not as a script.
  EXPECT_EQ(read_file(repository / ".gitattributes"), "*.dat diff=evkit-script\narea*.dat diff=evkit-area\n");
  // ADV; BG 3; MSG "hello", then the message changed to "bye"; the set 100's priority 5, then 6.
  write_file(repository / "ev/12.dat", unhex("0E 00 0E 01 0D 03 01 06 68 65 6C 6C 6F 00"));
  // Both kinds are committed together, so one git diff has to go through both drivers.
  write_file(repository / "ev/area5.dat", kOneSetArea);
  git({"add", "."});
  git({"commit", "-q", "-m", "first"});
  // The new text is two characters shorter, so the two lengths inside the file drop by 2 as well,
  // from 0E to 0C and from 06 to 04.
  write_file(repository / "ev/12.dat", unhex("0C 00 0E 01 0D 03 01 04 62 79 65 00"));
  write_file(repository / "ev/area5.dat",
             unhex("00 14 00 00 00 01 00 0D 00 64 00 06 01 02 01 00 02 00 03 00"));
  // The output expected from git diff and from git log --ext-diff alike. It has evkit's own
  // headings and classes, such as "text" and "table: changed", which git's built-in diff would not
  // print.
  const std::string as_evkit_diff =
      "--- a/ev/12.dat\n"
      "+++ b/ev/12.dat\n"
      "@@ -1,3 +1,3 @@ text\n"
      " ADV\n"
      " BG 3\n"
      "-MSG \"hello\"\n"
      "+MSG \"bye\"\n"
      "--- a/ev/area5.dat\n"
      "+++ b/ev/area5.dat\n"
      "@@ -1,2 +1,2 @@ table: changed\n"
      "-100,0,5\n"
      "+100,0,6\n"
      " ,2,1,2,3\n";
  // Compares the working files with the index, so it has to come before the second commit, after
  // which there would be no difference.
  EXPECT_EQ(git({"diff"}), as_evkit_diff);
  git({"commit", "-q", "-a", "-m", "second"});
  // -1 limits the log to the second commit, and the format prints its subject, which git follows
  // with an empty line before the diff.
  EXPECT_EQ(git({"log", "-p", "--ext-diff", "-1", "--format=%s"}), "second\n\n" + as_evkit_diff);
  // Through the textconv: git's own diff of the decompiled texts, its hunks only.
  std::string hunks;
  // Without --ext-diff git log makes the diff itself, from the texts the textconv gives it.
  std::istringstream log(git({"log", "-p", "-1", "--format="}));
  bool in_hunk = false;
  for (std::string line; std::getline(log, line);) {
    // A hunk begins at "@@" and lasts until the next file's "diff --git", which leaves out the
    // headings with their object names. A line of content cannot be taken for a heading, as git
    // puts a blank, "-" or "+" before it.
    in_hunk = line.starts_with("@@") || (in_hunk && !line.starts_with("diff --git"));
    hunks += in_hunk ? line + "\n" : "";
  }
  EXPECT_EQ(hunks,
            "@@ -1,3 +1,3 @@\n"
            " ADV\n"
            " BG 3\n"
            "-MSG \"hello\"\n"
            "+MSG \"bye\"\n"
            "@@ -1,2 +1,2 @@\n"
            "-100,0,5\n"
            "+100,0,6\n"
            " ,2,1,2,3\n");
}

}  // namespace

// Passes the settings on through the environment, lets GoogleTest take its own arguments and
// refuses whatever is left.
int main(int argc, char** argv) {
  // The executable is known before GoogleTest makes the cases, whose expected paths follow its platform.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The value starts after the option's name, 6 characters for "--exe=" and 11 for
    // "--launcher=". The last argument of setenv overwrites an existing variable, which is how an
    // argument wins over the environment.
    if (argument.starts_with("--exe=")) {
      ::setenv("EVKIT_EXE", argv[i] + 6, 1);
    } else if (argument.starts_with("--launcher=")) {
      ::setenv("EVKIT_LAUNCHER", argv[i] + 11, 1);
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has removed the arguments it knows from argv and lowered argc, so just the two
  // options of this program may remain. Anything else is refused with status 2, so that a mistyped
  // option does not silently run the default executable.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (!argument.starts_with("--exe=") && !argument.starts_with("--launcher=")) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
