#pragma once
// Runs a program as the black-box tests do: in a directory of its own, with standard input at end of
// file and its standard output and error caught in files, killed when it takes too long.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct RunOutcome {
  std::string failure;  // empty when the process ended by itself
  int exit_status = -1;
  std::string console;  // standard output
  std::string errors;   // standard error
};

// In a child process just forked: standard input at end of file, standard output and error into
// `console` and `errors`, `directory` the current one, then `prepare`, then the program; never returns
// (status 126 when the preparation fails, 127 when the program cannot be started).
[[noreturn]] void start_program(const std::filesystem::path& directory,
                                const std::vector<std::string>& command, const std::filesystem::path& console,
                                const std::filesystem::path& errors, const std::function<bool()>& prepare);

// Runs `command` (the program and its arguments, looked up on PATH) in `directory`; the output files
// lie beside the directory. `prepare` runs in the child just before the program starts; false from it
// ends the child with status 126.
RunOutcome run_command(
    const std::filesystem::path& directory, const std::vector<std::string>& command, int timeout_seconds,
    const std::function<bool()>& prepare = [] { return true; });
