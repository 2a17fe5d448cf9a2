#pragma once
// The whole conversion of one event script into its compiled script file.

#include <cstdint>
#include <string_view>

#include "driver/log.h"

// 1 when the compiled script file has been written; 0 after a stop.
std::uint8_t convert_script_txt(std::string_view path, Diagnostics& diag);
