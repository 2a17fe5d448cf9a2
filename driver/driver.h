#pragma once
// The tool's entry point: echo the arguments, pick the converter by the path's ending, run it.

#include <string_view>

#include "base/log.h"

// code::filter_kind for a path whose last four characters are ".csv", else code::script_kind.
MessageCode detect_input_kind(std::string_view path, Diagnostics& diag);

// Runs the tool over argv and returns the exit status: 1 after any stop, else 0.
int run_driver(int argc, const char* const* argv, Diagnostics& diag);
