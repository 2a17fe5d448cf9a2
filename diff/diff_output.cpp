/*
 * Turns diffs into output, either text for one file or a JSON document for a list of them. Both
 * skip the hunks whose classes share no bit with the wanted ones, resolve each hunk line to its
 * record through record_of and convert the record's text from CP932 to UTF-8. Hunk lines hold
 * indexes, so each FileDiff must still have the records it was built from.
 */
#include "diff/diff_output.h"

#include "text/codec.h"

namespace {

std::string range(const HunkPlace& place) {
  return std::to_string(place.line) + "," + std::to_string(place.count);
}

std::string side_name(const DiffSide& side) { return side.present ? side.shown : "/dev/null"; }

// The mark picks the side, since the other side's index has no meaning for a '-' or '+' line. A '
// ' line reads the old record, so its depth, line and offset are the old side's.
const DiffRecord& record_of(const FileDiff& diff, const DiffLine& line) {
  return line.mark == '+' ? diff.new_side.records[line.new_record] : diff.old_side.records[line.old_record];
}

nlohmann::json place_json(const HunkPlace& place) {
  return {{"line", place.line}, {"count", place.count}, {"offset", place.offset}};
}

nlohmann::json side_json(const DiffSide& side) {
  if (!side.present) {
    return nullptr;
  }
  return side.shown;
}

}  // namespace

bool shown(const Hunk& hunk, DiffClasses only) { return (hunk.classes & only) != 0; }

std::string diff_text(const FileDiff& diff, DiffClasses only) {
  std::string text;
  for (const Hunk& hunk : diff.hunks) {
    if (!shown(hunk, only)) {
      continue;
    }
    // An empty text means no hunk was shown yet, so the header is written once, and not at all
    // when nothing is shown.
    if (text.empty()) {
      text = "--- " + side_name(diff.old_side) + "\n+++ " + side_name(diff.new_side) + "\n";
    }
    text +=
        "@@ -" + range(hunk.old_place) + " +" + range(hunk.new_place) + " @@ " + class_names(hunk.classes);
    if (!hunk.change.empty()) {
      text += ": " + std::string(hunk.change);
    }
    text += "\n";
    for (const DiffLine& line : hunk.lines) {
      const DiffRecord& record = record_of(diff, line);
      text += line.mark;
      text.append(static_cast<std::size_t>(record.depth), '\t');
      text += cp932_to_utf8(record.text);
      text += "\n";
    }
  }
  return text;
}

nlohmann::json diff_json(const std::vector<FileDiff>& diffs, DiffClasses only) {
  nlohmann::json files = nlohmann::json::array();
  nlohmann::json counts = nlohmann::json::object();
  for (const DiffClassName& entry : kDiffClassNames) {
    counts[std::string(entry.name)] = 0;
  }
  std::size_t removed = 0;
  std::size_t added = 0;
  for (const FileDiff& diff : diffs) {
    nlohmann::json hunks = nlohmann::json::array();
    for (const Hunk& hunk : diff.hunks) {
      if (!shown(hunk, only)) {
        continue;
      }
      nlohmann::json classes = nlohmann::json::array();
      for (const DiffClassName& entry : kDiffClassNames) {
        if ((hunk.classes & static_cast<DiffClasses>(entry.value)) != 0) {
          classes.push_back(entry.name);
          // A hunk with text and flow counts under both, so the counts can add up to more than the
          // number of hunks.
          counts[std::string(entry.name)] = counts[std::string(entry.name)].get<std::size_t>() + 1;
        }
      }
      nlohmann::json lines = nlohmann::json::array();
      for (const DiffLine& line : hunk.lines) {
        const DiffRecord& record = record_of(diff, line);
        removed += line.mark == '-' ? 1 : 0;
        added += line.mark == '+' ? 1 : 0;
        // The mark is made a string because a char would become a number in the JSON.
        lines.push_back({{"mark", std::string(1, line.mark)},
                         {"text", cp932_to_utf8(record.text)},
                         {"depth", record.depth},
                         {"line", record.line},
                         {"offset", record.offset}});
      }
      nlohmann::json object = {{"classes", classes},
                               {"old", place_json(hunk.old_place)},
                               {"new", place_json(hunk.new_place)},
                               {"lines", lines}};
      if (!hunk.change.empty()) {
        object["change"] = hunk.change;
      }
      hunks.push_back(object);
    }
    if (!hunks.empty()) {
      files.push_back({{"key", diff.key},
                       {"kind", diff.old_side.kind == FileKind::area ? "table" : "script"},
                       {"old", side_json(diff.old_side)},
                       {"new", side_json(diff.new_side)},
                       {"hunks", hunks}});
    }
  }
  // Equal means that no hunk passed the filter: files that differ only in other classes are left
  // out and do not make it false.
  return {
      {"equal", files.empty()}, {"files", files}, {"removed", removed}, {"added", added}, {"hunks", counts}};
}
