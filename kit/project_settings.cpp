#include "kit/project_settings.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "check/project_toml.h"
#include "kit/folder_walk.h"

namespace {

constexpr auto kTables = std::to_array<std::string_view>({"warnings", "names", "files"});
constexpr auto kWarningKeys = std::to_array<std::string_view>({"error", "disable", "enable"});
constexpr auto kFileKeys = std::to_array<std::string_view>({"exclude"});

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
    for (const auto& [inner_key, inner_value] : *inner) {
      const std::string_view inner_name = inner_key.str();
      if (name == "warnings" && !one_of(inner_name, kWarningKeys)) {
        return "unknown key warnings." + std::string(inner_name) + " (known: " + listed(kWarningKeys) + ")";
      }
      if (name == "files" && !one_of(inner_name, kFileKeys)) {
        return "unknown key files." + std::string(inner_name) + " (known: " + listed(kFileKeys) + ")";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> read_files(const toml::table& table, std::vector<std::string>& exclude) {
  const toml::node_view<const toml::node> list = table["files"]["exclude"];
  if (!list) {
    return std::nullopt;
  }
  const toml::array* entries = list.as_array();
  if (entries == nullptr) {
    return "files.exclude must be a list of globs";
  }
  for (const toml::node& entry : *entries) {
    const std::optional<std::string_view> glob = entry.value<std::string_view>();
    if (!glob || glob->empty()) {
      return "files.exclude must hold only globs in double quotes";
    }
    exclude.emplace_back(*glob);
  }
  return std::nullopt;
}

}  // namespace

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
  return read_files(table, settings.exclude);
}

std::optional<std::string> read_project(const std::vector<std::string>& paths, ProjectSettings& settings) {
  if (paths.empty()) {
    return std::nullopt;
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(paths.front(), error);
  if (error) {
    return std::nullopt;
  }
  if (!std::filesystem::is_directory(folder, error)) {
    folder = folder.parent_path();
  }
  for (; !folder.empty(); folder = folder.parent_path()) {
    const std::filesystem::path file = folder / "evkit.toml";
    if (std::filesystem::is_regular_file(file, error)) {
      const InputSize size = input_size(file);
      const InputBytes text = size.problem.empty() ? read_input(file, size.size) : InputBytes{};
      if (!size.problem.empty() || !text.problem.empty()) {
        return file.string() + ": " + (size.problem.empty() ? text.problem : size.problem);
      }
      settings.folder = folder.string();
      if (const std::optional<std::string> bad = read_project_text(text.bytes, settings)) {
        return file.string() + ": " + *bad;
      }
      return std::nullopt;
    }
    if (folder == folder.parent_path()) {
      break;
    }
  }
  return std::nullopt;
}

std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings) {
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
    for (std::size_t taken = 0; taken <= path.size(); ++taken) {
      if (glob_matches(rest, path.substr(taken))) {
        return true;
      }
      if (taken < path.size() && path[taken] == '/' && !any_folders) {
        return false;
      }
    }
    return false;
  }
  if (path.empty()) {
    return false;
  }
  if (glob.front() == '?' ? path.front() != '/' : glob.front() == path.front()) {
    return glob_matches(glob.substr(1), path.substr(1));
  }
  return false;
}
