#pragma once
// evkit graph: the flow of the scripts under the paths as Graphviz DOT, or drawn by Graphviz as SVG or PNG.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_graph_command();
