#include "kit/graphviz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#endif

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = ';';
constexpr const char* kProgramSuffix = ".exe";
#else
constexpr char kPathSeparator = ':';
constexpr const char* kProgramSuffix = "";
#endif

bool is_program(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return false;
  }
#ifdef _WIN32
  return true;
#else
  return access(path.c_str(), X_OK) == 0;
#endif
}

}  // namespace

std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) {
    return {};
  }
  const std::string folders = path;
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(kPathSeparator, start);
    if (end == std::string::npos) {
      end = folders.size();
    }
    if (end > start) {
      const std::filesystem::path candidate =
          std::filesystem::path(folders.substr(start, end - start)) / (program + kProgramSuffix);
      if (is_program(candidate)) {
        return candidate.string();
      }
    }
    start = end + 1;
  }
  return {};
}

#ifdef _WIN32
std::string render_dot(const std::string& dot, const std::string& dot_text, const std::string& format,
                       const std::string& output) {
  // Windows paths hold no double quotes, so quoting each argument is enough for the command line.
  const std::string command = "\"\"" + dot + "\" -T" + format + " -o \"" + output + "\"\"";
  FILE* pipe = _popen(command.c_str(), "wb");
  if (pipe == nullptr) {
    return "dot could not be started";
  }
  const bool written = std::fwrite(dot_text.data(), 1, dot_text.size(), pipe) == dot_text.size();
  const int status = _pclose(pipe);
  if (!written || status != 0) {
    return "dot failed (exit status " + std::to_string(status) + ")";
  }
  return {};
}
#else
std::string render_dot(const std::string& dot, const std::string& dot_text, const std::string& format,
                       const std::string& output) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    return "no pipe for dot";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  const std::string type = "-T" + format;
  std::vector<char*> arguments{const_cast<char*>(dot.c_str()), const_cast<char*>(type.c_str()),
                               const_cast<char*>("-o"), const_cast<char*>(output.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, dot.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  if (spawned != 0) {
    close(pipe_ends[1]);
    return "dot could not be started";
  }
  // A dot that ends before reading everything must not end evkit by SIGPIPE: the signal is held back
  // for this thread while it writes, and taken if it came.
  sigset_t pipe_signal;
  sigset_t before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  bool written = true;
  for (std::size_t at = 0; at < dot_text.size() && written;) {
    const ssize_t n = ::write(pipe_ends[1], dot_text.data() + at, dot_text.size() - at);
    written = n > 0;
    at += written ? static_cast<std::size_t>(n) : 0;
  }
  close(pipe_ends[1]);
  if (!written) {
    const timespec no_wait{0, 0};
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !written) {
    return "dot failed" +
           (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")" : std::string());
  }
  return {};
}
#endif
