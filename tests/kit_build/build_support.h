#pragma once
// What the build tests share: evkit run in process, the two executables run as programs, and generated
// scenario folders of scripts and tables, most of which compile.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

struct KitRun {
  int status = -1;
  std::string out;
  std::string err;
};

// evkit with these arguments (after "evkit"), in this process; standard output is no terminal.
KitRun run_kit(const std::vector<std::string>& arguments);

// The summary line with its time taken out: "built 2, failed 0, up to date 0 in <t> s".
std::string without_time(const std::string& summary);

// Starts a program in `folder` with standard input at its end and both output streams going to `output`.
pid_t start_program(const std::filesystem::path& folder, const std::vector<std::string>& command,
                    const std::filesystem::path& output);

// Waits for the program to end, up to `seconds` (then it is killed); its exit status, or -1 when it did
// not end by itself, or 128 + the signal that ended it.
int wait_program(pid_t program, int seconds);

// Runs a program to its end, its output thrown away.
int run_program(const std::filesystem::path& folder, const std::vector<std::string>& command);

// A generated event script or table: most lines compile, some lines fail.
std::string generated_script(std::mt19937& rng);
std::string generated_table(std::mt19937& rng);

// A script of `waits` lines "WAIT n", which compiles to the length and then a record 05 n per line.
std::string wait_script(int waits, int n);
std::string wait_image(int waits, int n);

// Every regular file under the folder, by its path relative to it ("/" between folders), with its bytes.
std::vector<std::pair<std::string, std::string>> files_under(const std::filesystem::path& folder);
