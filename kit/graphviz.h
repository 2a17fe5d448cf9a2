#pragma once
// Graphviz's dot, run to turn DOT into SVG or PNG. It is looked for on PATH when it is needed, so that
// evkit runs without Graphviz for everything else.

#include <string>

// The full path of a program found on PATH (on Windows also with ".exe"), or empty.
std::string find_on_path(const std::string& program);

// Draws the DOT text in the format ("svg", "png") with the dot program at `dot` into `drawn`; empty on
// success, else what went wrong.
std::string render_dot(const std::string& dot, const std::string& dot_text, const std::string& format,
                       std::string& drawn);
