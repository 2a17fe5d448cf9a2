#pragma once
// The one front of diagnostics that check, build and the language server share: the same --lang and -W
// options with evkit.toml under them, the same findings of each file and across the files, promoted by
// -Werror alike, and given in one order (by path, then line; a finding across files with the file it
// is about).

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check/check.h"
#include "kit/folder_walk.h"
#include "kit/printers.h"
#include "kit/project_settings.h"
#include "scenario/index.h"

// The command-line parser's application, which each command's source fills with its options
// (including <CLI/CLI.hpp>); what only runs or lists the commands does without the parser's header.
namespace CLI {
class App;
}  // namespace CLI

// What a command line says of the diagnostics.
struct DiagnosticControls {
  std::string language;                    // "ja", "en" or empty (the locale's)
  std::vector<std::string> warning_flags;  // each without its "-W"
};

// Adds --lang and -W, with the same words in every command.
void add_diagnostic_options(CLI::App& command, DiagnosticControls& controls);

// The list of warnings for a command's --help.
std::string warnings_help();

// The check's options of a command line: the language, then evkit.toml's [warnings] and the -W flags
// over them. The project file is read once into `project`. The error text for the user when the project
// file or a flag is wrong; a setting that has no effect (it names a warning now an error) is told on
// `notes`, once.
std::optional<std::string> resolve_diagnostics(const DiagnosticControls& controls,
                                               const std::vector<std::string>& paths,
                                               const std::string& locale, CheckOptions& options,
                                               ProjectSettings& project, std::ostream& notes);

// Whether a file found by a folder walk is left out by the project's [files] exclude.
std::function<bool(const std::filesystem::path&)> excluded_by(const ProjectSettings& project);

// Whether any of the paths is a folder: the findings across files are told only then, when every file of
// the scenario is known.
bool names_a_folder(const std::vector<std::string>& paths);

// Adds what the findings across files need of an input to the index (from any thread). `compiled`, when
// given, is what the compiler made of a script's bytes (its check's).
void index_input(const std::string& shown, const std::string& bytes, ScenarioIndex& index, std::mutex& mutex,
                 const CompiledScript* compiled = nullptr);

// The findings across the files of the index, each file's in line order, promoted as the settings say.
std::vector<Diagnostic> cross_file_findings(ScenarioIndex& index, const CheckOptions& options);

// Puts every finding across files with the findings of its own file, after those of its line and the
// lines before it (a file that is none of `files` is added at their end).
void merge_findings(std::vector<FileFindings>& files, std::vector<Diagnostic> across);

// The findings across files dealt out to the files named (to the first of a name given twice), each
// file's in their order, so that each file's can be merged on its own; those of a file named by none
// in `others`, as merge_findings() adds them.
struct DealtFindings {
  std::vector<std::vector<Diagnostic>> of_file;
  std::vector<FileFindings> others;
};
DealtFindings deal_findings(const std::vector<std::string>& files, std::vector<Diagnostic> across);

// Puts findings across files, all about `file`, with its own as merge_findings() does.
void merge_findings(FileFindings& file, std::vector<Diagnostic> across);
