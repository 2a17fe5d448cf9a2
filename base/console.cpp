#include "base/console.h"

void StreamConsole::print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void StreamConsole::wait_for_enter() {
  // Reads up to the first letter, digit, line end, tab, blank or full-width space byte and keeps
  // nothing; a closed or ended input returns at once.
  [[maybe_unused]] int matched = std::fscanf(in_, "%*[^a-zA-z0-9\n\t \x81\x40]");
}
