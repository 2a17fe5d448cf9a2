/*
 * Splits a script's bytes into lines and scans each line for comments, tabs and refused codes. The
 * quote state goes into each scan and comes back out of it, so lines must be scanned in file
 * order. Of the two collectors, one skips a refused line and goes on, while the other gives up
 * with an empty text.
 */
#include "script/normalised_lines.h"

#include <algorithm>
#include <array>

std::vector<StoredLine> stored_lines(std::string_view bytes) {
  if (const std::size_t end = bytes.find('\x1A'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  std::vector<StoredLine> lines;
  std::size_t start = 0;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
    std::string_view text = bytes.substr(start, lf - start);
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
    }
    lines.push_back({text, true});
    start = lf + 1;
  }
  // Added even when empty, so the result has at least one element and the collectors can stop one
  // short of its size.
  lines.push_back({bytes.substr(start), false});
  return lines;
}

// Unlike stored_lines, this neither stops at 0x1A nor drops a CR, so the pieces joined together
// give back the input.
std::vector<std::string_view> lines_with_ends(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
    lines.push_back(bytes.substr(start, lf + 1 - start));
    start = lf + 1;
  }
  lines.push_back(bytes.substr(start));
  return lines;
}

namespace {

// The bytes a rule of the normalisation looks at: a line without any is kept as it stands.
constexpr std::array<bool, 256> kLooked = [] {
  std::array<bool, 256> looked{};
  for (const unsigned char c : std::array<unsigned char, 5>{'"', '/', '#', '\t', 0x81}) {
    looked[c] = true;
  }
  return looked;
}();

}  // namespace

NormalisedLine normalise_line(std::string_view line, std::uint8_t inside_quotes) {
  NormalisedLine form;
  normalise_line_into(line, inside_quotes, form);
  return form;
}

// For two blanks, SET, a tab and A//x, two bytes are dropped, the run SET is copied, the tab
// becomes a blank, A is copied and the comment ends the scan: "SET A".
void normalise_line_into(std::string_view line, std::uint8_t inside_quotes, NormalisedLine& result) {
  result.refused = 0;
  result.refused_at = 0;
  result.hash_name.clear();
  result.kept = false;
  result.text.clear();
  result.dropped = 0;
  // A refusal returns with this value still in place, so quotes flipped earlier in the refused
  // line do not count.
  result.quotes_after = inside_quotes;
  while (result.dropped < line.size() && (line[result.dropped] == ' ' || line[result.dropped] == '\t')) {
    ++result.dropped;
  }
  // The bytes between those a rule looks at are kept as they stand, a run at a time (a line without any
  // in one).
  const auto looked = [](char c) { return kLooked[static_cast<unsigned char>(c)]; };
  for (std::size_t p = result.dropped; p < line.size(); ++p) {
    const std::size_t run_end = static_cast<std::size_t>(
        std::find_if(line.begin() + static_cast<std::ptrdiff_t>(p), line.end(), looked) - line.begin());
    result.text.append(line.substr(p, run_end - p));
    p = run_end;
    if (p == line.size()) {
      break;
    }
    const char c = line[p];
    // The LF stands in past the end; it matches neither "/" nor 0x40, so a final "/" or 0x81 is
    // kept.
    const char n = p + 1 < line.size() ? line[p + 1] : '\n';
    if (c == '"') {
      // Flipped before the checks below, so "//" or "#" within quotes is plain text.
      inside_quotes ^= 1;
    }
    if (inside_quotes == 0) {
      if (c == '/' && n == '/') {
        // Blanks already copied before the comment stay in the text.
        break;
      }
      if (c == '\x81' && n == '\x40') {
        result.refused = code::full_width_space;
        result.refused_at = p;
        return;
      }
      if (c == '#') {
        const std::size_t end = line.find_first_of("\t ,", p);
        result.refused = code::undefined_hash_code;
        result.refused_at = p;
        result.hash_name =
            std::string(line.substr(p, end == std::string_view::npos ? line.size() - p : end - p));
        return;
      }
    }
    result.text.push_back(c == '\t' && inside_quotes == 0 ? ' ' : c);
  }
  result.kept = !result.text.empty();
  result.quotes_after = inside_quotes;
}

std::vector<KeptLine> kept_lines(std::string_view bytes) {
  const std::vector<StoredLine> lines = stored_lines(bytes);
  std::vector<KeptLine> kept;
  std::uint8_t quotes = 0;
  // The last stored line, which no LF ended, is left out.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    NormalisedLine form = normalise_line(lines[i].text, quotes);
    if (form.refused != 0) {
      continue;
    }
    quotes = form.quotes_after;
    if (form.kept) {
      // The stored view points into the caller's bytes, which must outlive the result.
      kept.push_back({static_cast<std::int32_t>(i + 1), lines[i].text, std::move(form.text), form.dropped});
    }
  }
  return kept;
}

std::string checked_kept_text(std::span<const unsigned char> bytes) {
  const std::vector<StoredLine> lines =
      stored_lines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::string kept;
  std::uint8_t quotes = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const NormalisedLine form = normalise_line(lines[i].text, quotes);
    if (form.refused != 0) {
      // Lines gathered so far are discarded; a script with nothing to keep also gives an empty
      // text.
      return {};
    }
    if (form.kept) {
      kept += form.text;
      kept.push_back('\n');
    }
    quotes = form.quotes_after;
  }
  return kept;
}
