#pragma once
// What evkit learns of the terminal it runs in: whether standard output is one, and the user's language.
// On Windows a console is given UTF-16 text (the streams are switched over while the object lives); a
// pipe or a file gets UTF-8.

#include <memory>
#include <string>

struct TerminalSetup {
  TerminalSetup();
  ~TerminalSetup();
  TerminalSetup(const TerminalSetup&) = delete;
  TerminalSetup& operator=(const TerminalSetup&) = delete;

  bool out_is_terminal = false;
  std::string locale;  // "ja_JP.UTF-8", "en_US", or the Windows UI language as "ja" / "en"; may be empty

 private:
  // On Windows, the console buffers of std::cout and std::cerr and the buffers they replaced.
  struct ConsoleStreams;
  std::unique_ptr<ConsoleStreams> console_;
};
