// The warnings across files, on a small scenario held in memory.

#include "scenario/cross_file.h"

#include <gtest/gtest.h>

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
                "4.txt:1:1 W025 no path of GOTOs and answers from a table's script row reaches script 4",
                "5.txt:1:1 W025 no path of GOTOs and answers from a table's script row reaches script 5"}));
  // With no table nothing is known to start the scenario.
  ScenarioIndex untabled;
  untabled.add_script(index_script("4.txt", "GOTO 5\r\n"));
  untabled.add_script(index_script("5.txt", "GOTO 4\r\n"));
  EXPECT_EQ(described(cross_file_warnings(untabled, options)), std::vector<std::string>{});
}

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
  ScenarioConnections connections(std::vector<std::string_view>(files.begin(), files.end()));
  for (std::size_t slot = 0; slot < sources.size(); ++slot) {
    if (is_table_path(files[slot])) {
      connections.add_table(slot, index_table(files[slot], sources[slot], IndexDetail::numbers));
    } else {
      connections.add_script(slot, index_script(files[slot], sources[slot], IndexDetail::numbers));
    }
  }
  connections.finish();
  std::vector<std::string> told;
  std::vector<bool> placed;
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
  EXPECT_EQ(placed, (std::vector<bool>{true, false, false, true, false}));
  EXPECT_EQ(told, (std::vector<std::string>{
                      "ev/12.txt:8:27 W020 SELECT leads to script 99, and no input is script 99",
                      "ev/12.txt:3:10 W022 flag 4 is tested, and no input sets it",
                      "12.csv:2:1 W020 the table starts script 77, and no input is script 77",
                  }));
}
