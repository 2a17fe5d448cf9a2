#pragma once
// A black-box case: the files a run of the built executable starts with, its arguments, and what the
// run must leave behind. The runner (runner.cpp) creates the files in a fresh directory, runs the
// executable there with standard input at end of file, and checks every field below.
//
// To add a table, write a file tests/blackbox/<road>_cases.cpp that returns its cases and
// instantiates the suite (the build picks up every .cpp here):
//
//   std::vector<BlackBoxCase> script_cases() {
//     return {
//         {.name = "12.txt, MSG without text",
//          .files = {{"12.txt", "MSG\r\n"}},
//          .arguments = {"12.txt"},
//          .exit_status = 1,
//          .log = ExpectedLog{.name = "12.log", .last_lines = {"..."}}},
//     };
//   }
//   INSTANTIATE_TEST_SUITE_P(Script, BlackBox, ::testing::ValuesIn(script_cases()), case_name);
//
// Every field has a default, so a case names only what it checks (designated initializers, in the
// order of the fields). Texts are written readably in UTF-8 and stored as CP932, so a Japanese literal is the
// tool's bytes.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// A console line that stands for the program path as the run's argument 0 shows it (under Wine, its
// Windows form).
inline constexpr char kProgramPath[] = "<program path>";

struct InputFile {
  std::string name;   // relative to the run's directory; "/" separates directories, created as needed
  std::string bytes;  // exact contents
  std::optional<unsigned> mode = {};  // permission bits; none: as the file is created
};

struct ExpectedFile {
  std::string name;
  std::optional<std::string> hex;     // exact contents as "0C 00 1F ..."; none: the file must not exist
  std::optional<unsigned> mode = {};  // permission bits the file must have
};

struct ExpectedLog {
  std::string name = {};                     // the log file, relative to the run's directory
  std::vector<std::string> last_lines = {};  // the file's last lines, without their CR LF, compared whole
  bool whole = false;                        // the file holds these lines and no others
};

// A symbolic link that another user (uid 65534) has put in the run's way.
struct PlantedLink {
  std::string name;    // relative to the run's directory
  std::string target;  // what the link holds
};

// A file system of its own at `directory` (relative, created first), filled before the run so that
// only `free_bytes` are left.
struct FullDisk {
  std::string directory;
  long free_bytes = 0;
};

// How a run's surroundings are made to fail.
struct Faults {
  std::vector<std::string> directories = {};  // created (relative, "/"-separated) before the run
  // The largest file the run may write (RLIMIT_FSIZE); none: no limit. The tool itself keeps SIGXFSZ
  // from ending it, so that a write past the limit fails with EFBIG (for a Windows executable the
  // runner ignores the signal, as the tool cannot).
  std::optional<long> file_size_limit = {};
  // The run starts in this directory (relative to the case's directory), which is removed just before
  // the executable starts, so that nothing can be created where the run stands.
  std::optional<std::string> removed_working_directory = {};
  std::vector<PlantedLink> links = {};
  // A link planted, by the run's own process just before the executable starts, at the name
  // "<name>.<process id>.tmp" beside the output `name`: the temporary's name as it could once be known.
  std::optional<PlantedLink> temporary_link = {};
  std::vector<std::string> fifos = {};  // FIFOs (relative) that no one writes to or reads from
  std::optional<FullDisk> full_disk = {};
  // When the run's first temporary file (a name ending in ".tmp") appears in the run's directory, the
  // run is stopped there, sent this signal and continued: it must end by the signal.
  std::optional<int> interrupt = {};
  bool native_only = false;  // skipped for a Windows executable (a name ending in ".exe")
};

// An argument that begins with this stands for the case's directory as an absolute path.
inline constexpr char kCaseDirectory[] = "<case directory>";

// Links and file systems are made as root only; elsewhere such a case is skipped.
inline bool needs_root(const Faults& faults) {
  return !faults.links.empty() || faults.temporary_link || faults.full_disk;
}

struct BlackBoxCase {
  std::string name = {};  // the test's name; every character but letters and digits becomes "_"
  std::vector<InputFile> files = {};
  std::vector<std::string> arguments = {};  // after the program path; relative paths
  Faults faults = {};
  int exit_status = 0;
  // Files that must hold these bytes, or must not exist, after the run. Every other file must be as
  // the case created it, and no file but these and the log may appear. Every compiled file the run
  // writes (a new or changed ".dat") must also walk by its format: "area*.dat" as an area filter
  // file, any other as a compiled script.
  std::vector<ExpectedFile> outputs = {};
  std::optional<ExpectedLog> log = {};  // none: the run writes no log file
  // Console lines (standard output, without their line ends) that must appear in this order.
  std::vector<std::string> console = {};
  bool whole_console = false;  // the console holds these lines and no others
};

// Shows a case by its name in GoogleTest's messages.
void PrintTo(const BlackBoxCase& test, std::ostream* out);

class BlackBox : public ::testing::TestWithParam<BlackBoxCase> {};

// The test name of a case, made of its name.
std::string case_name(const ::testing::TestParamInfo<BlackBoxCase>& info);

// The console lines of a stop after `before`: the banner and the Enter prompt.
std::vector<std::string> then_stop_banner(std::vector<std::string> before);
