#pragma once
// A scenario's texts as a translation file holds them: one entry per text, its identity ("12:3", the
// script and the text's place in it), its source and translation (UTF-8), the translator's flags, and
// what the entry tells the translator (speaker, voice, question, budget) as notes. The PO and XLIFF
// files are written from it and read back into it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "l10n/scene_texts.h"
#include "scenario/cast.h"

struct CatalogEntry {
  std::string identity;  // "12:3"
  std::string source;    // UTF-8
  std::string target;    // UTF-8; empty when not translated
  bool fuzzy = false;
  bool obsolete = false;
  std::string previous_source;  // UTF-8: the source a fuzzy entry was translated from, or empty
  std::string notes;            // UTF-8 lines, each ending in "\n"
  std::string file;             // the source file's name
  std::int32_t line = 0;
  TextBudget budget;  // not kept by a PO file: read back as 0s
};

struct Catalog {
  std::string language;  // the translation's language ("fr", "en_US"); empty for a template
  std::vector<CatalogEntry> entries;
};

// A script's texts with the file they stand in (the name the translation file refers to).
struct ScriptTextFile {
  std::string name;  // the file name the entries refer to
  std::int32_t number = 0;
  ScriptTexts texts;
};

// The answers that run each script, by the script they run: `12:4 "East"`, joined by "; ".
std::map<std::int32_t, std::string> answers_by_target(const std::vector<ScriptTextFile>& files);

// The entries of the texts, in the order given, each untranslated.
Catalog catalog_of(const std::vector<ScriptTextFile>& files, const CastTable& cast);

// The notes an entry carries: its kind and command, the speaker by name, the voice, the question an
// answer answers and the script it runs, for a script's first text the answers that lead to it, the
// budget, and the source's hash.
std::string entry_notes(const SceneText& text, const CastTable& cast,
                        const std::vector<SceneText>& script_texts, const std::string& reached_by);
