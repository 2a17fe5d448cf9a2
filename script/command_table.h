#pragma once
// The command table: every spelling of the script language with its number, the selector it sets, its
// encoder and what the encoder's shared shape needs. Lookup and dispatch read this one array.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "driver/messages.h"
#include "script/script_run.h"

// The number of a command; for a command that writes a record of its own, also the record's opcode.
enum class CommandId : std::uint8_t {};

inline constexpr std::uint8_t opcode(CommandId id) { return static_cast<std::uint8_t>(id); }

struct Command;

// Checks the parameters and appends the command's record; returns its success code or an error code.
using Encoder = MessageCode (*)(std::string_view parameters, ScriptRun& run, const Command& command);

struct Command {
  std::string_view spelling;
  CommandId id{};
  Encoder encode = nullptr;
  std::string_view log_name;  // the name the start line shows (the family's name for a family)
  MessageCode success = 0;
  // The selector this spelling sets, and its value.
  std::uint8_t VariantSelectors::*selector = nullptr;
  std::uint8_t selector_value = 0;
  // For the encoders shared by commands of one shape: the codes they map their results to, and whether
  // the command needs ADV mode.
  MessageCode not_a_number = 0;
  MessageCode no_separator = 0;
  MessageCode zero_divisor = 0;
  bool needs_adv = false;
  // For the encoders that store a number in a field of one or two bytes: the field widths of the first
  // and second parameter (0 for a parameter the command does not take).
  std::uint8_t first_width = 0;
  std::uint8_t second_width = 0;
};

std::span<const Command> command_table();

// The rows grouped by their spelling's first letter and length, worked out from the table at compile
// time, so that a lookup compares the name with the one or two spellings that could match it.
inline constexpr std::size_t kLongestSpelling = 15;
inline constexpr std::size_t kSpellingBuckets = 26 * (kLongestSpelling + 1);
inline constexpr std::size_t kSpellingCount = 109;

struct SpellingIndex {
  // Bucket b holds rows[first_row[b]] up to rows[first_row[b + 1]].
  std::array<std::uint8_t, kSpellingBuckets + 1> first_row{};
  std::array<const Command*, kSpellingCount> rows{};
};

extern const SpellingIndex kSpellingIndex;

// The bucket of a name, or kSpellingBuckets for a name that no spelling can have.
constexpr std::size_t spelling_bucket(std::string_view name) {
  // An empty name and a first byte below "A" give a letter past "Z" as well.
  const std::size_t letter = static_cast<unsigned char>(name.empty() ? 0 : name.front()) - std::size_t{'A'};
  if (letter >= 26 || name.size() > kLongestSpelling) {
    return kSpellingBuckets;
  }
  return letter * (kLongestSpelling + 1) + name.size();
}

// The `Word` at `at`, read byte by byte as the host stores it (both sides are read the same way).
template <typename Word>
Word word_at(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether a name of the spelling's bucket is the spelling: the first byte and the length already agree.
// A name of four bytes or more is compared as two words that cover it, overlapping in the middle.
inline bool same_spelling(std::string_view spelling, std::string_view name) {
  const std::size_t size = name.size();
  if (size >= 8) {
    return word_at<std::uint64_t>(spelling.data()) == word_at<std::uint64_t>(name.data()) &&
           word_at<std::uint64_t>(spelling.data() + size - 8) ==
               word_at<std::uint64_t>(name.data() + size - 8);
  }
  if (size >= 4) {
    return word_at<std::uint32_t>(spelling.data()) == word_at<std::uint32_t>(name.data()) &&
           word_at<std::uint32_t>(spelling.data() + size - 4) ==
               word_at<std::uint32_t>(name.data() + size - 4);
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (spelling[i] != name[i]) {
      return false;
    }
  }
  return true;
}

// The command spelled exactly `name`, or null when none is. Finding a command changes nothing, so any
// caller may ask.
inline const Command* find_command(std::string_view name) {
  const std::size_t bucket = spelling_bucket(name);
  if (bucket == kSpellingBuckets) {
    return nullptr;
  }
  const Command* const* const rows = kSpellingIndex.rows.data();
  for (const Command* const* row = rows + kSpellingIndex.first_row[bucket];
       row != rows + kSpellingIndex.first_row[bucket + 1]; ++row) {
    if (same_spelling((*row)->spelling, name)) {
      return *row;
    }
  }
  return nullptr;
}

// Sets the selector that the command's spelling gives, for its family's encoder; the line compiler does
// it for each line's command before the encoder runs.
inline void select_variant(const Command& command, VariantSelectors& selectors) {
  if (command.selector != nullptr) {
    selectors.*command.selector = command.selector_value;
  }
}
