#pragma once
// A run's events written down: one JSON object a line (the transcript, which --replay reads back), or
// text for a person. And a transcript read back, to replay its choices against the scenario as it is
// now and show where the text or the path has changed since.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "play/player.h"

// The JSON line of an event, without its line end.
std::string event_json(const PlayEvent& event);

// The event of a JSON line, or why it is none.
struct ParsedEvent {
  std::optional<PlayEvent> event{};
  std::string error{};
};
ParsedEvent parse_event_json(std::string_view line);

// The event as the text transcript shows it: lines ending in LF (none for an event it does not show).
// `cast` names the speakers.
std::string event_text(const PlayEvent& event, const CastTable& cast);

// A preset given as NAME=VALUE: FLAG(n)=v sets a flag (0 to 65535), ITEM1(n)=v, ITEM2(n, m)=v and
// ITEM3(n, m)=v an item's value. The fault, worded for the user, or nothing when it was applied.
std::optional<std::string> apply_setting(std::string_view text, PlaySettings& settings);
// Every preset of the settings in that form, in order: the flags, then the items.
std::vector<std::string> setting_texts(const PlaySettings& settings);

// A transcript read back: the settings of its run, its answers in order and all its events.
struct Transcript {
  PlaySettings settings{};
  std::vector<std::int64_t> answers{};
  std::vector<PlayEvent> events{};
};
struct ParsedTranscript {
  std::optional<Transcript> transcript{};
  std::string error{};  // "line N: ..." when it is none
};
ParsedTranscript parse_transcript(std::string_view text);

// Gives the answers of a list in turn; none once they are used up.
class ListChooser final : public Chooser {
 public:
  explicit ListChooser(std::vector<std::int64_t> answers) : answers_(std::move(answers)) {}
  ChoiceReply choose(const PlayEvent&) override;

 private:
  std::vector<std::int64_t> answers_{};
  std::size_t next_ = 0;
};

// Answers at random, the same for a seed on every platform (splitmix64, reduced by the answer count).
class RandomChooser final : public Chooser {
 public:
  explicit RandomChooser(std::uint64_t seed) : state_(seed) {}
  ChoiceReply choose(const PlayEvent& choice) override;

 private:
  std::uint64_t state_{};
};

// Keeps every event.
class KeptEvents final : public EventSink {
 public:
  void event(const PlayEvent& event) override { events.push_back(event); }
  std::vector<PlayEvent> events{};
};

// How a replayed run differs from its transcript: an event whose text changed (same kind, same place in
// the run), then, from the first event that is of another kind or leads elsewhere, that the path changed.
struct ReplayChange {
  bool path = false;               // the path differs from here on
  std::size_t index = 0;           // of the event in the new run
  std::optional<PlayEvent> was{};  // the transcript's event there (none past its end)
};
std::vector<ReplayChange> replay_changes(const std::vector<PlayEvent>& was,
                                         const std::vector<PlayEvent>& now);

// The change as a JSON line ({"event":"changed",...} or {"event":"path-changed",...}) and as text.
std::string change_json(const ReplayChange& change);
std::string change_text(const ReplayChange& change, const CastTable& cast);
