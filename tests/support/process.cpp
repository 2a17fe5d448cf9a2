/*
 * Runs a program in a child process under a time limit and returns how it ended and what it
 * printed. The child sends its output to two files and becomes the program; the parent polls until
 * it ends or kills it, and only then reads the files.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include "support/test_support.h"

namespace fs = std::filesystem;

// Called in the forked child and never returns, so the child cannot run on in the test's code. Its
// own process group lets the parent's kill reach the processes it started too.
void start_program(const fs::path& directory, const std::vector<std::string>& command,
                   const fs::path& console, const fs::path& errors, const std::function<bool()>& prepare) {
  ::setpgid(0, 0);
  const int input = ::open("/dev/null", O_RDONLY);
  // Opened before the change of directory, so relative paths still count from the caller's
  // directory.
  const int output = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int error = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || error < 0 || ::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 ||
      ::dup2(error, 2) < 0 || ::chdir(directory.c_str()) != 0 || !prepare()) {
    ::_exit(126);
  }
  std::vector<char*> argv;
  for (const std::string& word : command) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

RunOutcome run_command(const fs::path& directory, const std::vector<std::string>& command,
                       int timeout_seconds, const std::function<bool()>& prepare) {
  const fs::path console = directory.parent_path() / "console.out";
  const fs::path errors = directory.parent_path() / "errors.out";
  RunOutcome outcome;
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = "fork failed";
    return outcome;
  }
  if (child == 0) {
    start_program(directory, command, console, errors, prepare);
  }
  // <chrono> cannot be compiled with the CP932 execution character set, hence the C clock.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Only whole seconds are compared, so the kill comes up to a second late: started at 10.9 with a
  // limit of 5, it comes at 16.0.
  const time_t deadline = now.tv_sec + timeout_seconds;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      outcome.failure = "did not end within " + std::to_string(timeout_seconds) + " s and was killed";
      break;
    }
    const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (outcome.failure.empty()) {
    if (WIFEXITED(status)) {
      outcome.exit_status = WEXITSTATUS(status);
      // A program that itself exits with 126 or 127 is also reported as not started.
      if (outcome.exit_status == 126 || outcome.exit_status == 127) {
        outcome.failure = "could not be started (status " + std::to_string(outcome.exit_status) + ")";
      }
    } else {
      outcome.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    }
  }
  outcome.console = read_file(console);
  outcome.errors = read_file(errors);
  return outcome;
}
