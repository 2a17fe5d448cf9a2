#pragma once
// The project file of a scenario, evkit.toml: found in a folder named on the command line or in a folder
// above it, the first one met from the first path upwards, and read once for every command. Its schema:
//
//   [warnings]                      # as -W on the command line
//   error = true
//   disable = ["W004", "extra-parameters"]
//   enable = ["unreferenced"]
//   [names]                         # the cast table
//   1 = "Aiko"
//   [files]
//   exclude = ["memo.txt", "notes/*"]
//   [scenario]
//   entry = [100, 200]              # scripts the game starts besides the tables' script rows
//
// A table or a key outside it, or a value of the wrong kind, is an error of the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/warnings.h"
#include "scenario/cast.h"

struct ProjectSettings {
  WarningSettings warnings;
  CastTable cast;
  // Globs ("*" any characters but "/", "?" one, "**" any folders) of the files a folder walk leaves out,
  // matched against the path below the project file's folder, with "/" between folders.
  std::vector<std::string> exclude;
  // The scripts the game starts besides those the tables' script rows name (a title screen's, a
  // chapter's first), by number: entry points of the findings across files and of exploration.
  std::vector<std::int32_t> entries;
  std::string folder;  // the project file's folder, empty when there is none
};

// Reads the project file of the paths into `settings`; the error (with the file's name) when the file
// cannot be read as one. Nothing when there is no project file.
std::optional<std::string> read_project(const std::vector<std::string>& paths, ProjectSettings& settings);

// The [warnings] and the [names] of the project file alone, for the commands that need only one.
std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings);
std::optional<std::string> project_cast_table(const std::vector<std::string>& paths, CastTable& cast);

// The same of a project file's text alone.
std::optional<std::string> read_project_text(std::string_view toml, ProjectSettings& settings);

// Whether the glob matches the path ("/" between folders).
bool glob_matches(std::string_view glob, std::string_view path);
