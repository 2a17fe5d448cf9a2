#pragma once
// evkit check: every error of the scripts and tables under the paths given, in one of three formats.

#include <cstddef>
#include <memory>

#include "kit/kit.h"

// Errors reported per file unless --max-errors says otherwise, as clang's -ferror-limit: enough for a
// round of fixes, and a file that is no script at all (a binary, another encoding) shows 20 errors
// instead of thousands.
inline constexpr std::size_t kDefaultMaxErrors = 20;

std::unique_ptr<KitCommand> make_check_command();
