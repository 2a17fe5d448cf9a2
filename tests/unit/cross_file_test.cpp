// The warnings across files, on a small scenario held in memory.

#include "scenario/cross_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>

namespace {

std::vector<std::string> described(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> lines;
  for (const Diagnostic& d : diagnostics) {
    lines.push_back(d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code +
                    " " + d.message);
  }
  return lines;
}

ScenarioIndex scenario() {
  ScenarioIndex index;
  index.add_script(index_script("ev/12.txt",
                                "FLAGSET 3,1\r\n"
                                "IF (FLAG(3) == 1)\r\n"
                                "IF (FLAG(4) == 1)\r\n"
                                "IF (FLAG(4) == 2)\r\n"
                                "ENDIF\r\nENDIF\r\nENDIF\r\n"
                                "SELECT \"q\", \"a\", 13, \"b\", 99\r\n"
                                "GOTO 13\r\n"));
  index.add_script(index_script("ev/13.txt", "GOTO 12  // evkit: ignore W020\r\n"));
  index.add_script(index_script("ev/013_again.txt", "NONE\r\n"));
  index.add_table(index_table("12.csv", "12,0,5\n77,1,5\n"));
  return index;
}

}  // namespace

TEST(CrossFileWarnings, UndefinedTargetsAndFlagsNeverSet) {
  CheckOptions options;
  options.language = Language::english;
  EXPECT_EQ(described(cross_file_warnings(scenario(), options)),
            (std::vector<std::string>{
                "ev/12.txt:8:27 W020 SELECT leads to script 99, and no input is script 99",
                "12.csv:2:1 W020 the table starts script 77, and no input is script 77",
                "ev/12.txt:3:10 W022 flag 4 is tested, and no input sets it",
            }));
}

TEST(CrossFileWarnings, UnreferencedScriptsOnlyWhenAskedFor) {
  CheckOptions options;
  options.language = Language::english;
  ASSERT_FALSE(options.warnings.apply("-Wunreferenced").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wno-W020").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wno-flag-never-set").has_value());
  // 12 is named by 13's GOTO and by the table, 13 by 12's GOTO, which names both files of that number: none
  // is unreferenced. A script alone is.
  EXPECT_EQ(described(cross_file_warnings(scenario(), options)), std::vector<std::string>{});
  ScenarioIndex lone;
  lone.add_script(index_script("5.txt", "NONE\r\n"));
  EXPECT_EQ(described(cross_file_warnings(lone, options)),
            (std::vector<std::string>{"5.txt:1:1 W023 no GOTO, SELECT answer or table row names script 5"}));
}

TEST(WarningSettings, FlagsAndTheProjectFile) {
  WarningSettings settings;
  EXPECT_TRUE(settings.reports(Warning::ignored_text));
  EXPECT_FALSE(settings.reports(Warning::unreferenced));
  EXPECT_EQ(settings.apply("-Wno-such"), std::optional<std::string>("unknown warning: -Wno-such"));
  ASSERT_FALSE(read_project_settings("[warnings]\nerror = true\ndisable = [\"W004\", \"if-nesting\"]\n"
                                     "enable = [\"unreferenced\"]\n",
                                     settings)
                   .has_value());
  EXPECT_TRUE(settings.as_errors);
  EXPECT_FALSE(settings.reports(Warning::ignored_text));
  EXPECT_FALSE(settings.reports(Warning::if_nesting));
  EXPECT_TRUE(settings.reports(Warning::unreferenced));
  EXPECT_EQ(read_project_settings("[warnings]\ndisable = \"W004\"\n", settings),
            std::optional<std::string>("warnings.disable must be a list of warning codes or names"));
  EXPECT_TRUE(read_project_settings("[warnings\n", settings).has_value());
  const std::string_view line = "BG 5, 6 // evkit: ignore W005, ignored-text";
  EXPECT_TRUE(ignored_on_line(line, Warning::extra_parameters));
  EXPECT_TRUE(ignored_on_line(line, Warning::ignored_text));
  EXPECT_FALSE(ignored_on_line(line, Warning::value_changed));
}

// output-collision was the warning W021 and is now the error K001: a setting that names it, stored in a
// project file or a script's command line, keeps working, does nothing, and says so once.
TEST(WarningSettings, AFormerWarningNowAnErrorIsTakenWithNoEffectAndANote) {
  WarningSettings settings;
  for (const std::string_view flag :
       {"-Wno-output-collision", "-Werror=W021", "-Wno-output-collision", "-Woutput-collision"}) {
    EXPECT_EQ(settings.apply(flag), std::nullopt) << flag;
  }
  EXPECT_EQ(
      read_project_settings("[warnings]\ndisable = [\"W021\"]\nenable = [\"output-collision\"]\n", settings),
      std::nullopt);
  EXPECT_EQ(
      settings.notes,
      (std::vector<std::string>{
          "-Wno-output-collision has no effect: output-collision is now the error K001, which is always "
          "reported",
          "-Werror=W021 has no effect: output-collision is now the error K001, which is always reported",
          "-Woutput-collision has no effect: output-collision is now the error K001, which is always "
          "reported",
          "-Wno-W021 has no effect: output-collision is now the error K001, which is always reported"}));
  EXPECT_TRUE(settings.enabled.empty());
  EXPECT_TRUE(settings.disabled.empty());
  EXPECT_TRUE(settings.errors.empty());
  // A name that never was a warning is still refused.
  EXPECT_EQ(settings.apply("-Wno-output-collisions"),
            std::optional<std::string>("unknown warning: -Wno-output-collisions"));
}

TEST(CrossFileWarnings, UnreachableScriptsHangOffAScriptNothingStarts) {
  CheckOptions options;
  options.language = Language::english;
  ASSERT_FALSE(options.warnings.apply("-Wunreachable").has_value());
  // Area 1 starts 1, which leads to 2; 3 (named by nothing) leads to 4, 4 to 5 and 5 back to 4. 4 and
  // 5 are named, and no path from the table reaches them; 3 is unreferenced, which W023 tells. A near
  // miss: 2 is named by 1 and by 5, and reached through 1.
  ScenarioIndex index;
  index.add_script(index_script("1.txt", "GOTO 2\r\n"));
  index.add_script(index_script("2.txt", "NONE\r\n"));
  index.add_script(index_script("3.txt", "SELECT \"q\", \"a\", 4, \"b\", 2\r\n"));
  index.add_script(index_script("4.txt", "GOTO 5\r\n"));
  index.add_script(index_script("5.txt", "SELECT \"q\", \"a\", 4, \"b\", 2\r\n"));
  index.add_table(index_table("1.csv", "1,0,10\r\n"));
  EXPECT_EQ(described(cross_file_warnings(index, options)),
            (std::vector<std::string>{
                "4.txt:1:1 W025 no path of GOTOs and answers from an entry point (a table's script row, "
                "evkit.toml's entry) reaches script 4",
                "5.txt:1:1 W025 no path of GOTOs and answers from an entry point (a table's script row, "
                "evkit.toml's entry) reaches script 5"}));
  // With no table nothing is known to start the scenario.
  ScenarioIndex untabled;
  untabled.add_script(index_script("4.txt", "GOTO 5\r\n"));
  untabled.add_script(index_script("5.txt", "GOTO 4\r\n"));
  EXPECT_EQ(described(cross_file_warnings(untabled, options)), std::vector<std::string>{});
}

namespace {

// What a check of a folder tells: every file of `sources` folded into the digest from its numbers alone,
// then each file told on its own, from its facts with places only when the digest says they are needed
// (`placed`, by slot). A file of `files` past `sources` could not be read: it is never added.
std::vector<std::string> told_file_by_file(const std::vector<std::string>& files,
                                           const std::vector<std::string>& sources,
                                           const CheckOptions& options, std::vector<bool>& placed) {
  ScenarioConnections connections(std::vector<std::string_view>(files.begin(), files.end()), options);
  for (std::size_t slot = 0; slot < sources.size(); ++slot) {
    if (is_table_path(files[slot])) {
      connections.add_table(slot, index_table(files[slot], sources[slot], IndexDetail::numbers));
    } else {
      connections.add_script(slot, index_script(files[slot], sources[slot], IndexDetail::numbers));
    }
  }
  connections.finish();
  std::vector<std::string> told;
  placed.clear();
  for (std::size_t slot = 0; slot < files.size(); ++slot) {
    placed.push_back(connections.needs_places(slot, options));
    const std::string source = slot < sources.size() ? sources[slot] : "";
    std::vector<Diagnostic> found;
    if (is_table_path(files[slot])) {
      const TableFacts facts = index_table(files[slot], source, IndexDetail::connections);
      found = connections.table_warnings(slot, placed.back() ? &facts : nullptr, options);
    } else {
      const ScriptFacts facts = index_script(files[slot], source, IndexDetail::connections);
      found = connections.script_warnings(slot, placed.back() ? &facts : nullptr, options);
    }
    for (const std::string& line : described(found)) {
      told.push_back(line);
    }
  }
  return told;
}

}  // namespace

TEST(CrossFileWarnings, EachFileIsToldOnItsOwnFromTheDigestOfTheScenario) {
  CheckOptions options;
  options.language = Language::english;
  // The files of scenario(), and ev/99.txt that could not be read: never added, it is no script 99.
  const std::vector<std::string> files = {"ev/12.txt", "ev/13.txt", "ev/013_again.txt", "12.csv",
                                          "ev/99.txt"};
  const std::vector<std::string> sources = {
      "FLAGSET 3,1\r\nIF (FLAG(3) == 1)\r\nIF (FLAG(4) == 1)\r\n"
      "IF (FLAG(4) == 2)\r\nENDIF\r\nENDIF\r\nENDIF\r\n"
      "SELECT \"q\", \"a\", 13, \"b\", 99\r\nGOTO 13\r\n",
      "GOTO 12  // evkit: ignore W020\r\n", "NONE\r\n", "12,0,5\n77,1,5\n"};
  std::vector<bool> placed;
  EXPECT_EQ(told_file_by_file(files, sources, options, placed),
            (std::vector<std::string>{
                "ev/12.txt:8:27 W020 SELECT leads to script 99, and no input is script 99",
                "ev/12.txt:3:10 W022 flag 4 is tested, and no input sets it",
                "12.csv:2:1 W020 the table starts script 77, and no input is script 77",
            }));
  EXPECT_EQ(placed, (std::vector<bool>{true, false, false, true, false}));
}

TEST(CrossFileWarnings, EachFileIsToldItsConditionsAndFlagsFromTheValuesOfTheWholeScenario) {
  CheckOptions options;
  options.language = Language::english;
  // 1.txt gives flag 1 the value 2 and flag 7 the value 1; 2.txt and 3.txt test flag 1, nothing reads 7.
  // An entry script, 3 is named: no W023.
  options.entry_scripts = {3};
  const std::vector<std::string> files = {"1.txt", "2.txt", "3.txt"};
  const std::vector<std::string> sources = {"FLAGSET 1, 2\r\nFLAGSET 7, 1\r\nFLAGSET 7, 3\r\n",
                                            "IF (FLAG(1) == 1)\r\nENDIF\r\n",
                                            "IF (FLAG(1) == 2)\r\nENDIF\r\n"};
  std::vector<bool> placed;
  EXPECT_EQ(told_file_by_file(files, sources, options, placed), std::vector<std::string>{})
      << "off by default";
  EXPECT_EQ(placed, (std::vector<bool>{false, false, false}));
  ASSERT_FALSE(options.warnings.apply("-Wcondition-never-holds").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wflag-never-tested").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wunreferenced").has_value());
  const std::vector<std::string> told = told_file_by_file(files, sources, options, placed);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "1.txt:1:1 W023 no GOTO, SELECT answer or table row names script 1",
                      "1.txt:2:9 W027 flag 7 is set, and no input tests it or reads it into another flag",
                      "2.txt:1:1 W023 no GOTO, SELECT answer or table row names script 2",
                      "2.txt:1:4 W026 this condition holds in no run: flag 1 can only be 0 or 2",
                  }));
  EXPECT_EQ(placed, (std::vector<bool>{true, true, false}));
  // The whole index tells the same, kind by kind.
  ScenarioIndex index;
  for (std::size_t i = 0; i < files.size(); ++i) {
    index.add_script(index_script(files[i], sources[i]));
  }
  std::vector<std::string> whole = described(cross_file_warnings(index, options));
  std::vector<std::string> sorted = told;
  std::sort(whole.begin(), whole.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(whole, sorted);
}

TEST(CrossFileWarnings, TheProjectsEntryScriptsStartTheScenarioBesideTheTables) {
  CheckOptions options;
  options.language = Language::english;
  ASSERT_FALSE(options.warnings.apply("-Wunreachable").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wunreferenced").has_value());
  // No table: 1 leads to 2, 4 to 3 and 3 to 2. Nothing names 1 or 4.
  ScenarioIndex index;
  index.add_script(index_script("1.txt", "GOTO 2\r\n"));
  index.add_script(index_script("2.txt", "NONE\r\n"));
  index.add_script(index_script("3.txt", "GOTO 2\r\n"));
  index.add_script(index_script("4.txt", "GOTO 3\r\n"));
  EXPECT_EQ(described(cross_file_warnings(index, options)),
            (std::vector<std::string>{"1.txt:1:1 W023 no GOTO, SELECT answer or table row names script 1",
                                      "4.txt:1:1 W023 no GOTO, SELECT answer or table row names script 4"}));
  // 1 an entry point: it is named, and 2 is reached; 3 is named by 4 and reached by nothing.
  options.entry_scripts = {1};
  EXPECT_EQ(described(cross_file_warnings(index, options)),
            (std::vector<std::string>{
                "4.txt:1:1 W023 no GOTO, SELECT answer or table row names script 4",
                "3.txt:1:1 W025 no path of GOTOs and answers from an entry point (a table's script row, "
                "evkit.toml's entry) reaches script 3"}));
  options.entry_scripts = {1, 4};
  EXPECT_EQ(described(cross_file_warnings(index, options)), std::vector<std::string>{});
}

// The values each flag can hold, worked out by hand: flag 1 is set to 2 (and starts at 0), flag 2 only
// to 1, flag 3 from flag 1, flag 4 by addition, flag 6 to 65538 (the record keeps 2); flag 5 is never set.
ScenarioIndex flag_scenario() {
  ScenarioIndex index;
  index.add_script(index_script("1.txt",
                                "FLAGSET 1, 2\r\n"
                                "FLAGSET 2, 1\r\n"
                                "FLAGSET 3, FLAG1\r\n"
                                "FLAGADD 4, 1\r\n"
                                "FLAGSET 6, 65538\r\n"));
  index.add_script(index_script("2.txt",
                                "IF (FLAG(1) == 2)\r\n"       // 2 is set in 1.txt: no warning
                                "IF (FLAG(2) == 2)\r\n"       // only 0 or 1
                                "IF (FLAG(3) == 7)\r\n"       // from another flag: any value
                                "IF (FLAG(4) == 9)\r\n"       // by arithmetic: any value
                                "IF (FLAG(6) == 2)\r\n"       // 65538 is kept as 2
                                "IF (FLAG(1) == 258)\r\n"     // the number is kept as 2
                                "IF (FLAG(1) < 0)\r\n"        // 0 and 2 are not below 0
                                "IF (FLAG(2) <= 0)\r\n"       // 0 is
                                "IF (ITEM1(5) == 3)\r\n"      // an item: any value
                                "IF (FLAG(5) > FLAG(1))\r\n"  // 0 is above neither 0 nor 2
                                "IF (FLAG(1) > FLAG(5))\r\n"  // 2 is above 0
                                "IF (1 == 2)  // evkit: ignore W026\r\n"
                                "IF (2 >= 1)\r\n"
                                "IF (3 < 2)\r\n"
                                "ENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\n"
                                "ENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\nENDIF\r\n"));
  return index;
}

TEST(CrossFileWarnings, ConditionsThatNoValueTheScriptsGiveMakesHold) {
  CheckOptions options;
  options.language = Language::english;
  EXPECT_EQ(described(cross_file_warnings(flag_scenario(), options)),
            std::vector<std::string>{"2.txt:10:10 W022 flag 5 is tested, and no input sets it"})
      << "off by default";
  ASSERT_FALSE(options.warnings.apply("-Wcondition-never-holds").has_value());
  ASSERT_FALSE(options.warnings.apply("-Wno-flag-never-set").has_value());
  EXPECT_EQ(described(cross_file_warnings(flag_scenario(), options)),
            (std::vector<std::string>{
                "2.txt:2:4 W026 this condition holds in no run: flag 2 can only be 0 or 1",
                "2.txt:7:4 W026 this condition holds in no run: flag 1 can only be 0 or 2",
                "2.txt:10:4 W026 this condition holds in no run: flag 5 can only be 0; flag 1 can only be 0 "
                "or 2",
                "2.txt:14:4 W026 this condition holds in no run: it compares two numbers",
            }));
  options.language = Language::japanese;
  const std::vector<Diagnostic> japanese = cross_file_warnings(flag_scenario(), options);
  ASSERT_EQ(japanese.size(), 4u);
  EXPECT_EQ(japanese[0].message,
            reinterpret_cast<const char*>(
                u8"この条件はどの実行でも成り立ちません。フラグ 2 がとりうる値は 0、1 だけです。"));
}

TEST(CrossFileWarnings, FlagsSetThatNothingReads) {
  CheckOptions options;
  options.language = Language::english;
  // Flag 7 is set in both files and read by nothing: told once in each. Flag 8 is read into flag 9, and
  // flag 9 is tested: neither is told.
  ScenarioIndex index;
  index.add_script(index_script("10.txt",
                                "FLAGSET 7, 1\r\n"
                                "FLAGADD 7, 1\r\n"
                                "FLAGSET 8, 1\r\n"
                                "FLAGSET 9, FLAG8\r\n"
                                "IF (FLAG(9) == 1)\r\nENDIF\r\n"));
  index.add_script(index_script("11.txt", "WAIT 1\r\nFLAGMUL 7, 3\r\n"));
  EXPECT_EQ(described(cross_file_warnings(index, options)), std::vector<std::string>{}) << "off by default";
  ASSERT_FALSE(options.warnings.apply("-Wflag-never-tested").has_value());
  EXPECT_EQ(described(cross_file_warnings(index, options)),
            (std::vector<std::string>{
                "10.txt:1:9 W027 flag 7 is set, and no input tests it or reads it into another flag",
                "11.txt:2:9 W027 flag 7 is set, and no input tests it or reads it into another flag"}));
}

namespace {

// The numbers a check's first pass folds into the digest: the targets, the flags and the conditions.
std::string numbers_of(const ScriptFacts& facts) {
  std::string text = std::to_string(facts.number);
  text += ":";
  for (const ScriptLink& link : facts.links) {
    text += " goto ";
    text += std::to_string(link.target);
  }
  for (const FlagUse& use : facts.flags) {
    text += use.sets ? " set " : " test ";
    text += std::to_string(use.flag);
    if (use.value) {
      text += "=";
      text += std::to_string(*use.value);
    }
  }
  for (const ConditionUse& condition : facts.conditions) {
    text += " if ";
    text += std::to_string(condition.operands[0].value);
    text += " ";
    text += std::to_string(condition.comparison);
    text += " ";
    text += std::to_string(condition.operands[1].value);
  }
  return text;
}

}  // namespace

TEST(CrossFileWarnings, TheCheckOfAScriptKeepsWhatItsNumbersAreReadFrom) {
  const std::vector<std::pair<std::string, std::string>> scripts = {
      {"ev/12.txt",
       "FLAGSET 3,1\r\nFLAGADD 5,FLAG6\r\nIF (FLAG(3) == 1)\r\nIF (FLAG(4) < 2)\r\nENDIF\r\nENDIF\r\n"
       "SELECT \"q\", \"a\", 13, \"b\", 99\r\nGOTO 13\r\n"},
      {"ev/13.txt", "  // a comment\r\n\tGOTO 12  // evkit: ignore W020\r\n"},
      {"ev/14.txt", "GOTO 12\r\nNONE\r\n"},  // nothing may follow a GOTO: it does not compile
  };
  for (const auto& [path, source] : scripts) {
    std::optional<CompiledScript> compiled;
    CheckOptions options;
    check_bytes(path, std::span(reinterpret_cast<const unsigned char*>(source.data()), source.size()),
                options, compiled);
    EXPECT_EQ(compiled.has_value(), path != "ev/14.txt") << path;
    EXPECT_EQ(numbers_of(index_script(path, source, IndexDetail::numbers, compiled ? &*compiled : nullptr)),
              numbers_of(index_script(path, source, IndexDetail::numbers)))
        << path;
  }
  EXPECT_EQ(numbers_of(index_script("ev/12.txt", scripts[0].second, IndexDetail::numbers)),
            "12: goto 13 goto 99 goto 13 set 3=1 set 5 test 6 test 3 test 4 if 3 0 1 if 4 3 2");
}

TEST(CrossFileWarnings, ATableIsToldInTwoPartsAsAWhole) {
  CheckOptions options;
  options.language = Language::english;
  const std::vector<std::string> files = {"ev/5.txt", "start.csv"};
  const std::string table = "5,0,1\n9,0,1 // evkit: ignore W020\n,1,2,3\n8,0,1\n";
  ScenarioConnections connections(std::vector<std::string_view>(files.begin(), files.end()), options);
  connections.add_script(0, index_script(files[0], "NONE\r\n", IndexDetail::numbers));
  connections.add_table(1, index_table(files[1], table, IndexDetail::numbers));
  connections.finish();
  const TableFacts facts = index_table(files[1], table, IndexDetail::connections);
  std::vector<Diagnostic> parts;
  connections.table_undefined_scripts(
      1, facts, options, [&](Diagnostic&& diagnostic) { parts.push_back(std::move(diagnostic)); });
  for (Diagnostic& diagnostic : connections.table_warnings_besides(1, options)) {
    parts.push_back(std::move(diagnostic));
  }
  const std::vector<std::string> whole = {
      "start.csv:4:1 W020 the table starts script 8, and no input is script 8",
      "start.csv:1:1 W024 the file name does not begin with a number: the table compiles to area0.dat"};
  EXPECT_EQ(described(connections.table_warnings(1, &facts, options)), whole);
  EXPECT_EQ(described(parts), whole);
}
