#pragma once
// The whole conversion of one trigger-filter table into its area filter file.

#include <cstdint>
#include <string_view>

#include "driver/log.h"

// 1 when the area filter file has been written; 0 after a stop.
std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag);
