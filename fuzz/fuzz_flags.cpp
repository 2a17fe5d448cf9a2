// W026 against the player: the input writes three scripts of flag commands, conditions and jumps, and
// every path of them is played from each script. A condition W026 tells (no value the scripts give its
// flags makes it hold) must hold in no run.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "play/explore.h"
#include "scenario/cross_file.h"

namespace {

const std::vector<std::string> kComparisons = {"==", "<=", ">=", "<", ">"};

// A line from two bytes: what it is, then its numbers (flags 0 to 3, values 0 to 3, scripts 1 to 3).
std::string line(FuzzBytes& input) {
  const std::uint8_t kind = input.next();
  const std::uint8_t numbers = input.next();
  const std::string flag = std::to_string(numbers & 3);
  const std::string value = std::to_string((numbers >> 2) & 3);
  const std::string other = std::to_string((numbers >> 4) & 3);
  const std::string& comparison = kComparisons[(numbers >> 6) % kComparisons.size()];
  const std::string script = std::to_string(1 + (numbers >> 4) % 3);
  switch (kind % 9) {
    case 0:
    case 1:
      return "FLAGSET " + flag + ", " + value;
    case 2:
      return "FLAGADD " + flag + ", " + value;
    case 3:
      return "FLAGSET " + flag + ", FLAG" + other;
    case 4:
    case 5:
      return "IF (FLAG(" + flag + ") " + comparison + " " + value + ")";
    case 6:
      return "IF (FLAG(" + flag + ") " + comparison + " FLAG(" + other + "))";
    case 7:
      return "ENDIF";
    default:
      return "SELECT \"q\", \"a\", " + script + ", \"b\", " + std::to_string(1 + numbers % 3);
  }
}

// Every condition that held in a run, by file and line.
class HeldConditions final : public RecordObserver, public EventSink {
 public:
  void record(const PlayMoment& moment) override { place_ = {moment.script.path, moment.record.line}; }
  void event(const PlayEvent& event) override {
    if (event.kind == PlayEventKind::condition && event.holds) {
      held.insert(place_);
    }
  }
  std::set<std::pair<std::string, std::int32_t>> held;

 private:
  std::pair<std::string, std::int32_t> place_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes input{data, size};
  std::map<std::string, std::string> files;
  for (const char* path : {"1.txt", "2.txt", "3.txt"}) {
    std::string& text = files[path];
    const std::size_t lines = input.next() % 8;
    for (std::size_t i = 0; i < lines; ++i) {
      text += line(input) + "\r\n";
    }
  }
  ScenarioIndex index;
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, text] : files) {
    index.add_script(index_script(path, text));
    inputs.push_back({path, input_kind(path)});
  }
  CheckOptions options{.language = Language::english};
  options.warnings.apply("-Wcondition-never-holds");
  std::set<std::pair<std::string, std::int32_t>> told;
  for (const Diagnostic& diagnostic : cross_file_warnings(index, options)) {
    if (diagnostic.code == "W026") {
      told.insert({diagnostic.file, diagnostic.line});
    }
  }
  if (told.empty()) {
    return 0;
  }
  PlayScenario scenario(
      inputs, [&files](const std::string& path) -> std::optional<std::string> { return files.at(path); });
  HeldConditions watch;
  explore(scenario, {}, {.entries = {1, 2, 3}, .exhaustive = true, .depth = 6, .max_steps = 2000}, &watch,
          &watch);
  for (const auto& place : watch.held) {
    if (told.contains(place)) {
      fuzz_failure(
          "W026 told of a condition that held in a run: " + place.first + ":" + std::to_string(place.second),
          data, size);
    }
  }
  return 0;
}
