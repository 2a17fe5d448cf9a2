#pragma once
// Every text a player sees in a script, in the order the script shows them: each quoted text of a
// command whose record holds text (MSG, MSGN, SELECT's question and answers), with its place in the
// stored line, its budget and what surrounds it (the speaker, the voice, the question an answer answers).
// The command table's roles and layouts say which commands those are; the translation files, the voice
// script and the counts read these entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/command_table.h"

enum class TextKind : std::uint8_t { message, question, answer };

// The name a text's kind is shown by: "message", "question", "answer".
std::string_view kind_name(TextKind kind);

struct SceneText {
  std::int32_t script = 0;   // the script's number
  std::int32_t ordinal = 0;  // its place among the script's texts, from 1
  TextKind kind = TextKind::message;
  std::string_view command;            // the spelling of its line's command
  std::string source;                  // CP932, the bytes between its quotes
  std::int32_t line = 0;               // 1-based line in the file
  std::size_t offset = 0;              // of its first byte (after the opening quote) in the stored line
  std::int32_t speaker = -1;           // the NAME before it, or MSGN's; -1 without
  std::optional<std::int32_t> voice;   // the VOICE right before a message
  std::int32_t question = 0;           // an answer's question's ordinal; 0 for the others
  std::optional<std::int32_t> target;  // the script an answer runs
  TextBudget budget;
  std::string context;  // CP932: the text shown before it in the script (empty for the first)

  // "12:3": the script and the text's place in it.
  std::string identity() const;
};

// A VOICE that no message follows, before the next text or the script's end.
struct LoneVoice {
  std::int32_t line = 0;
  std::int32_t voice = 0;
};

struct ScriptTexts {
  std::vector<SceneText> texts;
  std::vector<LoneVoice> lone_voices;
};

// The texts of one script's source (CP932), as the compiler would read its lines.
ScriptTexts scene_texts(std::int32_t script, std::string_view source);

// FNV-1a over the text's bytes, as eight hex digits: the hash a translation file keeps of each source.
std::string source_hash(std::string_view text);

// The lines of a text as the game lays it out: split at "/" when its budget breaks lines.
std::vector<std::string_view> text_lines(std::string_view text, const TextBudget& budget);
