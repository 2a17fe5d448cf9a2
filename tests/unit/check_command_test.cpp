// evkit check run in process over files made in a scratch folder: exit statuses, the folder walk, the
// order of the files for every -j, the error limit, the language and the colours. Message texts are
// the engine's; these tests look at what the command adds around them.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/warnings.h"
#include "kit/diagnostic_front.h"
#include "kit/kit.h"
#include "support/json_schema.h"
#include "support/kit_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<json> json_lines(const std::string& out) {
  std::vector<json> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(json::parse(line));
    EXPECT_EQ(schema_violations(json_line_schema(), lines.back()), std::vector<std::string>{}) << line;
  }
  return lines;
}

// "file code" for each line of a JSON Lines output.
std::vector<std::string> files_and_codes(const std::string& out) {
  std::vector<std::string> found;
  for (const json& line : json_lines(out)) {
    found.push_back(line["file"].get<std::string>() + " " + line["code"].get<std::string>());
  }
  return found;
}

std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator();
       ++entry) {
    files[entry->path().generic_string()] =
        entry->is_regular_file() && !entry->is_symlink() ? read_file(entry->path()) : "";
  }
  return files;
}

TEST(CheckCommand, ExitStatuses) {
  const ScratchDirectory scratch;
  write_file("1_clean.txt", "WAIT 1\r\n");
  write_file("2_fault.txt", "WAIT 1\r\nFOO\r\n");
  write_file("3_warned.txt", "WAIT 1");  // no line feed after the last line: a warning only
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  const Case cases[] = {
      {{"check", "1_clean.txt"}, kExitClean},
      {{"check", "3_warned.txt"}, kExitClean},
      {{"check", "2_fault.txt"}, kExitProblems},
      {{"check", "1_clean.txt", "2_fault.txt"}, kExitProblems},
      {{"check", "missing.txt"}, kExitProblems},
      {{"check"}, kExitUsage},
      {{"check", "--format", "xml", "1_clean.txt"}, kExitUsage},
      {{"check", "--lang", "fr", "1_clean.txt"}, kExitUsage},
      {{"check", "--color", "sometimes", "1_clean.txt"}, kExitUsage},
      {{"check", "-j", "0", "1_clean.txt"}, kExitUsage},
      {{"check", "-j", "two", "1_clean.txt"}, kExitUsage},
      {{"check", "--max-errors", "-1", "1_clean.txt"}, kExitUsage},
      {{"check", "--frobnicate", "1_clean.txt"}, kExitUsage},
  };
  for (const Case& c : cases) {
    const RunResult run = evkit(c.arguments);
    std::string line;
    for (const std::string& argument : c.arguments) {
      line += argument + " ";
    }
    EXPECT_EQ(run.status, c.status) << line << "\n" << run.out << run.err;
    if (c.status == kExitUsage) {
      EXPECT_NE(run.err.find("Usage:"), std::string::npos) << line << "\n" << run.err;
    }
  }
  EXPECT_EQ(evkit({"check", "1_clean.txt"}).out, "no errors in 1 file\n");
  const std::string summary = evkit({"check", "1_clean.txt", "3_warned.txt", "2_fault.txt"}).out;
  EXPECT_TRUE(summary.ends_with("\n1 error and 1 warning in 2 of 3 files\n")) << summary;
}

TEST(CheckCommand, FolderWalk) {
  const ScratchDirectory scratch;
  for (const char* name : {"ev/b.txt", "ev/sub/c.txt", "ev/x.txt/y.txt", "ev/.hidden/d.txt", "ev/.e.txt",
                           "ev/notes.md", "ev/12.TXT", "top.txt"}) {
    if (fs::path(name).has_parent_path()) {
      fs::create_directories(fs::path(name).parent_path());
    }
    write_file(name, "FOO\n");
  }
  write_file("ev/a.csv", ",1\n");
  fs::create_directory_symlink("..", "ev/sub/loop");
  fs::create_symlink("nowhere", "ev/dangling.txt");
  fs::create_directory_symlink("../sub", "ev/x.txt/tosub");
  ASSERT_EQ(::mkfifo("ev/pipe.txt", 0644), 0);
  fs::create_directory("empty");
  const auto before = snapshot(scratch.path);

  // A folder is walked through links, hidden entries and other names left out, a folder named x.txt
  // walked like any; the files come in path order, the paths given last. (None of the names begins with a
  // number, which is not what this is about: the seven scripts walked or named are each script 0, K002 at
  // each, after its own error of the whole file and before those of its lines.)
  const RunResult run = evkit({"check", "--format", "json", "-Wno-unnumbered-name", "ev", "top.txt"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_EQ(files_and_codes(run.out),
            // a.csv's only row is refused, and the table left without it has no row.
            (std::vector<std::string>{
                "ev/a.csv E107", "ev/a.csv E107", "ev/b.txt K002", "ev/b.txt E239", "ev/dangling.txt E102",
                "ev/dangling.txt K002", "ev/pipe.txt E102", "ev/pipe.txt K002", "ev/sub/c.txt K002",
                "ev/sub/c.txt E239", "ev/sub/loop E102", "ev/x.txt/tosub/c.txt K002",
                "ev/x.txt/tosub/c.txt E239", "ev/x.txt/tosub/loop E102", "ev/x.txt/y.txt K002",
                "ev/x.txt/y.txt E239", "top.txt K002", "top.txt E239"}));
  EXPECT_EQ(run.err, "18 errors in 10 of 10 files\n");
  // Why a file could not be read is its last note.
  std::map<std::string, std::string> reasons;
  for (const json& line : json_lines(run.out)) {
    if (line["code"] == "E102") {
      reasons[line["file"]] = line["notes"].back();
    }
  }
  EXPECT_EQ(reasons, (std::map<std::string, std::string>{
                         {"ev/dangling.txt", "no such file or folder"},
                         {"ev/pipe.txt", "not a regular file"},
                         {"ev/sub/loop", "a link to a folder that contains it: not walked"},
                         {"ev/x.txt/tosub/loop", "a link to a folder that contains it: not walked"}}));
  // A file named on the command line is checked whatever its name; one named twice once.
  EXPECT_EQ(
      files_and_codes(evkit({"check", "--format", "json", "ev/notes.md", "ev/12.TXT", "ev/notes.md"}).out),
      (std::vector<std::string>{"ev/12.TXT E239", "ev/12.TXT W014", "ev/notes.md E239"}));
  // An empty folder is no error.
  EXPECT_EQ(evkit({"check", "empty"}).out, "no errors in 0 files\n");
  // Nothing was written.
  EXPECT_EQ(snapshot(scratch.path), before);
}

// Each input keeps only the name it is shown by, and opens the path the walk found: below "." the name
// without the "./" it was listed through.
TEST(CheckCommand, EachInputOfAWalkOpensThePathItWasFoundAt) {
  const ScratchDirectory scratch;
  fs::create_directories("ev/sub");
  write_file("3.txt", "");
  write_file("ev/1.txt", "");
  write_file("ev/sub/2.csv", "");
  const struct {
    std::vector<std::string> given;
    std::vector<std::pair<std::string, std::string>> shown_and_opened;
  } cases[] = {
      {{"."}, {{"3.txt", "./3.txt"}, {"ev/1.txt", "./ev/1.txt"}, {"ev/sub/2.csv", "./ev/sub/2.csv"}}},
      {{"./"}, {{"3.txt", "./3.txt"}, {"ev/1.txt", "./ev/1.txt"}, {"ev/sub/2.csv", "./ev/sub/2.csv"}}},
      {{"ev/"}, {{"ev/1.txt", "ev/1.txt"}, {"ev/sub/2.csv", "ev/sub/2.csv"}}},
      // In path order, name by name ("." before "3" before "ev"), each once.
      {{"ev/sub", "3.txt", "./ev", "ev/sub"},
       {{"./ev/1.txt", "./ev/1.txt"},
        {"./ev/sub/2.csv", "./ev/sub/2.csv"},
        {"3.txt", "3.txt"},
        {"ev/sub/2.csv", "ev/sub/2.csv"}}},
  };
  for (const auto& walk : cases) {
    SCOPED_TRACE(walk.given.front());
    std::vector<std::pair<std::string, std::string>> found;
    for (const CheckInput& input : collect_inputs(walk.given)) {
      EXPECT_EQ(input.problem, "");
      found.emplace_back(input.shown, input.path().generic_string());
      EXPECT_TRUE(fs::is_regular_file(input.path())) << input.shown;
    }
    std::vector<std::pair<std::string, std::string>> expected = walk.shown_and_opened;
    for (auto& [shown, opened] : expected) {
      shown = given_path(shown);
    }
    EXPECT_EQ(found, expected);
  }
}

TEST(CheckCommand, TheSameReportForEveryNumberOfJobs) {
  const ScratchDirectory scratch;
  // 240 files in three levels of folders, with errors of both roads and clean files among them.
  for (int i = 0; i < 240; ++i) {
    const std::string folder = "ev/" + std::to_string(i % 7) + "/" + std::to_string(i % 3);
    fs::create_directories(folder);
    if (i % 5 == 0) {
      write_file(folder + "/" + std::to_string(i) + ".csv",
                 i % 2 == 0 ? "1,0,1\n,1,2,3\n" : "1,3,1\n2,1,1\n");
    } else {
      std::string script = "WAIT 1\r\n";
      for (int j = 0; j < i % 4; ++j) {
        script += "WAIT " + std::to_string(250 + i) + "\r\nNONE\r\n";
      }
      write_file(folder + "/" + std::to_string(i) + ".txt", script);
    }
  }
  for (const char* format : {"text", "json", "sarif"}) {
    const RunResult one = evkit({"check", "--format", format, "-j", "1", "ev"});
    EXPECT_EQ(one.status, kExitProblems) << format;
    for (const char* jobs : {"2", "7", "64"}) {
      const RunResult many = evkit({"check", "--format", format, "-j", jobs, "ev"});
      EXPECT_EQ(many.out, one.out) << format << " -j " << jobs;
      EXPECT_EQ(many.err, one.err) << format << " -j " << jobs;
    }
  }
  // And the files in sorted path order.
  std::vector<std::string> files;
  for (const json& line : json_lines(evkit({"check", "--format", "json", "ev"}).out)) {
    if (files.empty() || files.back() != line["file"]) {
      files.push_back(line["file"]);
    }
  }
  std::vector<std::string> sorted = files;
  std::sort(sorted.begin(), sorted.end(),
            [](const std::string& a, const std::string& b) { return fs::path(a) < fs::path(b); });
  EXPECT_EQ(files, sorted);
  EXPECT_GT(files.size(), 100u);
}

TEST(CheckCommand, FindingsAcrossFilesDealtToTheirFiles) {
  // Each file's findings across files come whole to its worker: the first of a name given twice gets
  // them, and a file named by none gets its own, in line order, after the files.
  const auto at = [](std::string file, std::int32_t line) {
    Diagnostic diagnostic;
    diagnostic.file = std::move(file);
    diagnostic.line = line;
    return diagnostic;
  };
  const std::vector<std::string> files = {"a.txt", "b.txt", "a.txt"};
  DealtFindings dealt =
      deal_findings(files, {at("a.txt", 1), at("c.txt", 2), at("b.txt", 3), at("c.txt", 1), at("a.txt", 5)});
  const auto places = [](const std::vector<Diagnostic>& found) {
    std::vector<std::string> text;
    for (const Diagnostic& diagnostic : found) {
      text.push_back(diagnostic.file + ":" + std::to_string(diagnostic.line));
    }
    return text;
  };
  ASSERT_EQ(dealt.of_file.size(), 3U);
  EXPECT_EQ(places(dealt.of_file[0]), (std::vector<std::string>{"a.txt:1", "a.txt:5"}));
  EXPECT_EQ(places(dealt.of_file[1]), (std::vector<std::string>{"b.txt:3"}));
  EXPECT_TRUE(dealt.of_file[2].empty());
  ASSERT_EQ(dealt.others.size(), 1U);
  EXPECT_EQ(dealt.others[0].file, "c.txt");
  EXPECT_EQ(places(dealt.others[0].diagnostics), (std::vector<std::string>{"c.txt:1", "c.txt:2"}));

  // Merged behind the file's own findings of the same line and those before it.
  FileFindings own{.diagnostics = {at("a.txt", 1), at("a.txt", 6)}, .file = "a.txt"};
  merge_findings(own, std::move(dealt.of_file[0]));
  EXPECT_EQ(places(own.diagnostics), (std::vector<std::string>{"a.txt:1", "a.txt:1", "a.txt:5", "a.txt:6"}));
}

TEST(CheckCommand, ErrorLimitPerFile) {
  const ScratchDirectory scratch;
  std::string script;
  for (int i = 0; i < 25; ++i) {
    script += "FOO\r\n";
  }
  write_file("1_many.txt", script);
  write_file("2_few.txt", "FOO\r\nFOO\r\n");
  auto errors_of = [](const RunResult& run, const std::string& file) {
    int count = 0;
    for (const json& line : json_lines(run.out)) {
      count += line["file"] == file ? 1 : 0;
    }
    return count;
  };
  // 20 by default, as many as asked for, every one with 0; a file within the limit is whole.
  const RunResult by_default = evkit({"check", "--format", "json", "1_many.txt", "2_few.txt"});
  EXPECT_EQ(errors_of(by_default, "1_many.txt"), 20);
  EXPECT_EQ(errors_of(by_default, "2_few.txt"), 2);
  EXPECT_EQ(errors_of(evkit({"check", "--format", "json", "--max-errors", "3", "1_many.txt"}), "1_many.txt"),
            3);
  EXPECT_EQ(errors_of(evkit({"check", "--format", "json", "--max-errors", "0", "1_many.txt"}), "1_many.txt"),
            25);
  EXPECT_EQ(errors_of(evkit({"check", "--format", "json", "--max-errors", "25", "1_many.txt"}), "1_many.txt"),
            25);
  // The text output says where it stopped.
  const RunResult text = evkit({"check", "--max-errors", "2", "1_many.txt", "2_few.txt"});
  EXPECT_NE(text.out.find("\n1_many.txt: note: stopped after 2 errors; --max-errors 0 reports every one\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("2_few.txt: note: stopped"), std::string::npos) << text.out;
  EXPECT_TRUE(text.out.ends_with("\n4 errors in 2 of 2 files\n")) << text.out;
}

TEST(CheckCommand, LanguageFromTheOptionOrTheLocale) {
  const ScratchDirectory scratch;
  // "The file could not be opened." in Japanese, as UTF-8.
  const std::string japanese =
      "\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB\xE3\x81\x8C\xE9\x96\x8B\xE3\x81\x91\xE3\x81\xBE\xE3"
      "\x81"
      "\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F\xE3\x80\x82";
  const std::string english = "The file could not be opened.";
  struct Case {
    std::vector<std::string> arguments;
    std::string locale;
    std::string message;
  };
  const Case cases[] = {
      {{"check", "--format", "json", "gone.txt"}, "ja_JP.UTF-8", japanese},
      {{"check", "--format", "json", "gone.txt"}, "ja", japanese},
      {{"check", "--format", "json", "gone.txt"}, "en_US.UTF-8", english},
      {{"check", "--format", "json", "gone.txt"}, "", english},
      {{"check", "--format", "json", "--lang", "en", "gone.txt"}, "ja_JP.UTF-8", english},
      {{"check", "--format", "json", "--lang", "ja", "gone.txt"}, "C", japanese},
  };
  for (const Case& c : cases) {
    const std::vector<json> lines = json_lines(evkit(c.arguments, {.locale = c.locale}).out);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["message"], c.message) << c.locale;
  }
}

TEST(CheckCommand, ColourOnATerminalUnlessNoColorOrNever) {
  const ScratchDirectory scratch;
  write_file("2_fault.txt", "FOO\r\n");
  const std::string red = "\x1b[1;31merror: ";
  struct Case {
    std::vector<std::string> arguments;
    Surroundings surroundings;
    bool colour;
  };
  const Case cases[] = {
      {{"check", "2_fault.txt"}, {.out_is_terminal = true}, true},
      {{"check", "2_fault.txt"}, {.out_is_terminal = false}, false},
      {{"check", "2_fault.txt"}, {.out_is_terminal = true, .no_color = true}, false},
      {{"check", "--color", "never", "2_fault.txt"}, {.out_is_terminal = true}, false},
      {{"check", "--color", "always", "2_fault.txt"}, {.out_is_terminal = false, .no_color = true}, true},
      {{"check", "--color", "always", "--format", "json", "2_fault.txt"}, {.out_is_terminal = true}, false},
  };
  for (const Case& c : cases) {
    const RunResult run = evkit(c.arguments, c.surroundings);
    EXPECT_EQ(run.out.find(red) != std::string::npos, c.colour) << run.out;
    EXPECT_EQ(run.out.find('\x1b') != std::string::npos, c.colour) << run.out;
  }
}

TEST(CheckCommand, UnreadableFolderIsReportedInItsPlace) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "permissions do not bind the superuser";
  }
  const ScratchDirectory scratch;
  write_file("ev/a.txt", "FOO\n");
  fs::create_directories("ev/locked");
  write_file("ev/z.txt", "FOO\n");
  fs::permissions("ev/locked", fs::perms::none);
  const RunResult run = evkit({"check", "--format", "json", "ev"});
  fs::permissions("ev/locked", fs::perms::owner_all);
  EXPECT_EQ(files_and_codes(run.out),
            (std::vector<std::string>{"ev/a.txt E239", "ev/locked E102", "ev/z.txt E239"}));
}

}  // namespace

TEST(CheckCommand, ATablesFindingsAcrossFilesAmongItsOwnInLineOrder) {
  // A table's warnings across files are told row by row as its output is made: they fall among its own
  // findings by their lines, in every format.
  const ScratchDirectory scratch;
  fs::create_directories("ev");
  write_file("ev/5.txt", "NONE\r\n");
  write_file("ev/1.csv", "5,0,1\n8,0,1\n,1,2\n9,0,1\n");
  const std::vector<std::string> expected = {"ev/1.csv W020", "ev/1.csv E108", "ev/1.csv W020"};
  EXPECT_EQ(files_and_codes(evkit({"check", "--format", "json", "ev"}).out), expected);
  const RunResult promoted = evkit({"check", "--format", "json", "-Werror=undefined-script", "ev"});
  EXPECT_EQ(files_and_codes(promoted.out), expected);
  EXPECT_EQ(json_lines(promoted.out)[2]["severity"], "error");
  EXPECT_EQ(promoted.err, "3 errors in 1 of 2 files\n");
  const std::string text = evkit({"check", "--lang", "en", "ev"}).out;
  const std::size_t first = text.find("ev/1.csv:2:1: warning: ");
  const std::size_t own = text.find("ev/1.csv:3:");
  const std::size_t last = text.find("ev/1.csv:4:1: warning: ");
  EXPECT_TRUE(first < own && own < last && last != std::string::npos) << text;
}

TEST(CheckCommand, WarningControlsAndTheFilesTogether) {
  const ScratchDirectory scratch;
  fs::create_directories("ev");
  write_file("ev/12.txt", "NAME 12abc\r\nGOTO 99\r\n");
  write_file("ev/13.txt", "IF (FLAG(4) == 1)\r\nENDIF\r\nNAME 7x  // evkit: ignore W004\r\n");
  // Given a folder, the files are also checked against each other; a file alone is not.
  EXPECT_EQ(files_and_codes(evkit({"check", "--format", "json", "ev"}).out),
            (std::vector<std::string>{"ev/12.txt W004", "ev/12.txt W020", "ev/13.txt W022"}));
  EXPECT_EQ(files_and_codes(evkit({"check", "--format", "json", "ev/12.txt"}).out),
            (std::vector<std::string>{"ev/12.txt W004"}));
  EXPECT_EQ(evkit({"check", "ev"}).status, kExitClean);
  EXPECT_EQ(evkit({"check", "-Werror", "ev"}).status, kExitProblems);
  EXPECT_EQ(files_and_codes(evkit({"check", "--format", "json", "-Wno-ignored-text", "-Wno-W022", "ev"}).out),
            (std::vector<std::string>{"ev/12.txt W020"}));
  const RunResult unknown = evkit({"check", "-Wno-such-thing", "ev"});
  EXPECT_EQ(unknown.status, kExitUsage);
  EXPECT_EQ(unknown.err, "evkit: unknown warning: -Wno-such-thing\n");
  // The project file above the folder named sets the same, and the command line goes over it.
  write_file("evkit.toml", "[warnings]\nerror = true\ndisable = [\"undefined-script\"]\n");
  EXPECT_EQ(files_and_codes(evkit({"check", "--format", "json", "ev"}).out),
            (std::vector<std::string>{"ev/12.txt W004", "ev/13.txt W022"}));
  EXPECT_EQ(evkit({"check", "ev"}).status, kExitProblems);
  EXPECT_EQ(evkit({"check", "-Wno-error", "ev"}).status, kExitClean);
  write_file("evkit.toml", "[warnings\n");
  EXPECT_EQ(evkit({"check", "ev"}).status, kExitUsage);
  // --help lists every warning with its name.
  const std::string help = evkit({"check", "--help"}).out;
  for (const WarningKind& kind : warning_kinds()) {
    EXPECT_NE(help.find(std::string(kind.code) + " " + std::string(kind.name)), std::string::npos)
        << kind.code;
  }
}
