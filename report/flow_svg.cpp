/*
 * Places the scripts and areas of a flow graph on a grid and writes them out as one SVG string.
 * Layout does all the placing in its constructor and is only read afterwards; put_edge and
 * put_node take the boxes it hands out and append their elements to the same string. flow_svg
 * writes the edges first and the nodes last, so that the boxes cover the curves where they cross.
 * Labels, titles and links are escaped as they are appended, so callers pass them plain.
 */
#include "report/flow_svg.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "report/html.h"

namespace {

// Pixels. Columns start 176 + 96 = 272 apart, rows 44 + 18 = 62 apart.
constexpr int kWidth = 176;
constexpr int kHeight = 44;
constexpr int kColumnGap = 96;
constexpr int kRowGap = 18;
constexpr int kMargin = 16;
constexpr std::size_t kLabelCharacters = 11;  // of a node's first line: a full-width character is ~13px
// Only the drawn label is cut to this length; the title of the edge keeps the whole text.
constexpr std::size_t kEdgeCharacters = 8;

// The top left corner of a node; every node is kWidth by kHeight.
struct Box {
  int x = 0;
  int y = 0;
};

// The columns of the drawing: areas in column 0, scripts from column 1 on, in breadth-first order from
// the scripts the tables start, then from the scripts nothing leads to, then from any left over.
class Layout {
 public:
  explicit Layout(const FlowGraph& graph) {
    for (const FlowEdge& edge : graph.edges) {
      successors_.emplace(edge.from, edge.to);
    }
    std::set<std::int32_t> led_to;
    for (const FlowEdge& edge : graph.edges) {
      led_to.insert(edge.to);
    }
    for (const FlowEntry& entry : graph.entries) {
      if (!areas_.contains(entry.area)) {
        areas_[entry.area] = place(0);
      }
    }
    // Without areas the scripts move into column 0, so that no empty column stays at the left.
    const int first_column = areas_.empty() ? 0 : 1;
    std::vector<std::int32_t> roots;
    for (const FlowEntry& entry : graph.entries) {
      roots.push_back(entry.script);
    }
    // A script keeps the place the first walk to meet it gives, so the order of the three walks
    // decides the columns.
    walk(roots, first_column);
    for (const FlowNode& node : graph.nodes) {
      if (!led_to.contains(node.number)) {
        walk({node.number}, first_column);
      }
    }
    // What is left lies on a loop nothing enters, or behind one. With just 5 -> 6 -> 5 both
    // scripts are led to, so the walks above pass them by; this one puts the first of them in the
    // first column and the other beside it.
    for (const FlowNode& node : graph.nodes) {
      walk({node.number}, first_column);
    }
  }

  // Throws std::out_of_range for a script no walk has placed, so an edge has to start at a node or
  // an entry of the graph.
  const Box& script(std::int32_t number) const { return scripts_.at(number); }
  const Box& area(std::int32_t number) const { return areas_.at(number); }
  // The last column has no gap after it: 3 columns give 32 + 3 * 272 - 96 = 752.
  int width() const {
    return kMargin * 2 + static_cast<int>(rows_.size()) * (kWidth + kColumnGap) - kColumnGap;
  }
  int height() const {
    const int rows = rows_.empty() ? 0 : *std::max_element(rows_.begin(), rows_.end());
    return kMargin * 2 + rows * (kHeight + kRowGap) - kRowGap;
  }

 private:
  // Takes the next free row of a column, adding the column first if it is new. The second node of
  // column 1 gets x = 16 + 272 = 288 and y = 16 + 62 = 78.
  Box place(int column) {
    if (rows_.size() <= static_cast<std::size_t>(column)) {
      rows_.resize(column + 1, 0);
    }
    const int row = rows_[column]++;
    return {kMargin + column * (kWidth + kColumnGap), kMargin + row * (kHeight + kRowGap)};
  }

  // Breadth first from all roots together. A script goes into scripts_ when it is queued, not when
  // it is taken out, so that two ways to it still give one box and a loop comes to an end.
  void walk(const std::vector<std::int32_t>& roots, int column) {
    std::deque<std::pair<std::int32_t, int>> queue;
    for (const std::int32_t root : roots) {
      if (!scripts_.contains(root)) {
        scripts_[root] = place(column);
        queue.emplace_back(root, column);
      }
    }
    while (!queue.empty()) {
      // Copied, since pop_front destroys the element.
      const auto [number, at] = queue.front();
      queue.pop_front();
      const auto [first, last] = successors_.equal_range(number);
      for (auto it = first; it != last; ++it) {
        if (!scripts_.contains(it->second)) {
          scripts_[it->second] = place(at + 1);
          queue.emplace_back(it->second, at + 1);
        }
      }
    }
  }

  std::multimap<std::int32_t, std::int32_t> successors_;
  std::map<std::int32_t, Box> scripts_;
  std::map<std::int32_t, Box> areas_;
  std::vector<int> rows_;  // nodes placed in each column
};

// A curve from the right side of one box to the left side of the other, its label at the middle.
void put_edge(std::string& svg, const Box& from, const Box& to, std::string_view css_class,
              std::string_view label, std::string_view title) {
  const int x1 = from.x + kWidth;
  const int y1 = from.y + kHeight / 2;
  const int x2 = to.x;
  const int y2 = to.y + kHeight / 2;
  // How far the control points lie right of the start and left of the end. Between neighbouring
  // columns the distance is 96 and a third of it 32, so the minimum of 40 applies. An edge back to
  // an earlier column also leaves on the right and arrives from the left.
  const int bend = std::max(40, std::abs(x2 - x1) / 3);
  svg += "<g class=\"" + std::string(css_class) + "\"><title>" + escaped(title) + "</title><path d=\"M" +
         std::to_string(x1) + ' ' + std::to_string(y1) + " C" + std::to_string(x1 + bend) + ' ' +
         std::to_string(y1) + ' ' + std::to_string(x2 - bend) + ' ' + std::to_string(y2) + ' ' +
         std::to_string(x2) + ' ' + std::to_string(y2) + "\" marker-end=\"url(#arrow)\"/>";
  if (!label.empty()) {
    // Cut first, then escaped: a cut through escaped text could split a character reference.
    svg += "<text x=\"" + std::to_string((x1 + x2) / 2) + "\" y=\"" + std::to_string((y1 + y2) / 2 - 3) +
           "\">" + escaped(shortened(label, kEdgeCharacters)) + "</text>";
  }
  svg += "</g>\n";
}

// A box with one or two lines, linked when `href` is not empty.
void put_node(std::string& svg, const Box& box, std::string_view css_class, std::string_view href,
              std::string_view first, std::string_view second, std::string_view title) {
  svg += "<g class=\"" + std::string(css_class) + "\">";
  if (!href.empty()) {
    svg += "<a href=\"" + escaped(href) + "\">";
  }
  svg += "<title>" + escaped(title) + "</title><rect x=\"" + std::to_string(box.x) + "\" y=\"" +
         std::to_string(box.y) + "\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(kHeight) + "\" rx=\"6\"/><text x=\"" + std::to_string(box.x + 8) + "\" y=\"" +
         std::to_string(box.y + 18) + "\" class=\"number\">" + escaped(first) + "</text>";
  if (!second.empty()) {
    svg += "<text x=\"" + std::to_string(box.x + 8) + "\" y=\"" + std::to_string(box.y + 36) + "\">" +
           escaped(shortened(second, kLabelCharacters)) + "</text>";
  }
  // The link is closed only if one was opened, and before its group, to keep the tags nested.
  svg += href.empty() ? "</g>\n" : "</a></g>\n";
}

}  // namespace

std::string flow_svg(const FlowGraph& graph, const FlowLinks& links) {
  const Layout layout(graph);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"flow\" width=\"" +
                    std::to_string(layout.width()) + "\" height=\"" + std::to_string(layout.height()) +
                    "\" viewBox=\"0 0 " + std::to_string(layout.width()) + ' ' +
                    std::to_string(layout.height()) +
                    "\">\n<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" "
                    "markerWidth=\"7\" markerHeight=\"7\" orient=\"auto\"><path d=\"M0 0 L10 5 L0 10 z\"/>"
                    "</marker></defs>\n";
  for (const FlowEntry& entry : graph.entries) {
    // Serves as label and as part of the title. As a label, "type 3, priority 5" is cut to "type
    // 3, ...".
    const std::string trigger =
        "type " + std::to_string(entry.trigger_type) + ", priority " + std::to_string(entry.priority);
    put_edge(
        svg, layout.area(entry.area), layout.script(entry.script), "entry", trigger,
        "area " + std::to_string(entry.area) + " starts " + std::to_string(entry.script) + ": " + trigger);
  }
  for (const FlowEdge& edge : graph.edges) {
    const std::string way = std::to_string(edge.from) + " -> " + std::to_string(edge.to);
    if (edge.kind == LinkKind::go_to) {
      put_edge(svg, layout.script(edge.from), layout.script(edge.to), "goto", {}, way + ": GOTO");
    } else {
      put_edge(svg, layout.script(edge.from), layout.script(edge.to), "answer", edge.text,
               way + ": " + edge.text);
    }
  }
  // An area can have several entries, each with its own curve, but it has one box.
  std::set<std::int32_t> areas;
  for (const FlowEntry& entry : graph.entries) {
    if (areas.insert(entry.area).second) {
      const std::string name = "area " + std::to_string(entry.area);
      put_node(svg, layout.area(entry.area), "area", links.area(entry.area), name, {}, name);
    }
  }
  for (const FlowNode& node : graph.nodes) {
    const std::string number = std::to_string(node.number);
    // A missing script has no page, so its box gets an empty link and the word "missing" in place
    // of a label.
    if (node.missing) {
      put_node(svg, layout.script(node.number), "script missing", {}, number, "missing",
               "no file holds script " + number);
    } else {
      const std::string shown = node.label.empty() ? number : number + ": " + node.label;
      put_node(svg, layout.script(node.number), node.unreachable ? "script unreachable" : "script",
               links.script(node.number), number, node.label,
               node.unreachable ? shown + " (no path from a table's script row reaches it)" : shown);
    }
  }
  svg += "</svg>\n";
  return svg;
}
