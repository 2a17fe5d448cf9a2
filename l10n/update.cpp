/*
 * Merges the translations of an old catalog into the entries of a current one. Each old entry is
 * given out at most once, in four rounds of matching, and the result is then built in the current
 * order. Translated old entries that no current entry took follow at the end as obsolete.
 */
#include "l10n/update.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// The script number of an identity ("12:3" gives "12").
std::string_view script_of(std::string_view identity) { return identity.substr(0, identity.find(':')); }

}  // namespace

Catalog update_catalog(const Catalog& old, const Catalog& current) {
  // The old entry each entry takes its translation from, found in rounds from the closest match: the
  // same identity and source, the same source in the same script (the text moved), the same identity
  // (the source changed), the same source anywhere.
  using Key = std::string (*)(const CatalogEntry&);
  const std::array<Key, 4> rounds{
      [](const CatalogEntry& entry) { return entry.identity + '\n' + entry.source; },
      [](const CatalogEntry& entry) { return std::string(script_of(entry.identity)) + '\n' + entry.source; },
      [](const CatalogEntry& entry) { return entry.identity; },
      [](const CatalogEntry& entry) { return entry.source; },
  };
  // Index of the last round above, whose matches come out fuzzy even with an equal source; it has
  // to follow any reordering of the rounds.
  constexpr std::size_t kAnywhere = 3;
  std::vector<bool> used(old.entries.size(), false);
  std::vector<std::optional<std::size_t>> taken(current.entries.size());
  std::vector<std::size_t> round_of(current.entries.size(), 0);
  for (std::size_t round = 0; round < rounds.size(); ++round) {
    // Rebuilt each round, so that entries taken earlier no longer compete. Obsolete entries are
    // not candidates.
    std::multimap<std::string, std::size_t> candidates;
    for (std::size_t i = 0; i < old.entries.size(); ++i) {
      if (!used[i] && !old.entries[i].obsolete) {
        candidates.emplace(rounds[round](old.entries[i]), i);
      }
    }
    for (std::size_t n = 0; n < current.entries.size(); ++n) {
      if (taken[n].has_value()) {
        continue;
      }
      const auto [first, last] = candidates.equal_range(rounds[round](current.entries[n]));
      for (auto it = first; it != last; ++it) {
        // Equal keys keep their insertion order, so a source standing twice in a script pairs off
        // first with first and second with second.
        if (!used[it->second]) {
          used[it->second] = true;
          taken[n] = it->second;
          round_of[n] = round;
          break;
        }
      }
    }
  }
  Catalog updated;
  updated.language = old.language;
  for (std::size_t n = 0; n < current.entries.size(); ++n) {
    CatalogEntry entry = current.entries[n];
    if (taken[n].has_value()) {
      const CatalogEntry& before = old.entries[*taken[n]];
      entry.target = before.target;
      const bool same_source = before.source == entry.source;
      // A move within one script does not by itself make an entry fuzzy. An entry without a
      // translation is not fuzzy.
      entry.fuzzy = !entry.target.empty() && (before.fuzzy || round_of[n] == kAnywhere || !same_source);
      // When "A" became "B", "A" is kept; with an unchanged source, a still fuzzy entry keeps the
      // older source it already carried.
      entry.previous_source = same_source ? before.previous_source : before.source;
      if (!entry.fuzzy) {
        entry.previous_source.clear();
      }
    }
    updated.entries.push_back(std::move(entry));
  }
  for (std::size_t i = 0; i < old.entries.size(); ++i) {
    if (!used[i] && !old.entries[i].target.empty()) {
      CatalogEntry gone = old.entries[i];
      gone.obsolete = true;
      updated.entries.push_back(std::move(gone));
    }
  }
  return updated;
}
