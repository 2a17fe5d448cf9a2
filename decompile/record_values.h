#pragma once
// What a record of a compiled script says, read through its command's layout: the values of the line's
// parameters as the record keeps them, its texts, a choice's answers and a condition's operands. The
// index of a scenario reads records through it, and so may any tool that runs or compares scripts.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "language/command_table.h"

struct ConditionOperand {
  OperandKind kind = OperandKind::number;
  std::int64_t value = 0;
  std::int64_t second = 0;  // the second value of ITEM2 and ITEM3; 0 for the others
};

struct ChoiceAnswer {
  std::string_view text{};  // CP932, as the record holds it
  std::int64_t script = 0;
};

struct RecordValues {
  // Each number of the line as the record keeps it, by the parameter's place in the line: the fields'
  // parameters, the flag and operand of the flag arithmetic, MSGN's name.
  std::array<std::int64_t, kMaxParameters> parameters{};
  bool operand_is_flag = false;  // the flag arithmetic: the operand names a flag (FLAGn)
  std::string_view text{};       // a message's text, a choice's question (CP932)
  std::vector<ChoiceAnswer> answers{};
  std::array<ConditionOperand, 2> operands{};  // a condition's left and right
  std::uint8_t comparison = 0;                 // a condition's: == 0, <= 1, >= 2, < 3, > 4
};

// Whether a condition's comparison holds between the values of its left and right operands.
bool comparison_holds(std::int64_t left, std::uint8_t comparison, std::int64_t right);

// The values of a well-formed record of the command's line (one the compiler wrote, or the decompiler
// read back): `record` holds its bytes from its opcode on (MSGN's and BG2's every record).
RecordValues record_values(const Command& command, std::span<const unsigned char> record);

// The bytes of the records that a line of the command wrote at the start of `bytes`, which runs on to the
// end of a well-formed image.
std::size_t record_length(const Command& command, std::span<const unsigned char> bytes);
