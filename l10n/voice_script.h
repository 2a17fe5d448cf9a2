#pragma once
// What a voice director takes from a scenario: the recording script (one row per message with its voice,
// speaker, text and where it stands, as RFC 4180 CSV in UTF-8 with a BOM), the warnings a recording
// needs (a voiced scene's message without a voice, one voice for two texts, a voice no message
// follows), and the counts of messages, lines and characters per speaker and per script.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "l10n/catalog.h"

struct VoiceWarning {
  std::string file;
  std::int32_t line = 0;
  std::string message;  // UTF-8
};

struct VoiceScript {
  std::string csv;  // UTF-8 with a BOM, CR LF between rows
  std::vector<VoiceWarning> warnings;
};

VoiceScript voice_script(const std::vector<ScriptTextFile>& files, const CastTable& cast);

// One field of a CSV row: quoted when it holds a comma, a quote or a line end, its quotes doubled.
std::string csv_field(const std::string& text);

struct TextCounts {
  std::int64_t messages = 0;
  std::int64_t lines = 0;
  std::int64_t characters = 0;  // a double-byte character counts once, a "/" not at all
};

struct ScenarioCounts {
  std::map<std::int32_t, TextCounts> speakers;  // by speaker number, -1 for messages without one
  std::map<std::string, TextCounts> scripts;    // by file name
  TextCounts scenario;
};

ScenarioCounts count_messages(const std::vector<ScriptTextFile>& files);

// The counts as a table to read, and as JSON.
std::string counts_text(const ScenarioCounts& counts, const CastTable& cast);
std::string counts_json(const ScenarioCounts& counts, const CastTable& cast);
