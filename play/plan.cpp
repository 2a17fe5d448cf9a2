/*
 * Reads test plans from TOML and checks scenario runs against them. parse_plan hands each [[test]]
 * table to a TestReader, which fills one PlanTest or gives back the first fault, and a single
 * fault discards the whole plan. run_plan_test turns a test into play settings, runs it with its
 * listed answers and lets a PlacedRun collect the events along with the places they came from. The
 * expectations are judged after the run has ended, by going through those events, and the first
 * one that fails becomes the outcome with the transcript up to that point.
 */
#include "play/plan.h"

#include <algorithm>
#include <set>

#include "check/project_toml.h"
#include "play/transcript.h"

namespace {

std::string at_line(const toml::source_region& source) {
  return "line " + std::to_string(source.begin.line) + ": ";
}

// The reading of one [[test]] table: the first fault stops it.
class TestReader {
 public:
  TestReader(const toml::table& table, PlanTest& test) : table_(table), test_(test) {}

  std::optional<std::string> read() {
    for (const auto& [key, node] : table_) {
      const std::string fault = at_line(node.source()) + std::string(key.str());
      if (std::optional<std::string> problem = read_key(key.str(), node, fault)) {
        return problem;
      }
    }
    const std::string fault = at_line(table_.source()) + "a test ";
    if (test_.name.empty()) {
      return fault + "needs a name";
    }
    // Equal has_value() means that both or neither was given, and either is a fault. run_plan_test
    // relies on this: without an area it reads `from` unchecked.
    if (test_.from.has_value() == test_.area.has_value()) {
      return fault + "starts either from a script (from) or at an area's row (area)";
    }
    return std::nullopt;
  }

 private:
  static std::optional<std::int64_t> whole(const toml::node& node, std::int64_t low, std::int64_t high) {
    // value_exact does no conversion, so 1.0 or "1" is refused instead of being read as 1.
    const std::optional<std::int64_t> value = node.value_exact<std::int64_t>();
    if (!value.has_value() || *value < low || *value > high) {
      return std::nullopt;
    }
    return value;
  }

  static std::optional<std::string> numbers(const toml::node& node, std::vector<std::int64_t>& out,
                                            std::int64_t low, const std::string& fault) {
    const toml::array* array = node.as_array();
    if (array == nullptr) {
      return fault + ": give an array of numbers";
    }
    for (const toml::node& item : *array) {
      const std::optional<std::int64_t> value = whole(item, low, kLargest);
      if (!value.has_value()) {
        return fault + ": give numbers of " + std::to_string(low) + " or more";
      }
      out.push_back(*value);
    }
    return std::nullopt;
  }

  static std::optional<std::string> texts(const toml::node& node, std::vector<std::string>& out,
                                          const std::string& fault) {
    const toml::array* array = node.as_array();
    if (array == nullptr) {
      return fault + ": give an array of texts";
    }
    for (const toml::node& item : *array) {
      const std::optional<std::string> text = item.value_exact<std::string>();
      if (!text.has_value()) {
        return fault + ": give an array of texts";
      }
      out.push_back(*text);
    }
    return std::nullopt;
  }

  std::optional<std::string> read_key(std::string_view key, const toml::node& node,
                                      const std::string& fault) {
    if (key == "name") {
      test_.name = node.value_exact<std::string>().value_or("");
      return test_.name.empty() ? std::optional(fault + ": give a text") : std::nullopt;
    }
    if (key == "from" || key == "area" || key == "row" || key == "max_steps") {
      // Script and area numbers may be 0, but rows count from 1, and a step limit of 0 would stop
      // a run at its first record.
      const std::optional<std::int64_t> value = whole(node, key == "from" || key == "area" ? 0 : 1, kLargest);
      if (!value.has_value()) {
        return fault + ": give a number";
      }
      if (key == "from") {
        test_.from = value;
      } else if (key == "area") {
        test_.area = value;
      } else if (key == "row") {
        test_.row = *value;
      } else if (key == "max_steps") {
        test_.settings.max_steps = *value;
      }
      return std::nullopt;
    }
    if (key == "set") {
      std::vector<std::string> presets;
      if (std::optional<std::string> problem = texts(node, presets, fault)) {
        return problem;
      }
      for (const std::string& preset : presets) {
        if (std::optional<std::string> problem = apply_setting(preset, test_.settings)) {
          // Cuts the message's first word, up to its first blank. Without a blank, find gives
          // npos, npos + 1 wraps to 0 and the whole message stays.
          return fault + ": " + problem->substr(problem->find(' ') + 1);
        }
      }
      return std::nullopt;
    }
    if (key == "choose" || key == "reaches" || key == "never") {
      std::vector<std::int64_t>& out = key == "choose"    ? test_.choose
                                       : key == "reaches" ? test_.reaches
                                                          : test_.never;
      return numbers(node, out, key == "choose" ? 1 : 0, fault);
    }
    if (key == "says") {
      return texts(node, test_.says, fault);
    }
    if (key == "flags") {
      return flags(node, fault);
    }
    if (key == "end") {
      const std::optional<EndReason> reason = end_reason_named(node.value_exact<std::string>().value_or(""));
      // A value that is not a text becomes the empty name and is refused like an unknown one. So
      // is quit, which the player reports when a chooser replies back or quit.
      if (!reason.has_value() || *reason == EndReason::quit) {
        return fault + ": give no-next, loop, max-steps, error or no-choice";
      }
      test_.end = reason;
      return std::nullopt;
    }
    return fault + ": no such key of a test";
  }

  std::optional<std::string> flags(const toml::node& node, const std::string& fault) {
    const toml::table* table = node.as_table();
    if (table == nullptr) {
      return fault + ": give a table of flag = value";
    }
    for (const auto& [flag, value] : *table) {
      std::int64_t parsed = -1;
      const std::string_view text = flag.str();
      // The length is checked before stoll so that the conversion cannot overflow. "12a" and
      // "123456" leave parsed at -1, and "65536" is converted but fails the range check below.
      if (!text.empty() && text.size() <= 5 &&
          text.find_first_not_of("0123456789") == std::string_view::npos) {
        parsed = std::stoll(std::string(text));
      }
      const std::optional<std::int64_t> wanted = whole(value, 0, 65535);
      if (parsed < 0 || parsed > 65535 || !wanted.has_value()) {
        return fault + ": give flags of 0 to 65535 with values of 0 to 65535";
      }
      test_.flags[parsed] = *wanted;
    }
    return std::nullopt;
  }

  static constexpr std::int64_t kLargest = 0x7fffffff;
  const toml::table& table_;
  PlanTest& test_;
};

// The events of a run, each with the place of the record that was running when it came, passed on to
// the watchers of the caller.
class PlacedRun final : public RecordObserver, public EventSink {
 public:
  PlacedRun(RecordObserver* observer, EventSink* sink) : observer_(observer), sink_(sink) {}
  void record(const PlayMoment& moment) override {
    // The player reports a record before carrying it out, so place_ is already right when the
    // record's events arrive. A record without a line number is placed by its offset.
    if (moment.record.line > 0) {
      place_ = PlayPlace{.file = moment.script.path, .line = moment.record.line};
    } else {
      place_ = PlayPlace{.file = moment.script.path, .offset = moment.record.offset};
    }
    if (observer_ != nullptr) {
      observer_->record(moment);
    }
  }
  void event(const PlayEvent& event) override {
    events.push_back(event);
    // Events and places grow together, so that one index serves both. A script event comes before
    // its script's first record, so its place is the last record run before it, or none for the
    // first script.
    places.push_back(event.at.has_value() ? event.at : place_);
    if (sink_ != nullptr) {
      sink_->event(event);
    }
  }
  std::vector<PlayEvent> events{};
  std::vector<std::optional<PlayPlace>> places{};

 private:
  RecordObserver* observer_;
  EventSink* sink_;
  std::optional<PlayPlace> place_{};
};

// The transcript ends with the event at `index`: index 3 keeps four events. An index past the end
// leaves the place and the transcript empty.
TestOutcome failed(const PlacedRun& run, std::size_t index, std::string failure) {
  TestOutcome outcome{.passed = false, .failure = std::move(failure)};
  if (index < run.events.size()) {
    outcome.at = run.places[index];
    outcome.transcript.assign(run.events.begin(),
                              run.events.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  }
  return outcome;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    // Lines are joined with a line break, so a text in `says` can span two lines of a message.
    text += (text.empty() ? "" : "\n") + line;
  }
  return text;
}

}  // namespace

ParsedPlan parse_plan(std::string_view text) {
  toml::table root;
  if (std::optional<std::string> fault = parse_project_toml(text, root)) {
    return {.error = *fault};
  }
  std::vector<PlanTest> tests;
  for (const auto& [key, node] : root) {
    const toml::array* array = node.as_array();
    if (key.str() != "test" || array == nullptr || !array->is_array_of_tables()) {
      return {.error = at_line(node.source()) + "a plan holds only [[test]] tables"};
    }
    for (const toml::node& item : *array) {
      PlanTest test{.line = static_cast<std::int32_t>(item.source().begin.line)};
      if (std::optional<std::string> fault = TestReader(*item.as_table(), test).read()) {
        return {.error = *fault};
      }
      tests.push_back(std::move(test));
    }
  }
  return {.tests = std::move(tests)};
}

TestOutcome run_plan_test(PlayScenario& scenario, const CastTable& cast, const PlanTest& test,
                          RecordObserver* observer, EventSink* sink) {
  PlaySettings settings = test.settings;
  if (test.area.has_value()) {
    const PlayScenario::Table* table = scenario.table(*test.area);
    if (table == nullptr || table->rows.problem.has_value() ||
        test.row > static_cast<std::int64_t>(table->rows.triggers.size())) {
      return {
          .passed = false,
          .failure = "area " + std::to_string(*test.area) + " has no script row " + std::to_string(test.row)};
    }
    // Rows count from 1, so row 2 takes triggers[1]. The plan reader refuses rows under 1, which
    // keeps row - 1 from going negative.
    settings.start = table->rows.triggers[static_cast<std::size_t>(test.row - 1)].script;
  } else {
    settings.start = *test.from;
  }
  ListChooser chooser(test.choose);
  PlacedRun run(observer, sink);
  play(scenario, settings, cast, chooser, run, &run);

  std::size_t said = 0;
  std::set<std::int64_t> entered;
  // Starts from the presets, as the player sends no flag events for those.
  std::map<std::int64_t, std::int64_t> flags = settings.flags;
  for (std::size_t i = 0; i < run.events.size(); ++i) {
    const PlayEvent& event = run.events[i];
    if (event.kind == PlayEventKind::script) {
      entered.insert(event.script);
      if (std::find(test.never.begin(), test.never.end(), event.script) != test.never.end()) {
        return failed(run, i,
                      "script " + std::to_string(event.script) + " is entered, which the test says never is");
      }
    } else if (event.kind == PlayEventKind::message && said < test.says.size() &&
               joined(event.lines).find(test.says[said]) != std::string::npos) {
      // One message settles at most one text: with says "A" and "B", a message holding both counts
      // for "A", and "B" needs a later message.
      ++said;
    } else if (event.kind == PlayEventKind::flag) {
      flags[event.flag] = event.value;
    }
  }
  // Each way out of play sends an end event last, so the list is not empty and size() - 1 cannot
  // wrap.
  const std::size_t last = run.events.size() - 1;
  const PlayEvent& end = run.events.back();
  // A missing text is reported before the way the run ended, so a run that stops early with an
  // error may fail here first; the transcript still closes with its end event.
  if (said < test.says.size()) {
    return failed(run, last,
                  "no message says \"" + test.says[said] + "\"" +
                      (said > 0 ? " after \"" + test.says[said - 1] + "\"" : ""));
  }
  for (const std::int64_t script : test.reaches) {
    if (!entered.contains(script)) {
      return failed(run, last, "script " + std::to_string(script) + " is never entered");
    }
  }
  for (const auto& [flag, wanted] : test.flags) {
    const auto found = flags.find(flag);
    const std::int64_t value = found == flags.end() ? 0 : found->second;
    if (value != wanted) {
      return failed(run, last,
                    "FLAG(" + std::to_string(flag) + ") is " + std::to_string(value) + " at the end, not " +
                        std::to_string(wanted));
    }
  }
  // When the test names no end, the run may finish by no-next, loop or max-steps, while error and
  // no-choice fail it.
  const bool unexpected = test.end.has_value()
                              ? end.reason != *test.end
                              : end.reason == EndReason::error || end.reason == EndReason::no_choice;
  if (unexpected) {
    return failed(run, last,
                  "the run ends with " + std::string(end_reason_name(end.reason)) + " (" + end.message + ")" +
                      (test.end.has_value() ? ", not " + std::string(end_reason_name(*test.end)) : ""));
  }
  return {.transcript = std::move(run.events)};
}
