#pragma once
// The player: runs a scenario's scripts as the game would run their control flow and flags, and shows
// everything else as it happens. What it models, and what it leaves to the game:
//
// - A script's records run in order, as compiled (the values the game gets, not the source's).
// - MSG shows a message box with the speaker the last NAME (or MSGN) named; SELECT asks, and the chosen
//   answer's script runs when the current script ends; GOTO sets that script too. A later SELECT or
//   GOTO in the same script replaces the next script already set, and the event says which it replaced.
//   A script that ends with no next script ends the run.
// - 65,536 flags of 0 to 65535, all 0 unless preset; FLAGSET and its arithmetic, modulo 65536; a
//   division by 0 stops the run with an error. IF runs up to its matching ENDIF only when it holds.
//   ITEM1, ITEM2 and ITEM3 read preset values (0 otherwise): inventory, money, friendship and quests
//   are the game's, and their commands change nothing here.
// - Every other command is an event with no effect.
// - The same script entered again with the same flags, without a choice in between, is a loop; a run
//   also stops after a number of records (the step limit).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "play/records.h"
#include "scenario/cast.h"
#include "scenario/load.h"

// Where a record stands: a source line, or for a compiled file without its source the record's offset.
struct PlayPlace {
  std::string file{};
  std::int32_t line = 0;  // from 1; 0 when `offset` places it
  std::size_t offset = 0;
  bool operator==(const PlayPlace&) const = default;
};

enum class PlayEventKind : std::uint8_t {
  start,     // the run's settings: where it starts and what was preset
  triggers,  // the script rows of the area a run starts in
  script,    // a script begins
  message,
  choice,
  chose,
  flag,
  condition,  // an IF, and whether it holds
  command,    // any other command, with no effect
  next,       // the script that runs when this one ends
  end,
};

enum class EndReason : std::uint8_t { no_next, loop, max_steps, error, no_choice, quit };

struct PlayChoiceAnswer {
  std::string text{};  // UTF-8
  std::int64_t script = 0;
  bool operator==(const PlayChoiceAnswer&) const = default;
};

// A preset item value: ITEM1(n) is {1, n, 0}, ITEM2(n, m) {2, n, m}, ITEM3(n, m) {3, n, m}.
using ItemKey = std::tuple<std::int64_t, std::int64_t, std::int64_t>;

struct PlaySettings {
  std::int64_t start = 0;
  std::map<std::int64_t, std::int64_t> flags{};  // preset flags, 0 to 65535 each
  std::map<ItemKey, std::int64_t> items{};
  std::int64_t max_steps = 100000;  // records run
  bool operator==(const PlaySettings&) const = default;
};

struct PlayEvent {
  PlayEventKind kind = PlayEventKind::script;
  std::int64_t script = 0;                  // script, next, start
  std::optional<std::int64_t> replaced{};   // next: the next script it replaced
  std::optional<std::int64_t> speaker{};    // message
  std::string name{};                       // message: the speaker's name in the cast table, or empty
  std::vector<std::string> lines{};         // message, UTF-8
  std::string question{};                   // choice, UTF-8
  std::vector<PlayChoiceAnswer> answers{};  // choice
  std::int64_t answer = 0;                  // chose, from 1
  std::int64_t flag = 0;                    // flag
  std::int64_t value = 0;                   // flag
  bool holds = false;                       // condition
  std::string command{};                    // command: its spelling
  std::vector<std::int64_t> parameters{};   // command
  EndReason reason = EndReason::no_next;    // end
  std::string message{};                    // end
  std::int64_t area = 0;                    // triggers
  std::vector<PlayTrigger> triggers{};      // triggers
  PlaySettings settings{};                  // start
  std::optional<PlayPlace> at{};            // message, end
  bool operator==(const PlayEvent&) const;
};

// What a chooser answers at a choice.
struct ChoiceReply {
  enum class Kind : std::uint8_t { answer, none, quit, back } kind = Kind::none;
  std::int64_t answer = 0;  // from 1
};

// Picks the answers: from a list, standard input, at random, or a person at a terminal.
class Chooser {
 public:
  virtual ~Chooser() = default;
  virtual ChoiceReply choose(const PlayEvent& choice) = 0;
};

// Where the events go as they happen.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void event(const PlayEvent& event) = 0;
};

// The scripts and tables of a scenario by number, each read when first needed. A source and its own
// compiled file are one script: the source is played (it has lines); of several files claiming one
// number, the first in the order of the inputs.
class PlayScenario {
 public:
  using Reader = std::function<std::optional<std::string>(const std::string& path)>;
  PlayScenario(const std::vector<ScenarioInput>& inputs, Reader reader);

  struct Script {
    std::string path{};
    bool compiled = false;
    PlayScript records{};
  };
  // The script of that number, or null when no file is.
  const Script* script(std::int64_t number);
  // The table of area `number`: its path and rows, or null when no file is.
  struct Table {
    std::string path{};
    PlayTable rows{};
  };
  const Table* table(std::int64_t number);
  // The numbers that have a script file, and those that have a table, in order.
  std::vector<std::int64_t> script_numbers() const;
  std::vector<std::int64_t> table_numbers() const;

 private:
  template <typename Entry, typename Make>
  const Entry* entry(std::map<std::int64_t, Entry>& cache, const std::map<std::int64_t, ScenarioInput>& files,
                     std::int64_t number, Make make);

  std::map<std::int64_t, ScenarioInput> script_files_{};
  std::map<std::int64_t, ScenarioInput> table_files_{};
  std::map<std::int64_t, Script> scripts_{};
  std::map<std::int64_t, Table> tables_{};
  Reader reader_;
};

// A record about to run, with the run's state before it: what coverage counts and what tells two
// states of a run apart (the flags that are not 0, the next script set so far, the speaker).
struct PlayMoment {
  std::int64_t number = 0;  // the script's
  const PlayScenario::Script& script;
  std::size_t index = 0;  // of the record in the script
  const PlayRecord& record;
  const std::map<std::int64_t, std::int64_t>& flags;
  std::optional<std::int64_t> next{};
  std::optional<std::int64_t> speaker{};
};

// Sees every record as it runs, before its events.
class RecordObserver {
 public:
  virtual ~RecordObserver() = default;
  virtual void record(const PlayMoment& moment) = 0;
};

// Runs from settings.start until the run ends; every event goes to the sink, the end last. Returns how
// it ended.
EndReason play(PlayScenario& scenario, const PlaySettings& settings, const CastTable& cast, Chooser& chooser,
               EventSink& sink, RecordObserver* observer = nullptr);

// The words of an end reason in JSON: "no-next", "loop", ...
std::string_view end_reason_name(EndReason reason);
std::optional<EndReason> end_reason_named(std::string_view name);
