// The commands that change the state of the game: money, items, the date, the party, friendship and
// FQPARAM values, deliveries, quests and rumours. (AREA, BATTLE, MINIGAME, ALCHEMY, BATTLETUTORIAL, RESULT
// and GCHANCE have the shared shapes of commands/shapes.cpp.)

#include <array>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

// The operand bytes of a record appended through emit_bytes_command, each number cut to its field's
// width and stored little-endian.
struct OperandBytes {
  std::array<std::uint8_t, 4> bytes{};
  std::size_t count = 0;
};

void add_bytes(OperandBytes& operands, std::int32_t value, std::uint8_t width) {
  operands.bytes[operands.count++] = low8(value);
  if (width == 2) {
    operands.bytes[operands.count++] = static_cast<std::uint8_t>(low16(value) >> 8);
  }
}

// A parameter's value cut to the width of its field in the command's layout.
void add_field(OperandBytes& operands, std::int32_t value, const Command& command, std::uint8_t parameter) {
  add_bytes(operands, value, field_of(command, parameter).width);
}

std::span<const std::uint8_t> view(const OperandBytes& operands) {
  return std::span<const std::uint8_t>(operands.bytes).first(operands.count);
}

}  // namespace

// MONEY amount, MONEY2 amount  ->  +0 u8 19  +1 u8 money_selector  +2 s32 amount
// The amount may begin with "-" and lies in its field's range; a lone "-" is 0.
MessageCode encode_money(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  const char first = first_byte(parameters);
  if (!is_digit(first) && first != '-') {
    return refuse(run, parameters, code::money_not_a_number, 0, 0);
  }
  const FieldLayout& field = field_of(command, 0);
  const std::int32_t amount = decimal_value(parameters);
  if (const MessageCode refused = field_refusal(field, amount); refused != 0) {
    return refuse_value(run, parameters, refused, field, 0, amount);
  }
  begin_record(run.image, 6);
  put_u8(run.image, opcode(command.id));
  put_u8(run.image, run.selectors.money_selector);
  put_u32le(run.image, static_cast<std::uint32_t>(amount));
  end_record(run.image);
  return command.success;
}

// ITEM first, second, third  ->  +0 u8 20  +1 u16 first  +3 u8 second  +4 s8 third
// The first and the third lie in their fields' ranges; the second is read as it stands, without a test
// (blanks and a sign are taken, no digits give 0).
MessageCode encode_item(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::item_not_a_number, 0, 0);
  }
  const FieldLayout& item = field_of(command, 0);
  const std::int32_t first = decimal_value(parameters);
  if (const MessageCode refused = field_refusal(item, first); refused != 0) {
    return refuse_value(run, parameters, refused, item, 0, first);
  }
  const std::size_t first_comma = find_on_line(parameters, ',');
  if (first_comma == kNotOnLine) {
    return refuse_missing(run, parameters, code::item_no_separator, 1);
  }
  const std::int32_t second = decimal_value(parameters.substr(first_comma + 1));
  const std::size_t second_comma = find_on_line(parameters, ',', first_comma + 1);
  if (second_comma == kNotOnLine) {
    return refuse_missing(run, parameters, code::item_too_few_parameters, 2);
  }
  const std::size_t third_at = skip_blanks(parameters, second_comma + 1);
  const std::string_view third_text = parameters.substr(third_at);
  if (!is_digit(first_byte(third_text)) && first_byte(third_text) != '-') {
    return refuse(run, parameters, code::item_not_a_number, 2, third_at);
  }
  const FieldLayout& change = field_of(command, 2);
  const std::int32_t third = decimal_value(third_text);
  if (const MessageCode refused = field_refusal(change, third); refused != 0) {
    return refuse_value(run, parameters, refused, change, third_at, third);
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
  return refuse(run, {}, run.flags.adv_mode == 0 ? code::adv_mode_needed : code::on_hold,
                Failure::kNoParameter, 0);
}

// JOIN value, LEAVE value  ->  +0 u8 42  +1 u8 party_selector  +2 u8 value (its field's range)
MessageCode encode_party(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, code::party_not_a_number);
      refused != 0) {
    return refused;
  }
  const std::array<std::uint8_t, 2> operands{run.selectors.party_selector, low8(decimal_value(parameters))};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// FRIENDSHIPSET/ADD/SUB first, second  ->  +0 u8 50  +1 u8 first  +2 u8 second  +3 u8 amount_mode_selector
// FQPARAMSET/ADD/SUB first, second     ->  +0 u8 61  +1 u8 first  +2 u16 second  +4 u8 amount_mode_selector
// The second parameter is read first, before the start line; the first must then be a number in its
// field's range. The row gives the codes, the layout the fields' widths.
MessageCode encode_amount(std::string_view parameters, ScriptRun& run, const Command& command) {
  Parameter second = next_parameter(parameters, 0, command.no_separator, command.not_a_number);
  second.index = 1;
  if (second.error != 0) {
    return refuse_parameter(run, parameters, command, second);
  }
  log_start_line(run, command);
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, command.not_a_number);
      refused != 0) {
    return refused;
  }
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), command, 0);
  add_field(operands, second.value, command, 1);
  add_bytes(operands, run.selectors.amount_mode_selector, 1);
  emit_bytes_command(run.image, opcode(command.id), view(operands));
  return command.success;
}

// DELIVERYSELECT first, second  ->  +0 u8 55  +1 u16 first  +3 u8 second
// The first parameter's digit is tested before the comma is looked for; the start line follows the
// checks. A later DELIVERYITEMSUB without parameters refers to this delivery.
MessageCode encode_delivery_select(std::string_view parameters, ScriptRun& run, const Command& command) {
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::delivery_select_not_a_number, 0, 0);
  }
  Parameter second =
      next_parameter(parameters, 0, code::delivery_select_no_separator, code::delivery_select_not_a_number);
  second.index = 1;
  if (second.error != 0) {
    return refuse_parameter(run, parameters, command, second);
  }
  log_start_line(run, command);
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), command, 0);
  add_field(operands, second.value, command, 1);
  emit_bytes_command(run.image, opcode(command.id), view(operands));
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
      return refuse(run, {}, code::delivery_item_sub_no_select, Failure::kNoParameter, 0);
    }
    add_bytes(operands, 0, 1);
    add_field(operands, 0, command, 0);
    add_field(operands, 0, command, 1);
  } else {
    if (!is_digit(first_byte(parameters))) {
      return refuse(run, parameters, code::delivery_item_sub_not_a_number, 0, 0);
    }
    // The comma is on the line, so only the digit behind it is left to test.
    Parameter second = next_parameter(parameters, 0, code::delivery_item_sub_not_a_number,
                                      code::delivery_item_sub_not_a_number);
    second.index = 1;
    if (second.error != 0) {
      return refuse_parameter(run, parameters, command, second);
    }
    add_bytes(operands, 1, 1);
    add_field(operands, decimal_value(parameters), command, 0);
    add_field(operands, second.value, command, 1);
  }
  log_start_line(run, command);
  emit_bytes_command(run.image, opcode(command.id), view(operands));
  run.flags.delivery_select_active = 0;
  return command.success;
}

// QUESTSET first, second  ->  +0 u8 57  +1 u16 first  +3 u8 second
// QUESTCANCEL first       ->  +0 u8 58  +1 u16 first
// RUMORSET first, second  ->  +0 u8 59  +1 u8 first   +2 u8 second
// RUMORCANCEL first       ->  +0 u8 60  +1 u8 first
// The two-number forms look for the comma before they test the first digit; no number has a range test.
// The start line follows the checks. The row gives the codes, the layout the number of parameters and
// the fields' widths.
MessageCode encode_quest_rumor(std::string_view parameters, ScriptRun& run, const Command& command) {
  const bool has_second = command.layout->parameter_count == 2;
  if (has_second && find_on_line(parameters, ',') == kNotOnLine) {
    return refuse_missing(run, parameters, command.no_separator, 1);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, command.not_a_number, 0, 0);
  }
  OperandBytes operands;
  add_field(operands, decimal_value(parameters), command, 0);
  if (has_second) {
    Parameter second = next_parameter(parameters, 0, command.no_separator, command.not_a_number);
    second.index = 1;
    if (second.error != 0) {
      return refuse_parameter(run, parameters, command, second);
    }
    add_field(operands, second.value, command, 1);
  }
  log_start_line(run, command);
  emit_bytes_command(run.image, opcode(command.id), view(operands));
  return command.success;
}
