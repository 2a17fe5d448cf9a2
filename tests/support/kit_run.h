#pragma once
// evkit run in process, as the tests of its commands run it: its exit status and what it printed.

#include <string>
#include <vector>

// What evkit is told of its surroundings.
struct Surroundings {
  std::string locale = "C.UTF-8";
  bool out_is_terminal = false;
  bool no_color = false;
};

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs evkit with the arguments (the program name is put before them).
RunResult evkit(std::vector<std::string> arguments, const Surroundings& surroundings = {});
