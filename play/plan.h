#pragma once
// Test plans (*.evtest.toml): named runs of a scenario, each with where it starts, what it presets, the
// answers it gives and what must happen, checked against the run's events.
//
//   [[test]]
//   name = "the left path"
//   from = 12                 # or area = 12 and row = 1 (the table's script rows, from 1)
//   set = ["FLAG(11)=7"]      # presets, as evkit play --set takes them
//   choose = [1, 1]
//   max_steps = 1000
//   says = ["Hello"]          # messages that contain these texts, in this order
//   reaches = [13]            # scripts the run enters
//   never = [14]              # scripts it never enters
//   flags = { 10 = 3 }        # flags' values at the end
//   end = "no-next"           # how it ends: no-next, loop, max-steps, error, no-choice

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/player.h"

struct PlanTest {
  std::string name{};
  std::int32_t line = 0;  // of its [[test]] in the plan
  std::optional<std::int64_t> from{};
  std::optional<std::int64_t> area{};
  std::int64_t row = 1;
  PlaySettings settings{};
  std::vector<std::int64_t> choose{};
  std::vector<std::string> says{};  // UTF-8
  std::vector<std::int64_t> reaches{};
  std::vector<std::int64_t> never{};
  std::map<std::int64_t, std::int64_t> flags{};
  std::optional<EndReason> end{};
};

struct ParsedPlan {
  std::optional<std::vector<PlanTest>> tests{};
  std::string error{};  // "line N: ..." when there are none
};
ParsedPlan parse_plan(std::string_view text);

// A test's run and how it came out: passed, or the first difference, where it is and the events up to it.
struct TestOutcome {
  bool passed = true;
  std::string failure{};  // UTF-8
  std::optional<PlayPlace> at{};
  std::vector<PlayEvent> transcript{};
};
// Runs the test; `observer` and `sink` (either may be null) also see the run, for coverage.
TestOutcome run_plan_test(PlayScenario& scenario, const CastTable& cast, const PlanTest& test,
                          RecordObserver* observer, EventSink* sink);
