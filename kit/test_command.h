#pragma once
// evkit test: runs the test plans (*.evtest.toml) against a scenario, or explores it from its entry
// points, and writes what the runs covered as an LCOV tracefile.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_test_command();
