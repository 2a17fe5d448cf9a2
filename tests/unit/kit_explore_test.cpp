// evkit graph and evkit report run in process: their outputs, exit statuses and messages.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "decompile/decompile.h"
#include "kit/graphviz.h"
#include "kit/kit.h"
#include "support/kit_run.h"
#include "support/test_support.h"

namespace {

// Runs the graph and report commands inside the test process and compares exit status, standard
// output, standard error and written files with fixtures or literal text. Input comes from the
// examples and fixture folders or from small scripts a case writes itself. Relative names such as
// flow.dot and site are used only once a ScratchDirectory has been made. PathSetting takes the
// machine's programs out of reach for one case, while the cases that need Graphviz skip themselves
// where it is absent.
const std::filesystem::path kExamples = EVCONV_EXAMPLES_DIR;
const std::filesystem::path kGraphFixtures = EVCONV_GRAPH_FIXTURES_DIR;
const std::filesystem::path kEvtestFixtures = EVCONV_EVTEST_FIXTURES_DIR;

// PATH set to a value while the object lives.
class PathSetting {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // no longer hold it afterwards.
  explicit PathSetting(const char* value) {
    const char* before = std::getenv("PATH");
    had_ = before != nullptr;
    before_ = had_ ? before : "";
    setenv("PATH", value, 1);
  }
  ~PathSetting() {
    // An unset PATH and an empty one are different states, so had_ decides between unsetting the
    // variable and writing the old text back.
    if (had_) {
      setenv("PATH", before_.c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  // A copy would restore PATH a second time when it died, possibly while the first object still
  // needs its own value.
  PathSetting(const PathSetting&) = delete;
  PathSetting& operator=(const PathSetting&) = delete;

 private:
  bool had_ = false;
  std::string before_;
};

TEST(KitGraph, WritesTheExamplesAsDotToStandardOutputOrToAFile) {
  const std::string expected = read_file(kGraphFixtures / "examples.dot");
  const RunResult shown = evkit({"graph", kExamples.string()});
  EXPECT_EQ(shown.status, kExitClean);
  EXPECT_EQ(shown.out, expected);
  EXPECT_EQ(shown.err, "");

  const ScratchDirectory scratch;
  const RunResult written = evkit({"graph", kExamples.string(), "-o", "flow.dot"});
  EXPECT_EQ(written.status, kExitClean);
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(read_file("flow.dot"), expected);
}

TEST(KitGraph, AScenarioOfCompiledFilesOnlyGivesTheSameFlow) {
  // Every example compiled, as evconv names its outputs (N.dat, areaN.dat), and nothing else.
  const ScratchDirectory scratch;
  std::filesystem::create_directory("compiled");
  // Each entry that does not end in .csv is compiled as a script, so a file of another kind put
  // among the examples would reach the compiler here too.
  for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
    const std::string name = entry.path().filename().string();
    const bool table = name.ends_with(".csv");
    const std::string source = read_file(entry.path());
    const Compiled compiled = compile_source(table ? FileKind::area : FileKind::script, as_bytes(source));
    ASSERT_TRUE(compiled.ok) << name;
    // The number is what stands before the first dot: 12.txt becomes 12.dat, and a table 3.csv
    // becomes area3.dat.
    const std::string number = name.substr(0, name.find('.'));
    write_file(std::filesystem::path("compiled") / ((table ? "area" : "") + number + ".dat"),
               std::string(compiled.bytes.begin(), compiled.bytes.end()));
  }
  const RunResult run = evkit({"graph", "compiled"});
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_EQ(run.err, "");
  // The fixture is the one the sources are compared with, so the DOT text may not depend on
  // anything that compiling drops.
  EXPECT_EQ(run.out, read_file(kGraphFixtures / "examples.dot"));
  const RunResult report = evkit({"report", "compiled", "-o", "site"});
  EXPECT_EQ(report.status, kExitClean);
  // The counts follow the examples folder: a script or table added there changes this line and the
  // same line in WritesTheSiteOfTheExamples.
  EXPECT_EQ(report.out, "evkit: report of 8 scripts and 1 tables: site/index.html\n");
}

TEST(KitGraph, RefusesWhatItCannotDo) {
  const ScratchDirectory scratch;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the first line
  };
  const std::string examples = kExamples.string();
  const std::vector<Case> cases{
      {{"graph", examples, "-o", "flow.txt"},
       kExitUsage,
       "evkit: graph: flow.txt: the output must end in .dot, .svg or .png"},
      {{"graph", examples, "--from", "99"}, kExitProblems, "evkit: graph: no script 99 in the scenario"},
      {{"graph", examples, "--depth", "2"}, kExitUsage, "evkit: --depth requires --from"},
      {{"graph", "no/such/folder"}, kExitProblems, "evkit: no/such/folder: no such file or folder"},
  };
  for (const Case& c : cases) {
    // The last argument differs in each case (flow.txt, 99, 2, no/such/folder), which is enough to
    // name the failing one.
    SCOPED_TRACE(c.arguments.back());
    const RunResult run = evkit(c.arguments);
    EXPECT_EQ(run.status, c.status);
    // Only the first line is compared, so text printed after it is free to change. With no line
    // end, find gives npos and the whole text is compared.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err);
  }
  // An empty PATH makes the outcome the same on machines with and without Graphviz. It is set
  // after the loop and lasts until the end of the test.
  const PathSetting no_programs("");
  const RunResult run = evkit({"graph", examples, "-o", "flow.svg"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_EQ(run.err,
            "evkit: graph: Graphviz's dot program is not on PATH, and it draws the svg output; install "
            "Graphviz, or write DOT (-o FILE.dot)\n");
  EXPECT_FALSE(std::filesystem::exists("flow.svg"));
}

TEST(KitGraph, GraphvizDrawsSvgAndPng) {
  if (find_on_path("dot").empty()) {
    GTEST_SKIP() << "Graphviz's dot is not on PATH";
  }
  const ScratchDirectory scratch;
  // The statuses are asserted, not just expected, because the reads below need both files to be
  // there.
  ASSERT_EQ(evkit({"graph", kExamples.string(), "-o", "flow.svg"}).status, kExitClean);
  ASSERT_EQ(evkit({"graph", kExamples.string(), "--from", "12", "--depth", "1", "-o", "flow.png"}).status,
            kExitClean);
  const std::string svg = read_file("flow.svg");
  EXPECT_EQ(svg.substr(0, 5), "<?xml");
  EXPECT_NE(svg.find("<title>s1020</title>"), std::string::npos);  // the node names of the DOT
  // The signature is 8 bytes: 0x89, the letters PNG, CR, LF, 0x1A, LF. It contains no zero byte,
  // so comparing with a C string covers all of it.
  EXPECT_EQ(read_file("flow.png").substr(0, 8), "\x89PNG\r\n\x1A\n");
}

TEST(KitGraph, GraphvizDrawsEveryLabelAsWritten) {
  if (find_on_path("dot").empty()) {
    GTEST_SKIP() << "Graphviz's dot is not on PATH";
  }
  const ScratchDirectory scratch;
  // The message already contains the characters of an entity, which Graphviz would turn into a
  // bare ampersand if the DOT label did not escape it. The second answer leads to script 12
  // itself, so one file is a complete scenario.
  write_file("12.txt", "MSG \"A & B &amp; <C>\"\r\nSELECT \"Q\", \"R&D\", 12\r\n");
  ASSERT_EQ(evkit({"graph", "12.txt", "-o", "flow.svg"}).status, kExitClean);
  // The SVG holds each text as drawn, XML-escaped once.
  const std::string svg = read_file("flow.svg");
  // The closing bracket before the text and the end tag after it make this match a whole text
  // element, not part of a longer label. The written &amp; appears as &amp;amp; because its own
  // ampersand is escaped once more.
  EXPECT_NE(svg.find(">A &amp; B &amp;amp; &lt;C&gt;</text>"), std::string::npos) << svg;
  EXPECT_NE(svg.find(">R&amp;D</text>"), std::string::npos) << svg;
}

TEST(KitReport, WritesTheSiteOfTheExamples) {
  const ScratchDirectory scratch;
  const RunResult run = evkit({"report", kExamples.string(), "-o", "site"});
  EXPECT_EQ(run.status, kExitClean);
  EXPECT_EQ(run.out, "evkit: report of 8 scripts and 1 tables: site/index.html\n");
  EXPECT_EQ(run.err, "");
  for (const char* page :
       {"index.html", "graph.html", "flags.html", "areas.html", "style.css", "scripts/12.html"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path("site") / page)) << page;
  }
  // The first run left site/index.html as a regular file, so it cannot serve as a folder. The
  // message names the style sheet, the file that could not be created below it.
  const RunResult unwritable = evkit({"report", kExamples.string(), "-o", "site/index.html"});
  EXPECT_EQ(unwritable.status, kExitProblems);
  EXPECT_EQ(unwritable.err, "evkit: report: site/index.html/style.css: cannot be written\n");
}

// Given a folder, a file's status holds the findings across files about it, as check tells them; given
// the file alone, they are not known.
TEST(KitReport, TheStatusOfAFileHoldsTheFindingsAcrossFiles) {
  const ScratchDirectory scratch;
  std::filesystem::create_directory("ev");
  write_file("ev/12.txt", "GOTO 99\r\n");
  // The language is given explicitly because the page text is compared in English.
  const RunResult folder = evkit({"report", "--lang", "en", "ev", "-o", "site"});
  EXPECT_EQ(folder.status, kExitClean) << folder.err;
  EXPECT_NE(read_file("site/index.html")
                .find("<td class=\"status warning\" title=\"1:6: GOTO leads to script 99, and no input is "
                      "script 99\">1 warning</td>"),
            std::string::npos);
  const RunResult file = evkit({"report", "--lang", "en", "ev/12.txt", "-o", "alone"});
  EXPECT_EQ(file.status, kExitClean) << file.err;
  EXPECT_NE(read_file("alone/index.html").find("<td class=\"status ok\">ok</td>"), std::string::npos);
}

// The tracefile routes.info is worked by hand from the plan of ev/ (see tests/evtest/reports.py): 1's
// two lines ran and its SELECT took both answers; 2 ran lines 1, 2 and 5, its IF never held; 3's SELECT
// never took Yes (to 1); 4's one line ran.
TEST(KitReport, MarksWhatTheTestsNeverPlayedFromATracefile) {
  const ScratchDirectory scratch;
  // Without a recursive option this copies the files directly in the folder and leaves out any
  // subfolders.
  std::filesystem::copy(kEvtestFixtures / "ev", "ev");
  std::filesystem::copy_file(kEvtestFixtures / "routes.info", "routes.info");
  const RunResult run = evkit({"report", "ev", "--coverage", "routes.info", "-o", "site"});
  EXPECT_EQ(run.status, kExitClean) << run.err;
  EXPECT_EQ(run.err, "");

  const std::string index = read_file("site/index.html");
  EXPECT_NE(index.find("<th>Status</th><th>Lines played</th><th>Branches taken</th></tr>"),
            std::string::npos);
  // Each pair is a script and its two cells, joined by the markup between them. For script 2, 3 of
  // 5 lines is 60% and one of the IF's two arms is 50%. Script 4 has no branches, and 0 of 0 is
  // shown without a percentage.
  const std::vector<std::pair<std::string, std::string>> shares{
      {"1", "2 of 2 (100%)</td><td class=\"branches\">2 of 2 (100%)"},
      {"2", "3 of 5 (60%)</td><td class=\"branches\">1 of 2 (50%)"},
      {"3", "2 of 2 (100%)</td><td class=\"branches\">1 of 2 (50%)"},
      {"4", "1 of 1 (100%)</td><td class=\"branches\">0 of 0"}};
  for (const auto& [script, cells] : shares) {
    const std::size_t row = index.find("<tr><td><a href=\"scripts/" + script + ".html\">");
    ASSERT_NE(row, std::string::npos) << script;
    // Searching for the cells alone could match a later script's row. Requiring the same position
    // as the first lines cell after this row ties the figures to this script.
    EXPECT_EQ(index.find("<td class=\"lines\">" + cells + "</td></tr>", row),
              index.find("<td class=\"lines\">", row))
        << script;
  }

  const std::string two = read_file("site/scripts/2.html");
  for (const char* marked :
       {"<p class=\"coverage\">Played by the tests: 3 of 5 (60%) lines, 1 of 2 (50%) IF arms and SELECT "
        "answers.",
        "IF (FLAG(2) == 1) <span class=\"untaken\">(never held)</span></div>",
        "<tr id=\"L1\"><th>1</th><td>FLAGSET 1, 1</td><td class=\"runs\">1&times;</td></tr>",
        "<tr id=\"L3\" class=\"unplayed\"><th>3</th><td>\tMSG &quot;Never here&quot;</td><td "
        "class=\"runs\">never "
        "played</td></tr>",
        "<tr id=\"L4\" class=\"unplayed\"><th>4</th><td>ENDIF</td><td class=\"runs\">never played</td></tr>",
        "<tr id=\"L5\"><th>5</th><td>MSG &quot;Left it is&quot;</td><td class=\"runs\">1&times;</td></tr>"}) {
    EXPECT_NE(two.find(marked), std::string::npos) << marked;
  }
  const std::string three = read_file("site/scripts/3.html");
  EXPECT_NE(
      three.find(
          "<li data-target=\"1\" class=\"untaken\"><a href=\"../scripts/1.html\">Yes</a> (script 1) "
          "(never chosen)</li><li data-target=\"4\"><a href=\"../scripts/4.html\">No</a> (script 4)</li>"),
      std::string::npos);
  // A script the tracefile does not name has no coverage to give.
  write_file("part.info", "SF:ev/1.txt\nDA:1,1\nDA:2,0\nend_of_record\n");
  ASSERT_EQ(evkit({"report", "ev", "--coverage", "part.info", "-o", "part"}).status, kExitClean);
  // One of the two DA records has a count above zero, hence 1 of 2. The branch total comes from
  // the tracefile and not from the script: script 1 has a SELECT, but part.info has no branch
  // records, so the cell says 0 of 0.
  EXPECT_NE(
      read_file("part/index.html").find("<td class=\"lines\">1 of 2 (50%)</td><td class=\"branches\">0 of 0"),
      std::string::npos);
  // The one cell spans both coverage columns, which keeps the row as wide as the table's heading.
  EXPECT_NE(read_file("part/index.html").find("ok</td><td colspan=\"2\">not in the tracefile</td></tr>"),
            std::string::npos);
  EXPECT_NE(read_file("part/scripts/2.html")
                .find("<p class=\"coverage\">The tracefile says nothing of this script.</p>"),
            std::string::npos);
  // Without a tracefile, no coverage at all.
  ASSERT_EQ(evkit({"report", "ev", "-o", "plain"}).status, kExitClean);
  // The bare word is searched for, so neither the paragraph nor its class name may appear in a
  // page made without a tracefile.
  EXPECT_EQ(read_file("plain/scripts/2.html").find("coverage"), std::string::npos);
  EXPECT_EQ(read_file("plain/index.html").find("Lines played"), std::string::npos);
}

TEST(KitReport, ATracefileThatCannotBeReadOrNamesOtherFilesIsAUsageError) {
  const ScratchDirectory scratch;
  std::filesystem::copy(kEvtestFixtures / "ev", "ev");
  write_file("bad.info", "TN:\nSF:ev/1.txt\nDA:one,1\n");
  write_file("other.info", "SF:ev/1.txt\nDA:1,1\nend_of_record\nSF:ev/9.txt\nDA:1,0\nend_of_record\n");
  // In bad.info the faulty record is the third line, after TN and SF. In other.info the first
  // record is valid, yet one unknown script refuses the whole file. The file none.info is never
  // written.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"bad.info", "evkit: report: bad.info: line 3: give DA:LINE,COUNT or BRDA:LINE,BLOCK,BRANCH,TAKEN\n"},
      {"other.info", "evkit: report: other.info: ev/9.txt is not a script of the report\n"},
      {"none.info", "evkit: report: none.info: cannot be read: "},
  };
  for (const auto& [tracefile, err] : cases) {
    SCOPED_TRACE(tracefile);
    const RunResult run = evkit({"report", "ev", "--coverage", tracefile, "-o", "site"});
    EXPECT_EQ(run.status, kExitUsage);
    // Comparing only as many characters as expected leaves the reason after "cannot be read: "
    // open.
    EXPECT_EQ(run.err.substr(0, err.size()), err);
    EXPECT_EQ(run.out, "");
    // The tracefile has to be refused before any page is written. The cases share one directory,
    // so a site left by one would fail the later ones too.
    EXPECT_FALSE(std::filesystem::exists("site"));
  }
}

}  // namespace
