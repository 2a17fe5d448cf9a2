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

#include "base/messages.h"

// A file's text split into its lines as stored: `text` without its line end (an LF, or a CR LF where
// the compiler reads the pair as one), and whether an LF ended it.
struct StoredLine {
  std::string_view text;
  bool has_line_feed = false;
};

// The lines of the text up to its end or a byte 0x1A, which ends a text read by the compiler. The last
// line has no LF; it is empty when the text ends in one.
std::vector<StoredLine> stored_lines(std::string_view bytes);

// The text cut after each LF, every line with its line end; the last piece holds what follows the last
// LF (empty when the text ends in one). Deleting a line from a file is leaving out its piece.
std::vector<std::string_view> lines_with_ends(std::string_view bytes);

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
