#pragma once
// The commands that read compiled files back: decompile, roundtrip, dump, and the hidden docs command
// that writes the language reference from the command table.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_decompile_command();
std::unique_ptr<KitCommand> make_roundtrip_command();
std::unique_ptr<KitCommand> make_dump_command();
std::unique_ptr<KitCommand> make_docs_command();
std::unique_ptr<KitCommand> make_explain_command();
