#include "kit/report_command.h"

#include <filesystem>
#include <map>
#include <system_error>

#include "base/file_io.h"
#include "kit/diagnostic_front.h"
#include "kit/file_bytes.h"
#include "kit/scenario_command.h"
#include "play/coverage.h"
#include "report/site.h"

namespace {

// Gives each file the findings across files about it, among its own as check tells them.
void add_findings_across(LoadedScenario& scenario, const CheckOptions& options) {
  std::vector<std::string> names;
  for (const LoadedFile& file : scenario.files) {
    names.push_back(file.input.path);
  }
  DealtFindings dealt = deal_findings(names, cross_file_findings(scenario.index, options));
  for (std::size_t i = 0; i < names.size(); ++i) {
    FileFindings findings{.diagnostics = std::move(scenario.files[i].diagnostics), .file = names[i]};
    merge_findings(findings, std::move(dealt.of_file[i]));
    scenario.files[i].diagnostics = std::move(findings.diagnostics);
  }
}

// The script of the report that a tracefile's SF names: the same path, else another name of its file.
const ScriptFacts* script_named(const ScenarioIndex& index,
                                const std::map<std::string, const ScriptFacts*, std::less<>>& by_path,
                                const std::string& named) {
  if (const auto found = by_path.find(named); found != by_path.end()) {
    return found->second;
  }
  for (const ScriptFacts& script : index.scripts) {
    std::error_code error;
    if (std::filesystem::equivalent(script.path, named, error)) {
      return &script;
    }
  }
  return nullptr;
}

// The lines of a tracefile (`evkit test --coverage`), each file under the path the report knows it by;
// or what is wrong with it: a file that cannot be read, a record of no form LCOV has, a file that is no
// script of the report.
std::optional<std::string> read_played(const std::string& tracefile, const ScenarioIndex& index,
                                       PlayedLines& played) {
  const WholeFile read = read_file_bytes(tracefile);
  if (!read.problem.empty()) {
    return tracefile + ": cannot be read: " + read.problem;
  }
  const ParsedCoverage parsed = parse_lcov(read.bytes);
  if (!parsed.lines.has_value()) {
    return tracefile + ": " + parsed.error;
  }
  std::map<std::string, const ScriptFacts*, std::less<>> by_path;
  for (const ScriptFacts& script : index.scripts) {
    by_path.emplace(script.path, &script);
  }
  for (const auto& [file, lines] : *parsed.lines) {
    const ScriptFacts* script = script_named(index, by_path, file);
    if (script == nullptr) {
      return tracefile + ": " + file + " is not a script of the report";
    }
    std::map<std::int32_t, PlayedLine>& into = played[script->path];
    for (const auto& [number, line] : lines) {
      into[number] = {.hits = line.hits, .branches = line.branches};
    }
  }
  return std::nullopt;
}

class ReportCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "report",
        "The scenario as a static site: every script and table with its status, each script as a "
        "writer reads it beside its source, the flow graph, the flags and the areas' triggers.");
    command->add_option("PATH", paths_, "Scripts, tables and folders")->required();
    command->add_option("-o,--output", folder_, "The folder to write the site into")->required();
    add_diagnostic_options(*command, controls_);
    command->add_option("--coverage", coverage_,
                        "An LCOV tracefile of evkit test --coverage: mark the lines, answers and IF arms "
                        "never played");
    command->add_option("-j,--jobs", jobs_, "Files read, checked and written at once (0: one per processor)")
        ->check(CLI::NonNegativeNumber);
    return command;
  }

  int run(KitIo& io) override {
    LoadOptions options;
    options.check = true;
    // The statuses are the check's own diagnostics; the speakers have the cast table's names.
    ProjectSettings project;
    if (const std::optional<std::string> bad =
            resolve_diagnostics(controls_, paths_, io.locale, options.check_options, project, io.err)) {
      io.err << "evkit: " << *bad << "\n";
      return kExitUsage;
    }
    options.threads = jobs_;
    CommandScenario loaded = load_command_scenario(paths_, options, io);
    if (loaded.missing) {
      return kExitProblems;
    }
    if (names_a_folder(paths_)) {
      add_findings_across(loaded.scenario, options.check_options);
    }
    PlayedLines played;
    if (!coverage_.empty()) {
      if (const std::optional<std::string> bad = read_played(coverage_, loaded.scenario.index, played)) {
        io.err << "evkit: report: " << *bad << "\n";
        return kExitUsage;
      }
    }
    const std::filesystem::path folder(folder_);
    // Each page replaces its file whole, in folders of the site's own: a link planted at a page's name
    // is replaced, never followed, and a link or file where a folder belongs stops the report.
    const auto write = [&folder](const std::string& name, const std::string& bytes) {
      const std::filesystem::path page(name);
      return make_folders_within(folder, page.parent_path()).empty() &&
             replace_whole_file(folder / page, bytes).empty();
    };
    if (const std::optional<std::string> failed =
            write_report(loaded.scenario, write, jobs_, project.cast, coverage_.empty() ? nullptr : &played,
                         project.entries);
        failed.has_value()) {
      io.err << "evkit: report: " << (folder / *failed).generic_string() << ": cannot be written\n";
      return kExitProblems;
    }
    io.out << "evkit: report of " << loaded.scenario.index.scripts.size() << " scripts and "
           << loaded.scenario.index.tables.size() << " tables: " << (folder / "index.html").generic_string()
           << "\n";
    return loaded.problems ? kExitProblems : kExitClean;
  }

 private:
  std::vector<std::string> paths_;
  std::string folder_;
  std::string coverage_;
  DiagnosticControls controls_;
  unsigned jobs_ = 0;
};

}  // namespace

std::unique_ptr<KitCommand> make_report_command() { return std::make_unique<ReportCommand>(); }
