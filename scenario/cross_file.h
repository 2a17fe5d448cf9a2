#pragma once
// The warnings that only the files together can tell: a script that is named but that no input has, a
// flag that is tested but never set, and (off by default) a script that nothing names. (Two inputs of one
// output or of one number are errors of evkit's own, told by the plan of the outputs.)

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "check/check.h"
#include "scenario/index.h"

// The script numbers (low 16 bits, as the game gets them) that the tables' script rows start and those
// their GOTOs and answers lead to, in turn: what the game can ever run. Nothing when no table has a
// script row, since then nothing is known to start the scenario. Warning W025 and the drawings of the
// flow read it.
std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index);

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
