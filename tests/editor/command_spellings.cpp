// Prints every spelling of the command table, one a line, in the table's order: what the editor
// grammar's list of command names is compared with.

#include <cstdio>

#include "language/command_table.h"

int main() {
  for (const Command& command : command_table()) {
    std::printf("%.*s\n", static_cast<int>(command.spelling.size()), command.spelling.data());
  }
  return 0;
}
