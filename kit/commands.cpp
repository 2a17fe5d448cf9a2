#include "kit/build_command.h"
#include "kit/kit.h"

std::vector<std::unique_ptr<KitCommand>> kit_commands() {
  std::vector<std::unique_ptr<KitCommand>> commands;
  commands.push_back(make_build_command());
  return commands;
}
