#pragma once
// The encoder of each row of the command table. The table is data; the encoders are bound to its rows
// here, so that the language's description never depends on the code that writes its records.

#include <string_view>

#include "base/messages.h"
#include "commands/script_run.h"
#include "language/command_table.h"

// Checks the parameters and appends the command's record; returns its success code or an error code.
using Encoder = MessageCode (*)(std::string_view parameters, ScriptRun& run, const Command& command);

Encoder encoder_of(const Command& command);
