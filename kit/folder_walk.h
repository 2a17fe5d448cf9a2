#pragma once
// The files a check reads, found from the paths of its command line: a file is taken whatever its name;
// a folder is walked down through every level (links followed) for its scripts (".txt") and tables
// (".csv"), skipping hidden entries (a name that begins with "."). What cannot be walked or read is kept
// as an input with the reason, so that it is reported in its place among the others.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct CheckInput {
  // UTF-8, with the platform's separator throughout ("\" on Windows, "/" elsewhere; none before what
  // the walk found in "."): the diagnostics' name
  std::string shown;
  std::string problem;  // empty, or why the file cannot be read (then it is not read)
  // How the platform opens it, where that is not `shown` itself: the walk of "." shows what it finds
  // without the "./" it opens it through; the walk of a drive's current folder ("C:" on Windows) shows a
  // separator after the drive that the path it opens does not have ("C:x").
  enum class Opened : std::uint8_t { as_shown, below_current, below_root_name };
  Opened opened = Opened::as_shown;

  // The path as the platform opens it, made when it is wanted (only `shown` is kept: a folder's inputs
  // can be many).
  std::filesystem::path path() const;
};

// A path of the command line as the platform opens it and as it is shown, with the platform's separator
// throughout: on Linux, as for the compiler, a "\" separates folders as "/" does; on Windows a "/" is
// shown as Windows' own "\".
std::string given_path(const std::string& path);

// Every input under the paths, in sorted path order, each once. A file a folder walk finds is left out
// when `excluded` says so of its path (a file named on the command line is always taken).
std::vector<CheckInput> collect_inputs(
    const std::vector<std::string>& paths,
    const std::function<bool(const std::filesystem::path&)>& excluded = {});

// The size of an input that is a regular file, or the reason it cannot be read. A file that is not
// regular (a pipe, a device) is refused unread, so that a check never waits for one.
struct InputSize {
  std::uintmax_t size = 0;
  std::string problem;
};
InputSize input_size(const std::filesystem::path& path);

// The bytes of a regular file of about `size` bytes, or the reason they cannot be read.
struct InputBytes {
  std::string bytes;
  std::string problem;
};
InputBytes read_input(const std::filesystem::path& path, std::uintmax_t size);
