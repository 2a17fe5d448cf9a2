#pragma once
// What the commands that read a whole scenario (graph, report) share: the scenario of their paths, with
// every path that names nothing and every file that cannot be read told on the error stream.

#include <string>
#include <vector>

#include "kit/kit.h"
#include "scenario/load.h"

struct CommandScenario {
  LoadedScenario scenario;
  bool problems = false;  // a path named nothing or a file could not be read
};

CommandScenario load_command_scenario(const std::vector<std::string>& paths, const LoadOptions& options,
                                      KitIo& io);
