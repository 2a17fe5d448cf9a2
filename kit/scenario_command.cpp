/*
 * Turns a command's paths into a loaded scenario and tells on the error stream what could not be
 * found or read. A path that names nothing sets both flags; an unreadable file sets only
 * `problems`, so the caller can go on with the rest.
 */
#include "kit/scenario_command.h"

#include "kit/folder_walk.h"

CommandScenario load_command_scenario(const std::vector<std::string>& paths, const LoadOptions& options,
                                      KitIo& io) {
  std::vector<std::string> given;
  for (const std::string& path : paths) {
    given.push_back(given_path(path));
  }
  const InputList list = scenario_inputs(given);
  // What was found is loaded even when other paths are missing; stopping on `missing` is left to
  // the caller.
  CommandScenario loaded{.scenario = load_scenario(list.inputs, options),
                         .problems = !list.missing.empty(),
                         .missing = !list.missing.empty()};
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
