// The player in process: a source and its own compiled file play alike, and the terminal's keys (a fake
// terminal) go back one choice and quit.

#include <gtest/gtest.h>

#include <deque>

#include "decompile/decompile.h"
#include "play/interactive.h"
#include "play/transcript.h"

namespace {

// Script 12 ends in a choice between 13 and 14, 13 goes on to 14, and 14 names no next script.
// Answer 1 therefore plays 12, 13, 14 and answer 2 plays 12, 14. The keys serve as file paths, and
// the tests rely on the number in the name and on its four-character ending.
const std::map<std::string, std::string> kSources = {
    {"12.txt",
     "ADV\r\nBG2 7\r\nMSGN 3, \"one/two\"\r\nFLAGSET 5, 70000\r\nIF (FLAG(5) == 4464)\r\n"
     "IF (ITEM2(1, 2) >= 300)\r\nMSG \"no\"\r\nENDIF\r\nFLAGMOD 5, 1000\r\nENDIF\r\n"
     "SELECT \"q\", \"a\", 13, \"b\", 14\r\n"},
    {"13.txt", "CHILR 45, 2\r\nFADEIN 1, 2, 3\r\nGOTO 14\r\n"},
    {"14.txt", "FLAGSUB 5, FLAG5\r\nMSG \"end\"\r\n"},
};

std::vector<PlayEvent> played(const std::map<std::string, std::string>& files,
                              std::vector<std::int64_t> answers) {
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, bytes] : files) {
    inputs.push_back({path, input_kind(path)});
  }
  // The reader holds files by reference, which is enough because the scenario is local to this
  // call. at() throws on a path that is not in the map, so a request for a wrong file stops the
  // test instead of passing as a missing file.
  PlayScenario scenario(
      inputs, [&](const std::string& path) -> std::optional<std::string> { return files.at(path); });
  ListChooser chooser(std::move(answers));
  KeptEvents kept;
  play(scenario, {.start = 12}, CastTable(), chooser, kept);
  return kept.events;
}

TEST(Play, ASourceAndItsCompiledFilePlayAlike) {
  std::map<std::string, std::string> compiled;
  for (const auto& [path, source] : kSources) {
    const Compiled image = compile_source(FileKind::script, as_bytes(source));
    ASSERT_TRUE(image.ok) << path;
    // 12.txt becomes 12.dat. The number has to survive the renaming, since the start and the jumps
    // name scripts by number.
    compiled[path.substr(0, path.size() - 4) + ".dat"] = std::string(image.bytes.begin(), image.bytes.end());
  }
  // The two answers between them take both ways out of the choice, so all three scripts are
  // compared.
  for (const std::int64_t answer : {1, 2}) {
    std::vector<PlayEvent> from_sources = played(kSources, {answer});
    std::vector<PlayEvent> from_images = played(compiled, {answer});
    // This check is fatal because the loop below reads both vectors with one index.
    ASSERT_EQ(from_sources.size(), from_images.size());
    for (std::size_t i = 0; i < from_sources.size(); ++i) {
      // Only the places differ: a line of the source, an offset of the compiled file.
      EXPECT_EQ(from_sources[i].at.has_value(), from_images[i].at.has_value()) << i;
      // event_json prints the place, so it has to be cleared on both sides before the texts are
      // compared.
      from_sources[i].at.reset();
      from_images[i].at.reset();
      EXPECT_EQ(event_json(from_sources[i]), event_json(from_images[i])) << i;
    }
  }
  // BG2 is the three records the game gets; the flag keeps 70000's low 16 bits, 4464, but the IF's number
  // its low 8 bits, 112, so the IF does not hold and its whole block, the inner IF with it, is skipped.
  std::string events;
  for (const PlayEvent& event : played(kSources, {1})) {
    events += event_json(event) + "\n";
  }
  // The empty cast table gives the null name. The message of 14 still has speaker 3, set by the
  // MSGN in 12, and its FLAGSUB takes the flag from itself: 4464 - 4464 = 0.
  EXPECT_EQ(events, R"j({"event":"start","script":12,"set":[],"max_steps":100000}
{"event":"script","script":12}
{"event":"command","name":"ADV","parameters":[]}
{"event":"command","name":"MOSAICOUT","parameters":[8,30]}
{"event":"command","name":"BG","parameters":[7]}
{"event":"command","name":"MOSAICIN","parameters":[8,30]}
{"event":"message","speaker":3,"name":null,"lines":["one","two"],"at":{"file":"12.txt","line":3}}
{"event":"flag","flag":5,"value":4464}
{"event":"if","holds":false}
{"event":"choice","question":"q","answers":[{"text":"a","script":13},{"text":"b","script":14}]}
{"event":"chose","answer":1}
{"event":"next","script":13,"replaced":null}
{"event":"script","script":13}
{"event":"command","name":"CHILR","parameters":[45,2]}
{"event":"command","name":"FADEIN","parameters":[1,2,3]}
{"event":"next","script":14,"replaced":null}
{"event":"script","script":14}
{"event":"flag","flag":5,"value":0}
{"event":"message","speaker":3,"name":null,"lines":["end"],"at":{"file":"14.txt","line":2}}
{"event":"end","reason":"no-next","message":"the script ended with no next script"}
)j");
}

// Feeds the player a fixed string of keys, one character for each key press, and gathers all it
// writes in one growing string, so a test can search for what was shown at any point of the run.
class FakeTerminal final : public PlayTerminal {
 public:
  explicit FakeTerminal(std::string keys) : keys_(keys.begin(), keys.end()) {}
  void write(std::string_view text) override { screen += text; }
  int read_key() override {
    if (keys_.empty()) {
      // Stands for the end of the input. Without this check, front() on the empty deque would be
      // undefined behaviour.
      return -1;
    }
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::string screen;

 private:
  std::deque<char> keys_;
};

TEST(Play, TheTerminalGoesBackOneChoiceAndKeepsTheLastRunsAnswers) {
  std::vector<ScenarioInput> inputs;
  for (const auto& [path, bytes] : kSources) {
    inputs.push_back({path, InputKind::script});
  }
  PlayScenario scenario(
      inputs, [&](const std::string& path) -> std::optional<std::string> { return kSources.at(path); });
  // On at the first message, answer 2, back at 14's message, answer 1, on at 14's message, leave.
  FakeTerminal terminal("\n2b1\nq");
  KeptEvents transcript;
  EXPECT_EQ(play_at_terminal(scenario, {.start = 12}, CastTable(), terminal, transcript), EndReason::no_next);
  std::vector<std::int64_t> answers;
  for (const PlayEvent& event : transcript.events) {
    if (event.kind == PlayEventKind::chose) {
      answers.push_back(event.answer);
    }
  }
  // Answer 2 was given and then undone by b, so only the answer of the run that stood may be left
  // in the transcript.
  EXPECT_EQ(answers, std::vector<std::int64_t>{1});
  // No cast table names speaker 3, so the box shows its number. The two lines of the message are
  // followed by a blank row.
  EXPECT_NE(terminal.screen.find("| Name 3                               |\n"
                                 "+--------------------------------------+\n"
                                 "| one                                  |\n"
                                 "| two                                  |\n"
                                 "|                                      |\n"),
            std::string::npos)
      << terminal.screen;
  // Going back asks the question of script 12 again, directly below the notice.
  EXPECT_NE(terminal.screen.find("<< back one choice\n? q\n"), std::string::npos) << terminal.screen;
}

}  // namespace
