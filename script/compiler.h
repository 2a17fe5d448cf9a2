#pragma once
// The line compiler: each normalised line's command name is looked up and its parameters handed to the
// command's encoder; every line's code goes to report_code, and the first error stops the run.

#include <string>
#include <string_view>

#include "commands/script_run.h"
#include "language/command_table.h"

// Compiles every line of run.source into run.image and stores the image's length in its header. False
// after a stop (the stop sequence has then run).
bool compile_script(ScriptRun& run);

// The line logged before code 109 for an image of `length` bytes.
std::string image_too_large_line(std::int32_t length);

// Compiles the line that starts `line` (which runs on to the end of the normalised text). A refusal is
// recorded in run.failure, its place counted from the start of `line`.
MessageCode compile_line(std::string_view line, ScriptRun& run);

// Runs the command's encoder, unless a GOTO has already compiled.
MessageCode dispatch_command(const Command& command, std::string_view parameters, ScriptRun& run);
