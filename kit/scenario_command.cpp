#include "kit/scenario_command.h"

CommandScenario load_command_scenario(const std::vector<std::string>& paths, const LoadOptions& options,
                                      KitIo& io) {
  const InputList list = scenario_inputs(paths);
  CommandScenario loaded{load_scenario(list.inputs, options), !list.missing.empty()};
  for (const std::string& path : list.missing) {
    io.err << "evkit: " << path << ": no such file or folder\n";
  }
  for (const LoadedFile& file : loaded.scenario.files) {
    if (!file.problem.empty()) {
      io.err << "evkit: " << file.input.path << ": " << file.problem << "\n";
      loaded.problems = true;
    }
  }
  return loaded;
}
