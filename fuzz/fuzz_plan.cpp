// evkit test's plan reader: whatever bytes stand in a plan, reading them ends with tests or a fault
// with its line; every test read is well formed, and run against a small scenario it passes or fails
// with a transcript that is the start of its run. A test that expects what its own run did passes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "play/plan.h"
#include "play/transcript.h"

namespace {

const std::map<std::string, std::string> kScenario = {
    {"1.txt", "MSG \"Welcome\"\r\nSELECT \"Which way?\", \"Left\", 2, \"Right\", 3, \"Nowhere\", 9\r\n"},
    {"2.txt", "FLAGSET 1, 1\r\nIF (FLAG(2) == 1)\r\nMSG \"Never\"\r\nENDIF\r\nMSG \"Left\"\r\n"},
    {"3.txt", "FLAGADD 1, 2\r\nSELECT \"Again?\", \"Yes\", 1, \"No\", 4\r\nGOTO 4\r\n"},
    {"4.txt", "FLAGDIV 1, FLAG2\r\n"},
    {"1.csv", "1,0,10\r\n3,0,5\r\n"},
};

PlayScenario scenario() {
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, bytes] : kScenario) {
    inputs.push_back({path, input_kind(path)});
  }
  return PlayScenario(
      inputs, [](const std::string& path) -> std::optional<std::string> { return kScenario.at(path); });
}

// A test that expects what the run did: its messages, its scripts, its flags at the end and its end.
PlanTest expecting(PlanTest test, const std::vector<PlayEvent>& run) {
  test.says.clear();
  test.reaches.clear();
  test.never.clear();
  test.flags.clear();
  for (const PlayEvent& event : run) {
    if (event.kind == PlayEventKind::message) {
      test.says.push_back(event.lines.front());
    } else if (event.kind == PlayEventKind::script) {
      test.reaches.push_back(event.script);
    } else if (event.kind == PlayEventKind::flag) {
      test.flags[event.flag] = event.value;
    }
  }
  test.end = run.back().reason;
  return test;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ParsedPlan parsed = parse_plan(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.tests.has_value()) {
    if (!parsed.error.starts_with("line ")) {
      fuzz_failure("a plan's fault without its line: " + parsed.error, data, size);
    }
    return 0;
  }
  PlayScenario played = scenario();
  for (PlanTest test : *parsed.tests) {
    if (test.name.empty() || test.from.has_value() == test.area.has_value() || test.line < 1) {
      fuzz_failure("a test without a name, a line or one place to start", data, size);
    }
    test.settings.max_steps = std::min<std::int64_t>(test.settings.max_steps, 2000);
    const TestOutcome outcome = run_plan_test(played, CastTable(), test, nullptr, nullptr);
    if (outcome.passed != outcome.failure.empty()) {
      fuzz_failure("a test that passed with a failure, or failed without one", data, size);
    }
    if (outcome.transcript.empty()) {
      continue;  // a test that cannot start: no such area or row
    }
    if (outcome.transcript.front().kind != PlayEventKind::start) {
      fuzz_failure("a test's transcript does not begin with its start", data, size);
    }
    KeptEvents whole;
    PlanTest open = test;
    open.says.clear();
    open.reaches.clear();
    open.never.clear();
    open.flags.clear();
    open.end.reset();
    run_plan_test(played, CastTable(), open, nullptr, &whole);
    if (outcome.transcript.size() > whole.events.size() ||
        !std::equal(outcome.transcript.begin(), outcome.transcript.end(), whole.events.begin())) {
      fuzz_failure("a test's transcript is not the start of its run", data, size);
    }
    if (!run_plan_test(played, CastTable(), expecting(test, whole.events), nullptr, nullptr).passed) {
      fuzz_failure("a test that expects what its own run did fails", data, size);
    }
  }
  return 0;
}
