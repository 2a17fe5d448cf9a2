/*
 * Lets a user walk through a scenario at a terminal and take back answers. play_at_terminal makes
 * a new TerminalRun for each attempt and hands it to play as both the chooser and the event sink,
 * so one object shows events, reads keys and answers choices. Going back undoes nothing: the
 * scenario is run again from its start with the last answer dropped, silently up to the next open
 * question. That works because the same settings and answers lead along the same path. When the
 * user leaves, the kept events of the last run are passed to the transcript.
 */
#include "play/interactive.h"

#include <algorithm>

#include "play/transcript.h"
#include "text/codec.h"

namespace {

// A message line holds at most 35 bytes of CP932, as many columns as a terminal gives them.
constexpr std::size_t kBoxWidth = 36;
constexpr std::string_view kKeys = "  [Enter] on   [b] back one choice   [f] flags   [q] quit\n";

std::string rule() { return "+" + std::string(kBoxWidth + 2, '-') + "+\n"; }

// Pads by CP932 bytes, not UTF-8 bytes, so a double-byte character counts as two columns. A line
// of 10 columns gets 26 spaces; one over 36 gets none and pushes the right border out.
std::string boxed(std::string_view line) {
  const std::size_t columns = utf8_to_cp932(line).bytes.size();
  return "| " + std::string(line) + std::string(kBoxWidth - std::min(columns, kBoxWidth), ' ') + " |\n";
}

std::string message_box(const PlayEvent& message, const CastTable& cast) {
  std::string box = rule();
  if (message.speaker.has_value()) {
    box += boxed(cast.display_name(static_cast<std::int32_t>(*message.speaker))) + rule();
  }
  // A box has at least three text rows, so short messages keep the same height; longer ones make
  // it grow.
  for (std::size_t i = 0; i < std::max<std::size_t>(message.lines.size(), 3); ++i) {
    box += boxed(i < message.lines.size() ? message.lines[i] : "");
  }
  return box + rule();
}

std::string flags_text(const std::map<std::int64_t, std::int64_t>& flags) {
  if (flags.empty()) {
    return "  every flag is 0\n";
  }
  std::string text = " ";
  for (const auto& [flag, value] : flags) {
    text += " FLAG(" + std::to_string(flag) + ")=" + std::to_string(value);
  }
  return text + "\n";
}

// One run at the terminal: the answers already given are replayed without showing anything, then the
// events are shown and the user answers.
class TerminalRun final : public Chooser, public EventSink {
 public:
  // With `resume`, nothing is shown before the question after the replayed answers.
  TerminalRun(PlayTerminal& terminal, const CastTable& cast, const std::vector<std::int64_t>& answers,
              const PlaySettings& settings, bool resume)
      : terminal_(terminal), cast_(cast), replay_(answers), quiet_(resume) {
    for (const auto& [flag, value] : settings.flags) {
      if (value != 0) {
        flags_[flag] = value;
      }
    }
  }

  ChoiceReply choose(const PlayEvent& choice) override {
    // A back or quit pressed at a message waits here: event() cannot stop the player, so the run
    // goes on unseen until its next choice and ends there.
    if (pending_.kind != ChoiceReply::Kind::answer) {
      return pending_;
    }
    if (replayed_ < replay_.size()) {
      return {.kind = ChoiceReply::Kind::answer, .answer = replay_[replayed_++]};
    }
    ChoiceReply reply = ask(choice);
    if (reply.kind == ChoiceReply::Kind::answer) {
      given_.push_back(reply.answer);
    }
    return reply;
  }

  void event(const PlayEvent& event) override {
    kept_.event(event);
    // Kept up to date even while quiet, so that [f] after a replay shows the flags the replayed
    // part left.
    if (event.kind == PlayEventKind::flag) {
      if (event.value == 0) {
        flags_.erase(event.flag);
      } else {
        flags_[event.flag] = event.value;
      }
    }
    // choices_seen_ counts from 0, so with two answers to replay the third choice is the one that
    // turns output on, before its text is written below.
    if (event.kind == PlayEventKind::choice && choices_seen_++ == replay_.size()) {
      quiet_ = false;
    }
    if (!live() || pending_.kind != ChoiceReply::Kind::answer) {
      return;
    }
    switch (event.kind) {
      case PlayEventKind::message:
        terminal_.write(message_box(event, cast_));
        wait(true);
        break;
      case PlayEventKind::choice:
        terminal_.write(event_text(event, cast_));
        break;
      case PlayEventKind::end:
        if (event.reason != EndReason::quit) {
          terminal_.write(event_text(event, cast_));
        }
        break;
      default:
        terminal_.write(event_text(event, cast_));
        break;
    }
  }

  // After the run: what the user wants (back, or quit), asked when the run ended by itself.
  ChoiceReply::Kind after_end() {
    // A back or quit already pressed during the run decides, without a second question.
    if (pending_.kind != ChoiceReply::Kind::answer) {
      return pending_.kind;
    }
    terminal_.write("  [b] back one choice   [q] quit\n");
    for (;;) {
      const int key = terminal_.read_key();
      if (key == 'b') {
        return ChoiceReply::Kind::back;
      }
      if (key == -1 || key == 'q' || key == '\n' || key == '\r') {
        return ChoiceReply::Kind::quit;
      }
    }
  }

  // Every answer of the run: the replayed ones, then those given.
  std::vector<std::int64_t> answers() const {
    std::vector<std::int64_t> all(replay_.begin(), replay_.begin() + static_cast<std::ptrdiff_t>(replayed_));
    all.insert(all.end(), given_.begin(), given_.end());
    return all;
  }

  const std::vector<PlayEvent>& events() const { return kept_.events; }

 private:
  bool live() const { return !quiet_ && replayed_ >= replay_.size(); }

  // Waits at a message for Enter, or another key that means something.
  void wait(bool at_message) {
    terminal_.write(kKeys);
    for (;;) {
      const int key = terminal_.read_key();
      if (key == -1 || key == 'q') {
        pending_ = {.kind = ChoiceReply::Kind::quit};
        return;
      }
      if (key == 'b') {
        pending_ = {.kind = ChoiceReply::Kind::back};
        return;
      }
      if (key == 'f') {
        terminal_.write(flags_text(flags_));
      } else if (at_message && (key == '\n' || key == '\r' || key == ' ')) {
        return;
      }
    }
  }

  ChoiceReply ask(const PlayEvent& choice) {
    ChoiceReply reply = ask_at_terminal(choice, terminal_, flags_);
    if (reply.kind != ChoiceReply::Kind::answer) {
      pending_ = reply;
    }
    return reply;
  }

 public:
  static ChoiceReply ask_at_terminal(const PlayEvent& choice, PlayTerminal& terminal,
                                     const std::map<std::int64_t, std::int64_t>& flags) {
    const std::size_t count = choice.answers.size();
    terminal.write("  answer 1 to " + std::to_string(count) + (count > 9 ? " and Enter" : "") +
                   "   [b] back one choice   [f] flags   [q] quit\n");
    std::int64_t typed = 0;
    for (;;) {
      const int key = terminal.read_key();
      if (key == -1 || key == 'q') {
        return {.kind = ChoiceReply::Kind::quit};
      }
      if (key == 'b') {
        return {.kind = ChoiceReply::Kind::back};
      }
      if (key == 'f') {
        terminal.write(flags_text(flags));
      } else if (key >= '0' && key <= '9') {
        typed = typed * 10 + (key - '0');
        // With 12 answers, 3 is taken at once because 30 is over 12, while 1 waits for a second
        // digit or Enter. 1 then 5 makes 15, which is out of range, so typing starts afresh.
        if (count <= 9 || typed * 10 > static_cast<std::int64_t>(count)) {
          if (typed >= 1 && typed <= static_cast<std::int64_t>(count)) {
            return {.kind = ChoiceReply::Kind::answer, .answer = typed};
          }
          typed = 0;
        }
      } else if ((key == '\n' || key == '\r') && typed >= 1 && typed <= static_cast<std::int64_t>(count)) {
        return {.kind = ChoiceReply::Kind::answer, .answer = typed};
      }
    }
  }

 private:
  PlayTerminal& terminal_;
  const CastTable& cast_;
  std::vector<std::int64_t> replay_;
  // How many of replay_ have been handed out; choose() gives them in order before it asks the
  // user.
  std::size_t replayed_ = 0;
  bool quiet_ = false;
  std::size_t choices_seen_ = 0;
  std::vector<std::int64_t> given_;
  // Kind answer means that nothing is pending; back or quit silences the output and is returned at
  // the next choice.
  ChoiceReply pending_{.kind = ChoiceReply::Kind::answer};
  std::map<std::int64_t, std::int64_t> flags_;
  KeptEvents kept_;
};

}  // namespace

ChoiceReply ask_at_terminal(const PlayEvent& choice, PlayTerminal& terminal) {
  // The choice is asked outside a run, so there is neither a cast nor a flag state: [f] reports
  // every flag as 0.
  terminal.write(event_text(choice, CastTable()));
  return TerminalRun::ask_at_terminal(choice, terminal, {});
}

EndReason play_at_terminal(PlayScenario& scenario, const PlaySettings& settings, const CastTable& cast,
                           PlayTerminal& terminal, EventSink& transcript) {
  std::vector<std::int64_t> answers;
  bool resume = false;
  for (;;) {
    TerminalRun run(terminal, cast, answers, settings, resume);
    const EndReason reason = play(scenario, settings, cast, run, run);
    const ChoiceReply::Kind wanted = run.after_end();
    if (wanted == ChoiceReply::Kind::back) {
      // Pressing b at the second question leaves one answer, which is dropped, so the first
      // question comes again. With no answers the run restarts silently up to its first choice.
      answers = run.answers();
      if (!answers.empty()) {
        answers.pop_back();
      }
      terminal.write("<< back one choice\n");
      resume = true;
      continue;
    }
    for (const PlayEvent& event : run.events()) {
      transcript.event(event);
    }
    return reason;
  }
}
