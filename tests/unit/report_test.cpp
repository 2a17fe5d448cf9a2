// The report's pages, read back as a browser would take them apart: their tags, links and table cells.

#include <gtest/gtest.h>

#include <map>

#include "report/site.h"
#include "support/html_tags.h"

namespace {

using Pages = std::map<std::string, std::string>;

// Builds a scenario from texts in memory, with no file on disk. The files are added in the order
// given, which matters when two of them claim the same number.
LoadedScenario scenario_of(const std::vector<std::pair<std::string, std::string>>& files) {
  LoadedScenario scenario;
  LoadOptions options;
  // The tests look for diagnostics in the index and on the script pages, so the files have to be
  // checked as they are indexed. The language is fixed because the expected messages are English.
  options.check = true;
  options.check_options.language = Language::english;
  for (const auto& [path, bytes] : files) {
    add_scenario_file(scenario, index_scenario_file({path, input_kind(path)}, bytes, options));
  }
  return scenario;
}

// Runs the report writer with a callback that keeps each page in a map under its name, so the
// tests read the pages without touching the disk.
Pages pages_of(const LoadedScenario& scenario, const CastTable& cast = {}) {
  Pages pages;
  const std::optional<std::string> failed = write_report(
      scenario,
      [&pages](const std::string& name, const std::string& bytes) {
        // A second page of the same name would replace the first, and the test of the page names
        // would then miss one.
        pages[name] = bytes;
        return true;
      },
      1, cast);
  // Not an ASSERT, because that returns without a value and so cannot be used in a function that
  // returns the pages.
  EXPECT_FALSE(failed.has_value());
  return pages;
}

// The value of every href of a page, in order, but the line anchors of a script page and the
// navigation bar.
std::vector<std::string> links_of(std::string_view html) {
  std::vector<std::string> links;
  // The search starts at the main element to pass over the navigation bar. On a page without one,
  // the search from npos finds nothing and the list is empty.
  const std::size_t main = html.find("<main>");
  for (std::size_t at = html.find("href=\"", main); at != std::string_view::npos;
       at = html.find("href=\"", at)) {
    // Steps over the six characters of href=", which leaves the position at the value and also
    // moves the next search past this link.
    at += 6;
    const std::string link(html.substr(at, html.find('"', at) - at));
    // Only a link that begins with # is dropped. One such as ../areas.html#area-5 leads to another
    // page and stays.
    if (!link.starts_with("#")) {
      links.push_back(link);
    }
  }
  return links;
}

// The cells of each row of the table with that id, as written (inner HTML), headings left out.
std::vector<std::vector<std::string>> rows_of(std::string_view html, std::string_view id) {
  std::vector<std::vector<std::string>> rows;
  // The closing quote is part of the search text, so area-5 does not match the table area-50.
  std::string attribute = "id=\"";
  attribute += id;
  attribute += '"';
  const std::size_t start = html.find(attribute);
  const std::size_t end = html.find("</table>", start);
  // The search is for <tr without its >, so rows with attributes are found too. The end of the
  // table bounds the loop. For an id that is not on the page all positions are npos, so the loop
  // does not run and the result is empty.
  for (std::size_t row = html.find("<tr", start); row < end; row = html.find("<tr", row + 1)) {
    std::vector<std::string> cells;
    const std::size_t row_end = html.find("</tr>", row);
    // The end of the row is the bound here. Without it the cells of later rows would be added to
    // this one.
    for (std::size_t cell = html.find("<td", row); cell < row_end; cell = html.find("<td", cell + 1)) {
      const std::size_t open_end = html.find('>', cell) + 1;
      cells.emplace_back(html.substr(open_end, html.find("</td>", open_end) - open_end));
    }
    // A heading row holds th cells only, so it gives no cells and is left out.
    if (!cells.empty()) {
      rows.push_back(cells);
    }
  }
  return rows;
}

const std::vector<std::pair<std::string, std::string>> kScenario{
    {"ev/12.txt",
     "// the gate\r\n"
     "ADV\r\n"
     "BG 3\r\n"
     "NAME 1\r\n"
     "MSG \"Hello/there\"\r\n"
     "FLAGSET 10, 1\r\n"
     "SELECT \"Where?\", \"Left\", 13, \"Right\", 99\r\n"
     "GOTO 13\r\n"},
    {"ev/13.txt",
     "IF (FLAG(10) == 1)\r\n"
     "MSG \"Only\"\r\n"
     "ENDIF\r\n"
     "GOTO 12\r\n"},
    {"ev/13b.txt", "BOGUS 1\r\nGOTO 12\r\n"},
    {"tables/5.csv", "13,0,10\r\n,1,2,0,0\r\n12,2,300\r\n"},
};

TEST(ReportSite, WritesAPagePerScriptAndOneOfEachKind) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : pages_of(scenario_of(kScenario))) {
    names.push_back(name);
  }
  // The map sorts its names, and - comes before . in ASCII, so 13-2.html stands ahead of 13.html.
  EXPECT_EQ(names, (std::vector<std::string>{"areas.html", "flags.html", "graph.html", "index.html",
                                             "scripts/12.html", "scripts/13-2.html", "scripts/13.html",
                                             "style.css"}));
}

TEST(ReportSite, TheIndexGivesEveryFileWithItsStatus) {
  // Copied into a string of its own: the map is a temporary, and a reference into it would dangle
  // after this line.
  const std::string index = pages_of(scenario_of(kScenario)).at("index.html");
  const auto scripts = rows_of(index, "scripts");
  ASSERT_EQ(scripts.size(), 3u);
  // The preview is the message up to its first slash. Script 13 is listed once, though both an
  // answer and the GOTO lead to it, and its link goes to the first file with that number.
  EXPECT_EQ(scripts[0],
            (std::vector<std::string>{
                "<a href=\"scripts/12.html\">12</a>", "ev/12.txt", "Hello",
                "<a href=\"scripts/13.html\">13</a>, <span class=\"missing\" title=\"no file holds "
                "this script\">99</span>",
                "ok"}));
  EXPECT_EQ(scripts[1][0], "<a href=\"scripts/13.html\">13</a>");
  // The second file with number 13 shows the same number but has a page of its own.
  EXPECT_EQ(scripts[2][0], "<a href=\"scripts/13-2.html\">13</a>");
  EXPECT_EQ(scripts[2][4], "1 error");
  // The priority 300 of row 3 is stored as 255: a warning.
  EXPECT_EQ(rows_of(index, "tables"),
            (std::vector<std::vector<std::string>>{
                {"<a href=\"areas.html#area-5\">5</a>", "tables/5.csv", "2", "1 warning"}}));
}

TEST(ReportSite, AScriptPageLinksEachChoiceAndJumpToItsScriptAndShowsWhatLeadsThere) {
  const Pages pages = pages_of(scenario_of(kScenario));
  // Reached from 13 and from area 5; the answer "Left" and the GOTO lead to 13, the answer to 99 has
  // no page.
  EXPECT_EQ(links_of(pages.at("scripts/12.html")),
            (std::vector<std::string>{"../scripts/13.html", "../areas.html#area-5", "../scripts/13.html",
                                      "../scripts/13.html"}));
  // Its IF block is a frame around its message.
  const std::string page13 = pages.at("scripts/13.html");
  const std::size_t frame = page13.find("<div class=\"if\">");
  // Fatal, since the search below starts from this position.
  ASSERT_NE(frame, std::string::npos);
  // The message's row closes, then the frame.
  EXPECT_NE(page13.find("<p>Only</p></div></div>\n</div>\n", frame), std::string::npos);
}

TEST(ReportSite, FlagsAndAreasPagesListEveryUseAndEveryRow) {
  const Pages pages = pages_of(scenario_of(kScenario));
  EXPECT_EQ(rows_of(pages.at("flags.html"), "flags"),
            (std::vector<std::vector<std::string>>{
                {"10", "<a href=\"scripts/12.html#L6\" title=\"FLAGSET\">12:6</a>",
                 "<a href=\"scripts/13.html#L1\" title=\"IF\">13:1</a>"}}));
  EXPECT_EQ(
      rows_of(pages.at("areas.html"), "area-5"),
      (std::vector<std::vector<std::string>>{{"1", "<a href=\"scripts/13.html\">13</a>", "0", "10", "1"},
                                             {"3", "<a href=\"scripts/12.html\">12</a>", "2", "255", "0"}}));
}

TEST(ReportSite, AScriptPageMarksTheLinesOfItsDiagnosticsAndShowsTheirNotes) {
  // E239 (with the unknown name and a suggestion) on line 1, E237 on line 3, W005 on line 4.
  const Pages pages = pages_of(scenario_of({{"9.txt", "BGG 3\r\nADV\r\nBG 300\r\nTXTDELETE 5\r\n"}}));
  const std::string& page = pages.at("scripts/9.html");
  EXPECT_NE(page.find("<li class=\"error\"><a href=\"#L1\">1:1</a> error: unknown command [E239]<ul "
                      "class=\"notes\"><li>BGG</li><li>note: did you mean &#39;BG&#39;?</li></ul></li>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<tr id=\"L1\" class=\"error\" title=\"E239: unknown command\"><th>1</th>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr id=\"L2\"><th>2</th>"), std::string::npos);
  EXPECT_NE(
      page.find("<tr id=\"L3\" class=\"error\" title=\"E237: A parameter is above 255; give 0 to 255.\">"),
      std::string::npos);
  EXPECT_NE(
      page.find("<tr id=\"L4\" class=\"warning\" title=\"W005: TXTDELETE takes no parameters: the rest of "
                "the line is ignored\">"),
      std::string::npos);
}

TEST(ReportSite, NoTextOfAScriptBecomesMarkup) {
  // The same scenario twice: once with <, >, &, ' and "</script>" in its texts, its comments and its
  // file name, once with x in their place. Every page must have the same tags with the same attributes.
  const std::string hostile =
      "// <!-- \"comment\" & </script> -->\r\n"
      "NAME 1\r\n"
      "MSG \"<script>alert('1')</script> & <b>\"\r\n"
      "SELECT \"<i>?\", \"a&b' onclick='x\", 13, \"</script>\", 14\r\n"
      "GOTO 13 // \"><img src=x>\r\n";
  std::string plain = hostile;
  for (char& c : plain) {
    // Each character is replaced by exactly one other, so lines and columns stay the same in both
    // scenarios. The double quotes are left alone because they delimit the texts, and changing
    // them would change how the script is read.
    if (c == '<' || c == '>' || c == '&' || c == '\'') {
      c = 'x';
    }
  }
  const Pages hostile_pages =
      pages_of(scenario_of({{"ev/12<b>.txt", hostile}, {"ev/13.txt", "GOTO 12\r\n"}}));
  const Pages plain_pages = pages_of(scenario_of({{"ev/12xbx.txt", plain}, {"ev/13.txt", "GOTO 12\r\n"}}));
  // Fatal, because the loop below steps through both maps and tests only the first for its end.
  ASSERT_EQ(hostile_pages.size(), plain_pages.size());
  for (auto h = hostile_pages.begin(), p = plain_pages.begin(); h != hostile_pages.end(); ++h, ++p) {
    SCOPED_TRACE(h->first);
    EXPECT_EQ(tags_of(h->second), tags_of(p->second));
  }
  // The texts are there, as text.
  const std::string& page = hostile_pages.at("scripts/12.html");
  // The slash in </script> is a line break of the message, so the tag is split around a real <br>,
  // the only markup inside the paragraph.
  EXPECT_NE(page.find("<p>&lt;script&gt;alert(&#39;1&#39;)&lt;<br>script&gt; &amp; &lt;b&gt;</p>"),
            std::string::npos);
}

}  // namespace

TEST(ReportSite, ASpeakerIsShownByTheCastTablesNameElseByItsNumber) {
  const LoadedScenario scenario =
      scenario_of({{"ev/12.txt", "NAME 1\r\nMSG \"a\"\r\nNAME 2\r\nMSG \"b\"\r\n"}});
  CastTable cast;
  // The reader returns a value only when it fails, so an empty result means that the table was
  // read.
  ASSERT_FALSE(read_cast_table("[names]\n1 = \"Aiko & <Ren>\"\n", cast).has_value());
  const std::string page = pages_of(scenario, cast).at("scripts/12.html");
  // A name from the cast table is escaped like the texts of a script.
  EXPECT_NE(page.find("<div class=\"speaker\">Aiko &amp; &lt;Ren&gt;</div>"), std::string::npos);
  // The table has no entry for 2, so the number is shown instead.
  EXPECT_NE(page.find("<div class=\"speaker\">Name 2</div>"), std::string::npos);
}

TEST(ReportSite, AFileSavedAsUtf8IsShownAsWrittenInEveryPane) {
  // In C++20 a u8 literal is made of char8_t and does not convert to a std::string. The cast
  // changes the type only, and the bytes stay UTF-8.
  const std::string source = reinterpret_cast<const char*>(
      u8"NAME 1\r\nMSG \"やあ/元気？\"\r\nSELECT \"どこへ\", \"左\", 2, \"右\", 2\r\n");
  const Pages pages = pages_of(scenario_of({{"ev/1.txt", source}, {"ev/2.txt", "ADV\r\n"}}));
  EXPECT_EQ(rows_of(pages.at("index.html"), "scripts")[0][2], reinterpret_cast<const char*>(u8"やあ"));
  const std::string& page = pages.at("scripts/1.html");
  // The message, the question, an answer's link and the source listing each have to show the
  // characters unharmed. The listing keeps the slash that the message turns into a <br>.
  for (const char8_t* shown : {u8"<p>やあ<br>元気？</p>", u8"<div class=\"choice\"><p>どこへ</p>",
                               u8"<a href=\"../scripts/2.html\">左</a> (script 2)",
                               u8"<th>2</th><td>MSG &quot;やあ/元気？&quot;</td>"}) {
    EXPECT_NE(page.find(reinterpret_cast<const char*>(shown)), std::string::npos)
        << reinterpret_cast<const char*>(shown);
  }
}

TEST(ReportSite, TheFlowDrawsTheScriptsNoEntryPointReachesGrey) {
  // Area 1 starts 1, which leads to 2; 3 leads to 2 as well, but nothing leads to 3.
  const std::string graph = pages_of(scenario_of({{"1.csv", "1,0,10\r\n"},
                                                  {"1.txt", "GOTO 2\r\n"},
                                                  {"2.txt", "ADV\r\n"},
                                                  {"3.txt", "GOTO 2\r\n"}}))
                                .at("graph.html");
  EXPECT_NE(graph.find("<p>Grey boxes with a dotted border are scripts that no path"), std::string::npos);
  EXPECT_NE(graph.find("<g class=\"script\"><a href=\"scripts/1.html\">"), std::string::npos);
  EXPECT_NE(graph.find("<g class=\"script\"><a href=\"scripts/2.html\">"), std::string::npos);
  // Paths are followed forward only: 3 leads to the reachable 2, but that does not make 3
  // reachable.
  EXPECT_NE(graph.find("<g class=\"script unreachable\"><a href=\"scripts/3.html\"><title>3 (no path from a "
                       "table&#39;s script row reaches it)</title>"),
            std::string::npos);
  // Without a table nothing is known to start the scenario, and nothing is grey.
  const std::string untabled =
      pages_of(scenario_of({{"1.txt", "GOTO 2\r\n"}, {"2.txt", "ADV\r\n"}})).at("graph.html");
  // Neither the class nor the legend may appear, although nothing leads to script 1 here either.
  EXPECT_EQ(untabled.find("unreachable"), std::string::npos);
  EXPECT_EQ(untabled.find("Grey boxes"), std::string::npos);
}
