// The conditional blocks: IF with its condition, and ENDIF. The line compiler compares their totals
// after the last line; their order and nesting are the game's business.

#include <algorithm>
#include <array>
#include <cstdint>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

// An operand written as a call: its name with the "(" directly behind it, one number or two.
struct CallForm {
  std::string_view name;
  std::uint8_t kind = 0;
  bool two_numbers = false;  // then both values are 8-bit; a single number is 16-bit
  MessageCode no_number = 0;
  MessageCode no_comma = 0;
};

constexpr std::array<CallForm, 4> kCallForms = {{
    {.name = kOperandCalls[1], .kind = 1, .no_number = 203},
    {.name = kOperandCalls[2], .kind = 2, .no_number = 204},
    {.name = kOperandCalls[3], .kind = 3, .two_numbers = true, .no_number = 205, .no_comma = 206},
    {.name = kOperandCalls[4], .kind = 4, .two_numbers = true, .no_number = 207, .no_comma = 208},
}};

// In the order they are tested; the index is the operator's number in the record.
constexpr std::array<std::string_view, 5> kOperators = {"==", "<=", ">=", "<", ">"};

struct Operand {
  MessageCode error = 0;
  std::uint8_t kind = 0;  // 0 a number
  std::uint16_t value = 0;
  std::uint8_t second_value = 0;
  std::size_t cursor =
      0;  // the operand's last byte: its last digit, or its call's ")"; for an error, where it lies
};

Operand read_call(std::string_view line, std::size_t at, const CallForm& form) {
  const std::size_t number = skip_blanks(line, at + form.name.size());
  if (!is_digit(first_byte(line.substr(number)))) {
    return Operand{.error = form.no_number, .cursor = number};
  }
  const std::int32_t value = decimal_value(line.substr(number));
  // Stray ")" before the first "(" can let a call without its own ")" through the count.
  const std::size_t closing = find_on_line(line, ')', number);
  if (closing == kNotOnLine) {
    return Operand{.error = code::condition_not_enclosed, .cursor = at};
  }
  Operand operand{.kind = form.kind, .value = low16(value), .cursor = closing};
  if (form.two_numbers) {
    const std::size_t comma = find_on_line(line, ',', number);
    if (comma == kNotOnLine || comma > closing) {
      return Operand{.error = form.no_comma, .cursor = closing};
    }
    const std::size_t second = skip_blanks(line, comma + 1);
    if (!is_digit(first_byte(line.substr(second)))) {
      return Operand{.error = form.no_number, .cursor = second};
    }
    operand.value = low8(value);
    operand.second_value = low8(decimal_value(line.substr(second)));
  }
  return operand;
}

// Reads the operand that follows the cursor, after blanks.
Operand read_operand(std::string_view line, std::size_t cursor) {
  const std::size_t at = skip_blanks(line, cursor + 1);
  const std::string_view rest = line.substr(at);
  if (is_digit(first_byte(rest))) {
    std::size_t last = at;
    while (last + 1 < line.size() && is_digit(line[last + 1])) {
      ++last;
    }
    return Operand{.value = low8(decimal_value(rest)), .cursor = last};
  }
  for (const CallForm& form : kCallForms) {
    if (rest.starts_with(form.name)) {
      return read_call(line, at, form);
    }
  }
  return Operand{.error = code::condition_unknown_operand, .cursor = at};
}

struct Operator {
  std::uint8_t number = 0;
  std::size_t cursor = 0;
};

// Without an operator the comparison is an equality and the cursor stays, so the right operand is read
// from the same place.
Operator read_operator(std::string_view line, std::size_t cursor) {
  const std::size_t at = skip_blanks(line, cursor + 1);
  for (std::size_t i = 0; i < kOperators.size(); ++i) {
    if (line.substr(at).starts_with(kOperators[i])) {
      return Operator{.number = static_cast<std::uint8_t>(i), .cursor = at + kOperators[i].size() - 1};
    }
  }
  return Operator{.cursor = cursor};
}

}  // namespace

// IF (left operator right)
//   ->  +0 u8 53  +1 u8 left kind  +2 u8 right kind  +3 u8 operator  +4 u16 left value
//       +6 u16 right value  +8 u8 left second value  +9 u8 right second value
// Operands: a number (kind 0, its low 8 bits), FLAG(n) (1), ITEM1(n) (2), ITEM2(a, b) (3), ITEM3(a, b) (4);
// a call of two numbers keeps the low 8 bits of each. Operators: == 0, <= 1, >= 2, < 3, > 4.
// The start line is logged only once the condition has been read.
MessageCode encode_if(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::string_view line = current_line(parameters);
  const std::size_t opening = line.find('(');
  if (opening == std::string_view::npos || line.find(')') == std::string_view::npos) {
    return refuse(run, parameters, code::condition_not_enclosed, Failure::kNoParameter, 0);
  }
  if (std::count(line.begin(), line.end(), '(') != std::count(line.begin(), line.end(), ')')) {
    return refuse(run, parameters, code::condition_unbalanced_parentheses, Failure::kNoParameter, 0);
  }
  const Operand left = read_operand(line, opening);
  if (left.error != 0) {
    return refuse(run, parameters, left.error, 0, left.cursor);
  }
  const Operator comparison = read_operator(line, left.cursor);
  const Operand right = read_operand(line, comparison.cursor);
  if (right.error != 0) {
    return refuse(run, parameters, right.error, 2, right.cursor);
  }
  log_start_line(run, command);
  const std::array<std::uint8_t, 9> operands = {
      left.kind,
      right.kind,
      comparison.number,
      static_cast<std::uint8_t>(left.value & 0xFF),
      static_cast<std::uint8_t>(left.value >> 8),
      static_cast<std::uint8_t>(right.value & 0xFF),
      static_cast<std::uint8_t>(right.value >> 8),
      left.second_value,
      right.second_value,
  };
  emit_bytes_command(run.image, opcode(command.id), operands);
  ++run.flags.if_count;
  return command.success;
}

// ENDIF  ->  +0 u8 54
// Whatever follows the name is ignored.
MessageCode encode_endif(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  emit_bytes_command(run.image, opcode(command.id), {});
  ++run.flags.endif_count;
  return command.success;
}
