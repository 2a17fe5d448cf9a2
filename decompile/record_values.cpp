#include "decompile/record_values.h"

#include "decompile/reading.h"

namespace {

// A text field at `at`: u8 length + 1, the bytes, u8 0. The text, and the place behind the field.
std::string_view text_field(std::span<const unsigned char> record, std::size_t& at) {
  const std::size_t count = record[at];
  const std::string_view text(reinterpret_cast<const char*>(record.data() + at + 1), count - 1);
  at += count + 1;
  return text;
}

// The parameters held in the fields of the layout, which begin behind the opcode.
void read_fields(const RecordLayout& layout, std::span<const unsigned char> record, RecordValues& values) {
  std::size_t place = 1;
  for (const FieldLayout& field : layout.field_list()) {
    if (field.source == FieldSource::parameter) {
      values.parameters[field.parameter] = read_number(record, place, field.width, field.is_signed);
    }
    place += field.width;
  }
}

}  // namespace

std::size_t record_length(const Command& command, std::span<const unsigned char> bytes) {
  std::size_t at = 1;
  switch (command.layout->shape) {
    case RecordShape::name_and_message:
      at = 3;
      text_field(bytes, at);
      return at;
    case RecordShape::message:
      text_field(bytes, at);
      return at;
    case RecordShape::choice: {
      text_field(bytes, at);
      const std::size_t answers = bytes[at++];
      for (std::size_t i = 0; i < answers; ++i) {
        text_field(bytes, at);
        at += 2;
      }
      return at;
    }
    default:
      return static_cast<std::size_t>(record_size(*command.layout));
  }
}

RecordValues record_values(const Command& command, std::span<const unsigned char> record) {
  RecordValues values;
  const RecordLayout& layout = *command.layout;
  std::size_t at = 1;
  switch (layout.shape) {
    case RecordShape::name_and_message:
      // NAME n, then MSG "text".
      values.parameters[0] = record[1];
      at = 3;
      values.text = text_field(record, at);
      break;
    case RecordShape::message:
      values.text = text_field(record, at);
      break;
    case RecordShape::choice: {
      values.text = text_field(record, at);
      const std::size_t answers = record[at++];
      for (std::size_t i = 0; i < answers; ++i) {
        ChoiceAnswer& answer = values.answers.emplace_back();
        answer.text = text_field(record, at);
        answer.script = read_number(record, at, 2, false);
        at += 2;
      }
      break;
    }
    case RecordShape::flag_arithmetic:
      // +1 u16 flag  +3 u8 operand kind  +4 u16 operand
      values.parameters[0] = read_number(record, 1, 2, false);
      values.operand_is_flag = record[3] == 1;
      values.parameters[1] = read_number(record, 4, 2, false);
      break;
    case RecordShape::condition:
      // +1 u8 left kind  +2 u8 right kind  +3 u8 comparison  +4 u16 left value  +6 u16 right value
      // +8 u8 left second value  +9 u8 right second value
      values.comparison = record[3];
      for (std::size_t side = 0; side < 2; ++side) {
        values.operands[side] = {.kind = static_cast<OperandKind>(record[1 + side]),
                                 .value = read_number(record, 4 + 2 * side, 2, false),
                                 .second = record[8 + side]};
      }
      break;
    case RecordShape::fade:
      // The first field holds the first parameter plus the spelling's selector.
      values.parameters[0] = record[1] - command.selector_value;
      values.parameters[1] = record[2];
      values.parameters[2] = record[3];
      break;
    case RecordShape::delivery_item:
    case RecordShape::fields:
    case RecordShape::ratio:
    case RecordShape::background_change:
      read_fields(layout, record, values);
      break;
    case RecordShape::no_record:
      break;
  }
  return values;
}

bool comparison_holds(std::int64_t left, std::uint8_t comparison, std::int64_t right) {
  switch (comparison) {
    case 0:
      return left == right;
    case 1:
      return left <= right;
    case 2:
      return left >= right;
    case 3:
      return left < right;
    default:
      return left > right;
  }
}
