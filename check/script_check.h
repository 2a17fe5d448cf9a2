#pragma once
// The checking road of event scripts.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"

std::vector<Diagnostic> check_script(std::string_view path, std::span<const unsigned char> bytes,
                                     const CheckOptions& options);

// The text the checking road's normalisation keeps of a script (each kept line with its LF), for the
// proof that it is the compiler's; empty from the first line the normalisation refuses.
std::string checked_kept_text(std::span<const unsigned char> bytes);
