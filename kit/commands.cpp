#include "kit/kit.h"

std::vector<std::unique_ptr<KitCommand>> kit_commands() {
  std::vector<std::unique_ptr<KitCommand>> commands;
  return commands;
}
