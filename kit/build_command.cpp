#include "kit/build_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "kit/build_engine.h"
#include "kit/diagnostic_front.h"
#include "kit/file_bytes.h"
#include "kit/folder_walk.h"
#include "kit/folder_watch.h"
#include "kit/printers.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

namespace {

namespace fs = std::filesystem;

enum class BuildFormat : std::uint8_t { text, json };

// Seconds on a clock that only goes forward (<chrono> cannot be compiled with the CP932 execution
// character set).
double clock_seconds() {
#ifdef _WIN32
  LARGE_INTEGER ticks{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&ticks);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(ticks.QuadPart) / static_cast<double>(frequency.QuadPart);
#else
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
#endif
}

// "9,998".
std::string grouped(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) {
      text.push_back(',');
    }
    text.push_back(digits[i]);
  }
  return text;
}

// One diagnostic as evkit check prints it: text as clang prints it, or a JSON Lines object.
std::string printed_diagnostic(const Diagnostic& diagnostic, BuildFormat format, bool color) {
  if (format == BuildFormat::json) {
    return diagnostic_json(diagnostic)
               .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
           "\n";
  }
  return diagnostic_text(diagnostic, color);
}

void print_diagnostic(const Diagnostic& diagnostic, BuildFormat format, bool color, std::ostream& out) {
  out << printed_diagnostic(diagnostic, format, color);
}

// What a build shows: every diagnostic, on a terminal a progress line, and the summary.
class BuildPrinter final : public BuildListener {
 public:
  // `hold`: the diagnostics wait for the findings across files, to be printed with them in order.
  BuildPrinter(KitIo& io, BuildFormat format, bool hold) : io_(io), format_(format), hold_(hold) {}

  void finished(const InputOutcome& outcome, std::size_t index, std::size_t total) override {
    failed_ += outcome.result == InputResult::failed ? 1 : 0;
    if (hold_) {
      held_.push_back({.diagnostics = outcome.diagnostics, .file = outcome.shown});
    } else if (!outcome.diagnostics.empty()) {
      clear_progress();
      for (const Diagnostic& diagnostic : outcome.diagnostics) {
        print_diagnostic(diagnostic, format_, color(), io_.out);
      }
    }
    const bool last = index + 1 == total;
    if (shows_progress() && outcome.result != InputResult::not_reached &&
        (last || clock_seconds() >= next_progress_)) {
      // "[ 532/10000] ev/12.txt", redrawn in place at most every kProgressSeconds.
      const std::string count = std::to_string(total);
      const std::string done = std::to_string(index + 1);
      io_.out << "\r[" << std::string(count.size() - done.size(), ' ') << done << "/" << count << "] "
              << outcome.shown << "\x1b[K" << std::flush;
      progress_shown_ = true;
      next_progress_ = clock_seconds() + kProgressSeconds;
    }
  }

  void build_fault(const Diagnostic& diagnostic) override {
    ++faults_;
    clear_progress();
    print_diagnostic(diagnostic, format_, color(), io_.out);
  }

  // "out/13.dat: note: its input ev/13.txt is gone (--prune removes the output)", after the
  // diagnostics; it changes nothing of the exit status.
  void gone_input(const GoneInput& gone) override {
    std::string message = "its input " + gone.input + " is gone";
    switch (gone.fate) {
      case GoneInput::Fate::left:
        message += " (--prune removes the output)";
        break;
      case GoneInput::Fate::removed:
        message += ": the output is removed";
        break;
      case GoneInput::Fate::not_removed:
        message += ", but the output is not removed: " + gone.reason;
        break;
    }
    Diagnostic note;
    note.file = gone.output;
    note.message = std::move(message);
    if (hold_) {
      gone_.push_back(std::move(note));
    } else {
      print_note(note);
    }
  }

  // What was held, with the findings across files in their places, as print_held() prints it: the
  // number of errors among the findings across files (a finding that is an error fails the build), a
  // line feed, the text; followed by `after`. Prints nothing.
  std::string held_text(std::vector<Diagnostic> across, std::string_view after) {
    const auto errors = static_cast<std::size_t>(
        std::count_if(across.begin(), across.end(),
                      [](const Diagnostic& diagnostic) { return diagnostic.severity == Severity::error; }));
    merge_findings(held_, std::move(across));
    // Each file's text made on its own thread, then put together in their order.
    std::vector<std::string> texts(held_.size());
    for_each_index(held_.size(), 0, [&](std::size_t i) {
      for (const Diagnostic& diagnostic : held_[i].diagnostics) {
        texts[i] += printed_diagnostic(diagnostic, format_, color());
      }
    });
    // What was held is let go on a thread of its own while the text is put together and kept.
    letting_go_ = std::jthread([held = std::move(held_)]() mutable { held = {}; });
    held_.clear();
    std::string text = std::to_string(errors) + "\n";
    std::size_t size = text.size() + after.size();
    for (const std::string& file_text : texts) {
      size += file_text.size();
    }
    text.reserve(size);
    for (const std::string& file_text : texts) {
      text += file_text;
    }
    text += after;
    return text;
  }

  // Whether the text is one that held_text() gives.
  static bool is_held_text(std::string_view text) {
    const std::size_t line = text.find('\n');
    std::size_t errors = 0;
    return line != std::string_view::npos && line > 0 &&
           std::from_chars(text.data(), text.data() + line, errors).ptr == text.data() + line;
  }

  // Prints a text of held_text(), of this build's held diagnostics or of an earlier build's of the same
  // inputs, then the outputs whose input is gone.
  void print_held(std::string_view text) {
    const std::size_t line = text.find('\n');
    std::size_t errors = 0;
    std::from_chars(text.data(), text.data() + line, errors);
    faults_ += errors;
    clear_progress();
    io_.out << text.substr(line + 1);
    held_.clear();
    for (const Diagnostic& note : gone_) {
      print_note(note);
    }
    gone_.clear();
  }

  // What the printed findings depend on besides the diagnostics: the format and the colours.
  std::string printed_as() const {
    return std::string(format_ == BuildFormat::json ? "json" : "text") + (color() ? " colour" : "");
  }

  // "built 9,998, failed 2, up to date 0 in 0.41 s"; with JSON Lines on the error stream, so that the
  // output holds nothing but the format.
  void summary(const BuildCounts& counts, double seconds) {
    clear_progress();
    char time[32];
    std::snprintf(time, sizeof time, "%.2f", seconds);
    std::string line = "built " + grouped(counts.built) + ", failed " + grouped(counts.failed) +
                       ", up to date " + grouped(counts.up_to_date);
    if (counts.not_reached > 0) {
      line += ", stopped before " + grouped(counts.not_reached);
    }
    line += std::string(" in ") + time + " s\n";
    (format_ == BuildFormat::json ? io_.err : io_.out) << line << std::flush;
  }

  void note(const std::string& text) {
    clear_progress();
    io_.err << "evkit build: " << text << "\n" << std::flush;
  }

  // Whether anything failed since the last call.
  bool take_failures() {
    const bool any = failed_ + faults_ > 0;
    failed_ = 0;
    faults_ = 0;
    return any;
  }

 private:
  static constexpr double kProgressSeconds = 0.05;

  bool shows_progress() const { return io_.out_is_terminal && format_ == BuildFormat::text; }
  bool color() const { return io_.out_is_terminal && !io_.no_color; }

  // A note of the build about a file, as a diagnostic's notes print: "PATH: note: TEXT", or a JSON Lines
  // object of severity "note".
  void print_note(const Diagnostic& note) {
    clear_progress();
    if (format_ == BuildFormat::json) {
      nlohmann::ordered_json json = diagnostic_json(note);
      json["severity"] = "note";
      io_.out << json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
      io_.out << note_text(note, color());
    }
  }

  void clear_progress() {
    if (progress_shown_) {
      io_.out << "\r\x1b[K";
      progress_shown_ = false;
    }
  }

  KitIo& io_;
  BuildFormat format_;
  bool hold_;
  std::vector<FileFindings> held_;
  std::vector<Diagnostic> gone_;  // the notes of outputs whose input is gone, held with the findings
  std::jthread letting_go_;       // frees what held_text() took of held_
  bool progress_shown_ = false;
  double next_progress_ = 0;
  std::size_t failed_ = 0;
  std::size_t faults_ = 0;
};

// The folders a watch follows: each folder given with everything under it, the folder of each file.
std::vector<WatchedFolder> watched_folders(const std::vector<std::string>& paths) {
  std::vector<WatchedFolder> folders;
  for (const std::string& given : paths) {
    const fs::path path(given);
    std::error_code error;
    if (fs::is_directory(path, error)) {
      folders.push_back({.path = path, .with_subfolders = true});
    } else {
      folders.push_back(
          {.path = path.has_parent_path() ? path.parent_path() : fs::path("."), .with_subfolders = false});
    }
  }
  return folders;
}

// The findings across the files of the build of a folder, from every input it read, built or up to date,
// printed with the held diagnostics; or what an earlier build printed of the same, printed again. Inputs
// of one number are errors of the build's plan, at their inputs.
class PrintedAcross final : public AcrossFiles {
 public:
  PrintedAcross(BuildPrinter& printer, const CheckOptions& options) : printer_(printer), options_(options) {}

  std::string shown_as() const override {
    std::string key = printer_.printed_as() + "\n" + std::to_string(static_cast<int>(options_.language)) +
                      " " + std::to_string(options_.max_errors) + " " +
                      (options_.warnings.as_errors ? "E" : "-");
    const WarningSettings& warnings = options_.warnings;
    for (const std::set<std::string>* codes :
         {&warnings.enabled, &warnings.disabled, &warnings.errors, &warnings.not_errors}) {
      key += " :";
      for (const std::string& code : *codes) {
        key += " " + code;
      }
    }
    key += " :";
    for (const std::int32_t entry : options_.entry_scripts) {
      key += " " + std::to_string(entry);
    }
    return key;
  }

  std::string make(ScenarioIndex& index, std::string_view after) override {
    std::vector<Diagnostic> findings = cross_file_findings(index, options_);
    // The index is let go on a thread of its own while the text is made.
    letting_go_ = std::jthread([gone = std::move(index)]() mutable { gone = {}; });
    index = {};
    return printer_.held_text(std::move(findings), after);
  }

  bool is_made(std::string_view text) const override { return BuildPrinter::is_held_text(text); }

  void show(std::string_view text) override { printer_.print_held(text); }

 private:
  BuildPrinter& printer_;
  const CheckOptions& options_;
  std::jthread letting_go_;  // frees what make() took of the index
};

class BuildCommand final : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand("build",
                                           "Compiles every script (.txt) and table (.csv) under the paths "
                                           "exactly as evconv does, only those that "
                                           "changed since the last build");
    command->add_option("-j,--jobs", jobs_, "Files compiled at once (default: one per processor)")
        ->check(CLI::PositiveNumber);
    command->add_option("-o,--output", output_,
                        "Folder for every output (default: evconv's places: N.dat beside its script, "
                        "areaN.dat in the current folder)");
    command->add_flag("--force", force_, "Build every input, also those that are up to date");
    command->add_flag(
        "--prune", prune_,
        "Remove the outputs an earlier build wrote whose input is gone (not one changed since)");
    command->add_flag("--watch", watch_, "After the build, build again whatever changes, until Ctrl-C");
    command->add_option("--format", format_name_, "Diagnostics as text or as JSON Lines (default: text)")
        ->check(CLI::IsMember({"text", "json"}));
    add_diagnostic_options(*command, controls_);
    command->add_option("PATH", paths_, "Files and folders; a folder is walked through all its levels")
        ->required();
    command->footer(warnings_help());
    return command;
  }

  int run(KitIo& io) override {
    CheckOptions check;
    ProjectSettings project;
    if (const std::optional<std::string> bad =
            resolve_diagnostics(controls_, paths_, io.locale, check, project, io.err)) {
      io.err << "evkit: " << *bad << "\n";
      return kExitUsage;
    }
    std::vector<std::string> paths;
    for (const std::string& path : paths_) {
      paths.push_back(given_path(path));
    }
    const BuildOptions options{.paths = paths,
                               .output_folder = output_,
                               .jobs = jobs_ > 0 ? jobs_ : std::max(1U, std::thread::hardware_concurrency()),
                               .force = force_,
                               .prune = prune_,
                               .check = check,
                               .excluded = excluded_by(project)};
    BuildPrinter printer(io, format_name_ == "json" ? BuildFormat::json : BuildFormat::text,
                         names_a_folder(paths));
    if (!watch_) {
      build_once(options, printer, [] { return false; });
      return printer.take_failures() ? kExitProblems : kExitClean;
    }
    FolderWatch watch;
    if (!watch.problem().empty()) {
      printer.note(watch.problem());
      return kExitProblems;
    }
    const std::function<bool()> stopped = [&watch] { return watch.stop_requested(); };
    build_once(options, printer, stopped);
    bool failed = printer.take_failures();
    const std::function<bool(const std::string&)> wanted = [&options](const std::string& name) {
      return is_build_input_name(name, options);
    };
    for (;;) {
      watch.watch(watched_folders(options.paths));
      if (!watch.problem().empty()) {
        printer.note(watch.problem());
      }
      if (!watch.wait_for_change(wanted)) {
        break;
      }
      // Only what changed is built again: the rest is up to date.
      BuildOptions again = options;
      again.force = false;
      build_once(again, printer, stopped);
      failed = printer.take_failures();
    }
    return failed ? kExitProblems : kExitClean;
  }

 private:
  static void build_once(const BuildOptions& options, BuildPrinter& printer,
                         const std::function<bool()>& stopped) {
    const double start = clock_seconds();
    PrintedAcross across(printer, options.check);
    const BuildCounts counts =
        run_build(options, printer, stopped, names_a_folder(options.paths) ? &across : nullptr);
    printer.summary(counts, clock_seconds() - start);
  }

  DiagnosticControls controls_;
  unsigned jobs_ = 0;
  std::string output_;
  bool force_ = false;
  bool prune_ = false;
  bool watch_ = false;
  std::string format_name_ = "text";
  std::vector<std::string> paths_;
};

}  // namespace

std::unique_ptr<KitCommand> make_build_command() { return std::make_unique<BuildCommand>(); }
