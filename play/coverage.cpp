/*
 * Counts how often the lines of a played scenario ran and which outcome each branching record
 * took, and turns those counts into LCOV text and back. The counter starts with every source line
 * at 0; `record` then counts a record's line and, for a branching command, remembers its entry,
 * and `event` credits the outcome to that entry. The order therefore matters: a record must be
 * announced before the event with its outcome. The writer and the parser meet in `CoverageMap`.
 */
#include "play/coverage.h"

#include <charconv>

namespace {

bool branches(const Command& command) {
  return has_role(command, Role::tests_flag) || has_role(command, Role::asks_choice);
}

// Asks for a record that `branches` accepts: one that is no choice is taken for a condition, with
// slot 0 for "holds" and slot 1 for "does not".
std::size_t branch_count(const PlayRecord& record) {
  return has_role(*record.command, Role::asks_choice) ? record.answers.size() : 2;
}

// The whole text must be digits: "", "-1", "12a" and a number too large for 64 bits all give
// nullopt.
std::optional<std::int64_t> number_of(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

// Empty fields are kept, so "a,,b" gives three parts and an empty text gives one. The result is
// never empty, which lets `parse_lcov` take its front untested. The parts are views into `text`.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
    parts.push_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  parts.push_back(text);
  return parts;
}

}  // namespace

CoverageCounter::CoverageCounter(PlayScenario& scenario) {
  for (const std::int64_t number : scenario.script_numbers()) {
    const PlayScenario::Script* script = scenario.script(number);
    if (script == nullptr || script->compiled) {
      continue;
    }
    for (const PlayRecord& record : script->records.records) {
      // Indexing creates the line at 0 hits; records on the same line share one entry.
      LineCoverage& line = lines_[script->path][record.line];
      if (branches(*record.command)) {
        line.branches.assign(branch_count(record), 0);
      }
    }
  }
}

void CoverageCounter::record(const PlayMoment& moment) {
  // Cleared first, so that an outcome arriving after this record is not credited to an earlier
  // branch.
  branching_ = nullptr;
  if (moment.script.compiled) {
    return;
  }
  LineCoverage& line = lines_[moment.script.path][moment.record.line];
  ++line.hits;
  if (branches(*moment.record.command)) {
    line.branches.resize(branch_count(moment.record));
    // The pointer outlasts later insertions, since a std::map does not move its elements.
    branching_ = &line;
  }
}

void CoverageCounter::event(const PlayEvent& event) {
  if (branching_ == nullptr) {
    return;
  }
  std::optional<std::size_t> taken;
  if (event.kind == PlayEventKind::condition) {
    taken = event.holds ? 0 : 1;
  } else if (event.kind == PlayEventKind::chose && event.answer >= 1) {
    // Answers count from 1 and slots from 0: answer 2 is counted in slot 1.
    taken = static_cast<std::size_t>(event.answer - 1);
  }
  // Other events leave `branching_` set and the wait goes on; once an outcome is counted it is
  // cleared, so one record counts one outcome at most.
  if (taken.has_value() && *taken < branching_->branches.size()) {
    ++branching_->branches[*taken];
    branching_ = nullptr;
  }
}

std::string coverage_lcov(const CoverageMap& lines) {
  std::string out;
  for (const auto& [file, numbers] : lines) {
    out += "TN:\nSF:" + file + "\n";
    std::size_t found = 0;
    std::size_t hit = 0;
    std::size_t lines_found = 0;
    for (const auto& [number, line] : numbers) {
      for (std::size_t i = 0; i < line.branches.size(); ++i) {
        out += "BRDA:" + std::to_string(number) + ",0," + std::to_string(i) + "," +
               (line.hits == 0 ? std::string("-") : std::to_string(line.branches[i])) + "\n";
        found += 1;
        hit += line.branches[i] > 0 ? 1 : 0;
      }
      lines_found += 1;
    }
    out += "BRF:" + std::to_string(found) + "\nBRH:" + std::to_string(hit) + "\n";
    std::size_t lines_hit = 0;
    for (const auto& [number, line] : numbers) {
      out += "DA:" + std::to_string(number) + "," + std::to_string(line.hits) + "\n";
      lines_hit += line.hits > 0 ? 1 : 0;
    }
    out += "LF:" + std::to_string(lines_found) + "\nLH:" + std::to_string(lines_hit) + "\nend_of_record\n";
  }
  return out;
}

ParsedCoverage parse_lcov(std::string_view text) {
  CoverageMap lines;
  std::string file;
  std::int64_t number = 0;
  for (std::size_t start = 0; start < text.size(); ++number) {
    // Without a final newline `find` gives npos, which `min` cuts to the text's size; `start` then
    // lands past the end and stops the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const std::string fault = "line " + std::to_string(number + 1) + ": ";
    if (line.starts_with("SF:")) {
      file = std::string(line.substr(3));
      // Lists the file even when no line records follow.
      lines[file];
      continue;
    }
    const bool da = line.starts_with("DA:");
    const bool brda = line.starts_with("BRDA:");
    if (!da && !brda) {
      continue;
    }
    if (file.empty()) {
      return {.error = fault + "a record before any SF"};
    }
    const std::vector<std::string_view> parts = fields(line.substr(da ? 3 : 5));
    const std::optional<std::int64_t> at = number_of(parts.front());
    // The upper limit keeps the cast to a 32-bit line number exact, and the count of parts must be
    // tested here, before parts[1] to parts[3] are read.
    if (!at.has_value() || *at < 1 || *at > 0x7fffffff || parts.size() < (da ? 2U : 4U)) {
      return {.error = fault + "give DA:LINE,COUNT or BRDA:LINE,BLOCK,BRANCH,TAKEN"};
    }
    LineCoverage& covered = lines[file][static_cast<std::int32_t>(*at)];
    if (da) {
      const std::optional<std::int64_t> hits = number_of(parts[1]);
      if (!hits.has_value()) {
        return {.error = fault + "a count is no number"};
      }
      // Added rather than set, so a line that several tests report gets the sum of their counts.
      covered.hits += *hits;
      continue;
    }
    const std::optional<std::int64_t> branch = number_of(parts[2]);
    const std::optional<std::int64_t> taken = parts[3] == "-" ? 0 : number_of(parts[3]);
    if (!branch.has_value() || *branch > 255 || !taken.has_value()) {
      return {.error = fault + "a branch or its count is no number"};
    }
    // Branches may come in any order: branch 3 first makes four slots, the first three at 0. The
    // limit of 255 above bounds this growth.
    if (covered.branches.size() <= static_cast<std::size_t>(*branch)) {
      covered.branches.resize(static_cast<std::size_t>(*branch) + 1);
    }
    covered.branches[static_cast<std::size_t>(*branch)] += *taken;
  }
  return {.lines = std::move(lines)};
}
