/*
 * Plays a scenario from the command line and reports what happens as text or JSON Lines. The
 * parsed options become settings, a starting script and a source of answers, which is a list, a
 * seeded random choice, lines of input or a person at a terminal. The player sends its events to
 * one sink, which keeps them and, unless the run is interactive or a replay, prints them at once.
 * The kept events then serve two later steps: a replay is compared with the recorded run, and a
 * transcript is written if asked for. Inputs and options are therefore settled before the play
 * starts, and output that needs the whole run comes after it.
 */
#include "kit/play_command.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>

#include "kit/file_bytes.h"
#include "kit/play_terminal.h"
#include "kit/project_settings.h"
#include "play/transcript.h"

namespace {

// Shown as the footer of the command's help. It is plain text that nothing checks against the
// player, so a change to the rules of play needs a change here too.
constexpr const char* kAssumptions =
    "\nWhat it models (the game's own runtime is described nowhere):\n"
    "  - A script's records run in order, as compiled: a source is compiled in memory first, so it plays\n"
    "    exactly as its compiled file.\n"
    "  - MSG shows a message box with the speaker the last NAME or MSGN named (by the cast table of\n"
    "    evkit.toml when it has one). SELECT asks: the chosen answer's script runs when the current script\n"
    "    ends, and so does GOTO's; a later SELECT or GOTO replaces it, and the player says so. No next\n"
    "    script ends the run.\n"
    "  - 65,536 flags of 0 to 65535, all 0 unless --set FLAG(n)=v; FLAGSET to FLAGMOD modulo 65536;\n"
    "    dividing by 0 stops the run. IF runs up to its matching ENDIF when it holds. ITEM1(n), ITEM2(n, m)\n"
    "    and ITEM3(n, m) read --set values (0 otherwise): inventory, money, friendship and quests are not\n"
    "    modelled.\n"
    "  - Every other command is shown, with no effect.\n"
    "  - The same script with the same flags again, with no choice since, is a loop; --max-steps records\n"
    "    end a run.\n"
    "At a terminal: Enter goes on, a number answers, b goes back one choice, f shows the flags, q quits.\n";

// Answers read one a line from a stream; none at its end or at an empty line.
class StreamChooser final : public Chooser {
 public:
  // The stream is borrowed and may be null, which choose() treats like a stream at its end.
  explicit StreamChooser(std::istream* in) : in_(in) {}
  ChoiceReply choose(const PlayEvent&) override {
    std::string line;
    if (in_ == nullptr || !std::getline(*in_, line)) {
      return {};
    }
    std::int64_t answer = 0;
    const auto [end, fault] = std::from_chars(line.data(), line.data() + line.size(), answer);
    // std::from_chars skips no leading spaces and takes no plus sign, so a line such as " 2" gives
    // no answer, just as an empty one does.
    if (fault != std::errc() || line.empty()) {
      return {};
    }
    return {.kind = ChoiceReply::Kind::answer, .answer = answer};
  }

 private:
  std::istream* in_;
};

// Prints the events as they happen, and keeps them for the transcript file.
class PrintingSink final : public EventSink {
 public:
  // A null `out` keeps the events without printing them. The cast table is held by reference and
  // must outlive the sink.
  PrintingSink(std::ostream* out, bool json, const CastTable& cast) : out_(out), json_(json), cast_(cast) {}
  void event(const PlayEvent& event) override {
    // Kept before the check for a stream, so a silent sink still gathers the events that the
    // replay and the transcript need.
    kept.event(event);
    if (out_ != nullptr) {
      print(event);
    }
  }
  void print(const PlayEvent& event) {
    if (json_) {
      *out_ << event_json(event) << "\n";
    } else {
      *out_ << event_text(event, cast_);
    }
  }
  // Unlike event(), this and the other print() need a stream: they write without testing for null,
  // and they keep nothing.
  void print(const ReplayChange& change) {
    *out_ << (json_ ? change_json(change) + "\n" : change_text(change, cast_));
  }
  KeptEvents kept;

 private:
  std::ostream* out_;
  bool json_;
  const CastTable& cast_;
};

// Splits at commas and parses each piece whole; `ok` turns false for good at the first piece that
// is not entirely a number. For "1,2" the pieces end at 1 and at 3, the text's size, and the next
// start, 4, ends the loop.
std::vector<std::int64_t> answer_list(const std::string& text, bool& ok) {
  std::vector<std::int64_t> answers;
  ok = true;
  std::size_t start = 0;
  // The test is <= so that a trailing comma is noticed: in "1," the second piece starts at 2, the
  // size of the text, is empty and fails to parse. With < it would pass unseen.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::int64_t answer = 0;
    const auto [end, fault] = std::from_chars(text.data() + start, text.data() + comma, answer);
    ok = ok && fault == std::errc() && end == text.data() + comma;
    answers.push_back(answer);
    start = comma + 1;
  }
  return answers;
}

// Parsing writes the options straight into the fields that add_to() binds, so the object must
// outlive the parse, and run() relies on it having taken place.
class PlayCommand : public KitCommand {
 public:
  CLI::App* add_to(CLI::App& app) override {
    CLI::App* command = app.add_subcommand(
        "play",
        "Plays a scenario: its messages, choices, GOTOs and flags, from a script or an area's trigger, at a "
        "terminal or from a list of answers.");
    command->footer(kAssumptions);
    command->add_option("paths", paths_, "Scripts, tables, compiled files and folders")->required();
    CLI::Option* from = command->add_option("--from", from_, "The script to start at");
    CLI::Option* area = command->add_option("--area", area_, "Start at a script a trigger of areaN names");
    // An exclusion in CLI11 works both ways, so declaring it on one of the two options is enough.
    from->excludes(area);
    CLI::Option* set =
        command->add_option("--set", sets_, "Preset FLAG(n)=v, ITEM1(n)=v, ITEM2(n, m)=v or ITEM3(n, m)=v");
    CLI::Option* choose = command->add_option("--choose", choose_, "The answers to give, in order: 1,2,...");
    CLI::Option* random = command->add_option("--random", seed_, "Answer at random, the same for a seed");
    choose->excludes(random);
    command->add_option("--format", format_, "What to print: text (default) or json (JSON Lines)")
        ->check(CLI::IsMember({"text", "json"}));
    command->add_option("--transcript", transcript_, "Also write the run's events to FILE (JSON Lines)");
    CLI::Option* replay = command->add_option(
        "--replay", replay_, "Replay a transcript's answers and show what has changed since");
    // A replay takes its start, presets and answers from the transcript, so the options that would
    // set them are refused beside it. run() counts on this: from_, area_, choose_ and seed_ are
    // unset whenever replay_ is not empty.
    replay->excludes(from)->excludes(area)->excludes(set)->excludes(choose)->excludes(random);
    command->add_option("--max-steps", max_steps_, "Stop after this many records (default 100000)")
        ->check(CLI::PositiveNumber);
    return command;
  }

  int run(KitIo& io) override {
    const InputList list = scenario_inputs(paths_);
    for (const std::string& path : list.missing) {
      io.err << "evkit: play: " << path << ": no such file or folder\n";
    }
    // Checked after the loop, so that one run names every missing path.
    if (!list.missing.empty()) {
      return kExitProblems;
    }
    CastTable cast;
    if (const std::optional<std::string> fault = project_cast_table(paths_, cast)) {
      io.err << "evkit: play: " << *fault << "\n";
      return kExitProblems;
    }
    PlaySettings settings;
    std::vector<PlayEvent> recorded;
    std::vector<std::int64_t> answers;
    if (!replay_.empty()) {
      const WholeFile read = read_file_bytes(replay_);
      if (!read.problem.empty()) {
        io.err << "evkit: play: " << replay_ << ": cannot be read\n";
        return kExitProblems;
      }
      ParsedTranscript parsed = parse_transcript(read.bytes);
      if (!parsed.transcript.has_value()) {
        io.err << "evkit: play: " << replay_ << ": " << parsed.error << "\n";
        return kExitProblems;
      }
      // The settings and answers drive the new run; the recorded events are kept aside only to be
      // compared with it.
      settings = parsed.transcript->settings;
      answers = parsed.transcript->answers;
      recorded = std::move(parsed.transcript->events);
    } else {
      for (const std::string& text : sets_) {
        if (const std::optional<std::string> fault = apply_setting(text, settings)) {
          io.err << "evkit: play: " << *fault << "\n";
          // A malformed option value ends with the usage status, while input that is missing or
          // cannot be read ends with the problems status.
          return kExitUsage;
        }
      }
      if (max_steps_.has_value()) {
        settings.max_steps = *max_steps_;
      }
    }
    if (!choose_.empty()) {
      bool ok = true;
      answers = answer_list(choose_, ok);
      if (!ok) {
        io.err << "evkit: play: --choose " << choose_
               << ": give the answers as numbers separated by commas\n";
        return kExitUsage;
      }
    }
    std::unique_ptr<Chooser> chooser;
    // A person is asked only when no other source of answers is given and both input and output
    // are terminals. With the output sent to a file, for instance, answers are read as lines from
    // io.in instead.
    const bool interactive =
        replay_.empty() && choose_.empty() && !seed_.has_value() && io.out_is_terminal && input_is_terminal();
    // An interactive run matches none of these branches and leaves `chooser` null; `terminal` is
    // then set below. Exactly one of the two exists from there on, and the calls that dereference
    // them depend on it.
    if (!replay_.empty() || !choose_.empty()) {
      chooser = std::make_unique<ListChooser>(answers);
    } else if (seed_.has_value()) {
      chooser = std::make_unique<RandomChooser>(*seed_);
    } else if (!interactive) {
      chooser = std::make_unique<StreamChooser>(io.in);
    }
    // A file that cannot be read comes back as nothing rather than as empty text, which keeps it
    // apart from a file that is empty.
    PlayScenario scenario(list.inputs, [](const std::string& path) -> std::optional<std::string> {
      WholeFile read = read_file_bytes(path);
      if (!read.problem.empty()) {
        return std::nullopt;
      }
      // The move has to be spelled out, because a member of a local variable is not moved from
      // implicitly on return.
      return std::move(read.bytes);
    });
    const bool json = format_ == "json";
    // Silent in two cases: at a terminal, where the terminal does the showing, and in a replay,
    // whose events are printed later with the changes set between them.
    PrintingSink sink(replay_.empty() && !interactive ? &io.out : nullptr, json, cast);
    std::unique_ptr<ConsoleTerminal> terminal;
    if (interactive) {
      terminal = std::make_unique<ConsoleTerminal>(io.out);
    }
    if (replay_.empty() && !from_.has_value()) {
      if (!area_.has_value()) {
        io.err << "evkit: play: give --from SCRIPT or --area N\n";
        return kExitUsage;
      }
      // Uses the same chooser as the play itself, so the first answer picks the row: with --area 3
      // --choose 2,1 the 2 takes the second script row and the 1 is left for the first choice in
      // the play.
      const std::optional<std::int64_t> start =
          pick_trigger(scenario, *area_, interactive ? nullptr : chooser.get(), terminal.get(), sink, io);
      if (!start.has_value()) {
        return kExitProblems;
      }
      settings.start = *start;
    } else if (from_.has_value()) {
      settings.start = *from_;
    }
    EndReason reason = EndReason::no_next;
    if (interactive) {
      reason = play_at_terminal(scenario, settings, cast, *terminal, sink);
    } else {
      reason = play(scenario, settings, cast, *chooser, sink);
    }
    int status = reason == EndReason::error ? kExitProblems : kExitClean;
    if (!replay_.empty()) {
      PrintingSink printer(&io.out, json, cast);
      const std::vector<PlayEvent>& now = sink.kept.events;
      const std::vector<ReplayChange> changes = replay_changes(recorded, now);
      auto change = changes.begin();
      // Merges two sequences, printing each change before the event at its index. It runs one step
      // past the last event so that a change at the end is shown: with 3 events, one of index 3
      // appears when i is 3. The changes must come in rising order of index, or the walk would
      // stop at the first one out of order.
      for (std::size_t i = 0; i <= now.size(); ++i) {
        for (; change != changes.end() && change->index == i; ++change) {
          printer.print(*change);
        }
        if (i < now.size()) {
          printer.print(now[i]);
        }
      }
      // Any change makes the replay fail, even if the run itself ended well; without changes the
      // run's own status stands.
      status = changes.empty() ? status : kExitProblems;
    }
    // Written as JSON Lines whatever --format says, and also after a run that ended in an error.
    if (!transcript_.empty()) {
      std::string text;
      for (const PlayEvent& event : sink.kept.events) {
        text += event_json(event) + "\n";
      }
      if (!write_file_bytes(transcript_, text).empty()) {
        io.err << "evkit: play: " << transcript_ << ": cannot be written\n";
        return kExitProblems;
      }
    }
    return status;
  }

 private:
  // Lists the area's script rows and lets the chooser (or the user) pick the one to start with.
  static std::optional<std::int64_t> pick_trigger(PlayScenario& scenario, std::int64_t area, Chooser* chooser,
                                                  PlayTerminal* terminal, EventSink& sink, KitIo& io) {
    const PlayScenario::Table* table = scenario.table(area);
    if (table == nullptr) {
      io.err << "evkit: play: no table of area " << area << " in the scenario\n";
      return std::nullopt;
    }
    if (table->rows.problem.has_value()) {
      io.err << "evkit: play: " << table->path << " " << *table->rows.problem << "\n";
      return std::nullopt;
    }
    PlayEvent rows{.kind = PlayEventKind::triggers, .area = area, .triggers = table->rows.triggers};
    sink.event(rows);
    // The sink prints nothing in an interactive run, so the rows are written to the terminal here.
    if (terminal != nullptr) {
      terminal->write(event_text(rows, CastTable()));
    }
    // This question serves only to ask; it is not sent to the sink, which gets the list of rows
    // before it and the chosen number after it.
    PlayEvent choice{.kind = PlayEventKind::choice,
                     .question = "area " + std::to_string(area) + ": which script row?"};
    for (const PlayTrigger& trigger : rows.triggers) {
      choice.answers.push_back(
          {.text = "script " + std::to_string(trigger.script), .script = trigger.script});
    }
    const ChoiceReply reply =
        terminal != nullptr ? ask_at_terminal(choice, *terminal) : chooser->choose(choice);
    // Answers count from 1, so 2 means triggers[1], and the range is checked before the cast to an
    // unsigned index. An area with no script rows has no valid answer and always ends here.
    if (reply.kind != ChoiceReply::Kind::answer || reply.answer < 1 ||
        reply.answer > static_cast<std::int64_t>(rows.triggers.size())) {
      io.err << "evkit: play: area " << area << ": pick one of its " << rows.triggers.size()
             << " script rows by number\n";
      return std::nullopt;
    }
    sink.event({.kind = PlayEventKind::chose, .answer = reply.answer});
    return rows.triggers[static_cast<std::size_t>(reply.answer - 1)].script;
  }

  std::vector<std::string> paths_;
  // Optional because 0 could be a value that was given; for the strings choose_, transcript_ and
  // replay_, empty means not given.
  std::optional<std::int64_t> from_;
  std::optional<std::int64_t> area_;
  std::vector<std::string> sets_;
  std::string choose_;
  std::optional<std::uint64_t> seed_;
  std::string format_ = "text";
  std::string transcript_;
  std::string replay_;
  std::optional<std::int64_t> max_steps_;
};

}  // namespace

std::unique_ptr<KitCommand> make_play_command() { return std::make_unique<PlayCommand>(); }
