// Stage and character commands: ADV mode, the second background form, the character families, the
// window switch, placed objects, and character and background scale, movement and brightness.
//
// BG and OBJDEL have the one-number shape (commands/shapes.cpp).

#include <array>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

// A command whose parameters are a comma-separated list of numbers on its line, one for each of its
// layout's parameters, each stored at its field's width, and the position where its layout has a
// selector field; and its two codes.
struct NumberList {
  MessageCode no_separator = 0;
  MessageCode not_a_number = 0;
};

constexpr std::size_t kMostListNumbers = 4;

// The list commands: the first number must begin with a digit, the later ones are read with their
// separator and not-a-number codes and their fields' tests, the start line follows, and then comes the
// test of the first number's field.
MessageCode encode_number_list(std::string_view parameters, ScriptRun& run, const Command& command,
                               const NumberList& list) {
  const RecordLayout& layout = *command.layout;
  const std::size_t count = layout.parameter_count;
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, list.not_a_number, 0, 0);
  }
  std::array<std::int32_t, kMostListNumbers> values{decimal_value(parameters)};
  const Parameter refused = next_parameters(parameters, layout, list.no_separator, list.not_a_number,
                                            std::span(values).subspan(1, count - 1));
  if (refused.error != 0) {
    return refuse_parameter(run, parameters, command, refused);
  }
  log_start_line(run, command);
  if (const MessageCode first = refuse_number(run, parameters, command, 0, list.not_a_number); first != 0) {
    return first;
  }

  // The fields in the record's order: the position, or a number at its field's width.
  std::array<std::uint8_t, 1 + 2 * kMostListNumbers> operands{};
  std::size_t size = 0;
  for (const FieldLayout& field : layout.field_list()) {
    if (field.source == FieldSource::selector) {
      operands[size++] = run.selectors.position_selector;
      continue;
    }
    const std::int32_t value = values[field.parameter];
    operands[size++] = low8(value);
    if (field.width == 2) {
      operands[size++] = static_cast<std::uint8_t>(low16(value) >> 8);
    }
  }
  emit_bytes_command(run.image, opcode(command.id), std::span(operands.data(), size));
  return command.success;
}

constexpr NumberList kChMove{.no_separator = 226, .not_a_number = 227};
constexpr NumberList kBgBright{.no_separator = 228, .not_a_number = 229};
constexpr NumberList kChBright{.no_separator = 230, .not_a_number = 231};

// Kinds from this one on (the CHIL, CHIR, CHID and CHOL, CHOR, CHOD names) carry a number of their own.
constexpr std::uint8_t kFirstKindWithNumber = 6;

// The records that frame BG2's background change have the mosaic record's shape, with the parameters
// 8 and 30.
constexpr std::uint8_t kMosaicOpcode = 49;
constexpr std::uint8_t kMosaicOut = 0;
constexpr std::uint8_t kMosaicIn = 1;
constexpr std::uint8_t kBgOpcode = 13;

void put_bg2_mosaic(ScriptImage& image, std::uint8_t variant) {
  put_u8(image, kMosaicOpcode);
  put_u8(image, variant);
  put_u8(image, 8);
  put_u8(image, 30);
}

}  // namespace

// ADV  ->  +0 u8 14  +1 u8 1
// Whatever follows the name is ignored; from here on the script is in ADV mode.
MessageCode encode_adv(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  emit_byte_command(run.image, opcode(command.id), 1);
  run.flags.adv_mode = 1;
  return command.success;
}

// BG2 value  ->  +0 u8 49  +1 u8 0  +2 u8 8  +3 u8 30   +4 u8 13  +5 u8 value (low 8 bits)
//               +6 u8 49  +7 u8 1  +8 u8 8  +9 u8 30
// A mosaic out, the background, a mosaic in: three records in one append. Needs ADV mode; the value
// has no test against 255.
MessageCode encode_bg2(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, 232, 0, 0);
  }
  begin_record(run.image, 10);
  put_bg2_mosaic(run.image, kMosaicOut);
  put_u8(run.image, kBgOpcode);
  put_u8(run.image, low8(decimal_value(parameters)));
  put_bg2_mosaic(run.image, kMosaicIn);
  end_record(run.image);
  return command.success;
}

// CHTOPL, CHTOPR, CHTOPC  ->  +0 u8 15  +1 u8 position (L 0, R 1, C 2)
// Whatever follows the name is ignored. Needs ADV mode.
MessageCode encode_chtop(std::string_view, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  emit_byte_command(run.image, opcode(command.id), run.selectors.position_selector);
  return command.success;
}

// CHFL .. CHC first             ->  +0 u8 16  +1 u8 kind 0..5   +2 u16 first  +4 u8 0
// CHILL .. CHIDC first, second  ->  +0 u8 16  +1 u8 kind 6..14  +2 u16 first  +4 u8 second (its field's
//                                  range, 1..255)
// The first number has no test (no number gives 0, a larger one its low 16 bits); the start line
// follows the checks.
MessageCode encode_ch(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::uint8_t kind = run.selectors.ch_kind_selector;
  const std::uint16_t first = low16(decimal_value(parameters));
  std::uint8_t second = 0;
  if (kind >= kFirstKindWithNumber) {
    Parameter parameter = next_parameter(parameters, 0, /*no comma*/ 155, /*not a number*/ 154);
    parameter.index = 1;
    if (parameter.error != 0) {
      return refuse_parameter(run, parameters, command, parameter);
    }
    const FieldLayout& field = field_of(command, 1);
    if (const MessageCode refused = field_refusal(field, parameter.value); refused != 0) {
      return refuse_value(run, parameters, refused, field, parameter.position, parameter.value);
    }
    second = low8(parameter.value);
  }
  log_start_line(run, command);
  const std::array<std::uint8_t, 4> operands{kind, static_cast<std::uint8_t>(first & 0xFF),
                                             static_cast<std::uint8_t>(first >> 8), second};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// CHOUTFL .. CHOUTC           ->  +0 u8 17  +1 u8 kind 0..5   +2 u8 0
// CHOLL .. CHODC number       ->  +0 u8 17  +1 u8 kind 6..14  +2 u8 number (low 8 bits)
// No test at all: the first kinds ignore the text, the others take any number's low 8 bits.
MessageCode encode_chout(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::uint8_t kind = run.selectors.chout_kind_selector;
  const std::uint8_t number = kind >= kFirstKindWithNumber ? low8(decimal_value(parameters)) : 0;
  log_start_line(run, command);
  const std::array<std::uint8_t, 2> operands{kind, number};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// SHOWWINDOW 0|1  ->  +0 u8 18  +1 u8 value
// The value is tested against its field's range before its first byte is tested for a digit (which
// refuses a sign).
MessageCode encode_showwindow(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  const FieldLayout& shown = field_of(command, 0);
  const std::int32_t value = decimal_value(parameters);
  if (const MessageCode refused = field_refusal(shown, value); refused != 0) {
    return refuse_value(run, parameters, refused, shown, 0, value);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, 160, 0, 0);
  }
  emit_byte_command(run.image, opcode(command.id), low8(value));
  return command.success;
}

// OBJSET object, model, place, direction
//   ->  +0 u8 38  +1 u8 object  +2 u16 model  +4 u8 place  +5 u8 direction (0 front, 1 front right,
//       2 right, 3 back right, 4 back, 5 back left, 6 left, 7 front left), each in its field's range
// Each number is tested for its range as it is read; whether the first begins with a digit is tested
// last.
MessageCode encode_objset(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command);
  const FieldLayout& first = field_of(command, 0);
  const std::int32_t object = decimal_value(parameters);
  if (const MessageCode refused = field_refusal(first, object); refused != 0) {
    return refuse_value(run, parameters, refused, first, 0, object);
  }
  std::array<std::int32_t, 3> values{};
  const Parameter refused =
      next_parameters(parameters, *command.layout, /*no comma*/ 174, code::objset_not_a_number, values);
  if (refused.error != 0) {
    return refuse_parameter(run, parameters, command, refused);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::objset_not_a_number, 0, 0);
  }
  const std::uint16_t model = low16(values[0]);
  const std::array<std::uint8_t, 5> operands{low8(object), static_cast<std::uint8_t>(model & 0xFF),
                                             static_cast<std::uint8_t>(model >> 8), low8(values[1]),
                                             low8(values[2])};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// CHSCALEL, CHSCALER, CHSCALEC scale  ->  +0 u8 63  +1 u8 position  +2 u8 scale (its field's range)
// A scale that does not begin with a digit is refused before the start line, its range after it.
MessageCode encode_chscale(std::string_view parameters, ScriptRun& run, const Command& command) {
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::chscale_not_a_number, 0, 0);
  }
  log_start_line(run, command);
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, code::chscale_not_a_number);
      refused != 0) {
    return refused;
  }
  const std::array<std::uint8_t, 2> operands{run.selectors.position_selector,
                                             low8(decimal_value(parameters))};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// CHMOVEL, CHMOVER, CHMOVEC a, b, c, d
//   ->  +0 u8 64  +1 u8 position  +2 u16 a (its field's range)  +4 u16 b  +6 u16 c  +8 u16 d
// b, c and d have no range test: a larger number is written as its low 16 bits.
MessageCode encode_chmove(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kChMove);
}

// BGBRIGHT a, b, c  ->  +0 u8 65  +1 u8 a (its field's range)  +2 u8 b  +3 u8 c
// b and c have no range test: a larger number is written as its low 8 bits.
MessageCode encode_bgbright(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kBgBright);
}

// CHBRIGHTL, CHBRIGHTR, CHBRIGHTC a, b, c, d
//   ->  +0 u8 66  +1 u8 position  +2 u8 a (its field's range)  +3 u8 b  +4 u8 c  +5 u8 d
// b, c and d have no range test: a larger number is written as its low 8 bits.
MessageCode encode_chbright(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kChBright);
}
