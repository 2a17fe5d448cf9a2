#pragma once
// The player at a terminal: message boxes laid out as the game lays them out (the speaker above, three
// lines), answers chosen by number, and keys to go back one choice, show the flags and quit. The
// terminal is an interface, so tests drive it with a fake; evkit gives it the platform's console.

#include <string_view>

#include "play/player.h"

class PlayTerminal {
 public:
  virtual ~PlayTerminal() = default;
  // Shows UTF-8 text.
  virtual void write(std::string_view text) = 0;
  // The next key pressed (its byte; Enter is '\n'), or -1 when the input has ended.
  virtual int read_key() = 0;
};

// Plays from the settings at the terminal until the user quits, the input ends, or a run ends and the
// user leaves it. Going back replays the answers before the last one and asks that question again. The
// events of the last run go to `transcript`; the return is how that run ended.
EndReason play_at_terminal(PlayScenario& scenario, const PlaySettings& settings, const CastTable& cast,
                           PlayTerminal& terminal, EventSink& transcript);

// Asks at the terminal which of the choice's answers to take (the area's script rows before a run).
ChoiceReply ask_at_terminal(const PlayEvent& choice, PlayTerminal& terminal);
