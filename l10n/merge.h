#pragma once
// A translation put back into the scripts: every entry is checked against the budget and the script
// language before anything is made (a character CP932 cannot hold, a line over its bytes or one too many,
// a character that would end or cut the line), then each script gets its translated texts in place of
// its own, byte for byte where they stood, and is compiled as the compiler compiles it. An entry that
// is not translated, is fuzzy or was made from another source keeps the source's text and is listed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "l10n/catalog.h"

// The CP932 bytes of a translation, or what keeps it from standing in a text of that budget (worded for
// the translator: the line and its measured bytes, the character and its code point).
struct CheckedTranslation {
  std::string bytes;
  std::string fault;  // empty when the translation fits
};
CheckedTranslation check_translation(std::string_view utf8, const TextBudget& budget);

// A script as it goes into the merge: its file name and number, its source (CP932).
struct MergeScript {
  std::string name;
  std::int32_t number = 0;
  std::string source;
};

struct EntryNote {
  std::string identity;
  std::string file;
  std::int32_t line = 0;
  std::string message;  // UTF-8
};

struct MergedScript {
  std::string source_name;    // "12.txt": the script's file name
  std::string compiled_name;  // "12.dat"
  std::string source;         // CP932, the translated script
  std::vector<unsigned char> compiled;
};

struct MergeOutcome {
  std::vector<EntryNote> errors;  // when there is one, `scripts` is empty
  std::vector<EntryNote> kept;    // texts left in the source language, and why
  std::vector<MergedScript> scripts;
};

MergeOutcome merge_catalog(const Catalog& catalog, const std::vector<MergeScript>& scripts);
