#pragma once
// The checking road of trigger-filter tables.

#include <span>
#include <string_view>
#include <vector>

#include "check/check.h"

std::vector<Diagnostic> check_table(std::string_view path, std::span<const unsigned char> bytes,
                                    const CheckOptions& options);
