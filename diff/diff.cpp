/*
 * Compares two versions of a file record by record and collects the differences as hunks, each
 * with bits for what it touches. pair_files matches the files of two lists by kind and key;
 * diff_sides takes the two sides of one file and fills a FileDiff. A script is aligned by
 * common_subsequence and laid out as steps, and each run of changes becomes a hunk with context. A
 * table is split into sets, paired by equal content and then by script ID. Hunks refer to records
 * by index, so the records must stay in place while the hunks are used.
 */
#include "diff/diff.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "diff/align.h"
#include "scenario/load.h"

namespace {

// A record of one side or the other, as the hunks are built from them.
struct Step {
  char mark = ' ';
  // Both indexes are set on every step. For the side the step has no record on, it is that side's
  // next record and may equal the number of records; hunk_of places one-sided hunks by it.
  std::size_t old_record = 0;
  std::size_t new_record = 0;
};

// The texts and the script IDs of a SELECT's canonical line: "SELECT "q", "a", 12, "b", 13".
struct ChoiceParts {
  std::vector<std::string_view> texts;
  std::vector<std::string_view> scripts;
  bool operator==(const ChoiceParts&) const = default;
};

// Scans by bytes: each quote toggles the quoted state, so commas and digits inside a text are not
// taken for a script ID. The second byte of a CP932 character is 0x40 or above and so never a
// quote, comma or digit. The example line gives the texts q, a, b and the scripts 12, 13.
ChoiceParts choice_parts(std::string_view line) {
  ChoiceParts parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      if (quoted) {
        parts.texts.push_back(line.substr(start, i - start));
      }
      quoted = !quoted;
      start = i + 1;
    } else if (!quoted && line[i] >= '0' && line[i] <= '9' && (i == 0 || line[i - 1] == ' ')) {
      // The space required before the first digit makes 12 count once, from its 1. The last ID has
      // no comma after it and runs to the end of the line.
      const std::size_t end = line.find(',', i);
      parts.scripts.push_back(line.substr(i, end == std::string_view::npos ? end : end - i));
    }
  }
  return parts;
}

DiffClasses record_classes(const DiffRecord& record) {
  return record.command == nullptr ? static_cast<DiffClasses>(DiffClass::stage)
                                   : command_classes(*record.command);
}

// What changed between two records of one command: a choice's texts, its scripts or both.
DiffClasses changed_classes(const DiffRecord& old_record, const DiffRecord& new_record) {
  // Testing the old record is enough, since run_classes calls this only for records with equal
  // command pointers. A new answer text with the scripts unchanged gives text alone, where
  // command_classes would give text and flow.
  if (old_record.command != nullptr && has_role(*old_record.command, Role::asks_choice)) {
    const ChoiceParts old_parts = choice_parts(old_record.text);
    const ChoiceParts new_parts = choice_parts(new_record.text);
    DiffClasses classes = 0;
    if (old_parts.texts != new_parts.texts) {
      classes |= static_cast<DiffClasses>(DiffClass::text);
    }
    if (old_parts.scripts != new_parts.scripts) {
      classes |= static_cast<DiffClasses>(DiffClass::flow);
    }
    return classes;
  }
  return record_classes(old_record);
}

// The classes of a run of changes: a removed record and a later-added record of the same command are
// one record changed; every other record counts alone.
DiffClasses run_classes(const FileDiff& diff, std::span<const Step> run) {
  std::vector<std::size_t> added;
  for (const Step& step : run) {
    if (step.mark == '+') {
      added.push_back(step.new_record);
    }
  }
  std::vector<bool> paired(added.size(), false);
  DiffClasses classes = 0;
  for (const Step& step : run) {
    if (step.mark != '-') {
      continue;
    }
    const DiffRecord& removed = diff.old_side.records[step.old_record];
    bool found = false;
    // The first free candidate in file order wins, however different its text, and is then used
    // up: two removed records against one added record of their command give one pair and one
    // removal counted alone.
    for (std::size_t i = 0; i < added.size() && !found; ++i) {
      const DiffRecord& candidate = diff.new_side.records[added[i]];
      if (!paired[i] && candidate.command == removed.command) {
        paired[i] = true;
        found = true;
        classes |= changed_classes(removed, candidate);
      }
    }
    if (!found) {
      classes |= record_classes(removed);
    }
  }
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (!paired[i]) {
      classes |= record_classes(diff.new_side.records[added[i]]);
    }
  }
  return classes;
}

HunkPlace place_of(const std::vector<DiffRecord>& records, std::size_t first, std::size_t count) {
  if (count > 0) {
    return {.line = records[first].line, .count = count, .offset = records[first].offset};
  }
  // Nothing of this side: the place after the record before.
  return {.line = first > 0 ? records[first - 1].line : 0, .count = 0, .offset = 0};
}

// The hunk of the steps: a run of changes with its context around it.
Hunk hunk_of(const FileDiff& diff, std::span<const Step> steps, DiffClasses classes) {
  Hunk hunk{.classes = classes};
  std::size_t old_count = 0;
  std::size_t new_count = 0;
  for (const Step& step : steps) {
    hunk.lines.push_back({.mark = step.mark, .old_record = step.old_record, .new_record = step.new_record});
    // Context counts on both sides: one context record, one '-', two '+' and another context
    // record give 3 old and 4 new.
    old_count += step.mark != '+' ? 1 : 0;
    new_count += step.mark != '-' ? 1 : 0;
  }
  hunk.old_place = place_of(diff.old_side.records, steps.front().old_record, old_count);
  hunk.new_place = place_of(diff.new_side.records, steps.front().new_record, new_count);
  return hunk;
}

void diff_script(FileDiff& diff, std::size_t context) {
  const std::vector<DiffRecord>& old_records = diff.old_side.records;
  const std::vector<DiffRecord>& new_records = diff.new_side.records;
  // Shared by both sides, so equal texts get equal numbers and the alignment compares integers.
  // emplace keeps the number of a known text: A, B, A become 0, 1, 0. The keys are views into the
  // records' texts, which stay unchanged here.
  std::unordered_map<std::string_view, int> numbers;
  const auto numbered = [&](const std::vector<DiffRecord>& records) {
    std::vector<int> keys;
    for (const DiffRecord& record : records) {
      keys.push_back(numbers.emplace(record.text, static_cast<int>(numbers.size())).first->second);
    }
    return keys;
  };
  const std::vector<int> old_keys = numbered(old_records);
  const std::vector<int> new_keys = numbered(new_records);
  // Every record in order, each step saying where it stands in both sides.
  std::vector<Step> steps;
  std::size_t i = 0;
  std::size_t j = 0;
  // Emits what lies before a match, removals first, then additions. Afterwards i and j stand at
  // the match itself, so the ' ' step can take both and move on.
  const auto changes_up_to = [&](std::size_t old_end, std::size_t new_end) {
    for (; i < old_end; ++i) {
      steps.push_back({.mark = '-', .old_record = i, .new_record = j});
    }
    for (; j < new_end; ++j) {
      steps.push_back({.mark = '+', .old_record = i, .new_record = j});
    }
  };
  for (const auto& [old_at, new_at] : common_subsequence(old_keys, new_keys)) {
    changes_up_to(old_at, new_at);
    steps.push_back({.mark = ' ', .old_record = i++, .new_record = j++});
  }
  changes_up_to(old_records.size(), new_records.size());
  for (std::size_t at = 0; at < steps.size();) {
    if (steps[at].mark == ' ') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < steps.size() && steps[end].mark != ' ') {
      diff.removed += steps[end].mark == '-' ? 1 : 0;
      diff.added += steps[end].mark == '+' ? 1 : 0;
      ++end;
    }
    // Only the run is classed, before context is added, so unchanged records around it lend the
    // hunk no class.
    const DiffClasses classes = run_classes(diff, std::span(steps).subspan(at, end - at));
    // Context stops at another change as well as at the limit, so runs stay separate hunks. With a
    // context of 3 and two equal records between two changes, both hunks show those two records.
    std::size_t first = at;
    while (first > 0 && at - first < context && steps[first - 1].mark == ' ') {
      --first;
    }
    std::size_t last = end;
    while (last < steps.size() && last - end < context && steps[last].mark == ' ') {
      ++last;
    }
    diff.hunks.push_back(hunk_of(diff, std::span(steps).subspan(first, last - first), classes));
    at = end;
  }
}

// A set of a table: its script row and its filter rows, by their places in the side's records.
struct TableSet {
  std::size_t row = 0;
  std::vector<std::size_t> filters{};
  std::string key{};  // the row and its filters in sorted order: equal sets have equal keys
};

// A text starting with a comma is a filter of the script row before it; one ahead of the first
// script row is passed over. A set's records are therefore consecutive, its row first, which lets
// a place cover the whole set.
std::vector<TableSet> sets_of(const std::vector<DiffRecord>& records) {
  std::vector<TableSet> sets;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].text.starts_with(',')) {
      sets.push_back({.row = i});
    } else if (!sets.empty()) {
      sets.back().filters.push_back(i);
    }
  }
  for (TableSet& set : sets) {
    std::vector<std::string_view> filters;
    for (std::size_t filter : set.filters) {
      filters.push_back(records[filter].text);
    }
    std::sort(filters.begin(), filters.end());
    set.key = records[set.row].text;
    for (std::string_view filter : filters) {
      set.key += '\n';
      set.key += filter;
    }
  }
  return sets;
}

std::string_view script_of(std::string_view row) { return row.substr(0, row.find(',')); }

// Equal sets drop out first, each remaining old set becomes a removed or changed hunk, and the new
// sets still free become added ones. Hunks therefore follow the old file's order, with additions
// last.
void diff_table(FileDiff& diff) {
  const std::vector<DiffRecord>& old_records = diff.old_side.records;
  const std::vector<DiffRecord>& new_records = diff.new_side.records;
  const std::vector<TableSet> old_sets = sets_of(old_records);
  const std::vector<TableSet> new_sets = sets_of(new_records);
  // Equal sets pair first, wherever they stand; then sets of one script ID are one set changed.
  std::map<std::string_view, std::vector<std::size_t>> unmatched_old;
  // Filled from the last index down so that back() is the lowest. Equal sets at 0 and 3 are stored
  // as 3, 0, and the first equal new set takes 0: duplicates pair in file order, one to one.
  for (std::size_t i = old_sets.size(); i-- > 0;) {
    unmatched_old[old_sets[i].key].push_back(i);
  }
  std::vector<bool> old_matched(old_sets.size(), false);
  std::vector<std::size_t> new_left;
  for (std::size_t j = 0; j < new_sets.size(); ++j) {
    std::vector<std::size_t>& same = unmatched_old[new_sets[j].key];
    if (same.empty()) {
      new_left.push_back(j);
    } else {
      old_matched[same.back()] = true;
      same.pop_back();
    }
  }
  std::vector<bool> new_taken(new_sets.size(), false);
  std::vector<Hunk> hunks;
  const auto set_lines = [](const TableSet& set, char mark, bool old_side, Hunk& hunk) {
    hunk.lines.push_back(
        {.mark = mark, .old_record = old_side ? set.row : 0, .new_record = old_side ? 0 : set.row});
    for (std::size_t record : set.filters) {
      hunk.lines.push_back(
          {.mark = mark, .old_record = old_side ? record : 0, .new_record = old_side ? 0 : record});
    }
  };
  const auto whole = [](const std::vector<DiffRecord>& records, const TableSet& set) {
    return place_of(records, set.row, 1 + set.filters.size());
  };
  for (std::size_t i = 0; i < old_sets.size(); ++i) {
    if (old_matched[i]) {
      continue;
    }
    const TableSet& old_set = old_sets[i];
    const auto partner = std::find_if(new_left.begin(), new_left.end(), [&](std::size_t j) {
      return !new_taken[j] &&
             script_of(new_records[new_sets[j].row].text) == script_of(old_records[old_set.row].text);
    });
    Hunk hunk{.classes = static_cast<DiffClasses>(DiffClass::table),
              .old_place = whole(old_records, old_set)};
    if (partner == new_left.end()) {
      hunk.change = "removed";
      hunk.new_place = place_of(new_records, 0, 0);
      set_lines(old_set, '-', true, hunk);
      diff.removed += hunk.lines.size();
      hunks.push_back(std::move(hunk));
      continue;
    }
    new_taken[*partner] = true;
    const TableSet& new_set = new_sets[*partner];
    hunk.change = "changed";
    hunk.new_place = whole(new_records, new_set);
    // The sets differ, or they would have paired above, so at least one line below is marked '-'
    // or '+' even when the rows are equal.
    if (old_records[old_set.row].text == new_records[new_set.row].text) {
      hunk.lines.push_back({.mark = ' ', .old_record = old_set.row, .new_record = new_set.row});
    } else {
      hunk.lines.push_back({.mark = '-', .old_record = old_set.row});
      hunk.lines.push_back({.mark = '+', .new_record = new_set.row});
    }
    // The filters of both as collections: those of one side only are removed or added.
    std::vector<bool> new_filter_used(new_set.filters.size(), false);
    // Duplicates are matched one for one: old filters x, x against a single new x give one ' '
    // line and one '-' line.
    for (std::size_t filter : old_set.filters) {
      bool kept = false;
      for (std::size_t k = 0; k < new_set.filters.size() && !kept; ++k) {
        if (!new_filter_used[k] && new_records[new_set.filters[k]].text == old_records[filter].text) {
          new_filter_used[k] = true;
          kept = true;
          hunk.lines.push_back({.mark = ' ', .old_record = filter, .new_record = new_set.filters[k]});
        }
      }
      if (!kept) {
        hunk.lines.push_back({.mark = '-', .old_record = filter});
      }
    }
    for (std::size_t k = 0; k < new_set.filters.size(); ++k) {
      if (!new_filter_used[k]) {
        hunk.lines.push_back({.mark = '+', .new_record = new_set.filters[k]});
      }
    }
    for (const DiffLine& line : hunk.lines) {
      diff.removed += line.mark == '-' ? 1 : 0;
      diff.added += line.mark == '+' ? 1 : 0;
    }
    hunks.push_back(std::move(hunk));
  }
  for (std::size_t j : new_left) {
    if (new_taken[j]) {
      continue;
    }
    Hunk hunk{.classes = static_cast<DiffClasses>(DiffClass::table),
              .change = "added",
              .old_place = place_of(old_records, 0, 0),
              .new_place = whole(new_records, new_sets[j])};
    set_lines(new_sets[j], '+', false, hunk);
    diff.added += hunk.lines.size();
    hunks.push_back(std::move(hunk));
  }
  diff.hunks = std::move(hunks);
}

// Keys in the order of their numbers: a shorter string of digits is a smaller number.
bool key_before(const DiffPair& a, const DiffPair& b) {
  if (a.kind != b.kind) {
    return a.kind == FileKind::script;
  }
  const auto is_number = [](std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Of two numbers with equal length the text order is already the numeric order, so 12 and 13 go
  // on to the last comparison, while 9 comes before 12 by its length.
  if (is_number(a.key) && is_number(b.key) && a.key.size() != b.key.size()) {
    return a.key.size() < b.key.size();
  }
  return a.key < b.key;
}

}  // namespace

std::string class_names(DiffClasses classes) {
  std::string names;
  for (const DiffClassName& entry : kDiffClassNames) {
    if ((classes & static_cast<DiffClasses>(entry.value)) != 0) {
      names += names.empty() ? "" : ", ";
      names += entry.name;
    }
  }
  return names;
}

// The classes add up: a choice has both text and flow. Stage is only the fallback for a command
// with none of the listed roles, and table is never given here.
DiffClasses command_classes(const Command& command) {
  const auto any = [&](std::initializer_list<Role> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](Role role) { return has_role(command, role); });
  };
  DiffClasses classes = 0;
  if (any({Role::shows_text, Role::names_speaker, Role::asks_choice})) {
    classes |= static_cast<DiffClasses>(DiffClass::text);
  }
  if (any({Role::asks_choice, Role::jumps, Role::sets_flag, Role::tests_flag, Role::opens_block,
           Role::closes_block})) {
    classes |= static_cast<DiffClasses>(DiffClass::flow);
  }
  if (any({Role::plays_sound, Role::voices_line})) {
    classes |= static_cast<DiffClasses>(DiffClass::sound);
  }
  return classes == 0 ? static_cast<DiffClasses>(DiffClass::stage) : classes;
}

// Both sides must be of one kind, as the old side's alone selects the comparison. A problem on
// either side returns no hunks and stays in that side for the caller to test. Against a side
// without records, the other's records all count as removed or added.
FileDiff diff_sides(std::string key, DiffSide old_side, DiffSide new_side, std::size_t context) {
  FileDiff diff{.key = std::move(key), .old_side = std::move(old_side), .new_side = std::move(new_side)};
  if (!diff.old_side.problem.empty() || !diff.new_side.problem.empty()) {
    return diff;
  }
  if (diff.old_side.kind == FileKind::area) {
    diff_table(diff);
  } else {
    diff_script(diff, context);
  }
  return diff;
}

std::string file_key(std::string_view path, const NamedKind& named) {
  std::string_view name = base_name(path);
  // A dot at the very start does not begin an extension, so such a name stays whole. Below, only a
  // compiled table loses its prefix: a source named area5.csv keeps the key area5.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    name = name.substr(0, dot);
  }
  if (named.kind == FileKind::area && !named.source && name.starts_with("area")) {
    name.remove_prefix(4);
  }
  return std::string(name);
}

NamedKind named_kind(std::string_view path) {
  switch (input_kind(path)) {
    case InputKind::table:
      return {FileKind::area, true};
    case InputKind::compiled_table:
      return {FileKind::area, false};
    case InputKind::compiled_script:
      return {FileKind::script, false};
    case InputKind::script:
      break;
  }
  return {FileKind::script, true};
}

std::vector<DiffPair> pair_files(const std::vector<std::string>& old_files,
                                 const std::vector<std::string>& new_files) {
  std::map<std::pair<FileKind, std::string>, DiffPair> pairs;
  const auto add = [&](const std::string& path, bool is_old) {
    const NamedKind named = named_kind(path);
    const std::string key = file_key(path, named);
    DiffPair& pair = pairs[{named.kind, key}];
    pair.key = key;
    pair.kind = named.kind;
    std::string& taken = is_old ? pair.old_path : pair.new_path;
    bool& source = is_old ? pair.old_source : pair.new_source;
    // The first path stays unless it is compiled and a source of the same key turns up, so the
    // order of the list does not decide between the two. Of two sources the first is kept.
    if (taken.empty() || (named.source && !source)) {
      taken = path;
      source = named.source;
    }
  };
  for (const std::string& path : old_files) {
    add(path, true);
  }
  for (const std::string& path : new_files) {
    add(path, false);
  }
  std::vector<DiffPair> ordered;
  for (auto& [key, pair] : pairs) {
    ordered.push_back(std::move(pair));
  }
  std::sort(ordered.begin(), ordered.end(), key_before);
  return ordered;
}
