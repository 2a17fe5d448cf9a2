#include "kit/project_settings.h"

#include <filesystem>
#include <system_error>

#include "base/file_io.h"

namespace {

// The most parts of a dotted key (in a table header or before "="): the TOML parser descends once for
// each part, and a key of a great many parts overflows its stack. A project file needs two.
constexpr std::size_t kMostKeyParts = 64;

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
      if (c == '\\' && open_string[0] == '"') {
        ++at;
      } else if (text.substr(at).starts_with(open_string)) {
        at += open_string.size() - 1;
        open_string = {};
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      const std::string_view rest = text.substr(at);
      const bool multi_line = rest.starts_with(c == '"' ? "\"\"\"" : "'''");
      open_string = rest.substr(0, multi_line ? 3 : 1);
      at += open_string.size() - 1;
    } else if (c == '#') {
      while (at + 1 < text.size() && text[at + 1] != '\n') {
        ++at;
      }
    } else if (c == '.' && !(at > 0 && is_digit_at(text, at - 1) && is_digit_at(text, at + 1)) &&
               ++dots >= kMostKeyParts) {
      return "line " + std::to_string(line) + ": a key of more than " + std::to_string(kMostKeyParts) +
             " dotted parts";
    }
  }
  return {};
}

// Finds the project file for the paths and hands its text to `read`, once the file layer has read it
// within its limit and it has been found safe for the parser; its error, with the file's name.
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
    if (std::filesystem::exists(file, error)) {
      const WholeFile whole = read_whole_file(file, kSettingsReadLimit);
      if (!whole.problem.empty()) {
        return file.string() + ": cannot be read: " + whole.problem;
      }
      if (const std::string unsafe = unsafe_for_the_parser(whole.bytes); !unsafe.empty()) {
        return file.string() + ": " + unsafe;
      }
      if (const std::optional<std::string> bad = read(whole.bytes)) {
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
