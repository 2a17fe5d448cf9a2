#pragma once
// The flow graph drawn as SVG by the report itself, in layers from the ways into the scenario: the area
// tables first, then each script one column right of the first script that leads to it. Quick for
// thousands of scripts, and the same drawing on every machine.

#include <functional>
#include <string>

#include "scenario/graph.h"

struct FlowLinks {
  std::function<std::string(std::int32_t)> script;  // the page of a script number, empty for none
  std::function<std::string(std::int32_t)> area;    // the place of an area's triggers
};

// An <svg> element for an HTML page: every script node links to its page, every area to its triggers.
std::string flow_svg(const FlowGraph& graph, const FlowLinks& links);
