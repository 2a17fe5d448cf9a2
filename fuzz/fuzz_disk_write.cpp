// The one writer under faults: the input makes a folder of files, links (to a file outside it, to
// nothing, to /dev/zero, back up), FIFOs and folders, then replaces names in it with bytes of its own,
// some under a file size limit that stands for a full disk. After each write the name holds the new
// bytes whole when the writer says it wrote them, and what it held before when it says it did not;
// nothing outside the name changes (a link's file outside included), a special file is never replaced,
// and no temporary is left.

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNames = {"in/a.txt", "in/b.html", "in/sub/c.txt",  "in/sub",
                                         "in/d",     "in/.e",     "in/sub/f/g.txt"};

// Every entry under the folder and what it is: a regular file's bytes, a link's target, or its kind.
std::map<std::string, std::string> state_of(const fs::path& root) {
  std::map<std::string, std::string> state;
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(root, error);
       !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const fs::file_status status = entry->symlink_status();
    std::string what;
    if (status.type() == fs::file_type::symlink) {
      what = "link to " + fs::read_symlink(entry->path()).string();
    } else if (status.type() == fs::file_type::regular) {
      std::ifstream file(entry->path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      what = "file " + bytes.str();
    } else {
      what = "kind " + std::to_string(static_cast<int>(status.type()));
    }
    state[entry->path().lexically_relative(root).generic_string()] = what;
  }
  return state;
}

// Writes under a file size limit of `limit` bytes (0: none), the signal of the limit ignored as the
// tools ignore it.
std::string write_limited(const fs::path& path, const std::string& bytes, std::size_t limit) {
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  if (limit > 0) {
    const rlimit limited{.rlim_cur = limit, .rlim_max = before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  const std::string problem = replace_whole_file(path, bytes);
  ::setrlimit(RLIMIT_FSIZE, &before);
  return problem;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::signal(SIGXFSZ, SIG_IGN);
  FuzzBytes input{data, size};
  FuzzFolder folder;
  fs::create_directories(folder.path / "in");
  std::ofstream(folder.path / "outside.txt", std::ios::binary) << "outside";
  folder.make(input, kNames, 8);
  const fs::path root = fs::canonical(folder.path);
  for (int round = input.next() % 6; round > 0; --round) {
    const fs::path name = kNames[input.next() % kNames.size()];
    const std::size_t limit = input.next() % 4 == 0 ? input.next() : 0;
    const std::string bytes = input.take(input.next() * 4);
    const std::map<std::string, std::string> before = state_of(root);
    const std::string problem = write_limited(folder.path / name, bytes, limit);
    const std::map<std::string, std::string> after = state_of(root);
    // The name itself is never followed, the folders on the way to it are: it is written where they
    // lead.
    std::error_code error;
    const std::string key = (fs::weakly_canonical(folder.path / name.parent_path(), error) / name.filename())
                                .lexically_relative(root)
                                .generic_string();
    std::map<std::string, std::string> expected = before;
    if (problem.empty()) {
      expected[key] = "file " + bytes;
    }
    if (after != expected) {
      fuzz_failure("the folder is not what the write said (" + key + ": " +
                       (problem.empty() ? "written" : problem) + ")",
                   data, size);
    }
    const auto was = before.find(key);
    if (problem.empty() &&
        ((was != before.end() && was->second.starts_with("kind ")) || key.starts_with(".."))) {
      fuzz_failure("a folder or special file was replaced: " + key, data, size);
    }
  }
  return 0;
}
