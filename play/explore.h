#pragma once
// Exploration: a scenario played from each entry point with answers picked at random (runs from a seed,
// the same on every platform) or every answer in turn (each state of a run at a choice explored once),
// and what the runs met: runtime errors, missing scripts, loops, step limits, a GOTO that throws a
// chosen answer away.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "play/player.h"

struct ExploreOptions {
  std::vector<std::int64_t> entries{};       // none: every script a table's row names, then `more_entries`
  std::vector<std::int64_t> more_entries{};  // the project's entry scripts (evkit.toml's [scenario] entry)
  bool exhaustive = false;
  std::int64_t runs = 100;  // random
  std::uint64_t seed = 0;   // random: run i answers with seed + i
  std::int64_t depth = 20;  // exhaustive: the most answers a path gives
  std::int64_t max_steps = 100000;
};

enum class FindingKind : std::uint8_t {
  runtime_error,
  missing_script,
  loop,
  step_limit,
  goto_replaces_choice
};

struct ExploreFinding {
  FindingKind kind = FindingKind::runtime_error;
  std::optional<PlayPlace> at{};
  std::string message{};
  std::int64_t entry = 0;               // where the first run that met it started
  std::vector<std::int64_t> answers{};  // and the answers it gave
  auto operator<=>(const ExploreFinding& other) const {
    return std::tie(kind, message) <=> std::tie(other.kind, other.message);
  }
  bool operator==(const ExploreFinding& other) const {
    return kind == other.kind && message == other.message;
  }
};

// One run: where it started, its answers and how it ended.
struct ExploreRun {
  std::int64_t entry = 0;
  std::vector<std::int64_t> answers{};
  EndReason reason = EndReason::no_next;
};

struct ExploreResult {
  std::vector<std::int64_t> entries{};
  std::vector<ExploreRun> runs{};  // random runs, in order; exhaustive: every path to an end
  std::set<ExploreFinding> findings{};
  std::int64_t states = 0;      // exhaustive: the distinct states at a choice
  std::int64_t end_states = 0;  // the distinct ends: how, in which script, with which flags
  std::int64_t cut = 0;         // exhaustive: paths cut at the depth
};

// The entry points: those given, or every script a table's row names, in order, then each of `more`
// that is none of them.
std::vector<std::int64_t> entry_points(PlayScenario& scenario, const std::vector<std::int64_t>& given,
                                       const std::vector<std::int64_t>& more = {});

// Explores; `observer` and `sink` (either may be null) also see every run, for coverage.
ExploreResult explore(PlayScenario& scenario, const CastTable& cast, const ExploreOptions& options,
                      RecordObserver* observer, EventSink* sink);

// The name of a finding, as its diagnostic shows it: "runtime-error", "loop", ...
std::string_view finding_name(FindingKind kind);
