// evkit play's transcript reader: whatever bytes stand in a transcript, reading them ends with a
// transcript or a fault; a transcript's answers replayed against a small scenario give a run whose own
// transcript, read back and replayed, reproduces that run event for event, with no change to show.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "play/transcript.h"

namespace {

// Choices that lead on, a GOTO after a SELECT, flag arithmetic with a division by a flag, a loop.
const std::map<std::string, std::string> kScenario = {
    {"12.txt",
     "NAME 2\r\nMSG \"a/b\"\r\nFLAGADD 1, 3\r\nIF (FLAG(1) > ITEM1(4))\r\nSE 1\r\nENDIF\r\n"
     "SELECT \"q\", \"x\", 13, \"y\", 14, \"z\", 12\r\n"},
    {"13.txt", "FLAGMUL 1, 7\r\nSELECT \"r\", \"u\", 12, \"v\", 15\r\nGOTO 14\r\n"},
    {"14.txt", "FLAGDIV 1, FLAG2\r\n"},
    {"15.txt", "FLAGSET 2, 1\r\nSELECT \"s\", \"again\", 12, \"on\", 14\r\n"},
};

std::vector<PlayEvent> run_of(const Transcript& transcript) {
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, bytes] : kScenario) {
    inputs.push_back({path, InputKind::script});
  }
  PlayScenario scenario(
      inputs, [](const std::string& path) -> std::optional<std::string> { return kScenario.at(path); });
  PlaySettings settings = transcript.settings;
  settings.max_steps = std::min<std::int64_t>(settings.max_steps, 2000);
  ListChooser chooser(transcript.answers);
  KeptEvents kept;
  play(scenario, settings, CastTable(), chooser, kept);
  return kept.events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ParsedTranscript parsed =
      parse_transcript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed.transcript.has_value()) {
    return 0;
  }
  const std::vector<PlayEvent> first = run_of(*parsed.transcript);
  std::string written;
  for (const PlayEvent& event : first) {
    written += event_json(event) + "\n";
  }
  const ParsedTranscript again = parse_transcript(written);
  if (!again.transcript.has_value()) {
    fuzz_failure("a run's own transcript cannot be read back: " + again.error, data, size);
  }
  if (again.transcript->events != first) {
    fuzz_failure("a run's own transcript reads back as other events", data, size);
  }
  const std::vector<PlayEvent> replayed = run_of(*again.transcript);
  if (replayed != first || !replay_changes(again.transcript->events, replayed).empty()) {
    fuzz_failure("the replay of a run's own transcript differs from the run", data, size);
  }
  return 0;
}
