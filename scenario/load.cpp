/*
 * Expands paths into a list of files, reads and indexes those files on several threads, and joins
 * the results into one scenario. A file's kind comes from its name and decides whether its bytes
 * are used as they are or first turned back into source text. Each file is worked on separately,
 * and the joining happens on one thread once all are done, so the result follows the order of the
 * inputs and not the timing. A file with a problem stays in the file list but adds nothing to the
 * index.
 */
#include "scenario/load.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/file_io.h"
#include "base/numbers.h"
#include "decompile/decompile.h"

namespace {

namespace fs = std::filesystem;

// The test for an empty name is needed because all_of is true for an empty range; without it
// "area.dat" would pass as numbered.
bool is_number_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), is_digit);
}

std::string_view file_name(std::string_view path) {
  const std::size_t separator = shown_file_name_separator(path);
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

// Whether a folder walk takes the file: the two source kinds by their ending, the compiled kinds by the
// names the compiler gives them.
bool walk_takes(std::string_view name) {
  if (name.ends_with(".txt") || name.ends_with(".csv")) {
    return true;
  }
  if (!name.ends_with(".dat")) {
    return false;
  }
  // "area12.dat" is cut to "area12" and then to "12", and is taken; "notes.dat" leaves "notes" and
  // is not.
  std::string_view stem = name.substr(0, name.size() - 4);
  if (stem.starts_with("area")) {
    stem.remove_prefix(4);
  }
  return is_number_name(stem);
}

// `above` holds the folders the walk stands in (as their canonical paths): a link back to one of them is
// not walked again, or the walk would go round until the names grow too long.
void walk_folder(const fs::path& folder, const std::string& shown, std::set<std::string>& found,
                 std::vector<fs::path>& above) {
  std::error_code error;
  // Pushed before the entries are read and popped at the end, so the list holds just the chain of
  // folders down to this one. A link to a folder outside that chain is still walked.
  above.push_back(fs::canonical(folder, error));
  // The error code replaces exceptions: a folder that cannot be opened or read further ends its
  // own loop, and what was found so far is kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = utf8_of(it->path().filename());
    if (name.starts_with(".")) {
      continue;
    }
    // A path given with a separator at its end does not get a second one: "data/" and "1.txt" make
    // "data/1.txt".
    const bool separated = shown.ends_with('/') || shown.ends_with('\\');
    const std::string path = separated ? shown + name : shown + shown_separator + name;
    if (it->is_directory(error)) {
      std::error_code canonical_error;
      const fs::path canonical = fs::canonical(it->path(), canonical_error);
      if (std::find(above.begin(), above.end(), canonical) == above.end()) {
        walk_folder(it->path(), path, found, above);
      }
    } else if (walk_takes(name)) {
      found.insert(path);
    }
  }
  above.pop_back();
}

// The folder part of a path as the walk wrote it, up to its last separator.
std::string_view folder_of(std::string_view path) {
  const std::size_t separator = shown_file_name_separator(path);
  return separator == std::string_view::npos ? std::string_view() : path.substr(0, separator);
}

}  // namespace

// Looser than the folder walk: a ".dat" name counts as compiled even without a number, since a
// file named directly is taken whatever its name.
InputKind input_kind(std::string_view path) {
  const std::string_view name = file_name(path);
  if (is_table_path(name)) {
    return InputKind::table;
  }
  if (name.ends_with(".dat")) {
    return name.starts_with("area") ? InputKind::compiled_table : InputKind::compiled_script;
  }
  return InputKind::script;
}

// The set sorts the paths and drops repeats, comparing them as text, so two spellings of one file
// remain two inputs.
InputList scenario_inputs(const std::vector<std::string>& paths) {
  InputList list;
  std::set<std::string> found;
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::file_status status = fs::status(path_of_utf8(path), error);
    if (fs::is_directory(status)) {
      std::vector<fs::path> above;
      walk_folder(path_of_utf8(path), path, found, above);
    } else if (fs::exists(status)) {
      found.insert(path);
    } else {
      list.missing.push_back(path);
    }
  }
  // A compiled file beside a source of its kind and number is that source's own output (the way evconv
  // and evkit build place it): the scenario holds the source alone, not the same script twice.
  std::set<std::tuple<std::string_view, bool, std::int32_t>> sources;
  // The keys hold views into the strings of `found`, which must stay unchanged until the second
  // loop is done.
  for (const std::string& path : found) {
    const InputKind kind = input_kind(path);
    if (kind == InputKind::script || kind == InputKind::table) {
      sources.emplace(folder_of(path), kind == InputKind::table, shown_file_name_number(path));
    }
  }
  for (const std::string& path : found) {
    const InputKind kind = input_kind(path);
    const bool compiled = kind == InputKind::compiled_script || kind == InputKind::compiled_table;
    // The folder, the kind and the number must all match. "d/area5.dat" loses "area", gives 5, and
    // is left out when "d/5.csv" is present.
    if (compiled && sources.contains({folder_of(path), kind == InputKind::compiled_table,
                                      shown_file_name_number(file_name(path).substr(
                                          kind == InputKind::compiled_table ? 4 : 0))})) {
      continue;
    }
    list.inputs.push_back({path, kind});
  }
  return list;
}

FileFacts index_scenario_file(const ScenarioInput& input, std::string bytes, const LoadOptions& options) {
  FileFacts facts;
  facts.file.input = input;
  switch (input.kind) {
    case InputKind::script:
    case InputKind::table:
      facts.file.source = std::move(bytes);
      break;
    case InputKind::compiled_script:
    case InputKind::compiled_table: {
      // Read back into the source it was compiled from, proven by compiling that source again; a source
      // so proven has nothing to check.
      const FileKind kind = input.kind == InputKind::compiled_table ? FileKind::area : FileKind::script;
      Decompiled decompiled = decompile(kind, as_bytes(bytes), base_name(input.path), false);
      // The problem text is what later keeps this file out of the index, so returning with empty
      // facts is enough.
      if (decompiled.error.has_value()) {
        facts.file.problem = "cannot be read back into its source: " + decompiled.error->message;
        return facts;
      }
      facts.file.source = std::move(decompiled.source);
      break;
    }
  }
  if (is_table_kind(input.kind)) {
    facts.table = index_table(input.path, facts.file.source);
    if (input.kind == InputKind::compiled_table) {
      // index_table takes the number from the start of the name, which here is "area", so it is
      // read again from what follows: "area12.dat" gives 12.
      facts.table.number = shown_file_name_number(file_name(input.path).substr(4));  // after "area"
    }
  } else {
    facts.script = index_script(input.path, facts.file.source);
  }
  if (options.check && (input.kind == InputKind::script || input.kind == InputKind::table)) {
    const std::string& source = facts.file.source;
    // The view is taken from the stored source, because `bytes` has been moved from by now.
    facts.file.diagnostics =
        check_bytes(input.path, {reinterpret_cast<const unsigned char*>(source.data()), source.size()},
                    options.check_options);
  }
  return facts;
}

// The shared counter hands out each index once, and a thread that finishes early takes the next
// one. The order of the calls is not fixed, and `work` must bear running on several threads at
// once. It must not let an exception escape, since on a helper thread that ends the program.
void run_in_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      work(i);
    }
  };
  // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
  const std::size_t wanted = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  // Declared after the counter and the worker so that it is destroyed first: the jthreads join
  // there, while what they refer to still exists.
  std::vector<std::jthread> helpers;
  // Counting starts at 1 because the calling thread does a share itself: 3 files with 8 threads
  // wanted start 2 helpers.
  for (std::size_t t = 1; t < std::min(wanted, count); ++t) {
    helpers.emplace_back(worker);
  }
  worker();
}

LoadedScenario load_scenario(const std::vector<ScenarioInput>& inputs, const LoadOptions& options) {
  // Sized in advance, so each call writes its own element and no lock is needed.
  std::vector<FileFacts> read(inputs.size());
  run_in_parallel(inputs.size(), options.threads, [&](std::size_t i) {
    WholeFile file = read_whole_file(path_of_utf8(inputs[i].path));
    if (file.problem.empty()) {
      read[i] = index_scenario_file(inputs[i], std::move(file.bytes), options);
    } else {
      read[i].file.input = inputs[i];
      read[i].file.problem = std::move(file.problem);
    }
  });

  LoadedScenario scenario;
  for (FileFacts& facts : read) {
    add_scenario_file(scenario, std::move(facts));
  }
  return scenario;
}

void add_scenario_file(LoadedScenario& scenario, FileFacts facts) {
  if (facts.file.problem.empty()) {
    if (is_table_kind(facts.file.input.kind)) {
      scenario.index.add_table(std::move(facts.table));
    } else {
      scenario.index.add_script(std::move(facts.script));
    }
  }
  // The position is taken before the push and the path before the move. If a path comes twice,
  // emplace keeps the first position.
  scenario.file_by_path.emplace(facts.file.input.path, scenario.files.size());
  scenario.files.push_back(std::move(facts.file));
}

// The map's transparent comparison lets a view be looked up without building a string. The pointer
// holds until `files` changes.
const LoadedFile* LoadedScenario::file(std::string_view path) const {
  const auto found = file_by_path.find(path);
  return found == file_by_path.end() ? nullptr : &files[found->second];
}
