/*
 * Extracts the translatable texts of a script, with the details a translator needs. scene_texts
 * walks the kept lines in order, looks up each line's command and carries state from line to line:
 * the current speaker, a voice waiting for its message, and the last text shown. Lines whose
 * command holds text are cut at their quotes, and each piece becomes an entry with an ordinal and
 * a byte position in the stored line. The order of lines therefore decides both the identities and
 * the context.
 */
#include "l10n/scene_texts.h"

#include <array>
#include <cstdio>

#include "base/numbers.h"
#include "script/normalised_lines.h"

namespace {

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  return at;
}

// The quoted texts of a line: the byte after each opening quote and the closing quote's place.
struct Quoted {
  std::size_t first = 0;
  std::size_t closing = 0;
};

std::vector<Quoted> quoted_texts(std::string_view text, std::size_t from) {
  std::vector<Quoted> found;
  for (std::size_t opening = text.find('"', from); opening != std::string_view::npos;) {
    const std::size_t closing = text.find('"', opening + 1);
    // A quote that is never closed yields no text.
    if (closing == std::string_view::npos) {
      break;
    }
    found.push_back({opening + 1, closing});
    // The search resumes past the closing quote, so that quote cannot open the next text. In
    // "a","b" the texts lie at 1 to 2 and 5 to 6, and the comma between them is skipped.
    opening = text.find('"', closing + 1);
  }
  return found;
}

// How many quoted texts a record of the layout takes from its line: one per text parameter, and for a
// choice as many as the line holds (the answer repeats).
std::size_t text_parameter_count(const RecordLayout& layout) {
  std::size_t count = 0;
  for (const ParameterInfo& parameter : layout.parameter_list()) {
    count += parameter.name.starts_with('"') ? 1 : 0;
  }
  return count;
}

// The script number after an answer's closing quote: past the next comma and the blanks.
std::optional<std::int32_t> answer_target(std::string_view text, std::size_t after) {
  const std::size_t comma = text.find(',', after);
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t at = skip_blanks(text, comma + 1);
  // What follows the comma must start with a digit, or the answer has no target. The mask below
  // keeps the low 16 bits, so 65537 becomes 1.
  if (at >= text.size() || !is_digit(text[at])) {
    return std::nullopt;
  }
  return decimal_value(text.substr(at)) & 0xFFFF;
}

}  // namespace

std::string_view kind_name(TextKind kind) {
  static constexpr std::array<std::string_view, 3> kNames{"message", "question", "answer"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string SceneText::identity() const { return std::to_string(script) + ":" + std::to_string(ordinal); }

ScriptTexts scene_texts(std::int32_t script, std::string_view source) {
  ScriptTexts result;
  // The speaker holds until another command names one, whereas a voice is used up by one message.
  std::int32_t speaker = -1;
  std::optional<LoneVoice> voice;
  std::string shown_before;
  for (const KeptLine& kept : kept_lines(source)) {
    const std::string_view text = kept.text;
    const std::size_t name_end = std::min(text.find(' '), text.size());
    const Command* command = find_command(text.substr(0, name_end));
    if (command == nullptr) {
      continue;
    }
    const std::size_t parameters = skip_blanks(text, name_end);
    if (has_role(*command, Role::voices_line)) {
      // A second voice before any message pushes out the first, which is then listed as alone.
      if (voice.has_value()) {
        result.lone_voices.push_back(*voice);
      }
      voice = LoneVoice{kept.line, decimal_value(text.substr(parameters)) & 0xFFFF};
    }
    if (has_role(*command, Role::names_speaker)) {
      speaker = decimal_value(text.substr(parameters)) & 0xFF;
    }
    const RecordLayout& layout = *command->layout;
    // Tested only after the voice and speaker are taken, because a command without text can still
    // set them for later messages.
    if (!layout.text_budget.holds_text()) {
      continue;
    }
    const bool choice = has_role(*command, Role::asks_choice);
    std::vector<Quoted> quoted = quoted_texts(text, parameters);
    // Quoted pieces beyond the layout's text parameters are ignored, except in a choice, where
    // each further one is an answer.
    if (!choice && quoted.size() > text_parameter_count(layout)) {
      quoted.resize(text_parameter_count(layout));
    }
    std::int32_t question = 0;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      SceneText entry;
      entry.script = script;
      // One count runs through all the kinds, so text n is element n - 1 of the result;
      // entry_notes relies on this to find a question.
      entry.ordinal = static_cast<std::int32_t>(result.texts.size()) + 1;
      entry.kind = !choice ? TextKind::message : i == 0 ? TextKind::question : TextKind::answer;
      entry.command = command->spelling;
      // The quotes were found in the shortened text, so the dropped bytes are added back: with 2
      // dropped, a text at 5 stands at 7 in the stored line. The merge writes at this offset.
      entry.offset = kept.dropped + quoted[i].first;
      entry.source = std::string(kept.stored.substr(entry.offset, quoted[i].closing - quoted[i].first));
      entry.line = kept.line;
      entry.budget = layout.text_budget;
      entry.context = shown_before;
      if (entry.kind == TextKind::message) {
        entry.speaker = speaker;
        if (voice.has_value()) {
          entry.voice = voice->voice;
          // Cleared at once, so when a line holds several messages only the first gets the voice.
          voice.reset();
        }
      } else if (entry.kind == TextKind::question) {
        question = entry.ordinal;
      } else {
        entry.question = question;
        entry.target = answer_target(text, quoted[i].closing + 1);
      }
      // Answers do not become context, so each answer of a choice has its question as context.
      if (entry.kind != TextKind::answer) {
        shown_before = entry.source;
      }
      result.texts.push_back(std::move(entry));
    }
    // A voice is the next message's: a choice between them leaves it alone.
    if (choice && voice.has_value()) {
      result.lone_voices.push_back(*voice);
      voice.reset();
    }
  }
  if (voice.has_value()) {
    result.lone_voices.push_back(*voice);
  }
  return result;
}

std::string source_hash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from being sign-extended where char is signed. The product
    // wraps modulo 2^32, and an empty text gives 811c9dc5.
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  std::array<char, 9> digits{};
  std::snprintf(digits.data(), digits.size(), "%08x", static_cast<unsigned>(hash));
  return std::string(digits.data(), 8);
}

std::vector<std::string_view> text_lines(std::string_view text, const TextBudget& budget) {
  std::vector<std::string_view> lines;
  if (!budget.breaks_lines()) {
    lines.push_back(text);
    return lines;
  }
  std::size_t start = 0;
  // "/" (0x2F) lies below the range of CP932 second bytes, so a plain byte search cannot split a
  // character. "a/b/" gives "a", "b" and an empty line, so a trailing "/" counts towards the
  // budget. The views point into the text and must not outlive it.
  for (std::size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', start)) {
    lines.push_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}
