// check and build give the same diagnostics of one folder: the same warnings, the same -W controls and
// evkit.toml, the same order (by path, then line, a finding across files with the file it is about).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_support.h"
#include "kit/kit.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// One row holds a single status and a single text for both commands, so a difference between check
// and build fails at least one of the two runs.
struct FrontCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, bytes
  std::vector<std::string> flags;                          // before the folder
  int status;                                              // of check and of build alike
  std::string diagnostics;                                 // what both print before their summary
};

// What a command printed before its summary line.
std::string before_summary(const std::string& out) {
  // The search starts at the last byte but one, which skips the line feed that ends the summary
  // itself. For "a\nb\n" it starts at index 2, finds the feed at 1 and "a\n" is returned. Output
  // shorter than two bytes is searched from 0, so the subtraction cannot wrap.
  const std::size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
  // The line feed found is kept, so the result is made of whole lines. A summary with nothing
  // before it gives an empty string, as the case with excluded notes expects.
  return last == std::string::npos ? std::string() : out.substr(0, last + 1);
}

TEST(DiagnosticsFront, CheckAndBuildGiveTheSameDiagnosticsOfAFolder) {
  // Warnings alone keep kExitClean; one error is enough for kExitProblems. Where GOTO 999 has no
  // line feed the line is dropped, so W001 is expected and W020 is not; with its line feed the
  // same line gives W020. A flag may name a warning by code or by name, but the bracket at the end
  // shows the name. Columns count from 1: the x of WAIT 3x is column 7, so its caret stands six
  // places after a caret for column 1.
  const std::vector<FrontCase> cases = {
      {"a last line without a line feed is dropped, and said so",
       {{"ev/12.txt", "ADV\r\nGOTO 999"}},
       {},
       kExitClean,
       "ev/12.txt:2:1: warning: the last line does not end in a line feed: the compiler ignores it [W001]\n"
       "    2 | GOTO 999\n"
       "      | ^\n"},
      {"-Werror makes it an error, named",
       {{"ev/12.txt", "ADV\r\nGOTO 999"}},
       {"-Werror"},
       kExitProblems,
       "ev/12.txt:2:1: error: the last line does not end in a line feed: the compiler ignores it [W001, "
       "-Werror=missing-newline]\n"
       "    2 | GOTO 999\n"
       "      | ^\n"},
      {"evkit.toml's error = true, one warning kept by -Wno-error=NAME",
       {{"ev/evkit.toml", "[warnings]\nerror = true\n"}, {"ev/12.txt", "WAIT 3x\r\nGOTO 999"}},
       {"-Wno-error=missing-newline"},
       kExitProblems,
       "ev/12.txt:1:7: error: 'x' after the number is ignored: the game gets 3 [W004, -Werror=ignored-text]\n"
       "    1 | WAIT 3x\n"
       "      |       ^\n"
       "ev/12.txt:2:1: warning: the last line does not end in a line feed: the compiler ignores it [W001]\n"
       "    2 | GOTO 999\n"
       "      | ^\n"},
      {"-Werror=NAME makes only that one an error",
       {{"ev/12.txt", "WAIT 3x\r\nGOTO 999"}},
       {"-Werror=W001"},
       kExitProblems,
       "ev/12.txt:1:7: warning: 'x' after the number is ignored: the game gets 3 [W004]\n"
       "    1 | WAIT 3x\n"
       "      |       ^\n"
       "ev/12.txt:2:1: error: the last line does not end in a line feed: the compiler ignores it [W001, "
       "-Werror=missing-newline]\n"
       "    2 | GOTO 999\n"
       "      | ^\n"},
      {"a finding across files comes with its file, before the files after it",
       {{"ev/12.txt", "GOTO 999\r\n"}, {"ev/13.txt", "WAIT 3x\r\n"}},
       {},
       kExitClean,
       "ev/12.txt:1:6: warning: GOTO leads to script 999, and no input is script 999 [W020]\n"
       "    1 | GOTO 999\n"
       "      |      ^\n"
       "ev/13.txt:1:7: warning: 'x' after the number is ignored: the game gets 3 [W004]\n"
       "    1 | WAIT 3x\n"
       "      |       ^\n"},
      {"[files] exclude leaves a writer's notes out",
       {{"ev/evkit.toml", "[files]\nexclude = [\"memo.txt\", \"notes/**\"]\n"},
        {"ev/memo.txt", "not a script\r\n"},
        {"ev/notes/a/b.txt", "not a script\r\n"},
        {"ev/12.txt", "NONE\r\n"}},
       {},
       kExitClean,
       ""},
      {"a writer's note in the folder would compile to 0.dat, and is said to",
       {{"ev/12.txt", "NONE\r\n"}, {"ev/memo.txt", "NONE\r\n"}},
       {},
       kExitClean,
       "ev/memo.txt:1:1: warning: the file name does not begin with a number: the script compiles to 0.dat "
       "[W024]\n"},
  };
  for (const FrontCase& front : cases) {
    SCOPED_TRACE(front.name);
    for (const char* command : {"check", "build"}) {
      SCOPED_TRACE(command);
      // Made anew for each command as well as for each case, so that what one run writes is not
      // there for the next.
      ScratchDirectory scratch;
      for (const auto& [path, bytes] : front.files) {
        // Some paths lie several levels deep, such as ev/notes/a/b.txt. Missing levels are all
        // made, and a folder that an earlier file of the case already made is no error.
        fs::create_directories(fs::path(path).parent_path());
        write_file(path, bytes);
      }
      // The expected texts are English, so the language is fixed here and does not hang on the
      // surroundings.
      std::vector<std::string> arguments{command, "--lang", "en"};
      for (const std::string& flag : front.flags) {
        arguments.push_back(flag);
      }
      arguments.emplace_back("ev");
      const KitRun run = run_kit(arguments);
      EXPECT_EQ(run.status, front.status) << run.err;
      // Only the part before the summary is compared, so the two commands may word their summaries
      // differently.
      EXPECT_EQ(before_summary(run.out), front.diagnostics);
    }
  }
}

// The project file is read even though the script beside it is in order, and a key it does not
// know ends the command with the usage status, not with the status for problems in scripts.
TEST(DiagnosticsFront, AnUnknownKeyOfTheProjectFileIsAnErrorOfEveryCommand) {
  for (const char* command : {"check", "build"}) {
    SCOPED_TRACE(command);
    ScratchDirectory scratch;
    fs::create_directories("ev");
    // The misspelt key is the input under test. Spelt correctly it would be the known key "error"
    // and the run would no longer be refused.
    write_file("ev/evkit.toml", "[warnings]\nerorr = true\n");
    write_file("ev/12.txt", "NONE\r\n");
    const KitRun run = run_kit({command, "ev"});
    EXPECT_EQ(run.status, kExitUsage);
    // A substring is searched for, so whatever path stands before the file name does not matter.
    EXPECT_NE(run.err.find("evkit.toml: unknown key warnings.erorr (known: error, disable, enable)"),
              std::string::npos)
        << run.err;
    // For build this shows that it stopped before writing any output for the valid script.
    EXPECT_FALSE(fs::exists("ev/12.dat"));
  }
}

TEST(DiagnosticsFront, APathWrittenWithBackslashesIsTakenAsTheCompilerTakesIt) {
#ifdef _WIN32
  // GTEST_SKIP returns from the test body, so on Windows nothing below it runs.
  GTEST_SKIP() << "a backslash is the separator of Windows itself";
#endif
  ScratchDirectory scratch;
  fs::create_directories("ev");
  write_file("ev/103.txt", "WAIT 3x\r\n");
  // The argument is ev\103.txt with one backslash. Outside Windows that is an ordinary character
  // of a file name, and no file has that name, so the run succeeds only if the backslash is taken
  // as a separator. The diagnostic must then show the path with a slash.
  const KitRun run = run_kit({"check", "--lang", "en", "ev\\103.txt"});
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_EQ(before_summary(run.out),
            "ev/103.txt:1:7: warning: 'x' after the number is ignored: the game gets 3 [W004]\n"
            "    1 | WAIT 3x\n"
            "      |       ^\n");
}

}  // namespace
