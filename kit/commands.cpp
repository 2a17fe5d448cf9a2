#include "kit/build_command.h"
#include "kit/check_command.h"
#include "kit/decompile_commands.h"
#include "kit/diff_command.h"
#include "kit/graph_command.h"
#include "kit/kit.h"
#include "kit/l10n_command.h"
#include "kit/lsp_command.h"
#include "kit/play_command.h"
#include "kit/report_command.h"
#include "kit/test_command.h"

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
  commands.push_back(make_play_command());
  commands.push_back(make_test_command());
  commands.push_back(make_l10n_command());
  commands.push_back(make_voice_command());
  commands.push_back(make_stats_command());
  return commands;
}
