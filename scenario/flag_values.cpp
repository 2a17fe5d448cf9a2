/*
 * Gathers the numbers each flag is given and decides from them whether a comparison can come out
 * true. add() fills two stores, and of_flag() reads both, a flag in any_ overriding whatever
 * numbers it also has. can_hold() turns each operand into its list of values and tries them pair
 * by pair. Answers reflect only the writes added so far, so add them all before asking.
 */
#include "scenario/flag_values.h"

#include <algorithm>

namespace {

// The most pairs of values a comparison is tried on; past it, the condition is taken to hold.
constexpr std::size_t kMostPairs = std::size_t{1} << 16;

}  // namespace

void FlagValues::add(const FlagWrite& write) {
  if (write.value.has_value()) {
    numbers_[write.flag].insert(*write.value);
  } else {
    any_.insert(write.flag);
  }
}

std::optional<std::vector<std::int64_t>> FlagValues::of_flag(std::int32_t flag) const {
  if (any_.contains(flag)) {
    return std::nullopt;
  }
  std::set<std::int64_t> values{0};  // before any script sets it
  if (const auto found = numbers_.find(flag); found != numbers_.end()) {
    // The set sorts and drops repeats: writes of 5, 3 and 5 give 0, 3, 5.
    values.insert(found->second.begin(), found->second.end());
  }
  return std::vector<std::int64_t>(values.begin(), values.end());
}

std::optional<std::vector<std::int64_t>> FlagValues::of_operand(const ConditionOperand& operand) const {
  switch (operand.kind) {
    case OperandKind::number:
      return std::vector<std::int64_t>{operand.value};
    case OperandKind::flag:
      return of_flag(static_cast<std::int32_t>(operand.value));
    case OperandKind::item1:
    case OperandKind::item2:
    case OperandKind::item3:
      break;
  }
  return std::nullopt;
}

bool FlagValues::can_hold(const ConditionOperand& left, std::uint8_t comparison,
                          const ConditionOperand& right) const {
  const std::optional<std::vector<std::int64_t>> lefts = of_operand(left);
  const std::optional<std::vector<std::int64_t>> rights = of_operand(right);
  // 256 by 256 values make 65536 pairs and are still tried; 257 by 256 are not.
  if (!lefts || !rights || lefts->size() * rights->size() > kMostPairs) {
    return true;
  }
  return std::any_of(lefts->begin(), lefts->end(), [&](std::int64_t l) {
    return std::any_of(rights->begin(), rights->end(),
                       [&](std::int64_t r) { return comparison_holds(l, comparison, r); });
  });
}

std::vector<std::int32_t> flags_never_read(const std::set<std::int32_t>& set,
                                           const std::set<std::int32_t>& read) {
  std::vector<std::int32_t> unread;
  // Both ranges must be sorted, which std::set ensures.
  std::set_difference(set.begin(), set.end(), read.begin(), read.end(), std::back_inserter(unread));
  return unread;
}
