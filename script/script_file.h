#pragma once
// The compiled script file: the finished image, written under the script's number beside the input.

#include <string>
#include <string_view>

#include "commands/script_run.h"

// The output path for an input path: "\N.dat" in the input's directory (the backslash is the separator
// even when the input used "/"), N read from the start of the input's file name; "N.dat" in the current
// directory for an input path without a directory.
std::string script_file_name(std::string_view input_path);

// Writes run.image to the compiled script file. False after a stop with 102 or 104.
bool write_script_file(std::string_view input_path, ScriptRun& run);
