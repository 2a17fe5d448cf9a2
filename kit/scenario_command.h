#pragma once
// What the commands that read a whole scenario (graph, report) share: the scenario of their paths, with
// every path that names nothing and every file that cannot be read told on the error stream. A path may
// be written with "\\" between folders, as for the compiler.

#include <string>
#include <vector>

#include "kit/kit.h"
#include "scenario/load.h"

struct CommandScenario {
  LoadedScenario scenario;
  bool problems = false;  // a path named nothing or a file could not be read
  bool missing = false;   // a path named nothing: the command fails before its work, writing nothing
};

CommandScenario load_command_scenario(const std::vector<std::string>& paths, const LoadOptions& options,
                                      KitIo& io);
