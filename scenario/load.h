#pragma once
// The files of a scenario as the exploring commands (graph, report) take them: the paths of the command
// line, folders walked, every file read and indexed, and checked when asked. A compiled file is turned
// back into its source text in memory first, so that everything above reads sources only.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check/check.h"
#include "scenario/index.h"

enum class InputKind : std::uint8_t { script, table, compiled_script, compiled_table };

struct ScenarioInput {
  std::string path;  // as given, or with "/" between the folders the walk added
  InputKind kind = InputKind::script;
};

// The kind of a file by its name: ".csv" a table, "areaN.dat" a compiled table, "N.dat" a compiled
// script, anything else a script (as the compiler takes any other name).
InputKind input_kind(std::string_view path);
inline bool is_table_kind(InputKind kind) {
  return kind == InputKind::table || kind == InputKind::compiled_table;
}

// The files the paths name, each once, in sorted order. A file is taken whatever its name; a folder is
// walked down through every level for its scripts (*.txt), tables (*.csv), compiled scripts (N.dat) and
// compiled tables (areaN.dat), skipping hidden entries (a name that begins with "."). A path that names
// nothing is kept in `missing`.
struct InputList {
  std::vector<ScenarioInput> inputs;
  std::vector<std::string> missing;
};
InputList scenario_inputs(const std::vector<std::string>& paths);

// One file of a scenario as read.
struct LoadedFile {
  ScenarioInput input;
  std::string source;   // CP932 as stored; for a compiled file, the source text it was turned back into
  std::string problem;  // UTF-8: why the file could not be read, or empty
  std::vector<Diagnostic> diagnostics;  // when checked
};

struct LoadOptions {
  bool check = false;  // also give each file its diagnostics
  CheckOptions check_options;
  unsigned threads = 0;  // 0: as many as the machine has
};

// The scenario of the inputs: the index of every file that could be read, and every file with its text.
struct LoadedScenario {
  ScenarioIndex index;
  std::vector<LoadedFile> files;                                 // in the order of the inputs
  std::map<std::string, std::size_t, std::less<>> file_by_path;  // into `files`
  // The file of that path, or null.
  const LoadedFile* file(std::string_view path) const;
};

LoadedScenario load_scenario(const std::vector<ScenarioInput>& inputs, const LoadOptions& options);

// Runs work(0) to work(count - 1) on up to `threads` threads (0: as many as the machine has), this one
// among them; returns when all have run.
void run_in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work);

// One file read and indexed.
struct FileFacts {
  LoadedFile file;
  ScriptFacts script;  // for a script or a compiled script
  TableFacts table;    // for a table or a compiled table
};

// Indexes (and checks, when asked) the bytes of a file of that input; a compiled file is turned back
// into its source first. The one place where a file's kind decides how it is read.
FileFacts index_scenario_file(const ScenarioInput& input, std::string bytes, const LoadOptions& options);

// Adds a file to the scenario, and its facts to the index when it could be read.
void add_scenario_file(LoadedScenario& scenario, FileFacts facts);
