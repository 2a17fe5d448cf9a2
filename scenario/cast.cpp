/*
 * Turns the [names] table of a project file into speaker names and answers lookups by number.
 * read_cast_table() parses the text, checks each key and value, and stores each pair through
 * CastTable::set(), which also keeps the count behind empty(). An empty slot means an unnamed
 * speaker, for which display_name() makes up a label.
 */
#include "scenario/cast.h"

#include <charconv>

#include "check/project_toml.h"

std::string_view CastTable::name_of(std::int32_t speaker) const {
  if (speaker < 0 || static_cast<std::size_t>(speaker) >= kSpeakerCount) {
    return {};
  }
  return names_[static_cast<std::size_t>(speaker)];
}

std::string CastTable::display_name(std::int32_t speaker) const {
  const std::string_view name = name_of(speaker);
  return name.empty() ? "Name " + std::to_string(speaker) : std::string(name);
}

void CastTable::set(std::uint8_t speaker, std::string name) {
  // The count moves only when a slot turns from empty to filled or back: naming speaker 3 twice
  // counts once. Both tests need the old text, so the slot is overwritten last.
  std::string& slot = names_[speaker];
  count_ += slot.empty() && !name.empty() ? 1 : 0;
  count_ -= !slot.empty() && name.empty() ? 1 : 0;
  slot = std::move(name);
}

std::optional<std::string> read_cast_table(std::string_view text, CastTable& cast) {
  toml::table table;
  if (std::optional<std::string> bad = parse_project_toml(text, table)) {
    return bad;
  }
  const toml::node_view<toml::node> names = table["names"];
  if (!names) {
    return std::nullopt;
  }
  const toml::table* entries = names.as_table();
  if (entries == nullptr) {
    return "[names] must be a table of speaker numbers and their names";
  }
  for (const auto& [key, value] : *entries) {
    const std::string_view number = key.str();
    unsigned speaker = 0;
    // from_chars() stops at the first character that is no digit, so "3a" would pass as 3 without
    // the comparison of `end`.
    const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), speaker);
    if (fault != std::errc() || end != number.data() + number.size() || number.empty() ||
        speaker >= kSpeakerCount) {
      return "names." + std::string(number) + ": a speaker is a number from 0 to 255";
    }
    const std::optional<std::string_view> name = value.value<std::string_view>();
    if (!name || name->empty()) {
      return "names." + std::string(number) + " must be a name in double quotes";
    }
    // Names stored before a faulty entry stay in `cast` when a fault is returned.
    cast.set(static_cast<std::uint8_t>(speaker), std::string(*name));
  }
  return std::nullopt;
}
