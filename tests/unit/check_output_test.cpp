// The three outputs of evkit check, printed from diagnostics built by hand. Texts here are UTF-8 written
// as escapes: the tests are compiled with the CP932 execution character set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/check.h"
#include "kit/printers.h"
#include "support/json_schema.h"

namespace {

using nlohmann::json;

// Builds sample diagnostics and compares the exact text, JSON lines and SARIF log made from them,
// so a changed blank, escape or field order fails. The builders share one base that fills in
// place, code, message and source line, and each adds the part its case needs. The printer tests
// follow the order the printers are used in: add the findings to the summary, print them, then
// finish with the summary. The last tests run the real check on UTF-8 scripts and look at the
// source lines and columns it reports.
Diagnostic error_at(std::string file, std::int32_t line, std::int32_t column, std::string code,
                    std::string message, std::string source_line) {
  Diagnostic diagnostic;
  diagnostic.file = std::move(file);
  diagnostic.line = line;
  diagnostic.column = column;
  diagnostic.code = std::move(code);
  diagnostic.message = std::move(message);
  diagnostic.source_line = std::move(source_line);
  return diagnostic;
}

// The full sample, with place, note and command. Column 8 is the x of "MOVE 1,x", counted from 1,
// so its caret stands behind seven blanks.
Diagnostic move_error() {
  Diagnostic diagnostic =
      error_at("ev/12.txt", 7, 8, "E227", "MOVE: a parameter is not a number.", "MOVE 1,x");
  diagnostic.notes = {"x is no number"};
  diagnostic.command = "MOVE";
  return diagnostic;
}

Diagnostic unreadable() {
  Diagnostic diagnostic = error_at("gone.txt", 0, 0, "E102", "The file could not be opened.", "");
  diagnostic.detail = {"file not found (gone.txt)"};
  return diagnostic;
}

// Column 0 means that there is a line but no place in it: text then draws no caret and SARIF
// writes no startColumn.
Diagnostic last_line_warning() {
  Diagnostic diagnostic = error_at("a.txt", 3, 0, "W001", "the last line has no line feed", "WAIT 1");
  diagnostic.severity = Severity::warning;
  return diagnostic;
}

struct TextCase {
  const char* name;
  Diagnostic diagnostic;
  std::string text;
};

TEST(TextOutput, DiagnosticsAsClangPrintsThem) {
  // Columns count characters while the caret is placed by cells, so the two differ behind wide
  // characters. In the tab case column 7 is the x: the tab is copied, then five blanks stand for
  // "GOTO ". Each control character becomes one U+FFFD, so the rest of an escape sequence,
  // "[31mX", is shown as plain text. Line numbers are set right in five cells; 123456 needs six,
  // which moves the bar on both lines by one.
  const TextCase cases[] = {
      {"place, source line, caret under column 8, a note", move_error(),
       "ev/12.txt:7:8: error: MOVE: a parameter is not a number. [E227]\n"
       "    7 | MOVE 1,x\n"
       "      |        ^\n"
       "ev/12.txt:7:8: note: x is no number\n"},
      {"line 0: the file alone, the detail as a note", unreadable(),
       "gone.txt: error: The file could not be opened. [E102]\n"
       "gone.txt: note: file not found (gone.txt)\n"},
      {"a warning without a column: no caret", last_line_warning(),
       "a.txt:3: warning: the last line has no line feed [W001]\n"
       "    3 | WAIT 1\n"},
      // M S G blank quote (one cell each), then the full-width A (two): the caret stands under I.
      {"full-width characters take two cells",
       error_at("b.txt", 2, 7, "E120", "m", "MSG \"\xE3\x81\x82\xE3\x81\x84\""),
       "b.txt:2:7: error: m [E120]\n"
       "    2 | MSG \"\xE3\x81\x82\xE3\x81\x84\"\n"
       "      |        ^\n"},
      // Half-width katakana (U+FF71) is one cell.
      {"half-width katakana take one", error_at("b.txt", 1, 6, "E122", "m", "NAME \xEF\xBD\xB1"),
       "b.txt:1:6: error: m [E122]\n"
       "    1 | NAME \xEF\xBD\xB1\n"
       "      |      ^\n"},
      {"a tab stays a tab under the line", error_at("c.txt", 4, 7, "E130", "m", "\tGOTO x"),
       "c.txt:4:7: error: m [E130]\n"
       "    4 | \tGOTO x\n"
       "      | \t     ^\n"},
      {"control characters of the input are not sent to the terminal",
       error_at("d\x1b.txt", 1, 1, "E239", "m\x07", "\x1b[31mX"),
       "d\xEF\xBF\xBD.txt:1:1: error: m\xEF\xBF\xBD [E239]\n"
       "    1 | \xEF\xBF\xBD[31mX\n"
       "      | ^\n"},
      {"a line number wider than the gutter", error_at("e.txt", 123456, 1, "E239", "m", "X"),
       "e.txt:123456:1: error: m [E239]\n"
       "123456 | X\n"
       "       | ^\n"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(diagnostic_text(c.diagnostic, false), c.text) << c.name;
  }
}

TEST(TextOutput, ColoursAsClangUsesThem) {
  // The place and the main message are bold, and the word between them has its own colour: 31 red
  // for an error, 35 magenta for a warning, 36 cyan for a note. A note's text comes after the
  // reset and is therefore plain. The source line has no colour, and the caret's green also spans
  // the blanks before it.
  EXPECT_EQ(diagnostic_text(move_error(), true),
            "\x1b[1mev/12.txt:7:8: \x1b[1;31merror: \x1b[0m\x1b[1mMOVE: a parameter is not a number. "
            "[E227]\x1b[0m\n"
            "    7 | MOVE 1,x\n"
            "      | \x1b[1;32m       ^\x1b[0m\n"
            "\x1b[1mev/12.txt:7:8: \x1b[1;36mnote: \x1b[0mx is no number\n");
  EXPECT_EQ(diagnostic_text(last_line_warning(), true),
            "\x1b[1ma.txt:3: \x1b[1;35mwarning: \x1b[0m\x1b[1mthe last line has no line feed [W001]\x1b[0m\n"
            "    3 | WAIT 1\n");
}

TEST(TextOutput, SummaryLine) {
  struct Case {
    CheckSummary summary;
    const char* line;
  };
  // The number of files with findings is named only if there are findings and more than one file
  // was checked: 2 errors in one of 30 files give "1 of 30 files", one file alone gives "in 1
  // file". A count of zero is left out beside the other kind, and "no errors" stands where both
  // are zero. Zero files take the plural.
  const Case cases[] = {
      {{.files = 30, .files_with_findings = 1, .errors = 2}, "2 errors in 1 of 30 files"},
      {{.files = 1, .files_with_findings = 1, .errors = 1}, "1 error in 1 file"},
      {{.files = 30}, "no errors in 30 files"},
      {{.files = 1}, "no errors in 1 file"},
      {{.files = 0}, "no errors in 0 files"},
      {{.files = 5, .files_with_findings = 2, .warnings = 1}, "1 warning in 2 of 5 files"},
      {{.files = 5, .files_with_findings = 3, .errors = 3, .warnings = 2},
       "3 errors and 2 warnings in 3 of 5 files"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary_line(c.summary), c.line);
  }
}

TEST(TextOutput, PrinterNotesAnErrorLimitAndEndsWithTheSummary) {
  std::ostringstream out;
  std::ostringstream err;
  const std::unique_ptr<FindingsPrinter> printer = make_printer(OutputFormat::text, false, out, err);
  // The limit equals the number of errors held here, which is enough for the printer to add its
  // note that it stopped.
  FileFindings findings{.diagnostics = {unreadable()}, .file = "gone.txt", .error_limit = 1};
  CheckSummary summary;
  add_to_summary(summary, findings);
  printer->print(findings);
  printer->finish(summary);
  // The limit's note comes after the diagnostics and before the summary. In the text format the
  // summary goes to the same stream as the findings, so the error stream stays empty.
  EXPECT_EQ(out.str(),
            "gone.txt: error: The file could not be opened. [E102]\n"
            "gone.txt: note: file not found (gone.txt)\n"
            "gone.txt: note: stopped after 1 errors; --max-errors 0 reports every one\n"
            "1 error in 1 file\n");
  EXPECT_EQ(err.str(), "");
}

TEST(JsonLines, OneObjectALineInTheFieldsOrder) {
  // Compared as dumped text, because comparing parsed objects would not show the order of the
  // fields. An empty "detail" is still written as a list, whereas "command" is missing in the next
  // object, whose diagnostic has none.
  EXPECT_EQ(diagnostic_json(move_error()).dump(),
            R"j({"file":"ev/12.txt","line":7,"column":8,"severity":"error","code":"E227",)j"
            R"j("message":"MOVE: a parameter is not a number.","detail":[],"notes":["x is no number"],)j"
            R"j("command":"MOVE"})j");
  EXPECT_EQ(
      diagnostic_json(unreadable()).dump(),
      R"j({"file":"gone.txt","line":0,"column":0,"severity":"error","code":"E102",)j"
      R"j("message":"The file could not be opened.","detail":["file not found (gone.txt)"],"notes":[]})j");

  std::ostringstream out;
  std::ostringstream err;
  const std::unique_ptr<FindingsPrinter> printer = make_printer(OutputFormat::json, true, out, err);
  Diagnostic bad_path = last_line_warning();
  bad_path.file = "\xFF.txt";  // not UTF-8: written with U+FFFD, not refused
  // The second diagnostic names another file than the findings do. Its own name is the one
  // printed, while the summary still counts a single file.
  const FileFindings findings{.diagnostics = {move_error(), bad_path}, .file = "ev/12.txt"};
  CheckSummary summary;
  add_to_summary(summary, findings);
  printer->print(findings);
  printer->finish(summary);
  std::istringstream lines(out.str());
  int count = 0;
  // Each line must parse by itself and fit the schema; the count then shows that the two
  // diagnostics gave exactly two lines, with no summary among them.
  for (std::string line; std::getline(lines, line); ++count) {
    const json object = json::parse(line);
    EXPECT_EQ(schema_violations(json_line_schema(), object), std::vector<std::string>{}) << line;
  }
  EXPECT_EQ(count, 2);
  EXPECT_NE(out.str().find("\"file\":\"\xEF\xBF\xBD.txt\""), std::string::npos) << out.str();
  // The summary goes to the error stream here, which leaves the output stream to JSON objects
  // alone.
  EXPECT_EQ(err.str(), "1 error and 1 warning in 1 file\n");
}

TEST(JsonSchema, CatchesWhatTheOutputsMustNotDo) {
  // Spoils a good object in three ways: a required field missing, a number given as a string, a
  // member too many. If the schema check let these through, its empty results in the other tests
  // would prove nothing.
  json line = diagnostic_json(move_error());
  line.erase("detail");
  line["line"] = "7";
  line["extra"] = 1;
  EXPECT_EQ(
      schema_violations(json_line_schema(), line),
      (std::vector<std::string>{"$: lacks the required \"detail\"", "$: has the unknown member \"extra\"",
                                "$.line: is not of type integer: \"7\""}));
}

TEST(Sarif, OneRunWithTheRulesItReportedAndTheirLocations) {
  // E227 is given twice and first, to show that the rules hold each code once and in the order of
  // the codes, not in the order of the reports.
  const json log = sarif_log({move_error(), unreadable(), last_line_warning(), move_error()});
  EXPECT_EQ(schema_violations(sarif_schema(), log), std::vector<std::string>{}) << log.dump(2);
  const json& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["version"], "1.0.0");
  EXPECT_EQ(run["tool"]["driver"]["informationUri"], "file:///usr/share/doc/evconv/README.md");
  const json& rules = run["tool"]["driver"]["rules"];
  EXPECT_EQ(rules[0],
            json::parse(R"j({"id":"E102","shortDescription":{"text":"The file could not be opened."},
      "fullDescription":{"text":"E102: The file could not be opened."},
      "help":{"text":"E102: The file could not be opened.\n\nevkit explain E102 --lang ja gives it in Japanese.\n"},
      "helpUri":"file:///usr/share/doc/evconv/codes.html#E102"})j"));
  EXPECT_EQ(rules[1]["id"], "E227");
  EXPECT_EQ(rules[1]["shortDescription"]["text"], "MOVE: a parameter is not a number.");
  EXPECT_EQ(rules[2]["id"], "W001");
  EXPECT_EQ(rules[2]["shortDescription"]["text"], "the last line has no line feed");
  // Compares the beginning only, as the help goes on with the wrong example itself.
  EXPECT_TRUE(rules[2]["help"]["text"].get<std::string>().starts_with(
      "W001 (-Wmissing-newline): the last line of a script does not end in a line feed: it is not compiled\n"
      "On by default; -Wno-missing-newline turns it off.\n\nWrong (1.txt, line 1):\n"));
  EXPECT_EQ(rules.size(), 3U);
  EXPECT_EQ(run["results"], json::parse(R"j([
    {"ruleId":"E227","ruleIndex":1,"level":"error","message":{"text":"MOVE: a parameter is not a number.\nx is no number"},
     "locations":[{"physicalLocation":{"artifactLocation":{"uri":"ev/12.txt"},"region":{"startLine":7,"startColumn":8}}}]},
    {"ruleId":"E102","ruleIndex":0,"level":"error","message":{"text":"The file could not be opened.\nfile not found (gone.txt)"
}
, "locations" : [ {"physicalLocation" : {"artifactLocation" : {"uri" : "gone.txt"}, "region" : {"startLine" : 1}}} ]
},
    {"ruleId":"W001","ruleIndex":2,"level":"warning","message":{"text":"the last line has no line feed"},
     "locations":[{"physicalLocation":{"artifactLocation":{"uri":"a.txt"},"region":{"startLine":3}}}]},
    {"ruleId":"E227","ruleIndex":1,"level":"error","message":{"text":"MOVE: a parameter is not a number.\nx is no number"},
     "locations":[{"physicalLocation":{"artifactLocation":{"uri":"ev/12.txt"},"region":{"startLine":7,"startColumn":8}}}]}
  ])j"));
  // A log without any findings must fit the schema too.
  EXPECT_EQ(schema_violations(sarif_schema(), sarif_log({})), std::vector<std::string>{});
}

TEST(Sarif, PathsAsUriReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"ev/12.txt", "ev/12.txt"},
      {"ev\\12.txt", "ev/12.txt"},
      {"my ev/a.txt", "my%20ev/a.txt"},
      {"a:b.txt", "a%3Ab.txt"},
      {"100%.txt", "100%25.txt"},
      {"\xE3\x81\x82.txt", "%E3%81%82.txt"},
      {"/home/u/12.txt", "file:///home/u/12.txt"},
      {"C:\\ev\\12.txt", "file:///C:/ev/12.txt"},
  };
  for (const auto& [path, uri] : cases) {
    EXPECT_EQ(artifact_uri(path), uri) << path;
  }
}

// A file saved as UTF-8 (W009) shows its lines as they are, not as Shift-JIS read wrongly.
TEST(Utf8Source, LinesAreShownAsWritten) {
  for (const std::string prefix : {"", "\xEF\xBB\xBF"}) {
    // The u8 literal keeps its UTF-8 bytes whatever the execution character set; a plain literal
    // would be turned into CP932 and the file would no longer be UTF-8.
    const std::string line = reinterpret_cast<const char*>(u8"MSG やあ\"");
    const std::string bytes = prefix + "ADV\r\n" + line + "\n";
    const std::vector<Diagnostic> found =
        check_bytes("1.txt", std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                    CheckOptions{});
    // The byte order mark makes the first line's command unknown (E239) besides W009.
    ASSERT_EQ(found.size(), prefix.empty() ? 2U : 3U);
    for (const Diagnostic& diagnostic : found) {
      EXPECT_EQ(diagnostic.source_line, diagnostic.line == 2 ? line : "ADV") << diagnostic.code;
      EXPECT_TRUE(diagnostic.code == "E118" || diagnostic.code == "W009" || diagnostic.code == "E239")
          << diagnostic.code;
    }
  }
}

// Its columns count its own characters: on `MSG "やあ" BGG` the B is the 10th, on `MSG "い" X` the X the
// 9th. Counted as Shift-JIS pairs they would be the 11th (E3 82, 84 E3, 81 82) and the 8th (E3 81, 84 22).
TEST(Utf8Source, ColumnsCountTheCharactersAsWritten) {
  for (const std::string prefix : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(prefix.empty() ? "without a byte order mark" : "with a byte order mark");
    const std::string bytes =
        prefix + reinterpret_cast<const char*>(u8"MSG \"やあ\" BGG\r\nMSG \"い\" X\r\n");
    std::vector<std::string> places;
    for (const Diagnostic& diagnostic :
         check_bytes("1.txt", std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                     CheckOptions{})) {
      places.push_back(diagnostic.code + " " + std::to_string(diagnostic.line) + ":" +
                       std::to_string(diagnostic.column));
    }
    // With the byte order mark, line 1 is an unknown command (E239) at its first character, and says
    // nothing more.
    const std::vector<std::string> expected =
        prefix.empty() ? std::vector<std::string>{"W004 1:10", "W004 2:9", "W009 1:1"}
                       : std::vector<std::string>{"E239 1:1", "W004 2:9", "W009 1:1"};
    // The order counts too: W009 comes last although its place is 1:1.
    EXPECT_EQ(places, expected);
  }
}

}  // namespace
