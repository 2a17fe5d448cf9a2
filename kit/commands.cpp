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
    {"check", make_check_command},
    {"explain", make_explain_command},
    {"lsp", make_lsp_command},
    {"build", make_build_command},
    {"decompile", make_decompile_command},
    {"roundtrip", make_roundtrip_command},
    {"dump", make_dump_command},
    {"docs", make_docs_command},
    {"graph", make_graph_command},
    {"report", make_report_command},
    {"diff", make_diff_command},
    {"git-setup", make_git_setup_command},
    {"play", make_play_command},
    {"test", make_test_command},
    {"l10n", make_l10n_command},
    {"voice", make_voice_command},
    {"stats", make_stats_command},
});

}  // namespace

std::span<const KitCommandRow> kit_commands() { return kCommands; }
