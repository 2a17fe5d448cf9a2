/*
 * Finds the nearest evkit.toml at or above the first path given, and turns it into
 * ProjectSettings. The raw bytes are scanned for overlong dotted keys before the TOML parser sees
 * them; then unknown names are refused and each reader takes its own part. Every step returns a
 * message on failure and an empty result on success, and the first failure ends the read. The
 * warning and cast lookups run this whole read and keep one field of it. The glob matcher at the
 * end stands apart and works on plain strings.
 */
#include "kit/project_settings.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "base/file_io.h"
#include "check/project_toml.h"
#include "language/command_table.h"

namespace {

// The most parts of a dotted key (in a table header or before "="): the TOML parser descends once for
// each part, and a key of a great many parts overflows its stack. A project file needs two.
constexpr std::size_t kMostKeyParts = 64;

// An index past the end counts as no digit, so the caller may ask about the byte after the last
// one.
bool is_digit_at(std::string_view text, std::size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// Why the parser cannot take the text safely, or empty: a line holding a dotted key of more than
// kMostKeyParts parts. Dots in strings, comments and numbers (a digit on either side) are no key's.
std::string unsafe_for_the_parser(std::string_view text) {
  std::size_t line = 1;
  std::size_t dots = 0;
  std::string_view open_string;  // the quote of the string the scan stands in, empty outside one
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      dots = 0;
      if (open_string.size() == 1) {
        open_string = {};  // a one-line string does not go on; the parser reports it
      }
      continue;
    }
    if (!open_string.empty()) {
      // Only double-quoted strings have escapes: in "a\"b" the skipped quote does not close the
      // string, while in 'a\' the second quote does.
      if (c == '\\' && open_string[0] == '"') {
        ++at;
      } else if (text.substr(at).starts_with(open_string)) {
        // The loop's own ++at steps over the last quote, so only size - 1 is added here.
        at += open_string.size() - 1;
        open_string = {};
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::string_view rest = text.substr(at);
      // An empty string "" is not taken for a triple quote: it opens with one quote and the next
      // byte closes it.
      const bool multi_line = rest.starts_with(c == '"' ? "\"\"\"" : "'''");
      open_string = rest.substr(0, multi_line ? 3 : 1);
      at += open_string.size() - 1;
    } else if (c == '#') {
      // Stops on the byte before the line feed, so that the main loop still sees it, counts the
      // line and resets the dots.
      while (at + 1 < text.size() && text[at + 1] != '\n') {
        ++at;
      }
    } else if (c == '.' && !(at > 0 && is_digit_at(text, at - 1) && is_digit_at(text, at + 1)) &&
               ++dots >= kMostKeyParts) {
      // The count goes up only for a dot outside a number, because the increment comes last in the
      // condition. The 64th dot on a line means 65 parts, the first count over the limit.
      return "line " + std::to_string(line) + ": a key of more than " + std::to_string(kMostKeyParts) +
             " dotted parts";
    }
  }
  return {};
}

// Finds the project file for the paths and hands its text to `read`, once the file layer has read it

constexpr auto kTables = std::to_array<std::string_view>({"warnings", "names", "files", "scenario"});
constexpr auto kWarningKeys = std::to_array<std::string_view>({"error", "disable", "enable"});
constexpr auto kFileKeys = std::to_array<std::string_view>({"exclude"});
constexpr auto kScenarioKeys = std::to_array<std::string_view>({"entry"});

// The highest script number, as a jump's record takes it.
std::int64_t highest_script() {
  // The limit is the maximum of parameter 0 of the first command in the table with the jumps role.
  // Without such a command it is 0, and script 0 is then the only entry accepted.
  for (const Command& command : command_table()) {
    if (has_role(command, Role::jumps)) {
      return parameter_field(*command.layout, 0)->max;
    }
  }
  return 0;
}

template <std::size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  for (const std::string_view known : keys) {
    if (key == known) {
      return true;
    }
  }
  return false;
}

template <std::size_t N>
std::string listed(const std::array<std::string_view, N>& keys) {
  std::string text;
  for (const std::string_view key : keys) {
    text += (text.empty() ? "" : ", ") + std::string(key);
  }
  return text;
}

// The keys of the file that no reader takes: every table and key the schema does not name.
std::optional<std::string> unknown_key(const toml::table& table) {
  for (const auto& [key, value] : table) {
    const std::string_view name = key.str();
    if (!one_of(name, kTables)) {
      return "unknown table or key '" + std::string(name) + "' (known: " + listed(kTables) + ")";
    }
    const toml::table* inner = value.as_table();
    if (inner == nullptr) {
      return "[" + std::string(name) + "] must be a table";
    }
    // Keys inside [names] pass this loop unchecked, since no list of known keys is held for that
    // table.
    for (const auto& [inner_key, inner_value] : *inner) {
      const std::string_view inner_name = inner_key.str();
      if (name == "warnings" && !one_of(inner_name, kWarningKeys)) {
        return "unknown key warnings." + std::string(inner_name) + " (known: " + listed(kWarningKeys) + ")";
      }
      if (name == "files" && !one_of(inner_name, kFileKeys)) {
        return "unknown key files." + std::string(inner_name) + " (known: " + listed(kFileKeys) + ")";
      }
      if (name == "scenario" && !one_of(inner_name, kScenarioKeys)) {
        return "unknown key scenario." + std::string(inner_name) + " (known: " + listed(kScenarioKeys) + ")";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_files(const toml::table& table, std::vector<std::string>& exclude) {
  const toml::node_view<const toml::node> list = table["files"]["exclude"];
  // The view is empty when either the table or the key is absent, which means nothing is excluded
  // and is no error.
  if (!list) {
    return std::nullopt;
  }
  const toml::array* entries = list.as_array();
  if (entries == nullptr) {
    return "files.exclude must be a list of globs";
  }
  for (const toml::node& entry : *entries) {
    // A value that is not a string gives nullopt, so a number in the list is refused along with an
    // empty glob.
    const std::optional<std::string_view> glob = entry.value<std::string_view>();
    if (!glob || glob->empty()) {
      return "files.exclude must hold only globs in double quotes";
    }
    exclude.emplace_back(*glob);
  }
  return std::nullopt;
}

// A node's line, as the messages about its value begin.
std::string line_of(const toml::node& node) {
  return "line " + std::to_string(node.source().begin.line) + ": ";
}

std::optional<std::string> read_entries(const toml::table& table, std::vector<std::int32_t>& entries) {
  const toml::node* list = table["scenario"]["entry"].node();
  if (list == nullptr) {
    return std::nullopt;
  }
  const toml::array* numbers = list->as_array();
  if (numbers == nullptr) {
    return line_of(*list) + "scenario.entry must be a list of script numbers";
  }
  for (const toml::node& entry : *numbers) {
    // value_exact makes no conversion, so 3.0 is refused where 3 is taken. The range is tested on
    // the 64-bit value, before the cast below narrows it.
    const std::optional<std::int64_t> number = entry.value_exact<std::int64_t>();
    if (!number || *number < 0 || *number > highest_script()) {
      return line_of(entry) + "scenario.entry must hold script numbers from 0 to " +
             std::to_string(highest_script());
    }
    entries.push_back(static_cast<std::int32_t>(*number));
  }
  return std::nullopt;
}

}  // namespace

// The parse comes first because the later steps need a valid table, and unknown names are refused
// before any setting is stored. The warning and cast readers take the text itself, not the parsed
// table. A failure in a late step can leave settings partly filled, for instance with the globs
// read but not the entries, so callers should use them only when nothing is returned.
std::optional<std::string> read_project_text(std::string_view text, ProjectSettings& settings) {
  toml::table table;
  if (std::optional<std::string> bad = parse_project_toml(text, table)) {
    return bad;
  }
  if (std::optional<std::string> bad = unknown_key(table)) {
    return bad;
  }
  if (std::optional<std::string> bad = read_project_settings(text, settings.warnings)) {
    return bad;
  }
  if (std::optional<std::string> bad = read_cast_table(text, settings.cast)) {
    return bad;
  }
  if (std::optional<std::string> bad = read_files(table, settings.exclude)) {
    return bad;
  }
  return read_entries(table, settings.entries);
}

// Only the first path decides where the search starts. Finding no project file returns nullopt
// just as success does, and leaves settings as they were.
std::optional<std::string> read_project(const std::vector<std::string>& paths, ProjectSettings& settings) {
  if (paths.empty()) {
    return std::nullopt;
  }
  std::error_code error;
  // A relative path such as "scripts/a.txt" has no parents above the working directory, so it is
  // made absolute before the climb.
  std::filesystem::path folder = std::filesystem::absolute(paths.front(), error);
  if (error) {
    return std::nullopt;
  }
  // A file, or a path that does not exist, starts the search in its parent folder.
  if (!std::filesystem::is_directory(folder, error)) {
    folder = folder.parent_path();
  }
  for (; !folder.empty(); folder = folder.parent_path()) {
    const std::filesystem::path file = folder / "evkit.toml";
    // The nearest file wins: both outcomes below return, so one further up is never read or
    // merged.
    if (std::filesystem::exists(file, error)) {
      const WholeFile whole = read_whole_file(file, kSettingsReadLimit);
      if (!whole.problem.empty()) {
        return file.string() + ": cannot be read: " + whole.problem;
      }
      // This has to run before read_project_text, whose first step is the parse that such a key
      // would crash.
      if (const std::string unsafe = unsafe_for_the_parser(whole.bytes); !unsafe.empty()) {
        return file.string() + ": " + unsafe;
      }
      settings.folder = folder.string();
      if (const std::optional<std::string> bad = read_project_text(whole.bytes, settings)) {
        return file.string() + ": " + *bad;
      }
      return std::nullopt;
    }
    // The parent of a root folder is the root itself, so without this test the climb would never
    // end.
    if (folder == folder.parent_path()) {
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings) {
  // Reading into a local leaves the caller's settings alone on failure. An error anywhere in the
  // file, even in another table, fails this call too. With no project file, the caller's settings
  // are replaced by the defaults.
  ProjectSettings project;
  std::optional<std::string> bad = read_project(paths, project);
  if (!bad) {
    settings = project.warnings;
  }
  return bad;
}

std::optional<std::string> project_cast_table(const std::vector<std::string>& paths, CastTable& cast) {
  ProjectSettings project;
  std::optional<std::string> bad = read_project(paths, project);
  if (!bad) {
    cast = project.cast;
  }
  return bad;
}

bool glob_matches(std::string_view glob, std::string_view path) {
  if (glob.starts_with("**/")) {
    // Any number of folders, none included.
    for (std::size_t at = 0;; ++at) {
      if (glob_matches(glob.substr(3), path.substr(at))) {
        return true;
      }
      at = path.find('/', at);
      if (at == std::string_view::npos) {
        return false;
      }
    }
  }
  if (glob.empty()) {
    return path.empty();
  }
  if (glob.front() == '*') {
    const bool any_folders = glob.starts_with("**");
    const std::string_view rest = glob.substr(any_folders ? 2 : 1);
    // The shortest run is tried first, and taken may reach path.size(), so a star can match
    // nothing or all that is left.
    for (std::size_t taken = 0; taken <= path.size(); ++taken) {
      if (glob_matches(rest, path.substr(taken))) {
        return true;
      }
      // Tested after the match attempt, so a single star may end just before a slash but not take
      // it; "**" goes on across folders.
      if (taken < path.size() && path[taken] == '/' && !any_folders) {
        return false;
      }
    }
    return false;
  }
  if (path.empty()) {
    return false;
  }
  // "?" takes one byte other than a slash, so a character of several UTF-8 bytes needs several.
  // Other bytes must be equal, with case counting.
  if (glob.front() == '?' ? path.front() != '/' : glob.front() == path.front()) {
    return glob_matches(glob.substr(1), path.substr(1));
  }
  return false;
}
