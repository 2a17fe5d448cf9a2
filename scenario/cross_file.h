#pragma once
// The warnings that only the files together can tell: a script that is named but that no input has, a
// flag that is tested but never set, and (off by default) a script that nothing names. (Two inputs of one
// output or of one number are errors of evkit's own, told by the plan of the outputs.)

#include <vector>

#include "check/check.h"
#include "scenario/index.h"

std::vector<Diagnostic> cross_file_warnings(const ScenarioIndex& index, const CheckOptions& options);
