/*
 * Turns the texts of all scripts into a recording script in CSV with its warnings, and into
 * message counts printed as text or JSON. Both paths walk the files in order and use only the
 * messages, passing over questions and answers. The counts are gathered first by count_messages,
 * and the two printers then only format them, so both show the same numbers.
 */
#include "l10n/voice_script.h"

#include <nlohmann/json.hpp>
#include <sstream>

#include "text/codec.h"

namespace {

// The text as a player reads it: each "/" of a message starts a new line.
std::string shown_text(const SceneText& text, Cp932Decoder& decoder) {
  std::string shown;
  for (const std::string_view line : text_lines(text.source, text.budget)) {
    shown.append(shown.empty() ? "" : "\n").append(decoder.decode(line));
  }
  return shown;
}

std::string csv_row(const std::vector<std::string>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    row.append(i == 0 ? "" : ",").append(csv_field(fields[i]));
  }
  return row + "\r\n";
}

// Steps over the byte after a lead byte, so a double-byte character counts once; "/" cannot be
// such a second byte in CP932, so each one met here is a real slash. "A/B" counts 2.
std::int64_t character_count(std::string_view cp932) {
  std::int64_t count = 0;
  for (std::size_t i = 0; i < cp932.size(); ++i) {
    if (cp932[i] == '/') {
      continue;
    }
    i += is_cp932_lead_byte(static_cast<unsigned char>(cp932[i])) ? 1 : 0;
    ++count;
  }
  return count;
}

std::string speaker_name(std::int32_t speaker, const CastTable& cast) {
  return speaker < 0 ? std::string("(no speaker)") : cast.display_name(speaker);
}

// A list of pairs that each start with a string becomes a JSON object, and the ordered type keeps
// the keys as written here.
nlohmann::ordered_json counts_object(const TextCounts& counts) {
  return {{"messages", counts.messages}, {"lines", counts.lines}, {"characters", counts.characters}};
}

}  // namespace

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    // For example, say "hi" becomes "say ""hi""" with the outer quotes. Line ends stay as they
    // are, which the quoting allows, so a message of several lines remains one field.
    quoted += c == '"' ? "\"\"" : std::string(1, c);
  }
  return quoted + "\"";
}

VoiceScript voice_script(const std::vector<ScriptTextFile>& files, const CastTable& cast) {
  VoiceScript script;
  Cp932Decoder decoder;
  const std::map<std::int32_t, std::string> choices = answers_by_target(files);
  // The BOM has to be the very first bytes of the output. The rows below must keep the column
  // order of this header.
  script.csv = "\xEF\xBB\xBF" +
               csv_row({"voice", "speaker", "text", "script", "line", "before", "choice", "take", "notes"});
  struct FirstUse {
    std::string text;
    std::string place;
  };
  // Lives across all files, so one voice used for different texts in two scripts is noticed too.
  std::map<std::int32_t, FirstUse> voice_texts;
  for (const ScriptTextFile& file : files) {
    // Settled before any row is written, because a message without a voice needs a warning even
    // when the script's first VOICE comes after it. A lone voice is enough to make the script
    // voiced.
    bool voiced = false;
    for (const SceneText& text : file.texts.texts) {
      voiced = voiced || text.voice.has_value();
    }
    voiced = voiced || !file.texts.lone_voices.empty();
    const auto choice = choices.find(file.number);
    for (const SceneText& text : file.texts.texts) {
      if (text.kind != TextKind::message) {
        continue;
      }
      const std::string shown = shown_text(text, decoder);
      const std::string place = file.name + ":" + std::to_string(text.line);
      // The choice is the same for every row of a script, since it belongs to the answer that runs
      // the script. The last two fields, take and notes, are left blank.
      script.csv += csv_row({text.voice.has_value() ? std::to_string(*text.voice) : "",
                             text.speaker >= 0 ? cast.display_name(text.speaker) : "", shown, file.name,
                             std::to_string(text.line), decoder.decode(text.context),
                             choice == choices.end() ? "" : choice->second, "", ""});
      if (!text.voice.has_value()) {
        if (voiced) {
          script.warnings.push_back({file.name, text.line, "a message of a voiced scene without a VOICE"});
        }
        continue;
      }
      // try_emplace keeps the first use, so later texts are compared with that one and the warning
      // names its place. Repeating a voice with the same source bytes gives no warning.
      const auto [first, inserted] = voice_texts.try_emplace(*text.voice, FirstUse{text.source, place});
      if (!inserted && first->second.text != text.source) {
        script.warnings.push_back(
            {file.name, text.line,
             "voice " + std::to_string(*text.voice) + " has another text at " + first->second.place});
      }
    }
    for (const LoneVoice& voice : file.texts.lone_voices) {
      script.warnings.push_back(
          {file.name, voice.line, "no message follows VOICE " + std::to_string(voice.voice)});
    }
  }
  return script;
}

ScenarioCounts count_messages(const std::vector<ScriptTextFile>& files) {
  ScenarioCounts counts;
  for (const ScriptTextFile& file : files) {
    // The lookup creates the entry, so a script without messages is still listed, with zeros.
    TextCounts& script = counts.scripts[file.name];
    for (const SceneText& text : file.texts.texts) {
      if (text.kind != TextKind::message) {
        continue;
      }
      const TextCounts one{1, static_cast<std::int64_t>(text_lines(text.source, text.budget).size()),
                           character_count(text.source)};
      // One message is added to three sums at once. The pointers and the reference stay valid
      // because std::map does not move its elements when others are inserted.
      for (TextCounts* sum : {&script, &counts.speakers[text.speaker], &counts.scenario}) {
        sum->messages += one.messages;
        sum->lines += one.lines;
        sum->characters += one.characters;
      }
    }
  }
  return counts;
}

std::string counts_text(const ScenarioCounts& counts, const CastTable& cast) {
  std::ostringstream out;
  const auto row = [&](const std::string& name, const TextCounts& c) {
    out << "  " << name << ": " << c.messages << " messages, " << c.lines << " lines, " << c.characters
        << " characters\n";
  };
  out << "speakers:\n";
  // The map is sorted by number, so the messages without a speaker, under -1, come first.
  for (const auto& [speaker, c] : counts.speakers) {
    row(speaker_name(speaker, cast), c);
  }
  out << "scripts:\n";
  for (const auto& [name, c] : counts.scripts) {
    row(name, c);
  }
  out << "scenario: " << counts.scenario.messages << " messages, " << counts.scenario.lines << " lines, "
      << counts.scenario.characters << " characters\n";
  return out.str();
}

std::string counts_json(const ScenarioCounts& counts, const CastTable& cast) {
  nlohmann::ordered_json speakers = nlohmann::ordered_json::array();
  for (const auto& [speaker, c] : counts.speakers) {
    // A missing speaker is written as null rather than -1; the name beside it still reads "(no
    // speaker)".
    nlohmann::ordered_json entry = {{"speaker", speaker >= 0 ? nlohmann::ordered_json(speaker) : nullptr},
                                    {"name", speaker_name(speaker, cast)}};
    entry.update(counts_object(c));
    speakers.push_back(std::move(entry));
  }
  nlohmann::ordered_json scripts = nlohmann::ordered_json::array();
  for (const auto& [name, c] : counts.scripts) {
    nlohmann::ordered_json entry = {{"file", name}};
    // Adds the three counts after the keys already set, so they stand beside the name and not in
    // an object of their own.
    entry.update(counts_object(c));
    scripts.push_back(std::move(entry));
  }
  const nlohmann::ordered_json all = {
      {"speakers", speakers}, {"scripts", scripts}, {"scenario", counts_object(counts.scenario)}};
  // With its default settings dump throws on strings that are not valid UTF-8, so file and speaker
  // names must be UTF-8.
  return all.dump(2) + "\n";
}
