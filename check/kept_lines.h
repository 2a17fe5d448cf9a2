#pragma once
// The compiler's normalisation one stored line at a time: comments go, leading blanks and tabs go, a line
// of nothing else disappears, a tab outside quotes becomes a blank; a quote flips "inside quotes" for
// everything after it, across lines. The checking road, the index of a scenario and the language
// server read scripts through it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/messages.h"

// A stored line after the normalisation.
struct NormalisedLine {
  MessageCode refused = 0;  // 115 or 117, else 0
  std::size_t refused_at = 0;
  std::string hash_name;  // the "#" code's name, for 117
  bool kept = false;
  std::string text;               // the kept line without its LF
  std::size_t dropped = 0;        // bytes dropped at its start (blanks, tabs)
  std::uint8_t quotes_after = 0;  // "inside quotes" after the line
};

NormalisedLine normalise_line(std::string_view line, std::uint8_t inside_quotes);
// The same into `form`, whose text keeps its room from one line to the next.
void normalise_line_into(std::string_view line, std::uint8_t inside_quotes, NormalisedLine& form);

// A kept line of a script with the place it came from.
struct KeptLine {
  std::int32_t line = 0;    // 1-based in the file
  std::string_view stored;  // the line as stored, without its line end
  std::string text;         // kept, without LF
  std::size_t dropped = 0;  // bytes dropped at its start
};

// The kept lines of a script, as the compiler would compile them; a line the normalisation refuses is
// left out (as the checking road takes it out), the lines after it read without it.
std::vector<KeptLine> kept_lines(std::string_view bytes);

// The text the normalisation keeps of a script (each kept line with its LF), for the proof that it is the
// compiler's; empty from the first line the normalisation refuses.
std::string checked_kept_text(std::span<const unsigned char> bytes);
