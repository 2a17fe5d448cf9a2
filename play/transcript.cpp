/*
 * Writes a run's events as JSON lines or as text for a person, reads the JSON lines back, and
 * compares two runs. The JSON writer and parser mirror each other key by key, so a change to one
 * needs the same change in the other. Preset flags and items travel inside the start event as the
 * same short texts the --set option takes, which lets one parser serve both. A parsed transcript
 * yields the settings, the events and the answers given. The choosers here supply answers from a
 * list or from a seeded generator, and the comparison tells changed wording from a changed path.
 */
#include "play/transcript.h"

#include <array>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

// Indexed by the value of PlayEventKind in both directions, so the order must match the enum's and
// a new kind needs its name at the same position.
constexpr std::array<std::string_view, 11> kKindNames{
    "start", "triggers", "script", "message", "choice", "chose", "flag", "if", "command", "next", "end"};

std::optional<PlayEventKind> kind_named(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == name) {
      return static_cast<PlayEventKind>(i);
    }
  }
  return std::nullopt;
}

Json place_json(const std::optional<PlayPlace>& at) {
  if (!at.has_value()) {
    return nullptr;
  }
  Json place{{"file", at->file}};
  // A line counts from 1, so 0 means the record is placed by its offset. One of the two keys is
  // written, and the parser looks for "line" first.
  if (at->line > 0) {
    place["line"] = at->line;
  } else {
    place["offset"] = at->offset;
  }
  return place;
}

Json optional_number(const std::optional<std::int64_t>& number) {
  return number.has_value() ? Json(*number) : Json(nullptr);
}

// The preset forms: ITEM1 takes one number, ITEM2 and ITEM3 two.
struct PresetForm {
  std::string_view name;
  std::int64_t item = 0;  // 0 for a flag
  bool two_numbers = false;
};
// The position of a form equals its `item` number, and setting_texts relies on that to find the
// name from an item key.
constexpr std::array<PresetForm, 4> kPresetForms{{
    {.name = "FLAG"},
    {.name = "ITEM1", .item = 1},
    {.name = "ITEM2", .item = 2, .two_numbers = true},
    {.name = "ITEM3", .item = 3, .two_numbers = true},
}};

// A decimal number at the start of `text` (after blanks), moving `text` behind it.
std::optional<std::int64_t> take_number(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  std::int64_t value = 0;
  // from_chars reads a minus sign and reports a number past 64 bits as a fault, so the sign needs
  // its own test. A plus sign or an empty text is a fault too.
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (fault != std::errc() || value < 0) {
    return std::nullopt;
  }
  // Blanks behind the number go as well, so that the caller finds the punctuation at the front:
  // "12 , 3)" gives 12 and leaves ", 3)".
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  return value;
}

// Takes the character off the front when it is there; otherwise `text` stays as it was, so a
// caller can go on to try something else.
bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) {
    return false;
  }
  text.remove_prefix(1);
  return true;
}

// A whole number of a transcript; anything else (a fraction, a text, a number past 64 bits) is refused
// as the library refuses a value of the wrong type.
struct NotAWholeNumber : std::runtime_error {
  NotAWholeNumber()
      : std::runtime_error("a number of the transcript is no whole number from 0 to 2^63 - 1") {}
};

std::int64_t whole(const Json& value) {
  // The JSON library keeps a parsed non-negative integer as unsigned 64-bit. The upper limit is
  // tested before the cast, since 2^63 would come out negative in a signed number.
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw NotAWholeNumber();
    }
    return static_cast<std::int64_t>(number);
  }
  if (!value.is_number_integer()) {
    throw NotAWholeNumber();
  }
  return value.get<std::int64_t>();
}

std::vector<std::int64_t> whole_numbers(const Json& values) {
  // The library also lets a loop run over an object or a single value, so without this test a lone
  // 5 would pass as a list of one.
  if (!values.is_array()) {
    throw NotAWholeNumber();
  }
  std::vector<std::int64_t> numbers;
  for (const Json& value : values) {
    numbers.push_back(whole(value));
  }
  return numbers;
}

// A filter holds exactly three values; a shorter or longer list is refused rather than padded or
// cut.
std::array<std::int64_t, 3> three(const Json& values) {
  const std::vector<std::int64_t> numbers = whole_numbers(values);
  if (numbers.size() != 3) {
    throw NotAWholeNumber();
  }
  return {numbers[0], numbers[1], numbers[2]};
}

// The leading blank comes with the first number, so a command without parameters is printed bare:
// {5, 7} gives " 5, 7" and an empty list gives nothing.
std::string joined(const std::vector<std::int64_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    text += (i == 0 ? " " : ", ") + std::to_string(numbers[i]);
  }
  return text;
}

}  // namespace

// Gives one event as a single line without a line break at its end. The keys keep the order in
// which they are added here, because the JSON type is the ordered one.
std::string event_json(const PlayEvent& event) {
  Json json{{"event", kKindNames[static_cast<std::size_t>(event.kind)]}};
  switch (event.kind) {
    case PlayEventKind::start:
      json["script"] = event.script;
      json["set"] = setting_texts(event.settings);
      json["max_steps"] = event.settings.max_steps;
      break;
    case PlayEventKind::triggers: {
      json["area"] = event.area;
      Json rows = Json::array();
      for (const PlayTrigger& trigger : event.triggers) {
        Json filters = Json::array();
        for (const PlayFilter& filter : trigger.filters) {
          filters.push_back({{"kind", filter.kind}, {"values", filter.values}});
        }
        rows.push_back({{"script", trigger.script},
                        {"trigger", trigger.trigger_type},
                        {"priority", trigger.priority},
                        {"filters", filters}});
      }
      json["rows"] = rows;
      break;
    }
    case PlayEventKind::script:
      json["script"] = event.script;
      break;
    case PlayEventKind::message:
      json["speaker"] = optional_number(event.speaker);
      // An empty name is written as null, and the parser turns null back into an empty name, so
      // the two forms survive a round trip.
      json["name"] = event.name.empty() ? Json(nullptr) : Json(event.name);
      json["lines"] = event.lines;
      json["at"] = place_json(event.at);
      break;
    case PlayEventKind::choice: {
      json["question"] = event.question;
      Json answers = Json::array();
      for (const PlayChoiceAnswer& answer : event.answers) {
        answers.push_back({{"text", answer.text}, {"script", answer.script}});
      }
      json["answers"] = answers;
      break;
    }
    case PlayEventKind::chose:
      json["answer"] = event.answer;
      break;
    case PlayEventKind::flag:
      json["flag"] = event.flag;
      json["value"] = event.value;
      break;
    case PlayEventKind::condition:
      json["holds"] = event.holds;
      break;
    case PlayEventKind::command:
      json["name"] = event.command;
      json["parameters"] = event.parameters;
      break;
    case PlayEventKind::next:
      json["script"] = event.script;
      json["replaced"] = optional_number(event.replaced);
      break;
    case PlayEventKind::end:
      json["reason"] = end_reason_name(event.reason);
      json["message"] = event.message;
      // Unlike a message, which writes a null place, an end without a place leaves the key out.
      // The parser therefore asks whether the key is there before it reads it.
      if (event.at.has_value()) {
        json["at"] = place_json(event.at);
      }
      break;
  }
  // An indent of -1 keeps the event on one line, which the line-by-line transcript needs. Bytes
  // that are not valid UTF-8 become the replacement character; with the library's default handling
  // they would throw.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Gives either an event or an error text. A missing key, a value of the wrong type and a refused
// number throw while the fields are read, and the handlers at the end turn them into that text;
// keys it doesn't know are ignored.
ParsedEvent parse_event_json(std::string_view line) {
  // With exceptions switched off, a syntax error gives a discarded value, which the next test
  // catches together with valid JSON that is no object.
  const Json json = Json::parse(line, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    return {.error = "not a JSON object"};
  }
  try {
    const std::optional<PlayEventKind> kind = kind_named(json.at("event").get<std::string>());
    if (!kind.has_value()) {
      return {.error = "an unknown event " + json.at("event").dump()};
    }
    PlayEvent event{.kind = *kind};
    // The key itself must be present; null is how a missing number is spelled.
    const auto optional = [&](const char* key) -> std::optional<std::int64_t> {
      const Json& value = json.at(key);
      return value.is_null() ? std::nullopt : std::optional<std::int64_t>(whole(value));
    };
    const auto read_place = [&]() -> std::optional<PlayPlace> {
      const Json& at = json.at("at");
      if (at.is_null()) {
        return std::nullopt;
      }
      PlayPlace place{.file = at.at("file").get<std::string>()};
      if (at.contains("line")) {
        const std::int64_t line = whole(at.at("line"));
        // Tested in 64 bits before the narrowing cast: a line of 4294967297 would otherwise become
        // 1.
        if (line < 1 || line > std::numeric_limits<std::int32_t>::max()) {
          throw NotAWholeNumber();
        }
        place.line = static_cast<std::int32_t>(line);
      } else {
        place.offset = static_cast<std::size_t>(whole(at.at("offset")));
      }
      return place;
    };
    switch (event.kind) {
      case PlayEventKind::start:
        event.script = whole(json.at("script"));
        // The start script is kept twice, in the event and in its settings, and both must agree
        // for a parsed start event to match a played one.
        event.settings.start = event.script;
        event.settings.max_steps = whole(json.at("max_steps"));
        for (const Json& setting : json.at("set")) {
          // Each text goes through the parser of the --set option, so range limits on flags hold
          // for transcripts too. The first one refused ends the parse with its message.
          if (std::optional<std::string> fault = apply_setting(setting.get<std::string>(), event.settings)) {
            return {.error = *fault};
          }
        }
        break;
      case PlayEventKind::triggers:
        event.area = whole(json.at("area"));
        for (const Json& row : json.at("rows")) {
          PlayTrigger trigger{.script = whole(row.at("script")),
                              .trigger_type = whole(row.at("trigger")),
                              .priority = whole(row.at("priority"))};
          for (const Json& filter : row.at("filters")) {
            trigger.filters.push_back(
                {.kind = whole(filter.at("kind")), .values = three(filter.at("values"))});
          }
          event.triggers.push_back(std::move(trigger));
        }
        break;
      case PlayEventKind::script:
        event.script = whole(json.at("script"));
        break;
      case PlayEventKind::message:
        event.speaker = optional("speaker");
        event.name = json.at("name").is_null() ? "" : json.at("name").get<std::string>();
        event.lines = json.at("lines").get<std::vector<std::string>>();
        event.at = read_place();
        break;
      case PlayEventKind::choice:
        event.question = json.at("question").get<std::string>();
        for (const Json& answer : json.at("answers")) {
          event.answers.push_back(
              {.text = answer.at("text").get<std::string>(), .script = whole(answer.at("script"))});
        }
        break;
      case PlayEventKind::chose:
        event.answer = whole(json.at("answer"));
        break;
      case PlayEventKind::flag:
        event.flag = whole(json.at("flag"));
        event.value = whole(json.at("value"));
        break;
      case PlayEventKind::condition:
        event.holds = json.at("holds").get<bool>();
        break;
      case PlayEventKind::command:
        event.command = json.at("name").get<std::string>();
        event.parameters = whole_numbers(json.at("parameters"));
        break;
      case PlayEventKind::next:
        event.script = whole(json.at("script"));
        event.replaced = optional("replaced");
        break;
      case PlayEventKind::end: {
        const std::optional<EndReason> reason = end_reason_named(json.at("reason").get<std::string>());
        if (!reason.has_value()) {
          return {.error = "an unknown end reason " + json.at("reason").dump()};
        }
        event.reason = *reason;
        event.message = json.at("message").get<std::string>();
        if (json.contains("at")) {
          event.at = read_place();
        }
        break;
      }
    }
    return {.event = std::move(event)};
  } catch (const Json::exception& error) {
    return {.error = error.what()};
  } catch (const NotAWholeNumber& error) {
    return {.error = error.what()};
  }
}

// Gives the event as zero or more whole lines, each closed by a line break. A start event gives an
// empty text, as does a message with neither speaker nor lines, so callers must accept that.
std::string event_text(const PlayEvent& event, const CastTable& cast) {
  switch (event.kind) {
    case PlayEventKind::start:
      return "";
    case PlayEventKind::triggers: {
      std::string text = "area " + std::to_string(event.area) + ": its script rows\n";
      for (std::size_t i = 0; i < event.triggers.size(); ++i) {
        const PlayTrigger& trigger = event.triggers[i];
        text += "  " + std::to_string(i + 1) + ". script " + std::to_string(trigger.script) +
                ", trigger type " + std::to_string(trigger.trigger_type) + ", priority " +
                std::to_string(trigger.priority) + "\n";
        for (const PlayFilter& filter : trigger.filters) {
          text += "       filter " + std::to_string(filter.kind) + ": " + std::to_string(filter.values[0]) +
                  ", " + std::to_string(filter.values[1]) + ", " + std::to_string(filter.values[2]) + "\n";
        }
      }
      return text;
    }
    case PlayEventKind::script:
      return "== script " + std::to_string(event.script) + "\n";
    case PlayEventKind::message: {
      std::string text = event.speaker.has_value()
                             ? "[" + cast.display_name(static_cast<std::int32_t>(*event.speaker)) + "]\n"
                             : "";
      for (const std::string& line : event.lines) {
        text += "  " + line + "\n";
      }
      return text;
    }
    case PlayEventKind::choice: {
      std::string text = "? " + event.question + "\n";
      for (std::size_t i = 0; i < event.answers.size(); ++i) {
        // Answers are shown from 1, the same numbering the chose event and the choosers use.
        text += "  " + std::to_string(i + 1) + ". " + event.answers[i].text + " -> " +
                std::to_string(event.answers[i].script) + "\n";
      }
      return text;
    }
    case PlayEventKind::chose:
      return "> " + std::to_string(event.answer) + "\n";
    case PlayEventKind::flag:
      return "FLAG(" + std::to_string(event.flag) + ") = " + std::to_string(event.value) + "\n";
    case PlayEventKind::condition:
      return event.holds ? "IF holds\n" : "IF does not hold: on after its ENDIF\n";
    case PlayEventKind::command:
      return event.command + joined(event.parameters) + "\n";
    case PlayEventKind::next:
      if (event.replaced.has_value()) {
        return "-> next script " + std::to_string(event.script) + ", replacing " +
               std::to_string(*event.replaced) + " (set earlier in this script)\n";
      }
      return "-> next script " + std::to_string(event.script) + "\n";
    case PlayEventKind::end: {
      std::string text = "== end (" + std::string(end_reason_name(event.reason)) + "): " + event.message;
      if (event.at.has_value()) {
        text += " at " + event.at->file +
                (event.at->line > 0 ? ":" + std::to_string(event.at->line)
                                    : " offset " + std::to_string(event.at->offset));
      }
      return text + "\n";
    }
  }
  return "";
}

// Returns nothing on success and the fault's text otherwise. The settings change only after the
// whole text has been accepted, and a second setting for the same flag or item replaces the first.
std::optional<std::string> apply_setting(std::string_view text, PlaySettings& settings) {
  const std::string fault = "--set " + std::string(text) +
                            ": give FLAG(n)=v, ITEM1(n)=v, ITEM2(n, m)=v or ITEM3(n, m)=v with numbers";
  for (const PresetForm& form : kPresetForms) {
    if (!text.starts_with(form.name)) {
      continue;
    }
    std::string_view rest = text.substr(form.name.size());
    if (!take(rest, '(')) {
      continue;
    }
    const std::optional<std::int64_t> first = take_number(rest);
    // Starts at 0 because ITEM1 has no second number and its key is {1, n, 0}; leaving it empty
    // would make the test below refuse the form.
    std::optional<std::int64_t> second = 0;
    if (form.two_numbers && !take(rest, ',')) {
      return fault;
    }
    if (form.two_numbers) {
      second = take_number(rest);
    }
    // Each call moves `rest` on, so the order of these tests is the grammar. "ITEM2(3, 4)=7" has
    // given 3 and 4 by now; the closing bracket and the equals sign go here, 7 is read next, and
    // items[{2, 3, 4}] becomes 7. Blanks are skipped around numbers, not between the bracket and
    // the equals sign.
    if (!first.has_value() || !second.has_value() || !take(rest, ')') || !take(rest, '=')) {
      return fault;
    }
    const std::optional<std::int64_t> value = take_number(rest);
    // Anything left behind the value is a fault, so "FLAG(1)=2x" is refused and not read as 2.
    if (!value.has_value() || !rest.empty()) {
      return fault;
    }
    if (form.item == 0) {
      // Only the upper limits need a test, as take_number has already refused negative numbers.
      if (*first > 65535 || *value > 65535) {
        return "--set " + std::string(text) + ": flags are numbered 0 to 65535 and hold 0 to 65535";
      }
      settings.flags[*first] = *value;
    } else {
      settings.items[{form.item, *first, *second}] = *value;
    }
    return std::nullopt;
  }
  return fault;
}

std::vector<std::string> setting_texts(const PlaySettings& settings) {
  std::vector<std::string> texts;
  // Both maps are walked in key order, flags first, so equal settings give equal texts whatever
  // order they were set in.
  for (const auto& [flag, value] : settings.flags) {
    texts.push_back("FLAG(" + std::to_string(flag) + ")=" + std::to_string(value));
  }
  for (const auto& [key, value] : settings.items) {
    const auto& [item, first, second] = key;
    const PresetForm& form = kPresetForms[static_cast<std::size_t>(item)];
    texts.push_back(std::string(form.name) + "(" + std::to_string(first) +
                    (form.two_numbers ? ", " + std::to_string(second) : "") + ")=" + std::to_string(value));
  }
  return texts;
}

// Stops at the first bad line and returns its error without the events read so far.
ParsedTranscript parse_transcript(std::string_view text) {
  Transcript transcript;
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // The last line may lack its line break. `start` then lands one past the end of the text,
      // which ends the loop.
      end = text.size();
    }
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank lines are skipped, so an error names the line as an editor shows it.
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty()) {
      continue;
    }
    ParsedEvent parsed = parse_event_json(line);
    if (!parsed.event.has_value()) {
      return {.error = "line " + std::to_string(number) + ": " + parsed.error};
    }
    // One comparison covers both rules. A message as the first event gives false against true, and
    // a second start event gives true against false; both are refused.
    if ((parsed.event->kind == PlayEventKind::start) != transcript.events.empty()) {
      return {.error = "line " + std::to_string(number) + ": a transcript begins with its start event, once"};
    }
    if (parsed.event->kind == PlayEventKind::start) {
      transcript.settings = parsed.event->settings;
    }
    if (parsed.event->kind == PlayEventKind::chose) {
      // Answers are gathered from the chose events, in the order of the run; a choice event says
      // what was on offer, not what was picked.
      transcript.answers.push_back(parsed.event->answer);
    }
    transcript.events.push_back(std::move(*parsed.event));
  }
  if (transcript.events.empty()) {
    return {.error = "an empty transcript: it begins with its start event"};
  }
  return {.transcript = std::move(transcript)};
}

ChoiceReply ListChooser::choose(const PlayEvent&) {
  // A used-up list gives the default reply, whose kind is `none`. The event isn't looked at, so an
  // answer is handed on even when the choice has fewer answers than its number.
  if (next_ >= answers_.size()) {
    return {};
  }
  return {.kind = ChoiceReply::Kind::answer, .answer = answers_[next_++]};
}

ChoiceReply RandomChooser::choose(const PlayEvent& choice) {
  // This is the SplitMix64 generator: a fixed step, then mixing by shifts and multiplications that
  // wrap modulo 2^64. The state alone decides the sequence, so the same starting state meeting the
  // same choices gives the same answers.
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t mixed = state_;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
  mixed ^= mixed >> 31;
  // At least 1, because a remainder by 0 is undefined; a choice without answers thus gets the
  // reply 1. With three answers, a mixed value of 11 leaves 2 and picks answer 3.
  const std::uint64_t count = std::max<std::uint64_t>(choice.answers.size(), 1);
  return {.kind = ChoiceReply::Kind::answer, .answer = static_cast<std::int64_t>(mixed % count) + 1};
}

namespace {

// Whether two events of the same kind differ in where the run goes, not only in what it shows.
bool leads_elsewhere(const PlayEvent& was, const PlayEvent& now) {
  // Messages and commands don't steer the run. A choice does so through the scripts its answers
  // lead to, so new wording is harmless while a different script, order or number of answers is
  // not. Other kinds, flags and conditions among them, count as a change of path.
  switch (now.kind) {
    case PlayEventKind::message:
    case PlayEventKind::command:
      return false;
    case PlayEventKind::choice:
      return !std::equal(
          was.answers.begin(), was.answers.end(), now.answers.begin(), now.answers.end(),
          [](const PlayChoiceAnswer& a, const PlayChoiceAnswer& b) { return a.script == b.script; });
    default:
      return true;
  }
}

}  // namespace

// Compares the two runs position by position. Differences in what is shown are gathered and the
// comparison goes on; the first change of path is the last entry, because later events no longer
// line up.
std::vector<ReplayChange> replay_changes(const std::vector<PlayEvent>& was,
                                         const std::vector<PlayEvent>& now) {
  std::vector<ReplayChange> changes;
  for (std::size_t i = 0; i < now.size(); ++i) {
    if (i >= was.size()) {
      // The new run went on after the old one had ended, so there is no old event to give and
      // `was` stays empty.
      changes.push_back({.path = true, .index = i});
      return changes;
    }
    if (was[i] == now[i]) {
      continue;
    }
    // The kinds are compared first, since leads_elsewhere judges by the new event's kind and reads
    // the old one as the same kind. If only a message's wording differs at index 2 and the kinds
    // differ at index 3, the result is a plain change at 2 and a path change at 3.
    const bool path = was[i].kind != now[i].kind || leads_elsewhere(was[i], now[i]);
    changes.push_back({.path = path, .index = i, .was = was[i]});
    if (path) {
      return changes;
    }
  }
  if (was.size() > now.size()) {
    // The old run was longer. The index is one past the last new event, so it must not be used to
    // look into `now`.
    changes.push_back({.path = true, .index = now.size(), .was = was[now.size()]});
  }
  return changes;
}

std::string change_json(const ReplayChange& change) {
  Json json{{"event", change.path ? "path-changed" : "changed"}};
  // The old event is turned into text and parsed again so that it nests as an object; putting the
  // text in directly would give a quoted string.
  json["was"] = change.was.has_value() ? Json::parse(event_json(*change.was)) : Json(nullptr);
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string change_text(const ReplayChange& change, const CastTable& cast) {
  std::string text = change.path ? "!! the path has changed since the transcript; it went on with:\n"
                                 : "!! changed since the transcript; it showed:\n";
  if (!change.was.has_value()) {
    return text + "!!   (nothing: the transcript ended)\n";
  }
  const std::string was = event_text(*change.was, cast);
  std::size_t start = 0;
  // Marks each line of the old event, not just the first. The search finds a line break every time
  // because event_text closes its lines with one; an event with an empty text leaves the heading
  // alone.
  while (start < was.size()) {
    const std::size_t end = was.find('\n', start);
    text += "!!   " + was.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return text;
}
