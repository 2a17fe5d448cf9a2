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
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "blackbox/blackbox_case.h"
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
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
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
  }
}

// The faults that are made in the child itself, after its standard streams are set up.
bool make_faults(const fs::path& directory, const Faults& faults) {
  if (faults.file_size_limit) {
    const rlimit limit{.rlim_cur = static_cast<rlim_t>(*faults.file_size_limit),
                       .rlim_max = static_cast<rlim_t>(*faults.file_size_limit)};
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      return false;
    }
  }
  if (faults.removed_working_directory) {
    const fs::path working = directory / *faults.removed_working_directory;
    return ::chdir(working.c_str()) == 0 && ::rmdir(working.c_str()) == 0;
  }
  return true;
}

void check_console(const BlackBoxCase& test, const RunnerSettings& settings, const RunOutcome& outcome) {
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

void check_files(const BlackBoxCase& test, const Snapshot& before, const Snapshot& after) {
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

// Every compiled file the run wrote must walk by its format to exactly its end.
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
  if (test.faults.native_only && settings.exe.ends_with(".exe")) {
    GTEST_SKIP() << "the fault cannot be made for a Windows executable";
  }
  const ScratchDirectory scratch;
  const fs::path directory = scratch.path / "run";
  create_files(directory, test.files);
  for (const std::string& name : test.faults.directories) {
    fs::create_directories(directory / name);
  }
  const Snapshot before = take_snapshot(directory);

  std::vector<std::string> command = settings.launcher;
  command.push_back(settings.exe);
  for (const std::string& argument : test.arguments) {
    command.push_back(argument.starts_with(kCaseDirectory)
                          ? directory.string() + argument.substr(std::string_view(kCaseDirectory).size())
                          : argument);
  }
  const RunOutcome outcome = run_command(directory, command, settings.timeout_seconds,
                                         [&] { return make_faults(directory, test.faults); });
  const std::string errors = outcome.errors.empty() ? "" : "\n  standard error:\n" + readable(outcome.errors);
  ASSERT_TRUE(outcome.failure.empty()) << settings.exe << " " << outcome.failure << errors;
  EXPECT_EQ(outcome.exit_status, test.exit_status) << "exit status" << errors;

  check_console(test, settings, outcome);
  const Snapshot after = take_snapshot(directory);
  if (test.log) {
    check_log(*test.log, after);
  }
  check_files(test, before, after);
  check_compiled_files(before, after);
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
