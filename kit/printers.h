#pragma once
// The outputs of a check, each a printer of Diagnostic: text as clang prints it, JSON Lines, and SARIF
// 2.1.0. A printer is handed the findings file by file, in the order of the files, then the summary.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"

// What a check found in one file.
struct FileFindings {
  std::vector<Diagnostic> diagnostics = {};
  std::string file;             // as shown
  std::size_t error_limit = 0;  // when not 0: the file holds more errors than these, left out
};

struct CheckSummary {
  std::size_t files = 0;
  std::size_t files_with_findings = 0;
  std::size_t errors = 0;
  std::size_t warnings = 0;
};

void add_to_summary(CheckSummary& summary, const FileFindings& findings);
// Adds the counts of another part of the check.
void add_to_summary(CheckSummary& summary, const CheckSummary& part);

// "2 errors in 1 of 30 files", "no errors in 30 files".
std::string summary_line(const CheckSummary& summary);

class FindingsPrinter {
 public:
  virtual ~FindingsPrinter() = default;
  virtual void print(const FileFindings& findings) = 0;
  virtual void finish(const CheckSummary& summary) = 0;
  // One file's output as print() writes it, made on any thread; nullopt from a printer that writes every
  // file's findings at its end (SARIF's one log), which is still handed them by print().
  virtual std::optional<std::string> format(const FileFindings& findings) const = 0;
  // Writes what format() made, in place of print().
  virtual void print_formatted(std::string_view text) = 0;
};

enum class OutputFormat : std::uint8_t { text, json, sarif };

// A printer that writes to `out`; the summary of JSON Lines and SARIF goes to `err`, so that `out` holds
// nothing but the format.
std::unique_ptr<FindingsPrinter> make_printer(OutputFormat format, bool color, std::ostream& out,
                                              std::ostream& err);

// One diagnostic as the text output prints it, every line ended by LF.
std::string diagnostic_text(const Diagnostic& diagnostic, bool color);
// The same, appended to `text` (the output of a file is made in one string).
void append_diagnostic_text(std::string& text, const Diagnostic& diagnostic, bool color);

// A note of its own about a file (line 0 of `note`, no code): "PATH: note: TEXT" as the notes under a
// diagnostic print, LF-ended.
std::string note_text(const Diagnostic& note, bool color);

// One diagnostic as a JSON Lines object.
nlohmann::ordered_json diagnostic_json(const Diagnostic& diagnostic);

// The SARIF log of a run that reported these diagnostics.
nlohmann::ordered_json sarif_log(const std::vector<Diagnostic>& diagnostics);

// A path as the URI reference of a SARIF artifact location: "/" between folders, every byte but the
// unreserved ones percent-encoded, an absolute path as a file URI.
std::string artifact_uri(const std::string& path);
