#pragma once
// evkit play: runs a scenario's scripts, choices and flags, interactively at a terminal or from a list of
// answers, and writes what happens as text or JSON Lines.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_play_command();
