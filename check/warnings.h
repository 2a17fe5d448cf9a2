#pragma once
// The warnings: what the compiler accepts but changes, drops or cannot connect. One table gives each its
// code, the name that -W / -Wno- take, whether it is on by default and a line of help; the checks that
// raise them, the controls and --help all read it.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/diagnostic.h"

// Every warning, in the order of the table of warning_kinds(): a caller names one by its enumerator, so a
// mistyped warning does not compile.
enum class Warning : std::uint8_t {
  missing_newline,
  table_missing_newline,
  value_changed,
  ignored_text,
  extra_parameters,
  if_trailing_text,
  if_nesting,
  invalid_shift_jis,
  utf8,
  full_width_separator,
  table_quotes,
  header_row,
  priority_clamped,
  upper_case_extension,
  unclosed_quote,
  undefined_script,
  flag_never_set,
  unreferenced,
  unnumbered_name,
  unreachable,
  condition_never_holds,
  flag_never_tested,
};

struct WarningKind {
  Warning id{};
  std::string_view code;  // "W001"
  std::string_view name;  // "missing-newline": -Wmissing-newline, -Wno-missing-newline
  bool on_by_default = true;
  std::string_view help;  // one line, English
  // Found across the inputs (what one file names that another has or lacks), not in one file alone: the
  // language server gives these beside a document's own diagnostics, from the workspace.
  bool across_files = false;
};

std::span<const WarningKind> warning_kinds();

// The row of a warning.
const WarningKind& kind_of(Warning warning);

// The warning of that code or name, or null.
const WarningKind* find_warning(std::string_view code_or_name);

struct OwnErrorKind;
// The error of evkit's own that a former warning of that code or name became ("W021" is K001), or null.
const OwnErrorKind* retired_warning(std::string_view code_or_name);

// Which warnings are reported and whether they count as errors, as -W flags and evkit.toml set them.
struct WarningSettings {
  std::set<std::string> enabled;     // codes turned on that are off by default
  std::set<std::string> disabled;    // codes turned off
  bool as_errors = false;            // -Werror
  std::set<std::string> errors;      // codes made errors one by one: -Werror=NAME
  std::set<std::string> not_errors;  // codes kept warnings under -Werror: -Wno-error=NAME
  // What the flags named that no longer acts: a warning that became an error of evkit's own (W021,
  // output-collision, now K001), which no setting turns off. Such a flag is taken with no effect, so that
  // a stored project file or command line keeps working, and the user is told once.
  std::vector<std::string> notes;

  bool reports(Warning warning) const;
  // Whether a warning of that code is reported as an error.
  bool makes_error(std::string_view code) const;
  // Whether any warning can be reported as an error.
  bool promotes_any() const { return as_errors || !errors.empty(); }
  // Applies one flag: "-Werror", "-Wno-error", "-Werror=NAME", "-Wno-error=NAME", "-WNAME", "-Wno-NAME"
  // (a code is taken for a name too), "-Wall" (every warning, the ones off by default too). An error text
  // for a flag it does not know; a note in `notes` for one that names a warning now an error.
  std::optional<std::string> apply(std::string_view flag);
};

// Turns the warnings that the settings make errors into errors, as every command reports them: the
// severity changes, the code stays (a warning's code begins with "W").
void promote_warnings(std::vector<Diagnostic>& diagnostics, const WarningSettings& settings);
// The same of one diagnostic.
void promote_warning(Diagnostic& diagnostic, const WarningSettings& settings);

// The "-Werror=NAME" that made a diagnostic an error, or empty for one that is an error of its own.
std::string promoted_by(const Diagnostic& diagnostic);

// Whether a line's own comment silences the warning: "// evkit: ignore W012 W004" (codes or names) at the
// end of the line.
bool ignored_on_line(std::string_view stored_line, Warning warning);

// Settings from the text of an evkit.toml:
//   [warnings]
//   error = true                  # -Werror
//   disable = ["W004", "extra-parameters"]
//   enable = ["unreferenced"]
// An error text (with its line) when the file cannot be read as such.
std::optional<std::string> read_project_settings(std::string_view toml, WarningSettings& settings);
