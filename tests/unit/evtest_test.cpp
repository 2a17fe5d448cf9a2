// evkit test's readers in process: a plan's tests as read, and its faults, each a near miss of a good
// plan; an LCOV tracefile read back as it was written.

#include <gtest/gtest.h>

#include "play/coverage.h"
#include "play/plan.h"

namespace {

TEST(TestPlan, EveryKeyIsRead) {
  const ParsedPlan parsed = parse_plan(
      "[[test]]\nname = \"a\"\narea = 12\nrow = 2\nset = [\"FLAG(11)=7\", \"ITEM2(1, 2)=3\"]\n"
      "choose = [1, 3]\nmax_steps = 50\nsays = [\"x\", \"y\"]\nreaches = [13]\nnever = [14, 15]\n"
      "flags = { 10 = 3, 65535 = 0 }\nend = \"loop\"\n\n[[test]]\nname = \"b\"\nfrom = 0\n");
  ASSERT_TRUE(parsed.tests.has_value()) << parsed.error;
  ASSERT_EQ(parsed.tests->size(), 2U);
  const PlanTest& a = parsed.tests->front();
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.line, 1);
  EXPECT_EQ(a.area, 12);
  EXPECT_FALSE(a.from.has_value());
  EXPECT_EQ(a.row, 2);
  EXPECT_EQ(a.settings.flags, (std::map<std::int64_t, std::int64_t>{{11, 7}}));
  EXPECT_EQ(a.settings.items, (std::map<ItemKey, std::int64_t>{{{2, 1, 2}, 3}}));
  EXPECT_EQ(a.settings.max_steps, 50);
  EXPECT_EQ(a.choose, (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(a.says, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(a.reaches, (std::vector<std::int64_t>{13}));
  EXPECT_EQ(a.never, (std::vector<std::int64_t>{14, 15}));
  EXPECT_EQ(a.flags, (std::map<std::int64_t, std::int64_t>{{10, 3}, {65535, 0}}));
  EXPECT_EQ(a.end, EndReason::loop);
  EXPECT_EQ(parsed.tests->back().from, 0);
  EXPECT_EQ(parsed.tests->back().line, 14);
}

TEST(TestPlan, NearMissesAreFaultsWithTheirLines) {
  const std::string head = "[[test]]\nname = \"a\"\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {head + "from = 1\nchose = [1]\n", "line 4: chose: no such key of a test"},
      {"[[test]]\nfrom = 1\n", "line 1: a test needs a name"},
      {head + "from = 1\narea = 1\n",
       "line 1: a test starts either from a script (from) or at an area's row (area)"},
      {head, "line 1: a test starts either from a script (from) or at an area's row (area)"},
      {head + "from = -1\n", "line 3: from: give a number"},
      {head + "from = 1\nrow = 0\n", "line 4: row: give a number"},
      {head + "from = 1\nchoose = [1, 0]\n", "line 4: choose: give numbers of 1 or more"},
      {head + "from = 1\nchoose = 1\n", "line 4: choose: give an array of numbers"},
      {head + "from = 1\nsays = [1]\n", "line 4: says: give an array of texts"},
      {head + "from = 1\nflags = { 65536 = 1 }\n",
       "line 4: flags: give flags of 0 to 65535 with values of 0 to 65535"},
      {head + "from = 1\nflags = { 1 = 65536 }\n",
       "line 4: flags: give flags of 0 to 65535 with values of 0 to 65535"},
      {head + "from = 1\nend = \"quit\"\n", "line 4: end: give no-next, loop, max-steps, error or no-choice"},
      {head + "from = 1\nset = [\"FLAG10=1\"]\n",
       "line 4: set: FLAG10=1: give FLAG(n)=v, ITEM1(n)=v, ITEM2(n, m)=v or ITEM3(n, m)=v with numbers"},
      {"[test]\nname = \"a\"\n", "line 1: a plan holds only [[test]] tables"},
      {"name = \"a\"\n", "line 1: a plan holds only [[test]] tables"},
      // U+02DA in a key: refused before toml++, whose whitespace table would take it for unreachable.
      {head + "from = 1\nchoo\xCB\x9A = [1]\n",
       "line 4: a character above ASCII outside a string or a comment"},
      // A quote inside a broken value opens no string: toml++ reads the value on as one word.
      {head + "from = --[[\"\xCE\xAA\"\n", "line 3: a character above ASCII outside a string or a comment"},
      // Three quotes where a key begins are an empty quoted key and a quote, not a multi-line string.
      {head + "\"\"\"\\\n\xCF\x8B\n", "line 4: a character above ASCII outside a string or a comment"},
  };
  for (const auto& [text, fault] : cases) {
    const ParsedPlan parsed = parse_plan(text);
    EXPECT_FALSE(parsed.tests.has_value()) << text;
    EXPECT_EQ(parsed.error, fault) << text;
  }
  EXPECT_TRUE(parse_plan("[[test]\n").error.starts_with("line 1: ")) << parse_plan("[[test]\n").error;
  // The same characters in strings, in multi-line strings after escaped quotes and in comments are read.
  const ParsedPlan japanese = parse_plan(
      head +
      "# \xE3\x81\x82\nfrom = 1\nsays = [\"\\\"\xE3\x81\x82\", '\xCB\x9A', \"\"\"\n\xE3\x81\x82\"\"\"]\n");
  ASSERT_TRUE(japanese.tests.has_value()) << japanese.error;
  EXPECT_EQ(japanese.tests->front().says,
            (std::vector<std::string>{"\"\xE3\x81\x82", "\xCB\x9A", "\xE3\x81\x82"}));
}

TEST(Coverage, ATracefileReadsBackAsWritten) {
  const CoverageMap lines = {
      {"ev/1.txt", {{1, {.hits = 2}}, {2, {.hits = 2, .branches = {1, 0, 1}}}}},
      {"ev/2.txt", {{4, {.hits = 0, .branches = {0, 0}}}, {5, {.hits = 0}}}},
  };
  const std::string written = coverage_lcov(lines);
  // A line never run has its branches written as "-".
  EXPECT_NE(written.find("BRDA:4,0,1,-\n"), std::string::npos) << written;
  const ParsedCoverage parsed = parse_lcov(written);
  ASSERT_TRUE(parsed.lines.has_value()) << parsed.error;
  EXPECT_EQ(*parsed.lines, lines);
  EXPECT_EQ(parse_lcov("TN:\nDA:1,1\n").error, "line 2: a record before any SF");
  EXPECT_EQ(parse_lcov("SF:a\nDA:0,1\n").error, "line 2: give DA:LINE,COUNT or BRDA:LINE,BLOCK,BRANCH,TAKEN");
  EXPECT_EQ(parse_lcov("SF:a\nBRDA:1,0,x,1\n").error, "line 2: a branch or its count is no number");
}

}  // namespace
