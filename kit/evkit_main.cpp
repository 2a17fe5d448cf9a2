/*
 * Binds the standard streams, the terminal's findings and NO_COLOR (set counts, even when empty)
 * into one KitIo for run_evkit, whose result becomes the exit status.
 */
#include <cstdlib>
#include <iostream>

#include "kit/kit.h"
#include "kit/terminal.h"

int main(int argc, char** argv) {
  TerminalSetup terminal;
  KitIo io{.out = std::cout,
           .err = std::cerr,
           .out_is_terminal = terminal.out_is_terminal,
           .locale = terminal.locale,
           .no_color = std::getenv("NO_COLOR") != nullptr};
  return run_evkit(argc, argv, io);
}
