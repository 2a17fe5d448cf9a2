#include "kit/check_command.h"

#include <CLI/CLI.hpp>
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

#include "base/memory.h"
#include "check/check.h"
#include "kit/build_plan.h"
#include "kit/diagnostic_front.h"
#include "kit/file_bytes.h"
#include "kit/folder_walk.h"
#include "kit/in_order.h"
#include "scenario/cross_file.h"

namespace {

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
//
// A file's bytes stay counted until its findings are printed, so that files checked ahead of their turn
// to print hold no more than the bound either (a table's findings can take several times its bytes). The
// file whose turn has come is never kept waiting: the files ahead of it wait for it, never it for them.
class InputBudget {
 public:
  explicit InputBudget(std::uintmax_t limit) : limit_(limit) {}

  // Takes room for the bytes of the input of that turn (kNoTurn: any). Inputs of turns are let in in the
  // order of their turns: one let in ahead of an earlier one would hold its room until the earlier one,
  // still waiting, is printed, and the inputs would be checked one at a time.
  void take(std::uintmax_t bytes, std::size_t turn) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (bytes > kSmall && turn != kNoTurn) {
      waiting_.insert(turn);
    }
    freed_.wait(lock, [&] {
      const bool first = turn == kNoTurn || !waiting_.contains(turn) || *waiting_.begin() == turn;
      return bytes <= kSmall || (first && used_ + bytes <= limit_) || used_ == 0 || turn == turn_;
    });
    used_ += bytes;
    if (waiting_.erase(turn) != 0) {
      lock.unlock();
      freed_.notify_all();
    }
  }

  // Gives the bytes back; `next_turn`, when given, is the input to be printed next.
  void give_back(std::uintmax_t bytes, std::optional<std::size_t> next_turn = std::nullopt) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      used_ -= bytes;
      turn_ = next_turn.value_or(turn_);
    }
    freed_.notify_all();
  }

  static constexpr std::size_t kNoTurn = static_cast<std::size_t>(-1);
  // A file this small never waits (a script of a few KB): the threads hold no more than their number
  // of them, and their findings are as small.
  static constexpr std::uintmax_t kSmall = 64 * 1024;

 private:
  std::uintmax_t limit_;
  std::uintmax_t used_ = 0;
  std::size_t turn_ = 0;
  std::set<std::size_t> waiting_;  // the turns of the inputs waiting for room
  std::mutex mutex_;
  std::condition_variable freed_;
};

constexpr std::uintmax_t kInputBudget = 4 * 1024 * 1024;

// Reads the input within the budget and hands its bytes to use(); why it could not be read, or empty.
// Given `held`, the input of turn `turn` keeps its bytes counted, and `held` says how many they are.
std::string read_within(const CheckInput& input, InputBudget& budget,
                        const std::function<void(const std::string&)>& use,
                        std::size_t turn = InputBudget::kNoTurn, std::uintmax_t* held = nullptr) {
  if (!input.problem.empty()) {
    return input.problem;
  }
  const std::filesystem::path path = input.path();
  const InputSize size = input_size(path);
  if (!size.problem.empty()) {
    return size.problem;
  }
  budget.take(size.size, turn);
  const InputBytes read = read_input(path, size.size);
  if (read.problem.empty()) {
    use(read.bytes);
  }
  if (held != nullptr) {
    *held = size.size;
  } else {
    budget.give_back(size.size);
  }
  return read.problem;
}

// A file's own findings (none across files): those of its bytes, or given why it could not be read,
// the compiler's own error for a file it cannot open, and why; up to the limit of errors.
// Given `compiled`, a script the compiler compiles whole leaves there what it made of it.
FileFindings own_findings(const CheckInput& input, const std::string& problem, const std::string* bytes,
                          const CheckOptions& options, std::size_t max_errors,
                          std::optional<CompiledScript>* compiled = nullptr) {
  FileFindings findings{.file = input.shown};
  if (problem.empty()) {
    std::optional<CompiledScript> made;
    findings.diagnostics = check_bytes(
        input.shown,
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size()),
        options, compiled != nullptr ? *compiled : made);
  } else {
    findings.diagnostics = check_file(input.shown, options);
    if (!findings.diagnostics.empty() && findings.diagnostics.front().line == 0) {
      findings.diagnostics.front().notes.push_back(problem);
    }
  }
  if (max_errors != 0) {
    keep_errors_up_to(findings, max_errors);
  }
  promote_warnings(findings.diagnostics, options.warnings);
  return findings;
}

// About how many bytes of memory the diagnostics hold.
std::size_t footprint(const std::vector<Diagnostic>& diagnostics) {
  std::size_t bytes = diagnostics.capacity() * sizeof(Diagnostic);
  for (const Diagnostic& diagnostic : diagnostics) {
    bytes += diagnostic.file.capacity() + diagnostic.code.capacity() + diagnostic.message.capacity() +
             diagnostic.command.capacity() + diagnostic.source_line.capacity() +
             diagnostic.fixes.capacity() * sizeof(Fix);
    for (const std::vector<std::string>* texts : {&diagnostic.detail, &diagnostic.notes}) {
      bytes += texts->capacity() * sizeof(std::string);
      for (const std::string& text : *texts) {
        bytes += text.capacity();
      }
    }
    for (const Fix& fix : diagnostic.fixes) {
      bytes += fix.text.capacity();
    }
  }
  return bytes;
}

// Given a folder, what every file's contents connect is gathered first, for the warnings across files
// that each file's worker then tells of its file. The files have their slots in the order of their
// paths, scripts and tables apart, as their outputs are claimed. The first pass checks each file as it
// reads it, and keeps its own findings for the second, so that a file is read and checked once: all of
// them while they hold no more than kKeptFindings bytes, then only those without findings; the files
// whose findings were not kept are checked again when their turn comes.
struct FolderDigest {
  std::vector<std::uint32_t> slot_of;  // by input
  std::unique_ptr<ScenarioConnections> connections;
  std::vector<std::uint8_t> checked;                 // by input: 1 when its own findings are kept
  std::vector<std::unique_ptr<FileFindings>> found;  // by input: those kept, null for none
};

constexpr std::size_t kKeptFindings = 4 * 1024 * 1024;

FolderDigest digest_folder(const std::vector<CheckInput>& inputs, const CheckOptions& options,
                           std::size_t max_errors, unsigned jobs, InputBudget& budget) {
  std::vector<std::uint32_t> order(inputs.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = static_cast<std::uint32_t>(i);
  }
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return inputs[a].shown < inputs[b].shown; });
  FolderDigest digest;
  digest.slot_of.resize(inputs.size());
  digest.checked.resize(inputs.size());
  digest.found.resize(inputs.size());
  std::vector<std::string_view> paths;
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    paths.push_back(inputs[order[slot]].shown);
    digest.slot_of[order[slot]] = static_cast<std::uint32_t>(slot);
  }
  digest.connections = std::make_unique<ScenarioConnections>(std::move(paths), options);
  ScenarioConnections& connections = *digest.connections;
  std::atomic<std::size_t> kept{0};
  for_each_index(inputs.size(), jobs, [&](std::size_t i) {
    const CheckInput& input = inputs[i];
    std::optional<FileFindings> own;
    const std::string problem = read_within(input, budget, [&](const std::string& bytes) {
      std::optional<CompiledScript> compiled;
      own = own_findings(input, {}, &bytes, options, max_errors, &compiled);
      const std::size_t slot = digest.slot_of[i];
      if (is_table_path(input.shown)) {
        connections.add_table(slot, index_table(input.shown, bytes, IndexDetail::numbers));
      } else {
        connections.add_script(
            slot, index_script(input.shown, bytes, IndexDetail::numbers, compiled ? &*compiled : nullptr));
      }
    });
    if (!own) {
      own = own_findings(input, problem, nullptr, options, max_errors);
    }
    if (own->diagnostics.empty()) {
      digest.checked[i] = 1;
      return;
    }
    const std::size_t bytes = footprint(own->diagnostics);
    if (kept.fetch_add(bytes) + bytes <= kKeptFindings) {
      digest.checked[i] = 1;
      digest.found[i] = std::make_unique<FileFindings>(std::move(*own));
    } else {
      kept -= bytes;
    }
  });
  connections.finish();
  return digest;
}

bool in_line_order(const std::vector<Diagnostic>& diagnostics) {
  return std::is_sorted(diagnostics.begin(), diagnostics.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return a.line < b.line || (a.line == b.line && a.column < b.column);
  });
}

// The output of a table and its counts, made as its warnings across files are told, so that the
// thousands a table can give are never held at once: its own findings (`own`, in line order) and those
// across files merged in line order as merge_findings() places them (each after those of its place and
// before it), formatted a few at a time.
std::string tell_table(FileFindings& own, const ScenarioConnections& across, std::size_t slot,
                       const TableFacts& facts, const CheckOptions& options, const FindingsPrinter& printer,
                       CheckSummary& counts) {
  constexpr std::size_t kBatch = 256;
  std::vector<Diagnostic> rest = across.table_warnings_besides(slot, options);
  promote_warnings(rest, options.warnings);
  std::string text;
  FileFindings batch{.file = own.file};
  counts.files = 1;
  const auto emit = [&](Diagnostic&& diagnostic) {
    counts.files_with_findings = 1;
    ++(diagnostic.severity == Severity::error ? counts.errors : counts.warnings);
    batch.diagnostics.push_back(std::move(diagnostic));
    if (batch.diagnostics.size() == kBatch) {
      text += *printer.format(batch);
      batch.diagnostics.clear();
    }
  };
  const auto not_after = [](const Diagnostic& a, const Diagnostic& b) {
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
  };
  auto next_own = own.diagnostics.begin();
  auto next_rest = rest.begin();
  // Those of the own and the rest up to `bound` (all of them without), the own first at one place.
  const auto emit_up_to = [&](const Diagnostic* bound) {
    while (true) {
      const bool has_own =
          next_own != own.diagnostics.end() && (bound == nullptr || not_after(*next_own, *bound));
      const bool has_rest = next_rest != rest.end() && (bound == nullptr || !not_after(*bound, *next_rest));
      if (has_own && (!has_rest || not_after(*next_own, *next_rest))) {
        emit(std::move(*next_own++));
      } else if (has_rest) {
        emit(std::move(*next_rest++));
      } else {
        return;
      }
    }
  };
  across.table_undefined_scripts(slot, facts, options, [&](Diagnostic&& diagnostic) {
    promote_warning(diagnostic, options.warnings);
    emit_up_to(&diagnostic);
    emit(std::move(diagnostic));
  });
  emit_up_to(nullptr);
  batch.error_limit = own.error_limit;
  text += *printer.format(batch);
  return text;
}

// The findings of one input, its own and (given the digest of a folder) those across files. The input's
// bytes stay in the budget (`held` of them) for `turn`, when read. Given `told`, a table's output is
// made as its findings across files are told (tell_table), left there with its counts.
FileFindings check_input(const CheckInput& input, const CheckOptions& options, std::size_t max_errors,
                         InputBudget& budget, std::size_t turn, std::uintmax_t& held,
                         std::vector<Diagnostic> conflicts, FolderDigest* digest, std::size_t i,
                         const FindingsPrinter* told_by, std::optional<std::string>* told,
                         CheckSummary* counts) {
  const ScenarioConnections* across = digest != nullptr ? digest->connections.get() : nullptr;
  const std::size_t slot = digest != nullptr ? digest->slot_of[i] : 0;
  const bool is_table = is_table_path(input.shown);
  const bool checked = digest != nullptr && digest->checked[i] != 0;
  const bool places = across != nullptr && across->needs_places(slot, options);
  std::optional<FileFindings> findings;
  std::optional<ScriptFacts> script;
  std::optional<TableFacts> table;
  if (checked) {
    findings = digest->found[i] ? std::move(*digest->found[i]) : FileFindings{.file = input.shown};
    digest->found[i].reset();
  }
  if (!checked || places) {
    const std::string problem = read_within(
        input, budget,
        [&](const std::string& bytes) {
          if (!checked) {
            findings = own_findings(input, {}, &bytes, options, max_errors);
          }
          if (places) {
            if (is_table) {
              table = index_table(input.shown, bytes, IndexDetail::connections);
            } else {
              script = index_script(input.shown, bytes, IndexDetail::connections);
            }
          }
        },
        turn, &held);
    if (!findings) {
      findings = own_findings(input, problem, nullptr, options, max_errors);
    }
  }
  merge_findings(*findings, std::move(conflicts));
  if (across != nullptr && table && told != nullptr && in_line_order(findings->diagnostics)) {
    told->emplace(tell_table(*findings, *across, slot, *table, options, *told_by, *counts));
    return FileFindings{.file = input.shown};
  }
  if (across != nullptr) {
    std::vector<Diagnostic> found = is_table
                                        ? across->table_warnings(slot, table ? &*table : nullptr, options)
                                        : across->script_warnings(slot, script ? &*script : nullptr, options);
    promote_warnings(found, options.warnings);
    findings->diagnostics.reserve(findings->diagnostics.size() + found.size());
    merge_findings(*findings, std::move(found));
  }
  return std::move(*findings);
}

// A file's findings as its worker leaves them: counted, and formatted unless the printer takes them
// whole (then kept).
struct CheckedFile {
  std::size_t turn = 0;
  std::uintmax_t held = 0;  // bytes of the budget, given back once printed
  CheckSummary counts;
  std::optional<std::string> output;
  FileFindings findings;
};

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
    command->add_option("--color", color_, "Colour the text output: auto (on a terminal), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
    command->add_option("-j,--jobs", jobs_, "Files checked at once (default: the machine's cores)")
        ->check(CLI::Range(1u, 1024u));
    command->add_option("--max-errors", max_errors_, "Errors reported per file; 0 for every one")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    add_diagnostic_options(*command, controls_);
    command->add_option("PATH", paths_, "Files and folders; a folder is walked through all its levels")
        ->required();
    command->footer(warnings_help());
    return command;
  }

  int run(KitIo& io) override {
    // Each checking thread frees the memory of one file before it takes the next. Left at 128 KB, glibc
    // gives the free top of a thread's arena back to the system after most files: on 15 cores two thirds
    // of the check's time went to the system. Up to 1 MB is kept for the next file, which keeps the
    // check's peak memory within its bound.
    keep_freed_memory_for_threads(std::size_t{1} << 20);
    // One error more than the limit is asked for, to know whether any were left out.
    CheckOptions options{.max_errors = max_errors_ == 0 ? 0 : max_errors_ + 1};
    ProjectSettings project;
    if (const std::optional<std::string> bad =
            resolve_diagnostics(controls_, paths_, io.locale, options, project, io.err)) {
      io.err << "evkit: " << *bad << "\n";
      return kExitUsage;
    }
    const bool any_folder = names_a_folder(paths_);
    const bool color = color_ == "always" || (color_ == "auto" && io.out_is_terminal && !io.no_color);
    const OutputFormat format = format_ == "json"    ? OutputFormat::json
                                : format_ == "sarif" ? OutputFormat::sarif
                                                     : OutputFormat::text;

    const std::vector<CheckInput> inputs = collect_inputs(paths_, excluded_by(project));
    const std::unique_ptr<FindingsPrinter> printer = make_printer(format, color, io.out, io.err);
    CheckSummary summary;
    InputBudget budget(kInputBudget);
    const unsigned jobs = static_cast<unsigned>(
        std::min<std::size_t>(jobs_ != 0 ? jobs_ : std::max(1u, std::thread::hardware_concurrency()),
                              std::max<std::size_t>(inputs.size(), 1)));
    // Each file's findings are whole when its worker has checked it: they are printed in order as soon
    // as those before them are, and freed.
    // The inputs of one number are errors whatever the paths, as a build refuses them; they are few, and
    // dealt out to their files at once.
    std::vector<Diagnostic> conflicts = output_conflicts(inputs, options.language);
    DealtFindings dealt{.of_file = {}, .others = {}};
    if (!conflicts.empty()) {
      std::vector<std::string> names;
      for (const CheckInput& input : inputs) {
        names.push_back(input.shown);
      }
      dealt = deal_findings(names, std::move(conflicts));
    }
    FolderDigest digest =
        any_folder ? digest_folder(inputs, options, max_errors_, jobs, budget) : FolderDigest{};
    run_in_order<CheckedFile>(
        inputs.size(), jobs,
        [&](std::size_t i) {
          CheckedFile checked{.turn = i, .held = 0, .counts = {}, .output = std::nullopt, .findings = {}};
          std::optional<std::string> told;
          checked.findings =
              check_input(inputs[i], options, max_errors_, budget, i, checked.held,
                          dealt.of_file.empty() ? std::vector<Diagnostic>() : std::move(dealt.of_file[i]),
                          any_folder ? &digest : nullptr, i, printer.get(),
                          format == OutputFormat::sarif ? nullptr : &told, &checked.counts);
          if (told) {
            checked.output = std::move(told);
            return checked;
          }
          add_to_summary(checked.counts, checked.findings);
          checked.output = printer->format(checked.findings);
          if (checked.output) {
            checked.findings = {};
          }
          return checked;
        },
        [&](std::size_t, CheckedFile&& checked) {
          add_to_summary(summary, checked.counts);
          if (checked.output) {
            printer->print_formatted(*checked.output);
          } else {
            printer->print(checked.findings);
          }
          budget.give_back(checked.held, checked.turn + 1);
        });
    for (const FileFindings& findings : dealt.others) {
      add_to_summary(summary, findings);
      printer->print(findings);
    }
    printer->finish(summary);
    io.out.flush();
    return summary.errors > 0 ? kExitProblems : kExitClean;
  }

 private:
  std::string format_ = "text";
  DiagnosticControls controls_;
  std::string color_ = "auto";
  unsigned jobs_ = 0;
  std::size_t max_errors_ = kDefaultMaxErrors;
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<KitCommand> make_check_command() { return std::make_unique<CheckCommand>(); }
