#pragma once
// The one reader of a project file's TOML text (evkit.toml): its sections are read by the settings
// they hold (the warnings, the cast's names).

#include <toml++/toml.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>

// Parses the text into `table`; an error text with its line when it is no TOML.
inline std::optional<std::string> parse_project_toml(std::string_view text, toml::table& table) {
  try {
    table = toml::parse(text);
  } catch (const toml::parse_error& error) {
    std::ostringstream message;
    message << "line " << error.source().begin.line << ": " << error.description();
    return message.str();
  }
  return std::nullopt;
}
