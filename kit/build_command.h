#pragma once
// evkit build: every script and table under the paths compiled as the compiler compiles it, only what
// changed, on several threads, once or again whenever a file changes.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_build_command();
