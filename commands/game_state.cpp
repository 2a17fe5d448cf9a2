// The commands that change the state of the game: money, items, the date, the party, friendship and
// FQPARAM values, deliveries, quests and rumours. (AREA, BATTLE, MINIGAME, ALCHEMY, BATTLETUTORIAL, RESULT
// and GCHANCE have the shared shapes of commands/shapes.cpp.)

#include <array>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

constexpr std::int32_t kMoneyLimit = 100000000;

constexpr std::int32_t kItemThirdLimit = 99;

// The operand bytes of a record appended through emit_bytes_command, each number cut to its field's
// width and stored little-endian.
struct OperandBytes {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t count = 0;
};

void add_field(OperandBytes& operands, std::int32_t value, std::uint8_t width) {
  operands.bytes[operands.count++] = low8(value);
  if (width == 2) {
    operands.bytes[operands.count++] = static_cast<std::uint8_t>(low16(value) >> 8);
  }
}

std::span<const std::uint8_t> view(const OperandBytes& operands) {
  return std::span<const std::uint8_t>(operands.bytes).first(operands.count);
}

}  // namespace

// MONEY amount, MONEY2 amount  ->  +0 u8 19  +1 u8 money_selector  +2 s32 amount
// The amount may begin with "-" and lies from -100000000 to 100000000; a lone "-" is 0.
MessageCode encode_money(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  const char first = first_byte(parameters);
  if (!is_digit(first) && first != '-') {
    return code::money_not_a_number;
  }
  const std::int32_t amount = decimal_value(parameters);
  if (amount < -kMoneyLimit || amount > kMoneyLimit) {
    return code::money_out_of_range;
  }
  begin_record(run.image, 6);
  put_u8(run.image, opcode(command.id));
  put_u8(run.image, run.selectors.money_selector);
  put_u32le(run.image, static_cast<std::uint32_t>(amount));
  end_record(run.image);
  return command.success;
}

// ITEM first, second, third  ->  +0 u8 20  +1 u16 first  +3 u8 second  +4 s8 third
// The first is at most 65535, the third from -99 to 99; the second is read as it stands, without a test
// (blanks and a sign are taken, no digits give 0).
MessageCode encode_item(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (!is_digit(first_byte(parameters))) {
    return code::item_not_a_number;
  }
  const std::int32_t first = decimal_value(parameters);
  if (first > 0xFFFF) {
    return code::item_first_above_65535;
  }
  const std::size_t first_comma = find_on_line(parameters, ',');
  if (first_comma == kNotOnLine) {
    return code::item_no_separator;
  }
  const std::int32_t second = decimal_value(parameters.substr(first_comma + 1));
  const std::size_t second_comma = find_on_line(parameters, ',', first_comma + 1);
  if (second_comma == kNotOnLine) {
    return code::item_too_few_parameters;
  }
  const std::string_view third_text = parameters.substr(skip_blanks(parameters, second_comma + 1));
  if (!is_digit(first_byte(third_text)) && first_byte(third_text) != '-') {
    return code::item_not_a_number;
  }
  const std::int32_t third = decimal_value(third_text);
  if (third < -kItemThirdLimit || third > kItemThirdLimit) {
    return code::item_third_out_of_range;
  }
  begin_record(run.image, 5);
  put_u8(run.image, opcode(command.id));
  put_u16le(run.image, low16(first));
  put_u8(run.image, low8(second));
  put_u8(run.image, low8(third));
  end_record(run.image);
  return command.success;
}

// DATEADD ...  ->  no record
// The command is on hold: refused in ADV mode, and outside it like every command that needs ADV mode.
MessageCode encode_dateadd(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  return run.flags.adv_mode == 0 ? code::adv_mode_needed : code::on_hold;
}

// JOIN value, LEAVE value  ->  +0 u8 42  +1 u8 party_selector  +2 u8 value
MessageCode encode_party(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  const std::array<std::uint8_t, 2> operands{run.selectors.party_selector, low8(decimal_value(parameters))};
  return emit_result_code(emit_bytes_command(run.image, opcode(command.id), operands, parameters),
                          code::party_not_a_number, command.success);
}

// FRIENDSHIPSET/ADD/SUB first, second  ->  +0 u8 50  +1 u8 first  +2 u8 second  +3 u8 amount_mode_selector
// FQPARAMSET/ADD/SUB first, second     ->  +0 u8 61  +1 u8 first  +2 u16 second  +4 u8 amount_mode_selector
// The second parameter is read first, before the start line; the first must then be a number up to 255.
// The row gives the codes and the width of the second parameter's field.
MessageCode encode_amount(std::string_view parameters, ScriptRun& run, const Command& command) {
  const Parameter second = next_parameter(parameters, 0, command.no_separator, command.not_a_number);
  if (second.error != 0) {
    return second.error;
  }
  log_start_line(run, command);
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), command.first_width);
  add_field(operands, second.value, command.second_width);
  add_field(operands, run.selectors.amount_mode_selector, 1);
  return emit_result_code(emit_bytes_command(run.image, opcode(command.id), view(operands), parameters),
                          command.not_a_number, command.success);
}

// DELIVERYSELECT first, second  ->  +0 u8 55  +1 u16 first  +3 u8 second
// The first parameter's digit is tested before the comma is looked for; the start line follows the
// checks. A later DELIVERYITEMSUB without parameters refers to this delivery.
MessageCode encode_delivery_select(std::string_view parameters, ScriptRun& run, const Command& command) {
  if (!is_digit(first_byte(parameters))) {
    return code::delivery_select_not_a_number;
  }
  const Parameter second =
      next_parameter(parameters, 0, code::delivery_select_no_separator, code::delivery_select_not_a_number);
  if (second.error != 0) {
    return second.error;
  }
  log_start_line(run, command);
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), 2);
  add_field(operands, second.value, 1);
  emit_bytes_command(run.image, opcode(command.id), view(operands), std::nullopt);
  run.flags.delivery_select_active = 1;
  return command.success;
}

// DELIVERYITEMSUB first, second  ->  +0 u8 56  +1 u8 1  +2 u16 first  +4 u8 second
// DELIVERYITEMSUB                ->  +0 u8 56  +1 u8 0  +2 u16 0      +4 u8 0
// A line without a comma has the second form, whatever else it holds, and needs a DELIVERYSELECT since
// the last DELIVERYITEMSUB. The start line follows the checks.
MessageCode encode_delivery_item_sub(std::string_view parameters, ScriptRun& run, const Command& command) {
  OperandBytes operands;
  if (find_on_line(parameters, ',') == kNotOnLine) {
    if (run.flags.delivery_select_active != 1) {
      return code::delivery_item_sub_no_select;
    }
    add_field(operands, 0, 1);
    add_field(operands, 0, 2);
    add_field(operands, 0, 1);
  } else {
    if (!is_digit(first_byte(parameters))) {
      return code::delivery_item_sub_not_a_number;
    }
    // The comma is on the line, so only the digit behind it is left to test.
    const Parameter second = next_parameter(parameters, 0, code::delivery_item_sub_not_a_number,
                                            code::delivery_item_sub_not_a_number);
    if (second.error != 0) {
      return second.error;
    }
    add_field(operands, 1, 1);
    add_field(operands, decimal_value(parameters), 2);
    add_field(operands, second.value, 1);
  }
  log_start_line(run, command);
  emit_bytes_command(run.image, opcode(command.id), view(operands), std::nullopt);
  run.flags.delivery_select_active = 0;
  return command.success;
}

// QUESTSET first, second  ->  +0 u8 57  +1 u16 first  +3 u8 second
// QUESTCANCEL first       ->  +0 u8 58  +1 u16 first
// RUMORSET first, second  ->  +0 u8 59  +1 u8 first   +2 u8 second
// RUMORCANCEL first       ->  +0 u8 60  +1 u8 first
// The two-number forms look for the comma before they test the first digit; no number has a range test.
// The start line follows the checks. The row gives the codes and the field widths (no second width for
// the one-number forms).
MessageCode encode_quest_rumor(std::string_view parameters, ScriptRun& run, const Command& command) {
  const bool has_second = command.second_width != 0;
  if (has_second && find_on_line(parameters, ',') == kNotOnLine) {
    return command.no_separator;
  }
  if (!is_digit(first_byte(parameters))) {
    return command.not_a_number;
  }
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), command.first_width);
  if (has_second) {
    const Parameter second = next_parameter(parameters, 0, command.no_separator, command.not_a_number);
    if (second.error != 0) {
      return second.error;
    }
    add_field(operands, second.value, command.second_width);
  }
  log_start_line(run, command);
  emit_bytes_command(run.image, opcode(command.id), view(operands), std::nullopt);
  return command.success;
}
