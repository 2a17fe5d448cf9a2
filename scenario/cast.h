#pragma once
// The cast table of a scenario: the names a writer gives the speakers, which scripts know only by their
// number (NAME 3, MSGN 3, "..."). It is the [names] table of the project file, evkit.toml:
//
//   [names]
//   1 = "Aiko"
//   3 = "The master"
//
// Every command that shows a speaker reads it: the report, the language server's hover and outline, the
// player, the voice script and the translation files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The speaker numbers a NAME record can hold.
inline constexpr std::size_t kSpeakerCount = 256;

class CastTable {
 public:
  // The name given to the speaker, UTF-8; empty when the table has none.
  std::string_view name_of(std::int32_t speaker) const;
  // The name when there is one, else "Name N", as the tools show an unnamed speaker.
  std::string display_name(std::int32_t speaker) const;
  bool empty() const { return count_ == 0; }

  void set(std::uint8_t speaker, std::string name);

 private:
  std::array<std::string, kSpeakerCount> names_{};
  std::size_t count_ = 0;
};

// Reads the [names] table of a project file's text into `cast`; the fault, worded for the user, when the
// text is no TOML or the table holds a key that is no speaker number (0 to 255) or a value that is no
// text. A text without [names] leaves the table empty.
std::optional<std::string> read_cast_table(std::string_view toml, CastTable& cast);
