#include <cstdlib>
#include <iostream>

#include "base/interrupt.h"
#include "base/memory.h"
#include "kit/kit.h"
#include "kit/terminal.h"

int main(int argc, char** argv) {
  // Blocks of 256 KB and more (a table's text, the check's buffers for it) are mapped for themselves and
  // given back when freed. Left to itself, glibc raises that threshold once such a block is freed, and
  // every checking thread then keeps the memory of the largest file it met in its own arena: the peak
  // grew with the cores (80 MB instead of 23 MB for the benchmark's folder on 15 cores).
  map_large_blocks_alone(std::size_t{256} << 10);
  // An interrupt removes the temporaries of the files being written, and a file size limit fails the
  // write instead of ending the process, as for the compiler.
  install_interrupt_handlers();
  TerminalSetup terminal;
  KitIo io{.out = std::cout,
           .err = std::cerr,
           .out_is_terminal = terminal.out_is_terminal,
           .locale = terminal.locale,
           .no_color = std::getenv("NO_COLOR") != nullptr,
           .in = &std::cin};
  return run_evkit(argc, argv, io);
}
