/*
 * Runs a scenario script by script and reports what happens as events. play makes a Run, whose
 * loop fetches a script from PlayScenario, walks its records and then follows the next script that
 * a jump or an answer has set, until none is set or something stops it. Records act by the roles
 * of their commands and share one set of flags across the scripts of the run. PlayScenario keeps
 * one file per number and reads it on first use, so several runs can share its cache. Every way
 * out of a run goes through end(), which sends the last event.
 */
#include "play/player.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "decompile/decompile.h"
#include "text/codec.h"

namespace {

// Results of flag arithmetic are taken modulo this number, so 65535 + 1 gives 0.
constexpr std::int64_t kFlagValues = 65536;

// The flags of a run: only those that are not 0, so that two states compare quickly.
using Flags = std::map<std::int64_t, std::int64_t>;

// Erasing on 0 keeps one form per state: a flag set to 0 and one never set must compare equal, or
// run() would miss a loop.
void store_flag(Flags& flags, std::int64_t flag, std::int64_t value) {
  if (value == 0) {
    flags.erase(flag);
  } else {
    flags[flag] = value;
  }
}

std::int64_t flag_value(const Flags& flags, std::int64_t flag) {
  const auto found = flags.find(flag);
  return found == flags.end() ? 0 : found->second;
}

// Splits at '/' before converting, which cannot cut a character in half, as '/' is never the
// second byte of a CP932 character. "a/b" gives two lines, "a/" gives "a" and an empty line, and
// an empty text gives one empty line.
std::vector<std::string> message_lines(std::string_view cp932) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t slash = cp932.find('/'); slash != std::string_view::npos; slash = cp932.find('/', start)) {
    lines.push_back(cp932_to_utf8(cp932.substr(start, slash - start)));
    start = slash + 1;
  }
  lines.push_back(cp932_to_utf8(cp932.substr(start)));
  return lines;
}

// The state of one run. Nothing resets the flags, the step count or the seen states in full, so an
// object serves for a single call of run().
class Run {
 public:
  Run(PlayScenario& scenario, const PlaySettings& settings, const CastTable& cast, Chooser& chooser,
      EventSink& sink, RecordObserver* observer)
      : scenario_(scenario),
        settings_(settings),
        cast_(cast),
        chooser_(chooser),
        sink_(sink),
        observer_(observer) {
    for (const auto& [flag, value] : settings.flags) {
      store_flag(flags_, flag, value);
    }
  }

  EndReason run() {
    number_ = settings_.start;
    sink_.event({.kind = PlayEventKind::start, .script = settings_.start, .settings = settings_});
    std::optional<std::int64_t> next = settings_.start;
    // The place of the record that set `next`, so that a missing script or a loop is reported
    // where the jump or choice stands. Empty for the start script.
    std::optional<PlayPlace> led_here;
    while (next.has_value()) {
      const std::int64_t number = *next;
      const PlayScenario::Script* script = scenario_.script(number);
      if (script == nullptr) {
        return end(EndReason::error, "no script " + std::to_string(number) + " in the scenario", led_here);
      }
      // Without a choice, the same script entered with the same flags would repeat forever, as
      // item values are fixed for the run. A script that just jumps to itself is stopped at its
      // second entry; if it adds 1 to a flag each time, the states differ and the run goes on.
      if (!seen_.insert({number, flags_}).second) {
        return end(EndReason::loop,
                   "script " + std::to_string(number) + " again with the same flags, with no choice since",
                   led_here);
      }
      number_ = number;
      sink_.event({.kind = PlayEventKind::script, .script = number});
      if (script->records.problem.has_value()) {
        return end(EndReason::error, script->path + " " + *script->records.problem, std::nullopt);
      }
      const std::optional<EndReason> stopped = run_script(*script, next, led_here);
      if (stopped.has_value()) {
        return *stopped;
      }
    }
    return end(EndReason::no_next, "the script ended with no next script", std::nullopt);
  }

 private:
  EndReason end(EndReason reason, std::string message, std::optional<PlayPlace> at) {
    sink_.event(
        {.kind = PlayEventKind::end, .reason = reason, .message = std::move(message), .at = std::move(at)});
    return reason;
  }

  static PlayPlace place(const PlayScenario::Script& script, const PlayRecord& record) {
    if (record.line > 0) {
      return {.file = script.path, .line = record.line};
    }
    return {.file = script.path, .offset = record.offset};
  }

  std::int64_t operand_value(const PlayOperand& operand) const {
    switch (operand.kind) {
      case PlayOperandKind::number:
        return operand.value;
      case PlayOperandKind::flag:
        return flag_value(flags_, operand.value);
      case PlayOperandKind::item1:
      case PlayOperandKind::item2:
      case PlayOperandKind::item3: {
        // The first part of the key is the kind's enum value less one, so the order of
        // PlayOperandKind matters here. An item that the settings do not list counts as 0.
        const auto found = settings_.items.find(
            {static_cast<std::int64_t>(operand.kind) - 1, operand.value, operand.second});
        return found == settings_.items.end() ? 0 : found->second;
      }
    }
    return 0;
  }

  bool holds(const PlayRecord& record) const {
    const std::int64_t left = operand_value(record.operands[0]);
    return comparison_holds(left, record.comparison, operand_value(record.operands[1]));
  }

  // The record behind the ENDIF that closes the block opened at `at`, or the script's end.
  static std::size_t past_block(const std::vector<PlayRecord>& records, std::size_t at) {
    // `at` must be the opening record itself, which brings the depth to 1. With IF at 2, IF at 3,
    // ENDIF at 4 and ENDIF at 5, the depth goes 1, 2, 1, 0 and the result is 6.
    std::int32_t depth = 0;
    for (std::size_t i = at; i < records.size(); ++i) {
      const Command& command = *records[i].command;
      if (has_role(command, Role::opens_block)) {
        ++depth;
      } else if (has_role(command, Role::closes_block) && --depth == 0) {
        return i + 1;
      }
    }
    return records.size();
  }

  // Sets the next script, saying which one it replaces.
  void set_next(std::optional<std::int64_t>& next, std::int64_t script, PlayPlace at,
                std::optional<PlayPlace>& led_here) {
    // Sent before `next` changes, so that `replaced` is the script set earlier by the same script,
    // or empty.
    sink_.event({.kind = PlayEventKind::next, .script = script, .replaced = next});
    next = script;
    led_here = std::move(at);
  }

  std::optional<EndReason> run_script(const PlayScenario::Script& script, std::optional<std::int64_t>& next,
                                      std::optional<PlayPlace>& led_here) {
    // From here an empty `next` means that this script has set none; if the old value stayed, a
    // script without a jump would be entered again.
    next.reset();
    const std::vector<PlayRecord>& records = script.records.records;
    for (std::size_t i = 0; i < records.size();) {
      const PlayRecord& record = records[i];
      const Command& command = *record.command;
      // Counts across the scripts of the run. With a limit of 1000 the 1000th record still runs,
      // and the 1001st ends the run before the observer sees it. Records skipped in a block are
      // not counted.
      if (++steps_ > settings_.max_steps) {
        return end(EndReason::max_steps,
                   "the step limit of " + std::to_string(settings_.max_steps) + " records is reached",
                   place(script, record));
      }
      if (observer_ != nullptr) {
        observer_->record({.number = number_,
                           .script = script,
                           .index = i,
                           .record = record,
                           .flags = flags_,
                           .next = next,
                           .speaker = speaker_});
      }
      // Moved on before the record acts, so that a failed test below can replace it with the end
      // of its block; the running record is then i - 1.
      ++i;
      if (has_role(command, Role::names_speaker) && !has_role(command, Role::shows_text)) {
        // The speaker stays until another record names one, even into later scripts.
        speaker_ = record.parameters.front();
      } else if (has_role(command, Role::shows_text)) {
        PlayEvent message{.kind = PlayEventKind::message};
        message.speaker = speaker_;
        if (speaker_.has_value()) {
          message.name = cast_.name_of(static_cast<std::int32_t>(*speaker_));
        }
        message.lines = message_lines(record.text);
        message.at = place(script, record);
        sink_.event(message);
      } else if (has_role(command, Role::asks_choice)) {
        PlayEvent choice{.kind = PlayEventKind::choice, .question = cp932_to_utf8(record.text)};
        for (const PlayAnswer& answer : record.answers) {
          choice.answers.push_back({.text = cp932_to_utf8(answer.text), .script = answer.script});
        }
        // Sent before the chooser is asked: TerminalRun prints the question and ends its silent
        // replay on this event.
        sink_.event(choice);
        const ChoiceReply reply = chooser_.choose(choice);
        if (reply.kind == ChoiceReply::Kind::none) {
          return end(EndReason::no_choice, "no answer given", place(script, record));
        }
        if (reply.kind != ChoiceReply::Kind::answer) {
          return end(EndReason::quit, reply.kind == ChoiceReply::Kind::back ? "back" : "quit",
                     place(script, record));
        }
        // Told before it is checked, so that a transcript holds the answer that stopped its run.
        sink_.event({.kind = PlayEventKind::chose, .answer = reply.answer});
        if (reply.answer < 1 || reply.answer > static_cast<std::int64_t>(record.answers.size())) {
          return end(EndReason::error,
                     "answer " + std::to_string(reply.answer) + " given to a choice of " +
                         std::to_string(record.answers.size()) + " answers",
                     place(script, record));
        }
        // A new answer may lead elsewhere, so coming back to an earlier state after a choice is
        // not a loop.
        seen_.clear();
        set_next(next, record.answers[static_cast<std::size_t>(reply.answer - 1)].script,
                 place(script, record), led_here);
      } else if (has_role(command, Role::jumps)) {
        // A jump does not leave the script: the records after it still run, and the last jump or
        // answer decides. Jumps to 13 and then 14 lead to 14, with 13 reported as replaced.
        set_next(next, record.parameters.front(), place(script, record), led_here);
      } else if (has_role(command, Role::sets_flag)) {
        if (std::optional<EndReason> stopped = change_flag(script, record)) {
          return stopped;
        }
      } else if (has_role(command, Role::tests_flag)) {
        const bool held = holds(record);
        sink_.event({.kind = PlayEventKind::condition, .holds = held});
        if (!held) {
          i = past_block(records, i - 1);
        }
      } else if (!has_role(command, Role::closes_block)) {
        // A command with none of the roles above changes nothing in the run and is just passed on;
        // the end of a block sends no event.
        sink_.event({.kind = PlayEventKind::command,
                     .command = std::string(command.spelling),
                     .parameters = record.parameters});
      }
    }
    return std::nullopt;
  }

  std::optional<EndReason> change_flag(const PlayScenario::Script& script, const PlayRecord& record) {
    const std::int64_t flag = record.parameters[0];
    const std::int64_t operand =
        record.operand_is_flag ? flag_value(flags_, record.parameters[1]) : record.parameters[1];
    const std::int64_t old = flag_value(flags_, flag);
    std::int64_t value = 0;
    switch (record.command->layout->arithmetic) {
      case FlagArithmetic::set:
        value = operand;
        break;
      case FlagArithmetic::add:
        value = old + operand;
        break;
      case FlagArithmetic::subtract:
        // Adding 65536 before the % below avoids a negative result, which C++ would keep negative:
        // 3 - 5 gives 65534.
        value = old - operand + kFlagValues;
        break;
      case FlagArithmetic::multiply:
        value = old * operand;
        break;
      case FlagArithmetic::none:
        break;
      case FlagArithmetic::divide:
      case FlagArithmetic::remainder:
        // Checked before the division, which is undefined for 0. The run ends here with the flag
        // unchanged and no flag event.
        if (operand == 0) {
          return end(
              EndReason::error,
              std::string(record.command->spelling) + ": flag " + std::to_string(flag) + " by " +
                  (record.operand_is_flag ? "flag " + std::to_string(record.parameters[1]) + ", which is 0"
                                          : std::string("0")),
              place(script, record));
        }
        value = record.command->layout->arithmetic == FlagArithmetic::divide ? old / operand : old % operand;
        break;
    }
    value %= kFlagValues;
    store_flag(flags_, flag, value);
    sink_.event({.kind = PlayEventKind::flag, .flag = flag, .value = value});
    return std::nullopt;
  }

  PlayScenario& scenario_;
  const PlaySettings& settings_;
  const CastTable& cast_;
  Chooser& chooser_;
  EventSink& sink_;
  RecordObserver* observer_;
  std::int64_t number_ = 0;  // of the script that runs
  Flags flags_;
  std::optional<std::int64_t> speaker_;
  std::set<std::pair<std::int64_t, Flags>> seen_;  // since the last choice
  std::int64_t steps_ = 0;
};

// Indexed by the value of EndReason, in both directions, so the order here must follow the enum.
// Plans name their expected end with these words.
constexpr std::array<std::string_view, 6> kEndReasons{"no-next", "loop",      "max-steps",
                                                      "error",   "no-choice", "quit"};

}  // namespace

bool PlayEvent::operator==(const PlayEvent& other) const {
  // Fields are compared one by one, so a field added to PlayEvent must be added here too, or
  // events that differ in it count as equal. The four-iterator form of std::equal also compares
  // lengths.
  const auto triggers_equal = [](const std::vector<PlayTrigger>& a, const std::vector<PlayTrigger>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PlayTrigger& x, const PlayTrigger& y) {
      return x.script == y.script && x.trigger_type == y.trigger_type && x.priority == y.priority &&
             std::equal(x.filters.begin(), x.filters.end(), y.filters.begin(), y.filters.end(),
                        [](const PlayFilter& f, const PlayFilter& g) {
                          return f.kind == g.kind && f.values == g.values;
                        });
    });
  };
  return kind == other.kind && script == other.script && replaced == other.replaced &&
         speaker == other.speaker && name == other.name && lines == other.lines &&
         question == other.question && answers == other.answers && answer == other.answer &&
         flag == other.flag && value == other.value && holds == other.holds && command == other.command &&
         parameters == other.parameters && reason == other.reason && message == other.message &&
         area == other.area && triggers_equal(triggers, other.triggers) && settings == other.settings &&
         at == other.at;
}

PlayScenario::PlayScenario(const std::vector<ScenarioInput>& inputs, Reader reader)
    : reader_(std::move(reader)) {
  for (const ScenarioInput& input : inputs) {
    const bool table = is_table_kind(input.kind);
    std::string_view name = base_name(input.path);
    if (input.kind == InputKind::compiled_table) {
      name.remove_prefix(4);  // "area"
    }
    const std::int64_t number = file_name_number(name);
    std::map<std::int64_t, ScenarioInput>& files = table ? table_files_ : script_files_;
    // emplace leaves an existing entry alone, so of two sources, or two compiled files, with one
    // number the first given stays.
    const auto [found, added] = files.emplace(number, input);
    // A source goes before a compiled file of the same number.
    const bool compiled = input.kind == InputKind::compiled_script || input.kind == InputKind::compiled_table;
    const bool found_compiled =
        found->second.kind == InputKind::compiled_script || found->second.kind == InputKind::compiled_table;
    if (!added && found_compiled && !compiled) {
      found->second = input;
    }
  }
}

// The entry of `number` in `cache`, read and made from its file in `files` the first time; null when no
// file has that number.
template <typename Entry, typename Make>
const Entry* PlayScenario::entry(std::map<std::int64_t, Entry>& cache,
                                 const std::map<std::int64_t, ScenarioInput>& files, std::int64_t number,
                                 Make make) {
  // A file that cannot be read is cached with its problem and not tried again. Entries of a
  // std::map do not move, so pointers handed out stay valid while further files are loaded.
  if (const auto known = cache.find(number); known != cache.end()) {
    return &known->second;
  }
  const auto file = files.find(number);
  if (file == files.end()) {
    return nullptr;
  }
  return &cache.emplace(number, make(file->second, reader_(file->second.path))).first->second;
}

const PlayScenario::Script* PlayScenario::script(std::int64_t number) {
  return entry(scripts_, script_files_, number,
               [](const ScenarioInput& input, const std::optional<std::string>& bytes) {
                 Script script{.path = input.path, .compiled = input.kind == InputKind::compiled_script};
                 if (!bytes.has_value()) {
                   script.records.problem = "cannot be read";
                 } else {
                   script.records =
                       script.compiled ? image_script(as_bytes(*bytes)) : source_script(as_bytes(*bytes));
                 }
                 return script;
               });
}

const PlayScenario::Table* PlayScenario::table(std::int64_t number) {
  return entry(tables_, table_files_, number,
               [](const ScenarioInput& input, const std::optional<std::string>& bytes) {
                 Table table{.path = input.path};
                 if (!bytes.has_value()) {
                   // An unreadable file gives a table with a problem, not null, so callers check
                   // rows.problem before they use the rows, as run_plan_test does.
                   table.rows.problem = "cannot be read";
                 } else {
                   table.rows = input.kind == InputKind::compiled_table ? area_table(as_bytes(*bytes))
                                                                        : source_table(as_bytes(*bytes));
                 }
                 return table;
               });
}

EndReason play(PlayScenario& scenario, const PlaySettings& settings, const CastTable& cast, Chooser& chooser,
               EventSink& sink, RecordObserver* observer) {
  return Run(scenario, settings, cast, chooser, sink, observer).run();
}

namespace {

std::vector<std::int64_t> numbers_of(const std::map<std::int64_t, ScenarioInput>& files) {
  std::vector<std::int64_t> numbers;
  // The map is ordered by number, so the numbers come out ascending, and no file is read for them.
  for (const auto& [number, input] : files) {
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace

std::vector<std::int64_t> PlayScenario::script_numbers() const { return numbers_of(script_files_); }
std::vector<std::int64_t> PlayScenario::table_numbers() const { return numbers_of(table_files_); }

std::string_view end_reason_name(EndReason reason) { return kEndReasons[static_cast<std::size_t>(reason)]; }

std::optional<EndReason> end_reason_named(std::string_view name) {
  // An unknown name, the empty text included, gives nullopt, which the plan reader turns into its
  // fault.
  const auto found = std::find(kEndReasons.begin(), kEndReasons.end(), name);
  if (found == kEndReasons.end()) {
    return std::nullopt;
  }
  return static_cast<EndReason>(found - kEndReasons.begin());
}
