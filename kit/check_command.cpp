#include "kit/check_command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>

#include "check/check.h"
#include "kit/folder_walk.h"
#include "kit/printers.h"
#include "kit/project_settings.h"
#include "scenario/cross_file.h"
#include "scenario/index.h"

namespace {

// Runs work(i) for every i below count on `jobs` threads and hands each result to take(), in the order
// of i, as soon as it and every one before it are done.
void run_in_order(std::size_t count, unsigned jobs, const std::function<FileFindings(std::size_t)>& work,
                  const std::function<void(const FileFindings&)>& take) {
  std::vector<std::optional<FileFindings>> done(count);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      FileFindings findings = work(i);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        done[i] = std::move(findings);
      }
      ready.notify_one();
    }
  };
  std::vector<std::jthread> threads;
  for (unsigned j = 0; j < jobs; ++j) {
    threads.emplace_back(worker);
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> lock(mutex);
    ready.wait(lock, [&] { return done[i].has_value(); });
    const FileFindings findings = std::move(*done[i]);
    done[i].reset();
    lock.unlock();
    take(findings);
  }
}

// Leaves out every diagnostic after the limit's last error, noting that some were left out.
void keep_errors_up_to(FileFindings& findings, std::size_t limit) {
  std::size_t errors = 0;
  const auto past = std::find_if(findings.diagnostics.begin(), findings.diagnostics.end(),
                                 [&](const Diagnostic& diagnostic) {
                                   return diagnostic.severity == Severity::error && ++errors > limit;
                                 });
  if (past != findings.diagnostics.end()) {
    findings.diagnostics.erase(past, findings.diagnostics.end());
    findings.error_limit = limit;
  }
}

// The bytes of input the threads hold at once. Without a bound, a folder of large tables would take
// as many of them into memory as there are cores, each with the check's own working memory (about four
// times the table, measured on tables of 1 MB); with it, memory grows with the largest file, not with
// the cores. A file larger than the bound is checked alone. Scripts (a few KB each) never meet it.
class InputBudget {
 public:
  explicit InputBudget(std::uintmax_t limit) : limit_(limit) {}

  void take(std::uintmax_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return used_ == 0 || used_ + bytes <= limit_; });
    used_ += bytes;
  }

  void give_back(std::uintmax_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      used_ -= bytes;
    }
    freed_.notify_all();
  }

 private:
  std::uintmax_t limit_;
  std::uintmax_t used_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
};

constexpr std::uintmax_t kInputBudget = 4 * 1024 * 1024;

// What the warnings across files need of an input, added to the scenario's index.
void index_input(const std::string& shown, const std::string& bytes, ScenarioIndex& index,
                 std::mutex& mutex) {
  if (is_table_path(shown)) {
    TableFacts facts = index_table(shown, bytes);
    const std::lock_guard<std::mutex> lock(mutex);
    index.add_table(std::move(facts));
  } else {
    ScriptFacts facts = index_script(shown, bytes, IndexDetail::connections);
    const std::lock_guard<std::mutex> lock(mutex);
    index.add_script(std::move(facts));
  }
}

FileFindings check_input(const CheckInput& input, const CheckOptions& options, std::size_t max_errors,
                         InputBudget& budget, ScenarioIndex* connections, std::mutex& index_mutex) {
  FileFindings findings{.file = input.shown};
  std::string problem = input.problem;
  if (problem.empty()) {
    const InputSize size = input_size(input.path);
    problem = size.problem;
    if (problem.empty()) {
      budget.take(size.size);
      const InputBytes read = read_input(input.path, size.size);
      problem = read.problem;
      if (problem.empty()) {
        const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(read.bytes.data()),
                                                   read.bytes.size());
        findings.diagnostics = check_bytes(input.shown, bytes, options);
        if (connections != nullptr) {
          index_input(input.shown, read.bytes, *connections, index_mutex);
        }
      }
      budget.give_back(size.size);
    }
  }
  if (!problem.empty()) {
    // The compiler's own error for a file it cannot open, and why.
    findings.diagnostics = check_file(input.shown, options);
    if (!findings.diagnostics.empty() && findings.diagnostics.front().line == 0) {
      findings.diagnostics.front().notes.push_back(problem);
    }
  }
  if (max_errors != 0) {
    keep_errors_up_to(findings, max_errors);
  }
  return findings;
}

// The warnings across the files, grouped by file in path order, as the files' own findings are.
std::vector<FileFindings> cross_file_findings(ScenarioIndex& index, const CheckOptions& options) {
  // The index was filled by threads in any order; the warnings follow the paths.
  std::sort(index.scripts.begin(), index.scripts.end(),
            [](const ScriptFacts& a, const ScriptFacts& b) { return a.path < b.path; });
  std::sort(index.tables.begin(), index.tables.end(),
            [](const TableFacts& a, const TableFacts& b) { return a.path < b.path; });
  index.script_by_number.clear();
  for (std::size_t i = 0; i < index.scripts.size(); ++i) {
    index.script_by_number.emplace(index.scripts[i].number, i);
  }
  std::vector<Diagnostic> warnings = cross_file_warnings(index, options);
  std::stable_sort(warnings.begin(), warnings.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.file < b.file; });
  std::vector<FileFindings> grouped;
  for (Diagnostic& warning : warnings) {
    if (grouped.empty() || grouped.back().file != warning.file) {
      grouped.push_back({.file = warning.file});
    }
    grouped.back().diagnostics.push_back(std::move(warning));
  }
  return grouped;
}

// The warnings' list for --help.
std::string warnings_help() {
  std::string text = "Warnings (-WNAME turns one on, -Wno-NAME off, -Werror makes them count as errors):\n";
  for (const WarningKind& kind : warning_kinds()) {
    std::string name(kind.name);
    name.resize(std::max<std::size_t>(name.size(), 22), ' ');
    text += "  " + std::string(kind.code) + " " + name + " " + std::string(kind.help) +
            (kind.on_by_default ? "" : " (off by default)") + "\n";
  }
  return text;
}

class CheckCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "check",
        "Reports every error of the scripts (.txt) and tables (.csv) under the paths, with its line and "
        "column. Writes no file. Exit status: 0 no error (warnings allowed), 1 errors, 2 a usage error.");
    command->add_option("--format", format_, "Output: text, json (JSON Lines) or sarif (SARIF 2.1.0)")
        ->check(CLI::IsMember({"text", "json", "sarif"}))
        ->capture_default_str();
    command->add_option("--lang", language_, "Language of the messages: ja or en (default: from the locale)")
        ->check(CLI::IsMember({"ja", "en"}));
    command->add_option("--color", color_, "Colour the text output: auto (on a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
    command->add_option("-j,--jobs", jobs_, "Files checked at once (default: the machine's cores)")
        ->check(CLI::Range(1u, 1024u));
    command->add_option("--max-errors", max_errors_, "Errors reported per file; 0 for every one")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    command->add_option(
        "-W", warning_flags_,
        "A warning control: -WNAME, -Wno-NAME, -Werror, -Wall (NAME a warning's name or code)");
    command->add_option("PATH", paths_, "Files and folders; a folder is walked through all its levels")
        ->required();
    command->footer(
        warnings_help() +
        "\nAn evkit.toml in a folder named (or above it) sets the same under [warnings]: error = true,\n"
        "disable = [\"W004\"], enable = [\"unreferenced\"]. A line ending in \"// evkit: ignore W004\" "
        "silences\n"
        "that warning there. Given folders, the files are also checked against each other.");
    return command;
  }

  int run(KitIo& io) override {
    // One error more than the limit is asked for, to know whether any were left out.
    CheckOptions options{.language = chosen_language(language_, io.locale),
                         .max_errors = max_errors_ == 0 ? 0 : max_errors_ + 1};
    if (const std::optional<std::string> bad = project_warning_settings(paths_, options.warnings)) {
      io.err << "evkit: " << *bad << "\n";
      return kExitUsage;
    }
    for (const std::string& flag : warning_flags_) {
      if (const std::optional<std::string> bad = options.warnings.apply("-W" + flag)) {
        io.err << "evkit: " << *bad << "\n";
        return kExitUsage;
      }
    }
    const bool any_folder = std::any_of(paths_.begin(), paths_.end(), [](const std::string& path) {
      std::error_code error;
      return std::filesystem::is_directory(path, error);
    });
    const bool color = color_ == "always" || (color_ == "auto" && io.out_is_terminal && !io.no_color);
    const OutputFormat format = format_ == "json"    ? OutputFormat::json
                                : format_ == "sarif" ? OutputFormat::sarif
                                                     : OutputFormat::text;

    const std::vector<CheckInput> inputs = collect_inputs(paths_);
    const std::unique_ptr<FindingsPrinter> printer = make_printer(format, color, io.out, io.err);
    CheckSummary summary;
    InputBudget budget(kInputBudget);
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(jobs_ != 0 ? jobs_ : std::max(1u, std::thread::hardware_concurrency()),
                              std::max<std::size_t>(inputs.size(), 1)));
    ScenarioIndex connections;
    std::mutex index_mutex;
    std::set<std::string> with_findings;
    run_in_order(
        inputs.size(), jobs,
        [&](std::size_t i) {
          return check_input(inputs[i], options, max_errors_, budget, any_folder ? &connections : nullptr,
                             index_mutex);
        },
        [&](const FileFindings& findings) {
          add_to_summary(summary, findings);
          if (!findings.diagnostics.empty()) {
            with_findings.insert(findings.file);
          }
          printer->print(findings);
        });
    if (any_folder) {
      // Findings of files already counted: only a file without findings of its own is a new one.
      for (const FileFindings& findings : cross_file_findings(connections, options)) {
        summary.warnings += findings.diagnostics.size();
        summary.files_with_findings += with_findings.insert(findings.file).second ? 1 : 0;
        printer->print(findings);
      }
    }
    printer->finish(summary);
    io.out.flush();
    const bool failed = summary.errors > 0 || (options.warnings.as_errors && summary.warnings > 0);
    return failed ? kExitProblems : kExitClean;
  }

 private:
  std::string format_ = "text";
  std::string language_;
  std::string color_ = "auto";
  unsigned jobs_ = 0;
  std::size_t max_errors_ = kDefaultMaxErrors;
  std::vector<std::string> warning_flags_;
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<KitCommand> make_check_command() { return std::make_unique<CheckCommand>(); }
