// The scenario loader over a folder on disk: the input makes scripts, tables and compiled files beside
// links to /dev/zero, to nothing and back up, FIFOs and folders, and the folder is loaded as graph and
// report load it, checked. Nothing may wait or read without end; every entry the walk takes is loaded
// as what it is (a regular file read and checked as check checks its bytes, anything else refused with
// the reason), and nothing else is.

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "check/check.h"
#include "fuzz_support.h"
#include "scenario/load.h"

namespace {

const std::vector<std::string> kNames = {"1.txt",     "2.csv",         "3.dat", "area4.dat", "5.TXT",
                                         "sub/6.txt", "sub/7.csv",     "sub",   ".8.txt",    "9.dat",
                                         "area.dat",  "sub/area0.dat", "x.dat", "10.txt"};

// What the loader must make of an entry it takes: empty for a regular file or a link to one, else the
// reason.
std::string expected_problem(const DiskEntry& entry) {
  if (entry.leads_to_file) {
    return {};
  }
  const bool to_nothing = entry.kind == EntryKind::dangling_link || entry.kind == EntryKind::link_to_file;
  return to_nothing ? "no such file or folder" : "not a regular file";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes input{data, size};
  FuzzFolder folder;
  folder.make(input, kNames, 14);
  const std::string root = folder.path.generic_string();
  const InputList list = scenario_inputs({root});
  const LoadedScenario scenario = load_scenario(
      list.inputs, {.check = true, .check_options = {.language = Language::english}, .threads = 2});
  std::map<std::string, const DiskEntry*> by_path;
  for (const DiskEntry& entry : folder.entries) {
    by_path[root + "/" + entry.name] = &entry;
  }
  for (const LoadedFile& file : scenario.files) {
    const auto found = by_path.find(file.input.path);
    if (found == by_path.end()) {
      fuzz_failure("the walk took an entry that was not made: " + file.input.path, data, size);
    }
    const DiskEntry& entry = *found->second;
    const std::string problem = expected_problem(entry);
    const bool compiled =
        file.input.kind == InputKind::compiled_script || file.input.kind == InputKind::compiled_table;
    if (problem.empty() && compiled) {
      continue;  // a compiled file that no source gives is refused with the decompiler's reason
    }
    if (file.problem != problem) {
      fuzz_failure("an entry was loaded as what it is not: " + file.input.path + ": " + file.problem, data,
                   size);
    }
    if (problem.empty()) {
      const std::vector<Diagnostic> checked = check_bytes(
          file.input.path,
          std::span(reinterpret_cast<const unsigned char*>(entry.bytes.data()), entry.bytes.size()),
          CheckOptions{.language = Language::english});
      if (checked.size() != file.diagnostics.size()) {
        fuzz_failure("a loaded file's diagnostics are not check's: " + file.input.path, data, size);
      }
    }
  }
  return 0;
}
