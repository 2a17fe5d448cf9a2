#include "kit/project_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

// Finds the project file for the paths and hands its text to `read`; its error, with the file's name.
template <typename Read>
std::optional<std::string> read_project_file(const std::vector<std::string>& paths, Read read) {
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
      std::ifstream stream(file, std::ios::binary);
      std::ostringstream text;
      text << stream.rdbuf();
      if (const std::optional<std::string> bad = read(text.str())) {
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

}  // namespace

std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings) {
  return read_project_file(paths,
                           [&](std::string_view text) { return read_project_settings(text, settings); });
}

std::optional<std::string> project_cast_table(const std::vector<std::string>& paths, CastTable& cast) {
  return read_project_file(paths, [&](std::string_view text) { return read_cast_table(text, cast); });
}
