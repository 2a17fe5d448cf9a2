/*
 * Keeps one table of warning kinds and answers from it which warnings are reported, which count as
 * errors and which a line silences. Flags and the lists of a project file both end in
 * WarningSettings::apply, which turns a code or a name into the code and keeps it in sets of
 * codes. The reporting and promotion tests later read those sets, so settings have to be applied
 * before diagnostics are promoted. Two compile-time checks guard the table, because lookups index
 * it by enumerator or take the first match.
 */
#include "check/warnings.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "check/own_errors.h"
#include "check/project_toml.h"

namespace {

// A row's position is its enumerator's value, so a new warning goes into the enumeration and here
// at the same place. The boolean after the name is the default state; a last `true` marks a
// finding made across inputs, and rows without it take the default, false.
constexpr auto kWarnings = std::to_array<WarningKind>({
    {Warning::missing_newline, "W001", "missing-newline", true,
     "the last line of a script does not end in a line feed: it is not compiled"},
    {Warning::table_missing_newline, "W002", "table-missing-newline", true,
     "the last row of a table does not end in a line feed: it is not read"},
    {Warning::value_changed, "W003", "value-changed", true,
     "a value does not fit its field: the game gets its low bits or a clamped value"},
    {Warning::ignored_text, "W004", "ignored-text", true,
     "text after a number or after a closing quote is ignored"},
    {Warning::extra_parameters, "W005", "extra-parameters", true,
     "parameters beyond the command's last are ignored"},
    {Warning::if_trailing_text, "W006", "if-trailing-text", true,
     "text after an IF's closing parenthesis (a second condition) is ignored"},
    {Warning::if_nesting, "W007", "if-nesting", true,
     "an ENDIF before its IF: the blocks nest wrongly though their counts agree"},
    {Warning::invalid_shift_jis, "W008", "invalid-shift-jis", true,
     "a byte sequence that is not valid Shift-JIS"},
    {Warning::utf8, "W009", "utf-8", true,
     "the file has a UTF-8 byte order mark or looks like UTF-8, not Shift-JIS"},
    {Warning::full_width_separator, "W010", "full-width-separator", true,
     "a full-width comma or digit in a table, which the reader takes as text"},
    {Warning::table_quotes, "W011", "table-quotes", true, "double quotes in a table, which has no quoting"},
    {Warning::header_row, "W012", "header-row", true,
     "the first row looks like a header: it is read as a script row"},
    {Warning::priority_clamped, "W013", "priority-clamped", true, "a priority above 255 is stored as 255"},
    {Warning::upper_case_extension, "W014", "upper-case-extension", true,
     "an upper-case .CSV or .TXT: the compiler decides by the exact ending"},
    {Warning::unclosed_quote, "W015", "unclosed-quote", true,
     "a line leaves a double quote open: the lines after it are read as inside quotes"},
    {Warning::undefined_script, "W020", "undefined-script", true,
     "a GOTO, SELECT answer or table row names a script that no input has", true},
    {Warning::flag_never_set, "W022", "flag-never-set", true, "a flag is tested but no input sets it", true},
    {Warning::unreferenced, "W023", "unreferenced", false,
     "a script that no GOTO, SELECT answer or table row names", true},
    {Warning::unnumbered_name, "W024", "unnumbered-name", true,
     "a file in a folder whose name does not begin with a number: it compiles to 0.dat (area0.dat)", true},
    {Warning::unreachable, "W025", "unreachable", false,
     "a script that is named, but that no path of GOTOs and answers from an entry point (a table's script "
     "row, evkit.toml's [scenario] entry) reaches",
     true},
    {Warning::condition_never_holds, "W026", "condition-never-holds", false,
     "an IF whose condition no value the scripts can give its flags makes hold (flags start at 0)", true},
    {Warning::flag_never_tested, "W027", "flag-never-tested", false,
     "a flag that a script sets, but that no condition and no flag arithmetic reads", true},
});

// Compares each pair of rows once. find_warning returns the first match, so with a repeated code
// or name the later row could not be found by it.
constexpr bool codes_and_names_are_unique() {
  for (std::size_t i = 0; i < kWarnings.size(); ++i) {
    for (std::size_t j = i + 1; j < kWarnings.size(); ++j) {
      if (kWarnings[i].code == kWarnings[j].code || kWarnings[i].name == kWarnings[j].name) {
        return false;
      }
    }
  }
  return true;
}
static_assert(codes_and_names_are_unique(), "every warning has a code and a name of its own");

constexpr bool rows_in_enumeration_order() {
  for (std::size_t i = 0; i < kWarnings.size(); ++i) {
    if (static_cast<std::size_t>(kWarnings[i].id) != i) {
      return false;
    }
  }
  // The loop sees only rows that exist; this line catches a missing one. The last enumerator has
  // value 21, so the table must hold 22 rows. An enumerator added at the end has to be named here
  // in place of flag_never_tested.
  return static_cast<std::size_t>(Warning::flag_never_tested) + 1 == kWarnings.size();
}
static_assert(rows_in_enumeration_order(), "the table holds every warning, in the enumeration's order");

// Warnings that became errors of evkit's own, by their old code; the error keeps the warning's name.
struct RetiredWarning {
  std::string_view code;
  std::string_view name;
};
// The name must be one that find_own_error knows: otherwise the lookup gives null and a flag with
// the old code is refused as unknown.
constexpr RetiredWarning kRetired[] = {{"W021", "output-collision"}};

}  // namespace

std::span<const WarningKind> warning_kinds() { return kWarnings; }

// The index has no bounds test; it relies on the static_assert above that ties row order to the
// enumeration.
const WarningKind& kind_of(Warning warning) { return kWarnings[static_cast<std::size_t>(warning)]; }

const OwnErrorKind* retired_warning(std::string_view code_or_name) {
  for (const RetiredWarning& retired : kRetired) {
    if (retired.code == code_or_name || retired.name == code_or_name) {
      // The search goes by name even when the old code was given: "W021" finds the error through
      // "output-collision".
      return find_own_error(retired.name);
    }
  }
  return nullptr;
}

const WarningKind* find_warning(std::string_view code_or_name) {
  for (const WarningKind& kind : kWarnings) {
    if (kind.code == code_or_name || kind.name == code_or_name) {
      return &kind;
    }
  }
  return nullptr;
}

// Turning off wins over turning on. W023 is off by default, so it is reported only when its code
// is in `enabled` and not in `disabled`.
bool WarningSettings::reports(Warning warning) const {
  const WarningKind& kind = kind_of(warning);
  const std::string key(kind.code);
  return !disabled.contains(key) && (kind.on_by_default || enabled.contains(key));
}

// A code in `errors` counts as an error even without -Werror; `not_errors` matters only under
// -Werror.
bool WarningSettings::makes_error(std::string_view code) const {
  const std::string key(code);
  return errors.contains(key) || (as_errors && !not_errors.contains(key));
}

// Flags act in the order given, the later one winning, and an empty result means the flag was
// taken. The forms with "error" are tested before the general "no-" prefix: otherwise "-Wno-error"
// would be cut to "error" and looked up as a warning's name.
std::optional<std::string> WarningSettings::apply(std::string_view flag) {
  if (!flag.starts_with("-W")) {
    return "not a warning flag: " + std::string(flag);
  }
  std::string_view name = flag.substr(2);
  // Returns true for a retired warning even when its note is already there, so the caller stops
  // either way. Notes are compared as whole texts, so repeating the same flag adds nothing.
  const auto retired = [&](std::string_view named) {
    const OwnErrorKind* error = retired_warning(named);
    if (error != nullptr) {
      std::string note = std::string(flag) + " has no effect: " + std::string(error->name) +
                         " is now the error " + std::string(error->code) + ", which is always reported";
      if (std::find(notes.begin(), notes.end(), note) == notes.end()) {
        notes.push_back(std::move(note));
      }
    }
    return error != nullptr;
  };
  for (const auto& [prefix, as_error] :
       {std::pair<std::string_view, bool>{"error=", true}, {"no-error=", false}}) {
    if (name.starts_with(prefix)) {
      if (retired(name.substr(prefix.size()))) {
        return std::nullopt;
      }
      const WarningKind* kind = find_warning(name.substr(prefix.size()));
      if (kind == nullptr) {
        return "unknown warning: " + std::string(flag);
      }
      // The sets hold codes, so "-Werror=W004" and "-Werror=ignored-text" make the same entry.
      // Inserting into one set and erasing from the other keeps a code out of both at once.
      const std::string code(kind->code);
      (as_error ? errors : not_errors).insert(code);
      (as_error ? not_errors : errors).erase(code);
      return std::nullopt;
    }
  }
  if (name == "error") {
    as_errors = true;
    return std::nullopt;
  }
  // Only the general switch is cleared: warnings made errors one by one with -Werror=NAME stay
  // errors.
  if (name == "no-error") {
    as_errors = false;
    return std::nullopt;
  }
  if (name == "all") {
    // Needed because `disabled` beats `enabled` in reports(). A -Wno-NAME after -Wall still turns
    // its warning off.
    disabled.clear();
    for (const WarningKind& kind : kWarnings) {
      enabled.insert(std::string(kind.code));
    }
    return std::nullopt;
  }
  const bool off = name.starts_with("no-");
  if (off) {
    name.remove_prefix(3);
  }
  // Comes before find_warning, since a retired warning has no row in the table and would be
  // refused as unknown.
  if (retired(name)) {
    return std::nullopt;
  }
  const WarningKind* kind = find_warning(name);
  if (kind == nullptr) {
    return "unknown warning: " + std::string(flag);
  }
  const std::string code(kind->code);
  if (off) {
    disabled.insert(code);
    enabled.erase(code);
  } else {
    enabled.insert(code);
    disabled.erase(code);
  }
  return std::nullopt;
}

void promote_warning(Diagnostic& diagnostic, const WarningSettings& settings) {
  // Diagnostics that are errors already are left alone, so promoting twice changes nothing.
  if (diagnostic.severity == Severity::warning && settings.makes_error(diagnostic.code)) {
    diagnostic.severity = Severity::error;
  }
}

void promote_warnings(std::vector<Diagnostic>& diagnostics, const WarningSettings& settings) {
  for (Diagnostic& diagnostic : diagnostics) {
    promote_warning(diagnostic, settings);
  }
}

std::string promoted_by(const Diagnostic& diagnostic) {
  // An error whose code begins with "W" can only be a promoted warning. The answer names the
  // single warning even when plain -Werror raised it.
  if (diagnostic.severity != Severity::error || !diagnostic.code.starts_with("W")) {
    return {};
  }
  const WarningKind* kind = find_warning(diagnostic.code);
  return kind == nullptr ? std::string() : "-Werror=" + std::string(kind->name);
}

bool ignored_on_line(std::string_view stored_line, Warning warning) {
  const std::size_t marker = stored_line.find("// evkit: ignore");
  if (marker == std::string_view::npos) {
    return false;
  }
  // 16 is the length of the marker text. Reading by words also drops a line end left on the stored
  // line. A marker with no names after it silences nothing.
  std::istringstream words{std::string(stored_line.substr(marker + 16))};
  std::string word;
  while (words >> word) {
    // Allows "W012, W004": the comma stays on the first word and is cut here. Words that name no
    // warning are passed over.
    while (!word.empty() && word.back() == ',') {
      word.pop_back();
    }
    if (const WarningKind* kind = find_warning(word); kind != nullptr && kind->id == warning) {
      return true;
    }
  }
  return false;
}

// Settings change as the text is read, so those applied before an error stay in `settings`. A text
// without [warnings] leaves them as they were.
std::optional<std::string> read_project_settings(std::string_view text, WarningSettings& settings) {
  toml::table table;
  if (std::optional<std::string> bad = parse_project_toml(text, table)) {
    return bad;
  }
  const toml::node_view<toml::node> warnings = table["warnings"];
  if (!warnings) {
    return std::nullopt;
  }
  if (!warnings.is_table()) {
    return "[warnings] must be a table";
  }
  if (const toml::node_view<toml::node> error = warnings["error"]; error) {
    if (!error.is_boolean()) {
      return "warnings.error must be true or false";
    }
    settings.as_errors = error.value_or(false);
  }
  // "disable" is applied first, so a warning named in both lists ends up enabled, whatever their
  // order in the file.
  for (const auto& [key, off] : {std::pair<std::string_view, bool>{"disable", true}, {"enable", false}}) {
    const toml::node_view<toml::node> list = warnings[key];
    if (!list) {
      continue;
    }
    const toml::array* entries = list.as_array();
    if (entries == nullptr) {
      return "warnings." + std::string(key) + " must be a list of warning codes or names";
    }
    for (const toml::node& entry : *entries) {
      const std::optional<std::string_view> name = entry.value<std::string_view>();
      if (!name) {
        return "warnings." + std::string(key) + " must hold only texts";
      }
      // Each entry becomes a flag, "W004" under "disable" giving "-Wno-W004", so codes, names and
      // retired warnings are treated as on the command line. The first entry refused ends the
      // reading.
      if (const std::optional<std::string> bad =
              settings.apply(std::string(off ? "-Wno-" : "-W") + std::string(*name))) {
        return *bad;
      }
    }
  }
  return std::nullopt;
}
