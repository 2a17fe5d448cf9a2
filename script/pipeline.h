#pragma once
// The whole conversion of one event script into its compiled script file.

#include <cstdint>
#include <string_view>

#include "base/file_io.h"
#include "base/log.h"
#include "commands/script_run.h"

// 1 when the compiled script file has been written; 0 after a stop.
std::uint8_t convert_script_txt(std::string_view path, Diagnostics& diag);

// The conversion up to the image, from an opened input (a file, or bytes in memory): reading, the
// normalisation, the "#" check and every line. True with run.image complete; false after a stop, whose
// code run.diag's sink has been given. The input is closed once it has been read.
bool compile_script_stream(Stream& input, ScriptRun& run);
