#pragma once
// The project file of a scenario, evkit.toml: found in a folder named on the command line or in a folder
// above it, the first one met from the first path upwards.

#include <optional>
#include <string>
#include <vector>

#include "check/warnings.h"
#include "scenario/cast.h"

// Applies the [warnings] of the project file to `settings`; the error (with the file's name) when the file
// cannot be read as one. Nothing when there is no project file.
std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings);

// Reads the cast table ([names]) of the project file into `cast`; the error as for the warnings.
std::optional<std::string> project_cast_table(const std::vector<std::string>& paths, CastTable& cast);
