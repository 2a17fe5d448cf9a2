#pragma once
// The checking road of event scripts.

#include <span>
#include <string_view>
#include <vector>

#include "check/check.h"

std::vector<Diagnostic> check_script(std::string_view path, std::span<const unsigned char> bytes,
                                     const CheckOptions& options);
