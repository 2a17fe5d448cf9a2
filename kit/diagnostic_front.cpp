/*
 * Turns the language and warning options into check settings, and brings findings that span files
 * into the lists of the files they belong to. A command adds the options, and after parsing
 * resolve_diagnostics fills the settings and the project that excluded_by reads. index_input may
 * then run on many threads that share one index and one mutex. Once they are all done,
 * cross_file_findings puts the index in order and returns its warnings, which merge_findings
 * places among each file's own.
 */
#include "kit/diagnostic_front.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iterator>
#include <map>

#include "check/own_errors.h"
#include "scenario/cross_file.h"

// The options are bound to controls by reference, so it must live until parsing is over.
void add_diagnostic_options(CLI::App& command, DiagnosticControls& controls) {
  command
      .add_option("--lang", controls.language,
                  "Language of the messages: ja or en (default: from the locale)")
      ->check(CLI::IsMember({"ja", "en"}));
  // CLI11 takes -Wno-ignored-text as the option -W with the value no-ignored-text, so the stored
  // flags lack their -W, and resolve_diagnostics puts it back.
  command
      .add_option("-W", controls.warning_flags,
                  "A warning control: -WNAME, -Wno-NAME, -Werror, -Werror=NAME, -Wno-error=NAME, -Wall "
                  "(NAME a warning's name or code)")
      // One flag an option: "-Wno-ignored-text ev" leaves the folder to the paths.
      ->allow_extra_args(false);
}

std::string warnings_help() {
  // "  W004 ignored-text           text after ...".
  const auto row = [](std::string_view code, std::string_view name, std::string_view help) {
    std::string padded(name);
    // Pads the name to 22 characters, so ignored-text gets 10 spaces; the max keeps resize from
    // cutting a longer name short.
    padded.resize(std::max<std::size_t>(padded.size(), 22), ' ');
    return "  " + std::string(code) + " " + padded + " " + std::string(help);
  };
  std::string text =
      "Warnings (-WNAME turns one on, -Wno-NAME off, -Werror makes them errors, -Werror=NAME one of them):\n";
  for (const WarningKind& kind : warning_kinds()) {
    text += row(kind.code, kind.name, kind.help) + (kind.on_by_default ? "" : " (off by default)") + "\n";
  }
  text += "\nErrors of evkit's own, which no setting turns off:\n";
  for (const OwnErrorKind& kind : own_error_kinds()) {
    text += row(kind.code, kind.name, kind.help) + "\n";
  }
  return text +
         "\nAn evkit.toml in a folder named (or above it) sets the same under [warnings]: error = true,\n"
         "disable = [\"W004\"], enable = [\"unreferenced\"]; [files] exclude = [\"memo.txt\"] leaves files "
         "out;\n"
         "[scenario] entry = [100] adds scripts the game starts to the tables' script rows.\n"
         "A line ending in \"// evkit: ignore W004\" silences that warning there. Given folders, the files "
         "are\n"
         "also checked against each other.";
}

// Returns the problem as text, or nothing on success. After a problem, options and project may be
// only partly filled and must not be used.
std::optional<std::string> resolve_diagnostics(const DiagnosticControls& controls,
                                               const std::vector<std::string>& paths,
                                               const std::string& locale, CheckOptions& options,
                                               ProjectSettings& project, std::ostream& notes) {
  options.language = chosen_language(controls.language, locale);
  std::vector<std::string> given;
  for (const std::string& path : paths) {
    given.push_back(given_path(path));
  }
  if (std::optional<std::string> bad = read_project(given, project)) {
    return bad;
  }
  // The flags are applied to this copy after the project's settings and in the order typed, so the
  // command line builds on the file while project.warnings stays as it was read.
  options.warnings = project.warnings;
  options.entry_scripts = project.entries;
  for (const std::string& flag : controls.warning_flags) {
    if (std::optional<std::string> bad = options.warnings.apply("-W" + flag)) {
      return bad;
    }
  }
  for (const std::string& note : options.warnings.notes) {
    notes << "evkit: note: " << note << "\n";
  }
  return std::nullopt;
}

std::function<bool(const std::filesystem::path&)> excluded_by(const ProjectSettings& project) {
  // An empty function means nothing is excluded; calling it would throw, so the caller must test
  // it first.
  if (project.exclude.empty()) {
    return {};
  }
  // Holds copies of the globs and the folder, so it may outlive project.
  return [globs = project.exclude,
          folder = std::filesystem::path(project.folder)](const std::filesystem::path& file) {
    std::error_code error;
    // Works on the text of the paths alone, without following links: with the folder /g, the file
    // /g/ev/memo.txt is matched as ev/memo.txt. The generic form has forward slashes on every
    // system, so one glob serves them all.
    const std::filesystem::path below = std::filesystem::absolute(file, error).lexically_relative(folder);
    const std::u8string text = below.generic_u8string();
    const std::string relative(text.begin(), text.end());
    return std::any_of(globs.begin(), globs.end(),
                       [&](const std::string& glob) { return glob_matches(glob, relative); });
  };
}

// One folder among the paths is enough. A path that cannot be looked up counts as no folder
// instead of throwing.
bool names_a_folder(const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [](const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(given_path(path), error);
  });
}

void index_input(const std::string& shown, const std::string& bytes, ScenarioIndex& index, std::mutex& mutex,
                 const CompiledScript* compiled) {
  if (is_table_path(shown)) {
    // The facts are gathered before the lock is taken, so threads wait for each other only while
    // adding to the index.
    TableFacts facts = index_table(shown, bytes);
    const std::lock_guard<std::mutex> lock(mutex);
    index.add_table(std::move(facts));
  } else {
    ScriptFacts facts = index_script(shown, bytes, IndexDetail::connections, compiled);
    const std::lock_guard<std::mutex> lock(mutex);
    index.add_script(std::move(facts));
  }
}

// Takes no lock, so every index_input call must have returned before this one.
std::vector<Diagnostic> cross_file_findings(ScenarioIndex& index, const CheckOptions& options) {
  // The index was filled by threads in any order; the findings follow the paths.
  std::sort(index.scripts.begin(), index.scripts.end(),
            [](const ScriptFacts& a, const ScriptFacts& b) { return a.path < b.path; });
  std::sort(index.tables.begin(), index.tables.end(),
            [](const TableFacts& a, const TableFacts& b) { return a.path < b.path; });
  // The map holds positions in index.scripts, which the sort has just changed, so it is built anew
  // before the warnings look at the index.
  index.script_by_number.clear();
  for (std::size_t i = 0; i < index.scripts.size(); ++i) {
    index.script_by_number.emplace(index.scripts[i].number, i);
  }
  std::vector<Diagnostic> found = cross_file_warnings(index, options);
  promote_warnings(found, options.warnings);
  return found;
}

namespace {

// Puts a finding across files after the file's own findings of its line and those before it.
void place_in_line_order(std::vector<Diagnostic>& own, Diagnostic diagnostic) {
  const auto place = std::find_if(own.rbegin(), own.rend(), [&](const Diagnostic& other) {
                       return other.line < diagnostic.line ||
                              (other.line == diagnostic.line && other.column <= diagnostic.column);
                     }).base();
  own.insert(place, std::move(diagnostic));
}

}  // namespace

// of_file runs parallel to files and keeps the findings in the order they came, as merge_findings
// places them later. Those for files not listed go to others, already in line order.
DealtFindings deal_findings(const std::vector<std::string>& files, std::vector<Diagnostic> across) {
  DealtFindings dealt{.of_file = std::vector<std::vector<Diagnostic>>(files.size()), .others = {}};
  std::map<std::string, std::vector<Diagnostic>*, std::less<>> file_at;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The pointers hold because of_file got its full size above and never grows. For a name listed
    // twice, emplace keeps the first, which gets all the findings.
    file_at.emplace(files[i], &dealt.of_file[i]);
  }
  std::map<std::string, std::size_t, std::less<>> other_at;
  for (Diagnostic& diagnostic : across) {
    if (const auto at = file_at.find(diagnostic.file); at != file_at.end()) {
      at->second->push_back(std::move(diagnostic));
      continue;
    }
    // A new name gets the index its entry is about to have, so an index equal to the size means
    // the entry must still be added. With two entries, a new name gets 2 and is added; the next
    // finding for it gets 2 again while the size is 3. Indexes are kept because others grows,
    // which could leave pointers dangling.
    const auto other = other_at.emplace(diagnostic.file, dealt.others.size()).first;
    if (other->second == dealt.others.size()) {
      dealt.others.push_back({.diagnostics = {}, .file = diagnostic.file});
    }
    place_in_line_order(dealt.others[other->second].diagnostics, std::move(diagnostic));
  }
  return dealt;
}

// Places every finding given without looking at its file name, so the caller must have picked out
// this file's.
void merge_findings(FileFindings& file, std::vector<Diagnostic> across) {
  for (Diagnostic& diagnostic : across) {
    place_in_line_order(file.diagnostics, std::move(diagnostic));
  }
}

void merge_findings(std::vector<FileFindings>& files, std::vector<Diagnostic> across) {
  std::vector<std::string> names;
  for (const FileFindings& file : files) {
    names.push_back(file.file);
  }
  DealtFindings dealt = deal_findings(names, std::move(across));
  for (std::size_t i = 0; i < names.size(); ++i) {
    merge_findings(files[i], std::move(dealt.of_file[i]));
  }
  // Appended only after the loop, so that the indexes of names and files agree; these files come
  // in the order of their first finding.
  std::move(dealt.others.begin(), dealt.others.end(), std::back_inserter(files));
}
