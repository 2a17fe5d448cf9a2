/*
 * Builds translation entries from texts already extracted from the scripts. A first pass over the
 * whole set of files collects the answers that run each script; a second walks the texts, decodes
 * them from CP932 to UTF-8 and attaches the notes. The first pass has to finish before the second
 * begins, because an answer in a later file may run a script in an earlier one.
 */
#include "l10n/catalog.h"

#include "text/codec.h"

namespace {

constexpr std::string_view kHashNote = "source hash: ";

std::string budget_note(const TextBudget& budget) {
  if (budget.breaks_lines()) {
    return "budget: " + std::to_string(budget.lines) + " lines of " + std::to_string(budget.line_bytes) +
           " bytes, " + std::to_string(budget.bytes) + " bytes in all (CP932; \"/\" breaks the line)";
  }
  return "budget: 1 line of " + std::to_string(budget.line_bytes) + " bytes (CP932)";
}

}  // namespace

std::string entry_notes(const SceneText& text, const CastTable& cast,
                        const std::vector<SceneText>& script_texts, const std::string& reached_by) {
  std::string notes = std::string(kind_name(text.kind)) + " (" + std::string(text.command) + ")";
  if (text.speaker >= 0) {
    notes += ", speaker: " + cast.display_name(text.speaker) + " (" + std::to_string(text.speaker) + ")";
  }
  notes += "\n";
  if (text.voice.has_value()) {
    notes += "voice: " + std::to_string(*text.voice) + "\n";
  }
  if (text.kind == TextKind::answer) {
    // An answer holds its question's ordinal, which counts from 1, so question 3 is element 2.
    // This needs script_texts to be the full list of the answer's own script, in order.
    const SceneText& question = script_texts[static_cast<std::size_t>(text.question - 1)];
    notes += "answers " + question.identity() + " \"" + cp932_to_utf8(question.source) + "\"";
    if (text.target.has_value()) {
      notes += ", runs script " + std::to_string(*text.target);
    }
    notes += "\n";
  }
  if (text.ordinal == 1 && !reached_by.empty()) {
    notes.append("after the answer ").append(reached_by).append("\n");
  }
  notes += budget_note(text.budget) + "\n";
  // The hash is taken over the CP932 bytes, not over the decoded UTF-8.
  notes += std::string(kHashNote) + source_hash(text.source) + "\n";
  return notes;
}

std::map<std::int32_t, std::string> answers_by_target(const std::vector<ScriptTextFile>& files) {
  std::map<std::int32_t, std::string> answers;
  Cp932Decoder decoder;
  for (const ScriptTextFile& file : files) {
    for (const SceneText& text : file.texts.texts) {
      if (text.kind == TextKind::answer && text.target.has_value()) {
        // The first answer for a script creates an empty string here, and that emptiness is what
        // leaves out the leading "; ".
        std::string& leading = answers[*text.target];
        leading.append(leading.empty() ? "" : "; ").append(text.identity()).append(" \"");
        leading.append(decoder.decode(text.source)).append("\"");
      }
    }
  }
  return answers;
}

Catalog catalog_of(const std::vector<ScriptTextFile>& files, const CastTable& cast) {
  Catalog catalog;
  Cp932Decoder decoder;
  const std::map<std::int32_t, std::string> answers = answers_by_target(files);
  for (const ScriptTextFile& file : files) {
    const auto reached = answers.find(file.number);
    // The conditional yields a temporary string, kept alive by the reference until the loop body
    // ends. A script that no answer runs gets an empty one, which entry_notes takes as nothing to
    // say.
    const std::string& reached_by = reached == answers.end() ? std::string() : reached->second;
    for (const SceneText& text : file.texts.texts) {
      CatalogEntry entry;
      entry.identity = text.identity();
      entry.source = decoder.decode(text.source);
      entry.notes = entry_notes(text, cast, file.texts.texts, reached_by);
      entry.file = file.name;
      entry.line = text.line;
      entry.budget = text.budget;
      catalog.entries.push_back(std::move(entry));
    }
  }
  return catalog;
}
