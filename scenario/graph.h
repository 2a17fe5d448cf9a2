#pragma once
// The flow of a scenario: a node per script number (a number that links lead to but no file holds is a
// missing node), an edge per GOTO and per SELECT answer, and the tables' script rows as the ways into
// it. Written as Graphviz DOT here; the report draws it itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scenario/index.h"

struct FlowNode {
  std::int32_t number = 0;
  std::string label;     // UTF-8: the first line of the script's first message; empty when none
  bool missing = false;  // no file holds the script
  // No path from an entry point leads to it (the reachability of warning W025); never set when nothing
  // is known to start the scenario.
  bool unreachable = false;
  std::int32_t files = 0;  // the files that claim the number
};

struct FlowEdge {
  std::int32_t from = 0;
  std::int32_t to = 0;
  LinkKind kind = LinkKind::go_to;
  std::string text;  // UTF-8: the answer's text
};

// A script row of a table: area `area` may start the script under its trigger type and priority.
struct FlowEntry {
  std::int32_t area = 0;
  std::int32_t script = 0;
  std::int32_t trigger_type = 0;
  std::int32_t priority = 0;
};

struct FlowGraph {
  std::vector<FlowNode> nodes;     // by number
  std::vector<FlowEdge> edges;     // by script, then in source order
  std::vector<FlowEntry> entries;  // by table, then in row order
  // The node of that number, or null.
  const FlowNode* node(std::int32_t number) const;
};

// The first line of a message ("/" breaks a message into lines).
std::string_view first_message_line(std::string_view text);

// The flow; `entries` are the project's entry scripts, beside the tables' script rows.
FlowGraph flow_graph(const ScenarioIndex& index, const std::vector<std::int32_t>& entries = {});

// The part of the graph that script `from` leads to in at most `depth` steps (every step with a depth
// below 0): its nodes, the edges between them and the entries into them. Nothing when there is no node
// of that number.
std::optional<FlowGraph> graph_from(const FlowGraph& graph, std::int32_t from, std::int32_t depth);

// The graph as a Graphviz digraph: script nodes "sN", area nodes "aN", labels in UTF-8; the scripts
// that cannot be reached grey, with a legend that says so.
std::string graph_dot(const FlowGraph& graph);
