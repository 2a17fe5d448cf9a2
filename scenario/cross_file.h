#pragma once
// The warnings that only the files together can tell: a script that is named but that no input has, a
// flag that is tested but never set, and (off by default) a script that nothing names, one that no entry
// point reaches, a condition that can never hold and a flag that is set but never tested. (Two inputs of
// one output or of one number are errors of evkit's own, told by the plan of the outputs.)

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "check/check.h"
#include "scenario/index.h"

// The script numbers (low 16 bits, as the game gets them) that the entry points start (the tables'
// script rows and `entries`, the project's entry scripts) and those their GOTOs and answers lead to, in
// turn: what the game can ever run. Nothing when there is no entry point, since then nothing is known to
// start the scenario. Warning W025 and the drawings of the flow read it.
std::optional<std::set<std::int32_t>> reachable_scripts(const ScenarioIndex& index,
                                                        const std::vector<std::int32_t>& entries = {});

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
