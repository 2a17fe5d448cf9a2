#include "kit/lsp_format.h"

#include <cstdint>
#include <vector>

#include "language/command_table.h"
#include "script/normalised_lines.h"

namespace {

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// The parameters cut at the commas outside quotes, each without its surrounding blanks.
std::string joined_parameters(std::string_view parameters) {
  std::string joined;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= parameters.size(); ++i) {
    if (i < parameters.size() && parameters[i] == '"') {
      quoted = !quoted;
    }
    if (i == parameters.size() || (parameters[i] == ',' && !quoted)) {
      if (start > 0) {
        joined += ", ";
      }
      joined += without_blanks(parameters.substr(start, i - start));
      start = i + 1;
    }
  }
  return joined;
}

// The kept command line of that command (null for an unknown name) in its canonical form.
std::string canonical_command(std::string_view text, const Command* command) {
  const std::size_t name_end = std::min(text.find(' '), text.size());
  const std::string_view name = text.substr(0, name_end);
  const std::string_view parameters = without_blanks(text.substr(name_end));
  if (parameters.empty()) {
    return std::string(name);
  }
  // A condition has blanks of its own between its operands; it is kept as written.
  const bool condition = command != nullptr && command->layout->shape == RecordShape::condition;
  return std::string(name) + " " + (condition ? std::string(parameters) : joined_parameters(parameters));
}

bool has_role(const Command* command, Role role) { return command != nullptr && ::has_role(*command, role); }

}  // namespace

std::string canonical_script(std::string_view cp932) {
  if (cp932.find('\x1A') != std::string_view::npos) {
    return std::string(cp932);
  }
  std::string out;
  std::uint8_t quotes = 0;
  std::int32_t depth = 0;
  std::size_t start = 0;
  while (start < cp932.size()) {
    const std::size_t lf = cp932.find('\n', start);
    const bool ended = lf != std::string_view::npos;
    std::string_view stored = cp932.substr(start, (ended ? lf : cp932.size()) - start);
    start = ended ? lf + 1 : cp932.size();
    const bool carriage_return = ended && stored.ends_with('\r');
    if (carriage_return) {
      stored.remove_suffix(1);
    }
    const NormalisedLine line = normalise_line(stored, quotes);
    // Each line keeps the end it has in the document: an editor that holds a CR LF file with LF ends
    // (and writes the CRs back when it saves) must not be handed CRs to insert.
    const std::string_view line_end = !ended ? "" : carriage_return ? "\r\n" : "\n";
    if (quotes != 0 || line.refused != 0 || line.quotes_after != 0) {
      out.append(stored).append(line_end);
      quotes = line.quotes_after;
      continue;
    }
    const std::string_view text = line.text;
    const Command* command = find_command(text.substr(0, std::min(text.find(' '), text.size())));
    if (line.kept && has_role(command, Role::closes_block) && depth > 0) {
      --depth;
    }
    const std::size_t comment = line.kept ? line.dropped + text.size() : stored.find_first_not_of(" \t");
    const std::string_view comment_text =
        comment < stored.size() ? without_blanks(stored.substr(comment)) : std::string_view{};
    std::string formatted = line.kept ? canonical_command(text, command) : std::string();
    if (!comment_text.empty()) {
      formatted += formatted.empty() ? "" : " ";
      formatted += comment_text;
    }
    if (!formatted.empty()) {
      out.append(static_cast<std::size_t>(depth), '\t').append(formatted);
    }
    out.append(line_end);
    if (line.kept && has_role(command, Role::opens_block)) {
      ++depth;
    }
  }
  return out;
}
