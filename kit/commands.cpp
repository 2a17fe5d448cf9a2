/*
 * Pairs each subcommand's name with the function that makes the command, and hands the table out
 * as a span. A new command needs its header and one row here. The rows are constant data with
 * static storage, so the span stays valid for the whole run, and a name used twice stops the
 * build.
 */
#include <array>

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

namespace {

constexpr auto kCommands = std::to_array<KitCommandRow>({
    {.name = "check", .make = make_check_command},
    {.name = "explain", .make = make_explain_command},
    {.name = "lsp", .make = make_lsp_command},
    {.name = "build", .make = make_build_command},
    {.name = "decompile", .make = make_decompile_command},
    {.name = "roundtrip", .make = make_roundtrip_command},
    {.name = "dump", .make = make_dump_command},
    {.name = "docs", .make = make_docs_command},
    {.name = "graph", .make = make_graph_command},
    {.name = "report", .make = make_report_command},
    {.name = "diff", .make = make_diff_command},
    {.name = "git-setup", .make = make_git_setup_command},
    {.name = "play", .make = make_play_command},
    {.name = "test", .make = make_test_command},
    {.name = "l10n", .make = make_l10n_command},
    {.name = "voice", .make = make_voice_command},
    {.name = "stats", .make = make_stats_command},
});

// Takes j from past i, so no row is compared with itself and each pair is compared once: the 17
// rows make 136 pairs, compared while compiling.
constexpr bool names_are_unique() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
      if (kCommands[i].name == kCommands[j].name) {
        return false;
      }
    }
  }
  return true;
}
static_assert(names_are_unique(), "a line naming a command builds the first command of that name alone");

}  // namespace

std::span<const KitCommandRow> kit_commands() { return kCommands; }
