#pragma once
// A diff as people and programs read it: a unified-diff-like text whose hunk headers give the places on
// both sides and the classes of the change, or one JSON document. Texts are UTF-8.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "diff/diff.h"

// The hunks of `only` a class of which they touch.
bool shown(const Hunk& hunk, DiffClasses only);

// "--- old" and "+++ new", then each hunk shown: "@@ -line,count +line,count @@ classes", its lines
// marked ' ', '-' or '+'. Nothing for a file without such hunks.
std::string diff_text(const FileDiff& diff, DiffClasses only);

// {"equal", "files": [{"key", "kind", "old", "new", "hunks": [...]}], "removed", "added", "hunks": {class:
// count}}, of the hunks shown.
nlohmann::json diff_json(const std::vector<FileDiff>& diffs, DiffClasses only);
