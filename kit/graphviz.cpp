/*
 * Finds a program in the folders of PATH and runs Graphviz's dot as a child process joined by two
 * pipes. Both versions of render_dot, for Windows and for POSIX, follow one course: make the
 * pipes, start dot, close the child's ends here, feed the DOT text from a second thread while this
 * one collects the drawing, then wait for the exit status. The closing of pipe ends matters
 * throughout, since a reader sees the end of its input only when no write end is left open.
 */
#include "kit/graphviz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// The error_code overload makes a folder that is missing or cannot be read count as no program,
// instead of throwing in the middle of the search.
bool is_program(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return false;
  }
#ifdef _WIN32
  return true;
#else
  // A file without execute permission is passed over, and the search goes on in the later folders.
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
  // With ':' between them, "/a:/b" gives start 0 and end 2, then start 3 and end 5; start 6 is
  // past the size of 5 and ends the loop. Empty entries are skipped, so they do not stand for the
  // current folder.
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

// dot is given its arguments as a vector, never through a shell or a command string: nothing of the user's
// reaches it but the DOT text on its standard input, and it draws onto its standard output, which the
// caller writes through the core's writer.
#ifdef _WIN32
namespace {

// One argument as the C runtime splits a command line: in quotes, each quote escaped, and the backslashes
// before a quote or the closing quote doubled.
std::wstring quoted_argument(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows whether they need doubling. One
    // backslash before a quote becomes 2 * 1 + 1 = 3 backslashes and the quote; one before a
    // letter stays one.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

}  // namespace

std::string render_dot(const std::string& dot, const std::string& dot_text, const std::string& format,
                       std::string& drawn) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input_read = nullptr;
  HANDLE input_write = nullptr;
  HANDLE output_read = nullptr;
  HANDLE output_write = nullptr;
  if (CreatePipe(&input_read, &input_write, &inherited, 0) == 0) {
    return "no pipe for dot";
  }
  if (CreatePipe(&output_read, &output_write, &inherited, 0) == 0) {
    CloseHandle(input_read);
    CloseHandle(input_write);
    return "no pipe for dot";
  }
  // Both pipes were made inheritable. If dot inherited the write end of its own input, it would
  // never see that input end.
  SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
  const std::wstring program = std::filesystem::path(dot).wstring();
  std::wstring command_line =
      quoted_argument(program) + L" " + quoted_argument(L"-T" + std::filesystem::path(format).wstring());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read;
  startup.hStdOutput = output_write;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // Handles must be inherited here for dot to get its standard streams. CreateProcessW may write
  // into the command line, hence the modifiable buffer.
  const bool started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process) != 0;
  // dot has its own copies now. With output_write still open here, the reading loop below would
  // never end.
  CloseHandle(input_read);
  CloseHandle(output_write);
  if (!started) {
    CloseHandle(input_write);
    CloseHandle(output_read);
    return "dot could not be started";
  }
  bool written = true;
  // Writing and reading go on at the same time: with one thread, dot could block on a full output
  // pipe while evkit blocks on a full input pipe.
  std::thread feeder([&] {
    for (std::size_t at = 0; at < dot_text.size() && written;) {
      DWORD count = 0;
      written = WriteFile(input_write, dot_text.data() + at, static_cast<DWORD>(dot_text.size() - at), &count,
                          nullptr) != 0;
      at += count;
    }
    CloseHandle(input_write);
  });
  char block[64 * 1024];
  for (DWORD count = 0; ReadFile(output_read, block, sizeof block, &count, nullptr) != 0 && count > 0;) {
    drawn.append(block, count);
  }
  // Closed before the join: should reading have stopped early, dot's further writes fail instead
  // of blocking, so that the feeder is not left waiting for it.
  CloseHandle(output_read);
  feeder.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starts as a failure, in case the exit status cannot be read.
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  if (!written || status != 0) {
    return "dot failed (exit status " + std::to_string(status) + ")";
  }
  return {};
}
#else
std::string render_dot(const std::string& dot, const std::string& dot_text, const std::string& format,
                       std::string& drawn) {
  int input[2];
  int output[2];
  if (pipe(input) != 0) {
    return "no pipe for dot";
  }
  if (pipe(output) != 0) {
    close(input[0]);
    close(input[1]);
    return "no pipe for dot";
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // The actions run in the order they were added, so the originals are closed after they have been
  // copied onto standard input and output.
  for (const int end : {input[0], input[1], output[0], output[1]}) {
    posix_spawn_file_actions_addclose(&actions, end);
  }
  const std::string type = "-T" + format;
  // posix_spawn wants modifiable pointers and a null at the end. They point into dot and type,
  // which both outlive the call.
  std::vector<char*> arguments{const_cast<char*>(dot.c_str()), const_cast<char*>(type.c_str()), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, dot.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  close(output[1]);
  if (spawned != 0) {
    close(input[1]);
    close(output[0]);
    return "dot could not be started";
  }
  // A dot that ends before reading everything must not end evkit by SIGPIPE: the signal is held back
  // for the thread that writes, and taken if it came.
  bool written = true;
  std::thread feeder([&] {
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    for (std::size_t at = 0; at < dot_text.size() && written;) {
      const ssize_t n = ::write(input[1], dot_text.data() + at, dot_text.size() - at);
      // An interrupted write counts as written with nothing added to `at`, so the same bytes are
      // tried again; any other failure ends the loop.
      written = n > 0 || (n < 0 && errno == EINTR);
      at += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    close(input[1]);
    if (!written) {
      // With a zero timeout the call returns at once when no SIGPIPE is pending, as after a write
      // that failed for another reason.
      const timespec no_wait{0, 0};
      sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
  });
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(output[0], block, sizeof block);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    drawn.append(block, static_cast<std::size_t>(n));
  }
  close(output[0]);
  feeder.join();
  int status = 0;
  // An exit status of 0 is not enough: a dot that did not take the whole text has failed too. When
  // a signal ended it there is no exit status to report. `drawn` may hold part of a picture after
  // a failure.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !written) {
    return "dot failed" +
           (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")" : std::string());
  }
  return {};
}
#endif
