#include "kit/project_settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

std::optional<std::string> project_warning_settings(const std::vector<std::string>& paths,
                                                    WarningSettings& settings) {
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
      if (const std::optional<std::string> bad = read_project_settings(text.str(), settings)) {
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
