#include "kit/build_command.h"
#include "kit/check_command.h"
#include "kit/decompile_commands.h"
#include "kit/diff_command.h"
#include "kit/graph_command.h"
#include "kit/kit.h"
#include "kit/lsp_command.h"
#include "kit/report_command.h"

std::vector<std::unique_ptr<KitCommand>> kit_commands() {
  std::vector<std::unique_ptr<KitCommand>> commands;
  commands.push_back(make_check_command());
  commands.push_back(make_lsp_command());
  commands.push_back(make_build_command());
  commands.push_back(make_decompile_command());
  commands.push_back(make_roundtrip_command());
  commands.push_back(make_dump_command());
  commands.push_back(make_docs_command());
  commands.push_back(make_graph_command());
  commands.push_back(make_report_command());
  commands.push_back(make_diff_command());
  commands.push_back(make_git_setup_command());
  return commands;
}
