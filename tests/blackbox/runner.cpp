// Runs each black-box case against the built executable and checks what the run leaves behind.
//
// The executable and how it is started come from the environment, or from the same settings given as
// arguments (which win):
//   EVCONV_EXE          --exe=PATH           the executable (default: this build's evconv)
//   EVCONV_LAUNCHER     --launcher=COMMAND   words put before it, split at blanks ("wine", "valgrind -q")
//   EVCONV_PROGRAM_ECHO --program-echo=TEXT  the program path as the executable echoes it (default:
//                                            the executable's path as given)
//   EVCONV_CASE_TIMEOUT --case-timeout=SECS  a run that takes longer is killed and fails (default 300)
// Each run starts in a fresh directory holding only the case's files, with standard input reading
// /dev/null, so the Enter wait of a stop returns at once.

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "blackbox/blackbox_case.h"
#include "decompile/decompile.h"
#include "support/process.h"
#include "support/record_walker.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct RunnerSettings {
  std::string exe;
  std::vector<std::string> launcher;
  std::string program_echo;
  int timeout_seconds = 300;
};

struct CaseRun {
  std::string failure;  // empty when the process ended by itself, or by the signal it was sent
  int exit_status = -1;
  int end_signal = 0;             // the signal that ended the process, or 0
  bool missed_temporary = false;  // the temporary to interrupt the run at was gone when it stopped
  std::string console;
  std::string errors;
};

// File name (relative, "/"-separated) -> contents.
using Snapshot = std::map<std::string, std::string>;

constexpr std::string_view kSettingNames[][2] = {{"--exe=", "EVCONV_EXE"},
                                                 {"--launcher=", "EVCONV_LAUNCHER"},
                                                 {"--program-echo=", "EVCONV_PROGRAM_ECHO"},
                                                 {"--case-timeout=", "EVCONV_CASE_TIMEOUT"}};

std::string environment(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

RunnerSettings settings_from_environment() {
  RunnerSettings settings;
  settings.exe = environment("EVCONV_EXE", EVCONV_DEFAULT_EXE);
  if (settings.exe.find('/') != std::string::npos) {
    settings.exe = fs::absolute(settings.exe).string();  // the runs start in directories of their own
  }
  settings.launcher = split_words(environment("EVCONV_LAUNCHER", ""));
  settings.program_echo = environment("EVCONV_PROGRAM_ECHO", settings.exe);
  settings.timeout_seconds = std::stoi(environment("EVCONV_CASE_TIMEOUT", "300"));
  return settings;
}

// CP932 bytes as UTF-8 for the failure messages; a byte that is no CP932 shows as \xNN.
std::string readable(std::string_view cp932) {
  iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return std::string(cp932);
  }
  std::string text;
  std::string input(cp932);
  char* in = input.data();
  std::size_t in_left = input.size();
  while (in_left > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &in_left, &out, &out_left);
    text.append(buffer, static_cast<std::size_t>(out - buffer));
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text += "\\x" + hex(std::string_view(in, 1));
      ++in;
      --in_left;
      iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(converter);
  return text;
}

std::string quoted_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += "    \"" + readable(line) + "\"\n";
  }
  return text;
}

// Lines of the console: split at LF, a CR before it dropped (Windows writes its console in text mode).
std::vector<std::string> console_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.emplace_back(line);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return lines;
}

// Where two byte strings first differ, with a few bytes around it.
std::string describe_difference(std::string_view expected, std::string_view actual) {
  std::size_t offset = 0;
  while (offset < expected.size() && offset < actual.size() && expected[offset] == actual[offset]) {
    ++offset;
  }
  constexpr std::size_t kContext = 8;
  const std::size_t from = offset > kContext ? offset - kContext : 0;
  auto around = [&](std::string_view bytes) {
    if (from >= bytes.size()) {
      return std::string("(ends before)");
    }
    std::string text = from > 0 ? "... " : "";
    text += hex(bytes.substr(from, offset - from));
    if (offset < bytes.size()) {
      text += (offset > from ? " [" : "[") + hex(bytes.substr(offset, 1)) + "] ";
      text += hex(bytes.substr(offset + 1, kContext));
    } else {
      text += " [end]";
    }
    return text;
  };
  std::ostringstream message;
  message << actual.size() << " bytes, expected " << expected.size() << "; first difference at offset "
          << offset << "\n      expected: " << around(expected) << "\n      actual:   " << around(actual);
  return message.str();
}

Snapshot take_snapshot(const fs::path& root) {
  Snapshot files;
  // A link is no file of the run's: what it leads to is looked at where it lies.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[entry.path().lexically_relative(root).generic_string()] = read_file(entry.path());
    }
  }
  return files;
}

void create_files(const fs::path& root, const std::vector<InputFile>& files) {
  fs::create_directories(root);
  for (const InputFile& file : files) {
    const fs::path path = root / file.name;
    fs::create_directories(path.parent_path());
    write_file(path, file.bytes);
    if (file.mode) {
      fs::permissions(path, static_cast<fs::perms>(*file.mode));
    }
  }
}

constexpr uid_t kOtherUser = 65534;

bool plant_link(const fs::path& directory, const std::string& name, const PlantedLink& link) {
  const fs::path path = directory / name;
  return ::symlink(link.target.c_str(), path.c_str()) == 0 &&
         ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

// A file system that is unmounted when the case ends, however it ends.
struct MountedDisk {
  fs::path at;
  MountedDisk() = default;
  MountedDisk(const MountedDisk&) = delete;
  MountedDisk& operator=(const MountedDisk&) = delete;
  ~MountedDisk() {
    if (!at.empty()) {
      ::umount2(at.c_str(), MNT_DETACH);
    }
  }
};

// Mounts a small tmpfs; the filling is done once the case's files are on it.
std::string mount_disk(const fs::path& at, MountedDisk& mounted) {
  fs::create_directories(at);
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) {
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  mounted.at = at;
  return {};
}

std::string fill_disk(const fs::path& at, long free_bytes) {
  struct statvfs disk {};
  if (::statvfs(at.c_str(), &disk) != 0) {
    return "cannot measure the tmpfs";
  }
  const long available = static_cast<long>(disk.f_bavail * disk.f_frsize);
  const fs::path filler = at / "filler";
  const int file = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const bool filled =
      file >= 0 && (available <= free_bytes || ::posix_fallocate(file, 0, available - free_bytes) == 0);
  if (file >= 0) {
    ::close(file);
  }
  return filled ? std::string() : "cannot fill the tmpfs";
}

// The surroundings made before the run, as the runner, once a full disk is mounted: the case's files,
// links, FIFOs, the disk's filling.
std::string make_surroundings(const fs::path& directory, const BlackBoxCase& test) {
  const Faults& faults = test.faults;
  create_files(directory, test.files);
  for (const std::string& name : faults.directories) {
    fs::create_directories(directory / name);
  }
  for (const PlantedLink& link : faults.links) {
    if (!plant_link(directory, link.name, link)) {
      return "cannot plant the link " + link.name;
    }
  }
  for (const std::string& name : faults.fifos) {
    if (::mkfifo((directory / name).c_str(), 0666) != 0) {
      return "cannot make the FIFO " + name;
    }
  }
  if (faults.full_disk) {
    return fill_disk(directory / faults.full_disk->directory, faults.full_disk->free_bytes);
  }
  return {};
}

// The faults that are made in the child itself, after its standard streams are set up. A Windows
// executable cannot keep SIGXFSZ from ending it, so the runner ignores it in its place.
bool make_faults(const fs::path& directory, const Faults& faults, bool windows) {
  if (faults.file_size_limit) {
    const rlimit limit{.rlim_cur = static_cast<rlim_t>(*faults.file_size_limit),
                       .rlim_max = static_cast<rlim_t>(*faults.file_size_limit)};
    if ((windows && ::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return false;
    }
  }
  if (faults.temporary_link &&
      !plant_link(directory, faults.temporary_link->name + "." + std::to_string(::getpid()) + ".tmp",
                  *faults.temporary_link)) {
    return false;
  }
  if (faults.removed_working_directory) {
    const fs::path working = directory / *faults.removed_working_directory;
    return ::chdir(working.c_str()) == 0 && ::rmdir(working.c_str()) == 0;
  }
  return true;
}

// Watches the run's directory for its first temporary file, to interrupt the run there.
struct TemporaryWatch {
  int events = -1;
  bool sent = false;
  explicit TemporaryWatch(const fs::path& directory) {
    events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (events >= 0 && ::inotify_add_watch(events, directory.c_str(), IN_CREATE) < 0) {
      ::close(events);
      events = -1;
    }
  }
  TemporaryWatch(const TemporaryWatch&) = delete;
  TemporaryWatch& operator=(const TemporaryWatch&) = delete;
  ~TemporaryWatch() {
    if (events >= 0) {
      ::close(events);
    }
  }

  // The name of a temporary file that has appeared, waiting up to a millisecond; empty without one.
  std::string next_temporary() const {
    pollfd ready{.fd = events, .events = POLLIN, .revents = 0};
    if (::poll(&ready, 1, 1) <= 0) {
      return {};
    }
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = ::read(events, buffer, sizeof buffer);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      if (name.ends_with(".tmp")) {
        return name;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return {};
  }
};

// Stops the run at its temporary, sends the signal and lets it go on. Empty, or what went wrong; when
// the temporary is gone by the time the run stops, or the run has ended, `missed` is set.
std::string interrupt_at_temporary(pid_t child, const fs::path& directory, const std::string& temporary,
                                   int signal, bool& missed) {
  ::kill(-child, SIGSTOP);
  int status = 0;
  if (::waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status)) {
    missed = true;
    return "the run ended before it could be stopped at its temporary";
  }
  missed = !fs::exists(fs::symlink_status(directory / temporary));
  ::kill(-child, signal);
  ::kill(-child, SIGCONT);
  return missed ? "the temporary " + temporary + " was gone before the run was stopped" : std::string();
}

CaseRun run_case(const fs::path& directory, const std::vector<std::string>& command, int timeout_seconds,
                 const Faults& faults, bool windows) {
  const fs::path console = directory.parent_path() / "console.out";
  const fs::path errors = directory.parent_path() / "errors.out";
  CaseRun outcome;
  const TemporaryWatch watch(directory);
  if (faults.interrupt && watch.events < 0) {
    outcome.failure = "cannot watch the run's directory";
    return outcome;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    outcome.failure = "fork failed";
    return outcome;
  }
  if (child == 0) {
    start_program(directory, command, console, errors,
                  [&] { return make_faults(directory, faults, windows); });
  }
  // <chrono> cannot be compiled with the CP932 execution character set, hence the C clock.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const time_t deadline = now.tv_sec + timeout_seconds;
  int status = 0;
  bool interrupted = false;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec > deadline) {
      ::kill(-child, SIGKILL);
      ::waitpid(child, &status, 0);
      outcome.failure = "did not end within " + std::to_string(timeout_seconds) + " s and was killed";
      break;
    }
    if (faults.interrupt && !interrupted) {
      if (const std::string temporary = watch.next_temporary(); !temporary.empty()) {
        interrupted = true;
        outcome.failure =
            interrupt_at_temporary(child, directory, temporary, *faults.interrupt, outcome.missed_temporary);
      }
      continue;
    }
    const timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (faults.interrupt && !interrupted && outcome.failure.empty()) {
    outcome.failure = "no temporary file appeared to interrupt the run at";
  }
  if (outcome.failure.empty()) {
    if (WIFEXITED(status)) {
      outcome.exit_status = WEXITSTATUS(status);
      if (outcome.exit_status == 126 || outcome.exit_status == 127) {
        outcome.failure = "could not be started (status " + std::to_string(outcome.exit_status) + ")";
      }
    } else if (WIFSIGNALED(status) && faults.interrupt && WTERMSIG(status) == *faults.interrupt) {
      outcome.end_signal = WTERMSIG(status);
    } else {
      outcome.failure = "ended by signal " + std::to_string(WTERMSIG(status));
    }
  }
  outcome.console = read_file(console);
  outcome.errors = read_file(errors);
  return outcome;
}

void check_console(const BlackBoxCase& test, const RunnerSettings& settings, const CaseRun& outcome) {
  std::vector<std::string> expected = test.console;
  for (std::string& line : expected) {
    if (line == kProgramPath) {
      line = settings.program_echo;
    }
  }
  const std::vector<std::string> actual = console_lines(outcome.console);
  std::string problem;
  if (test.whole_console) {
    if (actual != expected) {
      problem = "the console differs from the expected lines";
    }
  } else {
    std::size_t next = 0;
    for (const std::string& line : expected) {
      while (next < actual.size() && actual[next] != line) {
        ++next;
      }
      if (next == actual.size()) {
        problem = "the console lacks the line \"" + readable(line) + "\" (in its place in the order)";
        break;
      }
      ++next;
    }
  }
  if (!problem.empty()) {
    ADD_FAILURE() << problem << "\n  expected:\n"
                  << quoted_lines(expected) << "  console:\n"
                  << quoted_lines(actual);
  }
}

void check_log(const ExpectedLog& expected, const Snapshot& after) {
  const auto found = after.find(expected.name);
  if (found == after.end()) {
    ADD_FAILURE() << "the log file " << expected.name << " was not written";
    return;
  }
  const std::string& bytes = found->second;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
      ADD_FAILURE() << "the log file " << expected.name << " has a line feed without CR at offset " << i;
      return;
    }
  }
  if (!bytes.empty() && !bytes.ends_with("\r\n")) {
    ADD_FAILURE() << "the log file " << expected.name << " does not end with CR LF";
    return;
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  const bool fits = expected.whole ? lines.size() == expected.last_lines.size()
                                   : lines.size() >= expected.last_lines.size();
  if (!fits || !std::equal(expected.last_lines.rbegin(), expected.last_lines.rend(), lines.rbegin())) {
    ADD_FAILURE() << "the log file " << expected.name << (expected.whole ? " is not" : " does not end with")
                  << ":\n"
                  << quoted_lines(expected.last_lines) << "  it holds:\n"
                  << quoted_lines(lines);
  }
}

void check_files(const fs::path& root, const BlackBoxCase& test, const Snapshot& before,
                 const Snapshot& after) {
  std::vector<std::string> declared;
  for (const ExpectedFile& file : test.outputs) {
    declared.push_back(file.name);
    const auto found = after.find(file.name);
    if (!file.hex) {
      EXPECT_TRUE(found == after.end()) << file.name << " must not exist";
    } else if (found == after.end()) {
      ADD_FAILURE() << file.name << " was not written";
    } else if (const std::string expected = unhex(*file.hex); found->second != expected) {
      ADD_FAILURE() << file.name << ": " << describe_difference(expected, found->second);
    }
    if (file.mode && found != after.end()) {
      const auto mode = static_cast<unsigned>(fs::status(root / file.name).permissions() & fs::perms::mask);
      EXPECT_EQ(mode, *file.mode) << file.name << ": permission bits (octal " << std::oct << mode << ")";
    }
  }
  if (test.log) {
    declared.push_back(test.log->name);
  }
  auto is_declared = [&](const std::string& name) {
    return std::find(declared.begin(), declared.end(), name) != declared.end();
  };
  for (const auto& [name, bytes] : after) {
    if (is_declared(name)) {
      continue;
    }
    const auto old = before.find(name);
    if (old == before.end()) {
      ADD_FAILURE() << "unexpected file " << name << " (" << bytes.size()
                    << " bytes: " << hex(std::string_view(bytes).substr(0, 32))
                    << (bytes.size() > 32 ? " ...)" : ")");
    } else if (old->second != bytes) {
      ADD_FAILURE() << name << " was changed: " << describe_difference(old->second, bytes);
    }
  }
  for (const auto& [name, bytes] : before) {
    if (!is_declared(name) && !after.contains(name)) {
      ADD_FAILURE() << name << " was removed";
    }
  }
}

// Every compiled file the run wrote must walk by its format to exactly its end, and round-trip.
void check_compiled_files(const Snapshot& before, const Snapshot& after) {
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    if (!name.ends_with(".dat") || (old != before.end() && old->second == bytes)) {
      continue;
    }
    const std::span<const unsigned char> file(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size());
    const std::string file_name = fs::path(name).filename().string();
    const std::string error =
        file_name.starts_with("area") ? walk_area_file(file).error : walk_script_image(file).error;
    if (!error.empty()) {
      ADD_FAILURE() << name << " does not walk: " << error;
      continue;
    }
    // And its source, read back by the decompiler, must compile to it again.
    const Decompiled back = decompile(compiled_kind(file_name), file, file_name, false);
    if (back.error) {
      ADD_FAILURE() << name << " does not round-trip: at " << back.error->offset << ": "
                    << back.error->message;
    }
  }
}

}  // namespace

std::string case_name(const ::testing::TestParamInfo<BlackBoxCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter_or_digit) {
      c = '_';
    }
  }
  return name;
}

void PrintTo(const BlackBoxCase& test, std::ostream* out) { *out << '"' << readable(test.name) << '"'; }

std::vector<std::string> then_stop_banner(std::vector<std::string> before) {
  for (const char* line :
       {"", "////////////////////////////////////////////////", "　　コードエラー", "",
        "　　　　　ログを参照してください。", "////////////////////////////////////////////////",
        "Enterを押すと次に進みます。", ""}) {
    before.emplace_back(line);
  }
  return before;
}

TEST_P(BlackBox, Run) {
  const BlackBoxCase& test = GetParam();
  const RunnerSettings settings = settings_from_environment();
  const bool windows = settings.exe.ends_with(".exe");
  if (test.faults.native_only && windows) {
    GTEST_SKIP() << "the fault cannot be made for a Windows executable";
  }
  if (needs_root(test.faults) && ::geteuid() != 0) {
    GTEST_SKIP() << "another user's links and a file system of the case's own need root";
  }
  // A run that wrote its temporary faster than it could be stopped there is run once more, afresh.
  constexpr int kAttempts = 5;
  for (int attempt = 1;; ++attempt) {
    const ScratchDirectory scratch;
    const fs::path directory = scratch.path / "run";
    fs::create_directories(directory);
    MountedDisk mounted;
    if (test.faults.full_disk) {
      if (const std::string problem = mount_disk(directory / test.faults.full_disk->directory, mounted);
          !problem.empty()) {
        GTEST_SKIP() << problem;
      }
    }
    const std::string problem = make_surroundings(directory, test);
    ASSERT_TRUE(problem.empty()) << problem;
    const Snapshot before = take_snapshot(directory);

    std::vector<std::string> command = settings.launcher;
    command.push_back(settings.exe);
    for (const std::string& argument : test.arguments) {
      command.push_back(argument.starts_with(kCaseDirectory)
                            ? directory.string() + argument.substr(std::string_view(kCaseDirectory).size())
                            : argument);
    }
    const CaseRun outcome = run_case(directory, command, settings.timeout_seconds, test.faults, windows);
    if (outcome.missed_temporary && attempt < kAttempts) {
      continue;
    }
    const std::string errors =
        outcome.errors.empty() ? "" : "\n  standard error:\n" + readable(outcome.errors);
    ASSERT_TRUE(outcome.failure.empty()) << settings.exe << " " << outcome.failure << errors;
    if (test.faults.interrupt) {
      EXPECT_EQ(outcome.end_signal, *test.faults.interrupt) << "the signal that ended the run" << errors;
    } else {
      EXPECT_EQ(outcome.exit_status, test.exit_status) << "exit status" << errors;
    }

    check_console(test, settings, outcome);
    const Snapshot after = take_snapshot(directory);
    if (test.log) {
      check_log(*test.log, after);
    }
    check_files(directory, test, before, after);
    check_compiled_files(before, after);
    return;
  }
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    bool known = false;
    for (const auto& [option, variable] : kSettingNames) {
      if (argument.starts_with(option)) {
        ::setenv(std::string(variable).c_str(), std::string(argument.substr(option.size())).c_str(), 1);
        known = true;
      }
    }
    if (!known) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
