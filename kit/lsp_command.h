#pragma once
// The lsp command of evkit: the language server on standard input and output.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_lsp_command();
