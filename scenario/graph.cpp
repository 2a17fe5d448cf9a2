/*
 * Builds a graph of the scripts and the links between them, cuts it down to what one script leads
 * to, and writes it as DOT text. flow_graph() makes the nodes, edges and entries from the index
 * and asks reachable_scripts() which nodes to mark. graph_from() copies part of such a graph,
 * marks included, and graph_dot() prints a whole graph or a part alike. The nodes must stay sorted
 * by number, since node() finds them by binary search.
 */
#include "scenario/graph.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "scenario/cross_file.h"

namespace {

// A DOT quoted string: quotes and backslashes escaped, a line break as DOT's centred "\n", and "&" as
// "&amp;", since Graphviz reads entities in every label ("&amp;" written would be drawn as "&").
std::string dot_quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '&') {
      quoted += "&amp;";
    } else if (c != '\r') {
      // A carriage return is dropped, so a CR LF pair gives one break in the label.
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace

const FlowNode* FlowGraph::node(std::int32_t number) const {
  const auto found = std::lower_bound(nodes.begin(), nodes.end(), number,
                                      [](const FlowNode& node, std::int32_t n) { return node.number < n; });
  // The pointer leads into `nodes`, so it is good only until that vector changes. A number past
  // the last node gives end(), which must be ruled out before it is read.
  return found != nodes.end() && found->number == number ? &*found : nullptr;
}

// Without a slash, find() gives npos and the whole text is returned. The result is a view into
// `text`, so flow_graph() copies it into the label.
std::string_view first_message_line(std::string_view text) { return text.substr(0, text.find('/')); }

FlowGraph flow_graph(const ScenarioIndex& index, const std::vector<std::int32_t>& entries) {
  std::map<std::int32_t, FlowNode> nodes;
  FlowGraph graph;
  for (const ScriptFacts& script : index.scripts) {
    FlowNode& node = nodes[script.number];
    node.number = script.number;
    // The count is 0 only for the first script of a number, so that one alone can give the label;
    // later ones just raise the count.
    if (node.files++ == 0 && !script.messages.empty()) {
      node.label = std::string(first_message_line(script.messages.front().text));
    }
  }
  // Adds a missing node for a number that has none yet. It may run only once every script has its
  // node, or a script linked to from an earlier one would be marked missing.
  auto reach = [&nodes](std::int32_t number) {
    if (!nodes.contains(number)) {
      nodes[number] = {.number = number, .label = {}, .missing = true, .files = 0};
    }
  };
  // Scripts sharing a number are one node; their links are taken in file order.
  for (const ScriptFacts& script : index.scripts) {
    for (const ScriptLink& link : script.links) {
      reach(link.target);
      graph.edges.push_back({script.number, link.target, link.kind, link.text});
    }
  }
  // Stable, so that the links of one script keep their order while those of scripts sharing a
  // number come together.
  std::stable_sort(graph.edges.begin(), graph.edges.end(),
                   [](const FlowEdge& a, const FlowEdge& b) { return a.from < b.from; });
  for (const TableFacts& table : index.tables) {
    for (const TriggerEntry& trigger : table.triggers) {
      reach(trigger.script_id);
      graph.entries.push_back({table.number, trigger.script_id, trigger.trigger_type, trigger.priority});
    }
  }
  if (const std::optional<std::set<std::int32_t>> reached = reachable_scripts(index, entries);
      reached.has_value()) {
    for (auto& [number, node] : nodes) {
      // The reached numbers are low 16 bits, so the node's number is cut the same way: 65548
      // (0x1000C) is looked up as 12.
      node.unreachable = !node.missing && !reached->contains(number & 0xFFFF);
    }
  }
  for (auto& [number, node] : nodes) {
    // The map gives its nodes in ascending number, the order node() relies on.
    graph.nodes.push_back(std::move(node));
  }
  return graph;
}

std::optional<FlowGraph> graph_from(const FlowGraph& graph, std::int32_t from, std::int32_t depth) {
  if (graph.node(from) == nullptr) {
    return std::nullopt;
  }
  std::multimap<std::int32_t, std::int32_t> successors;
  for (const FlowEdge& edge : graph.edges) {
    successors.emplace(edge.from, edge.to);
  }
  // Holds the fewest links from `from` to each number and doubles as the record of those visited,
  // so a loop of links ends. Taking the queue from its front is what makes the first count found
  // the smallest.
  std::map<std::int32_t, std::int32_t> steps{{from, 0}};
  std::deque<std::int32_t> queue{from};
  while (!queue.empty()) {
    const std::int32_t number = queue.front();
    queue.pop_front();
    const std::int32_t next_steps = steps[number] + 1;
    // A negative depth sets no limit. With depth 1 and links 12 to 13 to 14, 13 is kept at step 1,
    // but its own links would be step 2, so 14 is left out.
    if (depth >= 0 && next_steps > depth) {
      continue;
    }
    const auto [first, last] = successors.equal_range(number);
    for (auto it = first; it != last; ++it) {
      if (steps.emplace(it->second, next_steps).second) {
        queue.push_back(it->second);
      }
    }
  }
  FlowGraph part;
  for (const FlowNode& node : graph.nodes) {
    if (steps.contains(node.number)) {
      part.nodes.push_back(node);
    }
  }
  for (const FlowEdge& edge : graph.edges) {
    // A link between two kept scripts stays even if the walk never followed it: at depth 1 from
    // 12, with 12 leading to 13 and 14, a link from 13 to 14 is still drawn.
    if (steps.contains(edge.from) && steps.contains(edge.to)) {
      part.edges.push_back(edge);
    }
  }
  for (const FlowEntry& entry : graph.entries) {
    if (steps.contains(entry.script)) {
      part.entries.push_back(entry);
    }
  }
  return part;
}

// digraph scenario {
//   "a12" [label="area 12", shape=cds];                          an area table
//   "s12" [label="12\nfirst line"];                               a script
//   "s13" [label="13\nmissing", class=missing, style=dashed];     a number no file holds
//   "s14" [label="14", style="rounded,filled,dashed", ...];       a script no entry point reaches
//   "a12" -> "s1001" [label="type 0\npriority 10"];              a script row
//   "s12" -> "s13" [label="answer"];                              a SELECT answer; a GOTO is bold
// }
std::string graph_dot(const FlowGraph& graph) {
  std::string dot =
      "digraph scenario {\n"
      "  graph [rankdir=LR, fontname=\"sans-serif\"];\n"
      "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
      "  edge [fontname=\"sans-serif\", fontsize=10];\n";
  if (std::any_of(graph.nodes.begin(), graph.nodes.end(),
                  [](const FlowNode& node) { return node.unreachable; })) {
    dot +=
        "  graph [label=" +
        dot_quoted("grey, dashed: scripts that no path from an entry point (a table's script row) reaches") +
        ", labelloc=b];\n";
  }
  std::set<std::int32_t> areas;
  for (const FlowEntry& entry : graph.entries) {
    // An area with several rows is declared once. The "a" and "s" prefixes keep area 12 and script
    // 12 apart as DOT names.
    if (areas.insert(entry.area).second) {
      const std::string area = std::to_string(entry.area);
      dot += "  \"a" + area + "\" [label=" + dot_quoted("area " + area) + ", shape=cds];\n";
    }
  }
  for (const FlowNode& node : graph.nodes) {
    const std::string number = std::to_string(node.number);
    dot += "  \"s" + number + "\" [label=";
    if (node.missing) {
      // The line break here is a real one, which dot_quoted() turns into DOT's escape; one escaped
      // by hand would have its backslash doubled.
      dot += dot_quoted(number + "\nmissing") + ", style=dashed, color=red, fontcolor=red];\n";
    } else {
      dot += dot_quoted(node.label.empty() ? number : number + "\n" + node.label) +
             (node.unreachable
                  ? ", style=\"rounded,filled,dashed\", fillcolor=\"#e4e4e4\", color=\"#666666\"];\n"
                  : "];\n");
    }
  }
  for (const FlowEntry& entry : graph.entries) {
    dot += "  \"a" + std::to_string(entry.area) + "\" -> \"s" + std::to_string(entry.script) + "\" [label=" +
           dot_quoted("type " + std::to_string(entry.trigger_type) + "\npriority " +
                      std::to_string(entry.priority)) +
           ", style=dotted];\n";
  }
  for (const FlowEdge& edge : graph.edges) {
    dot += "  \"s" + std::to_string(edge.from) + "\" -> \"s" + std::to_string(edge.to) + "\"";
    dot += edge.kind == LinkKind::go_to ? " [style=bold];\n" : " [label=" + dot_quoted(edge.text) + "];\n";
  }
  dot += "}\n";
  return dot;
}
