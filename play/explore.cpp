/*
 * Plays a scenario over and over and gathers how the runs ended and what they met. `explore` hands
 * its arguments to an `Explorer`, which settles the entry points and then plays either random runs
 * or every path of answers. Each run goes through `run_once`, where a `RunWatch` follows the
 * records and events and a `Recording` notes the answers; `ended` merges the outcome into the
 * result. A path is not resumed at a choice: it is played again from its entry with one more
 * answer.
 */
#include "play/explore.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "play/transcript.h"

namespace {

using Flags = std::map<std::int64_t, std::int64_t>;

// What tells two states of a run at a choice apart: the record, the flags, the next script set so far
// and the speaker. A choice clears the player's loop memory, so what follows depends on these alone.
using ChoiceState =
    std::tuple<std::int64_t, std::size_t, Flags, std::optional<std::int64_t>, std::optional<std::int64_t>>;
// An end: how, in which script, with which flags.
using EndState = std::tuple<EndReason, std::int64_t, Flags>;

// Watches one run: the state at its last record, its findings and its end.
class RunWatch final : public RecordObserver, public EventSink {
 public:
  RunWatch(RecordObserver* observer, EventSink* sink) : observer_(observer), sink_(sink) {}

  void record(const PlayMoment& moment) override {
    // Overwritten at each record, so a run that stops at a choice leaves that choice's state here.
    // `flags` and `script` start from the same moment but go on following the events, up to the
    // end state.
    state = {moment.number, moment.index, moment.flags, moment.next, moment.speaker};
    script = moment.number;
    flags = moment.flags;
    // A record without a line number is placed by its offset instead.
    place = moment.record.line > 0 ? PlayPlace{.file = moment.script.path, .line = moment.record.line}
                                   : PlayPlace{.file = moment.script.path, .offset = moment.record.offset};
    if (observer_ != nullptr) {
      observer_->record(moment);
    }
  }

  void event(const PlayEvent& event) override {
    if (event.kind == PlayEventKind::script) {
      script = event.script;
    } else if (event.kind == PlayEventKind::flag) {
      // A flag at 0 is dropped from the map, so that ends which differ only in a flag set back to
      // 0 compare as equal.
      if (event.value == 0) {
        flags.erase(event.flag);
      } else {
        flags[event.flag] = event.value;
      }
    } else if (event.kind == PlayEventKind::next) {
      // Take the events chose, next 20, next 30: the first `next` directly follows the choice and
      // sets `next_was_answer_`; the second replaces 20 while that is still set and is reported.
      // The test must come before the assignment below, which would otherwise overwrite what the
      // earlier `next` left.
      if (event.replaced.has_value() && next_was_answer_) {
        found.push_back({.kind = FindingKind::goto_replaces_choice,
                         .at = place,
                         .message = "this replaces the chosen answer's script " +
                                    std::to_string(*event.replaced) + " with " +
                                    std::to_string(event.script)});
      }
      next_was_answer_ = last_kind_ == PlayEventKind::chose;
    } else if (event.kind == PlayEventKind::end) {
      end(event);
    }
    // Updated after the branches above, which need the kind of the event before this one.
    last_kind_ = event.kind;
    if (sink_ != nullptr) {
      sink_->event(event);
    }
  }

  ChoiceState state{};
  std::int64_t script = 0;
  Flags flags{};
  std::optional<PlayPlace> place{};
  std::vector<ExploreFinding> found{};

 private:
  void end(const PlayEvent& event) {
    // An end that carries no place of its own is put at the last record played.
    const std::optional<PlayPlace> at = event.at.has_value() ? event.at : place;
    if (event.reason == EndReason::error) {
      // Only the wording tells a missing script from other errors: if the player's message no
      // longer began with "no script ", the finding would become a plain runtime error.
      const bool missing = event.message.starts_with("no script ");
      found.push_back({.kind = missing ? FindingKind::missing_script : FindingKind::runtime_error,
                       .at = at,
                       .message = event.message});
    } else if (event.reason == EndReason::loop) {
      found.push_back({.kind = FindingKind::loop, .at = at, .message = event.message});
    } else if (event.reason == EndReason::max_steps) {
      found.push_back({.kind = FindingKind::step_limit, .at = at, .message = event.message});
    }
  }

  RecordObserver* observer_;
  EventSink* sink_;
  PlayEventKind last_kind_ = PlayEventKind::start;
  bool next_was_answer_ = false;
};

// Keeps references to the scenario, the cast and the options, which must outlive it. `run` moves
// the result out, so an explorer serves for one call.
class Explorer {
 public:
  Explorer(PlayScenario& scenario, const CastTable& cast, const ExploreOptions& options,
           RecordObserver* observer, EventSink* sink)
      : scenario_(scenario), cast_(cast), options_(options), observer_(observer), sink_(sink) {}

  ExploreResult run() {
    result_.entries = entry_points(scenario_, options_.entries, options_.more_entries);
    // The random runs take the index modulo the number of entries, which must not be 0.
    if (result_.entries.empty()) {
      return std::move(result_);
    }
    if (options_.exhaustive) {
      for (const std::int64_t entry : result_.entries) {
        every_path(entry);
      }
    } else {
      for (std::int64_t i = 0; i < options_.runs; ++i) {
        // The entries take turns: with three of them, run 4 starts at the second one and is seeded
        // with seed + 4. Having a chooser of its own, each run can be repeated without the ones
        // before it.
        const std::int64_t entry = result_.entries[static_cast<std::size_t>(i) % result_.entries.size()];
        RandomChooser chooser(options_.seed + static_cast<std::uint64_t>(i));
        ended(entry, run_once(entry, chooser));
      }
    }
    result_.end_states = static_cast<std::int64_t>(ends_.size());
    return std::move(result_);
  }

 private:
  // A run's answers and its watch, kept while it plays.
  struct Played {
    std::vector<std::int64_t> answers{};
    EndReason reason = EndReason::no_next;
    ChoiceState state{};
    std::int64_t script = 0;
    Flags flags{};
    std::vector<ExploreFinding> found{};
  };

  // Remembers the answers a chooser gives.
  class Recording final : public Chooser {
   public:
    explicit Recording(Chooser& chooser) : chooser_(chooser) {}
    ChoiceReply choose(const PlayEvent& choice) override {
      const ChoiceReply reply = chooser_.choose(choice);
      // Other replies are passed on but not noted, so the length of `answers` is the number of
      // answers really given.
      if (reply.kind == ChoiceReply::Kind::answer) {
        answers.push_back(reply.answer);
      }
      return reply;
    }
    std::vector<std::int64_t> answers{};

   private:
    Chooser& chooser_;
  };

  Played run_once(std::int64_t entry, Chooser& chooser) {
    PlaySettings settings{.start = entry, .max_steps = options_.max_steps};
    RunWatch watch(observer_, sink_);
    Recording recording(chooser);
    // The watch is passed twice, as it is both the sink and the observer; it forwards what it sees
    // to the caller's own.
    const EndReason reason = play(scenario_, settings, cast_, recording, watch, &watch);
    return {.answers = std::move(recording.answers),
            .reason = reason,
            .state = std::move(watch.state),
            .script = watch.script,
            .flags = std::move(watch.flags),
            .found = std::move(watch.found)};
  }

  void ended(std::int64_t entry, Played played) {
    for (ExploreFinding& finding : played.found) {
      finding.entry = entry;
      finding.answers = played.answers;
      // Findings compare by kind and message alone, so one met again is dropped and the entry and
      // answers of the first run that met it stay. The answers are copied for each finding and
      // moved only at the end, into the run's row.
      result_.findings.insert(std::move(finding));
    }
    ends_.insert({played.reason, played.script, std::move(played.flags)});
    result_.runs.push_back({.entry = entry, .answers = std::move(played.answers), .reason = played.reason});
  }

  // Every path from the entry, depth first, answers in order; a state at a choice already explored (from
  // any entry) is not explored again.
  void every_path(std::int64_t entry) {
    // Starts with one empty list of answers, whose run goes as far as the first choice.
    std::vector<std::vector<std::int64_t>> pending{{}};
    while (!pending.empty()) {
      std::vector<std::int64_t> answers = std::move(pending.back());
      pending.pop_back();
      ListChooser chooser(answers);
      Played played = run_once(entry, chooser);
      // A path is open only if the run stopped for want of an answer after giving all of its own;
      // any other stop is an end and is recorded.
      if (played.reason != EndReason::no_choice || played.answers.size() < answers.size()) {
        ended(entry, std::move(played));
        continue;
      }
      // Stopped at the choice past its answers.
      if (!states_.insert(played.state).second) {
        continue;
      }
      // With a depth of 20, a path that has given 20 answers and stands at another choice is cut
      // here.
      if (static_cast<std::int64_t>(answers.size()) >= options_.depth) {
        ++result_.cut;
        continue;
      }
      const std::size_t count = choice_answers(played.state);
      // Pushed from last to first because the stack gives back the newest: of three answers, 1 is
      // played first, with all that follows it, then 2 and 3. A choice without answers pushes
      // nothing.
      for (std::size_t answer = count; answer >= 1; --answer) {
        std::vector<std::int64_t> longer = answers;
        longer.push_back(static_cast<std::int64_t>(answer));
        pending.push_back(std::move(longer));
      }
    }
    result_.states = static_cast<std::int64_t>(states_.size());
  }

  // Relies on the state of a run that stopped at a choice: its first two parts, script number and
  // record index, then lead to the choice record itself.
  std::size_t choice_answers(const ChoiceState& state) {
    const PlayScenario::Script* script = scenario_.script(std::get<0>(state));
    return script->records.records[std::get<1>(state)].answers.size();
  }

  PlayScenario& scenario_;
  const CastTable& cast_;
  const ExploreOptions& options_;
  RecordObserver* observer_;
  EventSink* sink_;
  ExploreResult result_{};
  std::set<ChoiceState> states_{};
  std::set<EndState> ends_{};
};

// In the order of `FindingKind`, whose value is the index in `finding_name`; a new kind needs its
// name at the same place.
constexpr std::array<std::string_view, 5> kFindingNames{"runtime-error", "missing-script", "loop",
                                                        "step-limit", "goto-replaces-choice"};

}  // namespace

std::vector<std::int64_t> entry_points(PlayScenario& scenario, const std::vector<std::int64_t>& given,
                                       const std::vector<std::int64_t>& more) {
  // Given entries replace all others and are returned as they are, repeats included.
  if (!given.empty()) {
    return given;
  }
  std::vector<std::int64_t> entries;
  const auto add = [&entries](std::int64_t script) {
    // Keeps the first occurrence and its order: triggers for 5, 3, 5 and `more` with 3, 9 give 5,
    // 3, 9. This order also decides which random run starts where.
    if (std::find(entries.begin(), entries.end(), script) == entries.end()) {
      entries.push_back(script);
    }
  };
  for (const std::int64_t number : scenario.table_numbers()) {
    const PlayScenario::Table* table = scenario.table(number);
    if (table == nullptr) {
      continue;
    }
    for (const PlayTrigger& trigger : table->rows.triggers) {
      add(trigger.script);
    }
  }
  std::for_each(more.begin(), more.end(), add);
  return entries;
}

ExploreResult explore(PlayScenario& scenario, const CastTable& cast, const ExploreOptions& options,
                      RecordObserver* observer, EventSink* sink) {
  return Explorer(scenario, cast, options, observer, sink).run();
}

std::string_view finding_name(FindingKind kind) { return kFindingNames[static_cast<std::size_t>(kind)]; }
