#pragma once
// evkit l10n (extract, merge, update), evkit voice and evkit stats: a scenario's texts for translators
// and voice directors.

#include <memory>

#include "kit/kit.h"

std::unique_ptr<KitCommand> make_l10n_command();
std::unique_ptr<KitCommand> make_voice_command();
std::unique_ptr<KitCommand> make_stats_command();
