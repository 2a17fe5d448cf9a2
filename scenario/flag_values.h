#pragma once
// What the scripts of a scenario together can give their flags, wherever and in whatever order their
// lines run, and what follows from it: the conditions that no run can make hold, and the flags that are
// set but that nothing reads.
//
// A flag holds 0 until a script sets it, and only the scripts set flags (as the player assumes). The
// values a flag can hold are then 0 and every number a script sets it to, as long as every command that
// sets it gives a known number; one that gives anything else (the arithmetic, another flag's value)
// lets it hold any value. An item is the game's and can hold any value. So a condition that these
// values cannot make hold can hold in no run; one that they can make hold may still never hold, since
// the values are not tied to the paths that give them.
//
// It takes plain facts (what each command gives a flag, the operands of each condition), so that any
// summary of the scripts can feed it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "decompile/record_values.h"

// What one command does to a flag: gives it a known number, or a value no file tells.
struct FlagWrite {
  std::int32_t flag = 0;
  std::optional<std::int32_t> value{};  // none: any value
};

class FlagValues {
 public:
  void add(const FlagWrite& write);

  // The values the flag can hold, in order; none when it can hold any.
  std::optional<std::vector<std::int64_t>> of_flag(std::int32_t flag) const;

  // The values an operand of a condition can have, in order; none when it can have any.
  std::optional<std::vector<std::int64_t>> of_operand(const ConditionOperand& operand) const;

  // Whether some values of the two operands make the comparison hold.
  bool can_hold(const ConditionOperand& left, std::uint8_t comparison, const ConditionOperand& right) const;

 private:
  std::map<std::int32_t, std::set<std::int64_t>> numbers_;  // the known numbers each flag is set to
  std::set<std::int32_t> any_;                              // the flags that can hold any value
};

// Of the flags set and the flags read (by a condition, or as an operand of the arithmetic), those set
// and never read, in order.
std::vector<std::int32_t> flags_never_read(const std::set<std::int32_t>& set,
                                           const std::set<std::int32_t>& read);
