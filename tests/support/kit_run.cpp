/*
 * Runs evkit inside the test's own process, with string streams for its output and the caller's
 * surroundings in place of the real ones, and returns the status with both texts.
 */
#include "support/kit_run.h"

#include <sstream>

#include "kit/kit.h"

RunResult evkit(std::vector<std::string> arguments, const Surroundings& surroundings) {
  arguments.insert(arguments.begin(), "evkit");
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    // These pointers reach into the strings of arguments, which must not change until run_evkit
    // returns.
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  KitIo io{.out = out,
           .err = err,
           .out_is_terminal = surroundings.out_is_terminal,
           .locale = surroundings.locale,
           .no_color = surroundings.no_color};
  RunResult result;
  result.status = run_evkit(static_cast<int>(argv.size()), argv.data(), io);
  result.out = out.str();
  result.err = err.str();
  return result;
}
