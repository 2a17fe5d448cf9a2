// The flow graph of a scenario, its DOT text and its cut around one script; the files a scenario is
// read from.

#include <gtest/gtest.h>

#include <filesystem>

#include "decompile/decompile.h"
#include "scenario/graph.h"
#include "scenario/load.h"
#include "support/test_support.h"

namespace {

// Three scripts (two of them claim 13) and a table: answers to 13 and to 99, which no file holds, GOTOs
// back to 12 and on to 14, which no file holds either.
ScenarioIndex small_scenario() {
  ScenarioIndex index;
  index.add_script(index_script("ev/12.txt",
                                "NAME 1\r\n"
                                "MSG \"Hello/there\"\r\n"
                                "SELECT \"Where?\", \"Left\\\", 13, \"Right\", 99\r\n"
                                "GOTO 13\r\n"));
  index.add_script(index_script("ev/13.txt", "MSG \"Only\"\r\nGOTO 12\r\n"));
  index.add_script(index_script("ev/13_copy.txt", "MSG \"Other\"\r\nGOTO 14\r\n"));
  index.add_table(index_table("areas/5.csv", "13,0,10\r\n,1,2,0,0\r\n12,2,300\r\n"));
  return index;
}

std::vector<std::int32_t> numbers(const FlowGraph& graph) {
  std::vector<std::int32_t> found;
  for (const FlowNode& node : graph.nodes) {
    found.push_back(node.number);
  }
  return found;
}

TEST(FlowGraph, DotHasANodePerNumberAnEdgePerLinkAndTheTablesAsWaysIn) {
  // Nodes by number, the first file of a number giving its label; the area's rows in row order (a
  // priority above 255 stored as 255); the links by script in source order, a GOTO bold; the answer's
  // backslash escaped.
  EXPECT_EQ(graph_dot(flow_graph(small_scenario())),
            "digraph scenario {\n"
            "  graph [rankdir=LR, fontname=\"sans-serif\"];\n"
            "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
            "  edge [fontname=\"sans-serif\", fontsize=10];\n"
            "  \"a5\" [label=\"area 5\", shape=cds];\n"
            "  \"s12\" [label=\"12\\nHello\"];\n"
            "  \"s13\" [label=\"13\\nOnly\"];\n"
            "  \"s14\" [label=\"14\\nmissing\", style=dashed, color=red, fontcolor=red];\n"
            "  \"s99\" [label=\"99\\nmissing\", style=dashed, color=red, fontcolor=red];\n"
            "  \"a5\" -> \"s13\" [label=\"type 0\\npriority 10\", style=dotted];\n"
            "  \"a5\" -> \"s12\" [label=\"type 2\\npriority 255\", style=dotted];\n"
            "  \"s12\" -> \"s13\" [label=\"Left\\\\\"];\n"
            "  \"s12\" -> \"s99\" [label=\"Right\"];\n"
            "  \"s12\" -> \"s13\" [style=bold];\n"
            "  \"s13\" -> \"s12\" [style=bold];\n"
            "  \"s13\" -> \"s14\" [style=bold];\n"
            "}\n");
}

TEST(FlowGraph, WhatNoEntryPointReachesIsGreyWhenATableStartsTheScenario) {
  // Area 1 starts 1, which leads to 2; 3 (named by nothing) leads to 4 and to 9, which no file holds.
  ScenarioIndex index;
  index.add_script(index_script("1.txt", "GOTO 2\r\n"));
  index.add_script(index_script("2.txt", "ADV\r\n"));
  index.add_script(index_script("3.txt", "SELECT \"Q\", \"A\", 4, \"B\", 9\r\n"));
  index.add_script(index_script("4.txt", "ADV\r\n"));
  ScenarioIndex untabled = index;
  index.add_table(index_table("1.csv", "1,0,10\r\n"));
  const std::string grey = ", style=\"rounded,filled,dashed\", fillcolor=\"#e4e4e4\", color=\"#666666\"];\n";
  EXPECT_EQ(graph_dot(flow_graph(index)),
            "digraph scenario {\n"
            "  graph [rankdir=LR, fontname=\"sans-serif\"];\n"
            "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
            "  edge [fontname=\"sans-serif\", fontsize=10];\n"
            "  graph [label=\"grey, dashed: scripts that no path from an entry point (a table's script row) "
            "reaches\", labelloc=b];\n"
            "  \"a1\" [label=\"area 1\", shape=cds];\n"
            "  \"s1\" [label=\"1\"];\n"
            "  \"s2\" [label=\"2\"];\n"
            "  \"s3\" [label=\"3\"" +
                grey + "  \"s4\" [label=\"4\"" + grey +
                "  \"s9\" [label=\"9\\nmissing\", style=dashed, color=red, fontcolor=red];\n"
                "  \"a1\" -> \"s1\" [label=\"type 0\\npriority 10\", style=dotted];\n"
                "  \"s1\" -> \"s2\" [style=bold];\n"
                "  \"s3\" -> \"s4\" [label=\"A\"];\n"
                "  \"s3\" -> \"s9\" [label=\"B\"];\n"
                "}\n");
  // Without a table nothing is known to start the scenario: nothing is grey, and there is no legend.
  for (const FlowNode& node : flow_graph(untabled).nodes) {
    EXPECT_FALSE(node.unreachable) << node.number;
  }
  EXPECT_EQ(graph_dot(flow_graph(untabled)).find("label=\"grey"), std::string::npos);
}

TEST(FlowGraph, FromAScriptTakesWhatItLeadsToWithinTheDepth) {
  const FlowGraph graph = flow_graph(small_scenario());
  struct Case {
    std::int32_t from;
    std::int32_t depth;
    std::vector<std::int32_t> nodes;
    std::size_t edges;
    std::size_t entries;
  };
  const std::vector<Case> cases{
      {12, 0, {12}, 0, 1},
      {12, 1, {12, 13, 99}, 4, 2},  // 13 -> 12 is inside too
      {12, 2, {12, 13, 14, 99}, 5, 2},
      {12, -1, {12, 13, 14, 99}, 5, 2},
      {13, 1, {12, 13, 14}, 4, 2},
      {14, -1, {14}, 0, 0},  // a missing script leads nowhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + " depth " + std::to_string(c.depth));
    const std::optional<FlowGraph> part = graph_from(graph, c.from, c.depth);
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(numbers(*part), c.nodes);
    EXPECT_EQ(part->edges.size(), c.edges);
    EXPECT_EQ(part->entries.size(), c.entries);
  }
  EXPECT_FALSE(graph_from(graph, 7, -1).has_value());
}

TEST(ScenarioInputs, AFolderWalkTakesTheFourKindsSortedAndSkipsHiddenEntries) {
  const ScratchDirectory scratch;
  for (const char* path : {"s/10.txt", "s/2.txt", "s/notes.md", "s/.hidden/3.txt", "s/.4.txt",
                           "s/sub/area7.dat", "s/sub/7.dat", "s/sub/x7.dat", "s/sub/area.dat", "s/t.csv"}) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "");
  }
  // A file named on the command line is taken whatever its name.
  const InputList list = scenario_inputs({"s", "s/notes.md", "nothing/here", "s/2.txt"});
  std::vector<std::pair<std::string, InputKind>> found;
  for (const ScenarioInput& input : list.inputs) {
    found.emplace_back(input.path, input.kind);
  }
  const std::vector<std::pair<std::string, InputKind>> expected{
      {"s/10.txt", InputKind::script},
      {"s/2.txt", InputKind::script},
      {"s/notes.md", InputKind::script},
      {"s/sub/7.dat", InputKind::compiled_script},
      {"s/sub/area7.dat", InputKind::compiled_table},
      {"s/t.csv", InputKind::table},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(list.missing, std::vector<std::string>{"nothing/here"});
}

TEST(ScenarioInputs, ACompiledFileBesideItsOwnSourceIsLeftOut) {
  const ScratchDirectory scratch;
  // 12.dat beside 012.txt and area5.dat beside 5.csv are their outputs; 13.dat has no source, area6.dat
  // none of its number, sub/12.dat none in its folder, and 5.dat is a script, not the table's output.
  for (const char* path : {"s/012.txt", "s/12.dat", "s/13.dat", "s/5.csv", "s/area5.dat", "s/area6.dat",
                           "s/5.dat", "s/sub/12.dat"}) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    write_file(path, "");
  }
  std::vector<std::string> found;
  for (const ScenarioInput& input : scenario_inputs({"s"}).inputs) {
    found.push_back(input.path);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"s/012.txt", "s/13.dat", "s/5.csv", "s/5.dat", "s/area6.dat",
                                             "s/sub/12.dat"}));
}

TEST(ScenarioInputs, EveryFileIsReadAndIndexedCompiledOnesReadBackAndOneThatCannotBeReadSaysWhy) {
  const ScratchDirectory scratch;
  write_file("12.txt", "GOTO 13\r\n");
  write_file("3.csv", "12,0,1\r\n");
  // 13.dat and area4.dat compiled from their sources; 14.dat's header claims more bytes than it has.
  const Compiled script = compile_source(FileKind::script, as_bytes("GOTO 12\r\n"));
  const Compiled table = compile_source(FileKind::area, as_bytes("13,2,7\r\n"));
  ASSERT_TRUE(script.ok && table.ok);
  write_file("13.dat", std::string(script.bytes.begin(), script.bytes.end()));
  write_file("area4.dat", std::string(table.bytes.begin(), table.bytes.end()));
  write_file("14.dat", std::string("\x09\x00", 2));
  const LoadedScenario scenario = load_scenario({{"12.txt", InputKind::script},
                                                 {"3.csv", InputKind::table},
                                                 {"13.dat", InputKind::compiled_script},
                                                 {"area4.dat", InputKind::compiled_table},
                                                 {"14.dat", InputKind::compiled_script},
                                                 {"gone.txt", InputKind::script}},
                                                {.check = true, .check_options = {}, .threads = 2});
  ASSERT_EQ(scenario.files.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(scenario.files[i].problem, "") << scenario.files[i].input.path;
    EXPECT_EQ(scenario.files[i].diagnostics.size(), 0u) << scenario.files[i].input.path;
  }
  EXPECT_TRUE(scenario.files[4].problem.starts_with("cannot be read back into its source: "));
  EXPECT_EQ(scenario.files[5].problem, "no such file or folder");
  ASSERT_EQ(scenario.index.scripts.size(), 2u);
  EXPECT_EQ(scenario.index.scripts[0].links[0].target, 13);
  EXPECT_EQ(scenario.index.scripts[1].number, 13);
  EXPECT_EQ(scenario.index.scripts[1].links[0].target, 12);
  ASSERT_EQ(scenario.index.tables.size(), 2u);
  EXPECT_EQ(scenario.index.tables[0].triggers[0].script_id, 12);
  EXPECT_EQ(scenario.index.tables[1].number, 4);
  EXPECT_EQ(scenario.index.tables[1].triggers[0].script_id, 13);
  EXPECT_EQ(scenario.index.tables[1].triggers[0].trigger_type, 2);
  EXPECT_EQ(scenario.file("3.csv"), &scenario.files[1]);
}

}  // namespace

TEST(FlowGraph, TheProjectsEntryScriptsAreEntryPointsToo) {
  // No table: 3 leads to 4, and 1 to 2. With 3 an entry script, 1 and 2 are grey; without any entry
  // point, nothing is.
  ScenarioIndex index;
  index.add_script(index_script("1.txt", "GOTO 2\r\n"));
  index.add_script(index_script("2.txt", "ADV\r\n"));
  index.add_script(index_script("3.txt", "GOTO 4\r\n"));
  index.add_script(index_script("4.txt", "ADV\r\n"));
  const auto grey = [](const FlowGraph& graph) {
    std::vector<std::int32_t> found;
    for (const FlowNode& node : graph.nodes) {
      if (node.unreachable) {
        found.push_back(node.number);
      }
    }
    return found;
  };
  EXPECT_EQ(grey(flow_graph(index, {3})), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(grey(flow_graph(index, {3, 1})), std::vector<std::int32_t>{});
  EXPECT_EQ(grey(flow_graph(index)), std::vector<std::int32_t>{});
}
