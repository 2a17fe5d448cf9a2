#pragma once
// The process's own console as the player's terminal: keys read one at a time without echo (termios on
// POSIX, the console API on Windows), text written to evkit's standard output.

#include <memory>
#include <ostream>

#include "play/interactive.h"

// Whether standard input is a terminal (a console on Windows).
bool input_is_terminal();

// Puts the console into key-at-a-time mode while it lives, and back as it was when it goes.
class ConsoleTerminal final : public PlayTerminal {
 public:
  explicit ConsoleTerminal(std::ostream& out);
  ~ConsoleTerminal() override;
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  void write(std::string_view text) override;
  int read_key() override;

 private:
  struct Saved;
  std::ostream& out_;
  std::unique_ptr<Saved> saved_;
};
