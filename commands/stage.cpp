// Stage and character commands: ADV mode, the second background form, the character families, the
// window switch, placed objects, and character and background scale, movement and brightness.
//
// BG and OBJDEL have the one-number shape (commands/shapes.cpp).

#include <array>

#include "commands/encoders.h"
#include "commands/operands.h"

namespace {

// A command whose parameters are a comma-separated list of numbers on its line: how many, how wide in
// the record, whether the position selector leads them, and its two codes.
struct NumberList {
  std::size_t count = 0;       // the first number included
  bool sixteen_bit = false;    // each number a u16 rather than a u8
  bool with_position = false;  // position_selector stands before the numbers
  MessageCode no_separator = 0;
  MessageCode not_a_number = 0;
};

constexpr std::size_t kMostListNumbers = 4;

// The list commands: the first number must begin with a digit, the later ones are read with their
// separator and not-a-number codes, the start line follows the checks, and only the first number is
// tested against 255 (by the append).
MessageCode encode_number_list(std::string_view parameters, ScriptRun& run, const Command& command,
                               const NumberList& list) {
  if (!is_digit(first_byte(parameters))) {
    return list.not_a_number;
  }
  std::array<std::int32_t, kMostListNumbers> values{decimal_value(parameters)};
  const MessageCode refused = next_parameters(parameters, list.no_separator, list.not_a_number,
                                              std::span(values).subspan(1, list.count - 1));
  if (refused != 0) {
    return refused;
  }
  log_start_line(run, command.log_name);

  std::array<std::uint8_t, 1 + 2 * kMostListNumbers> operands{};
  std::size_t size = 0;
  if (list.with_position) {
    operands[size++] = run.selectors.position_selector;
  }
  for (std::size_t i = 0; i < list.count; ++i) {
    if (list.sixteen_bit) {
      const std::uint16_t value = low16(values[i]);
      operands[size++] = static_cast<std::uint8_t>(value & 0xFF);
      operands[size++] = static_cast<std::uint8_t>(value >> 8);
    } else {
      operands[size++] = low8(values[i]);
    }
  }
  if (emit_bytes_command(run.image, opcode(command.id), std::span(operands.data(), size), parameters) ==
      kAbove255) {
    return code::above_255;
  }
  return command.success;
}

constexpr NumberList kChMove{
    .count = 4, .sixteen_bit = true, .with_position = true, .no_separator = 226, .not_a_number = 227};
constexpr NumberList kBgBright{.count = 3, .no_separator = 228, .not_a_number = 229};
constexpr NumberList kChBright{.count = 4, .with_position = true, .no_separator = 230, .not_a_number = 231};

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
  log_start_line(run, command.log_name);
  emit_byte_command(run.image, opcode(command.id), 1, std::nullopt);
  run.flags.adv_mode = 1;
  return command.success;
}

// BG2 value  ->  +0 u8 49  +1 u8 0  +2 u8 8  +3 u8 30   +4 u8 13  +5 u8 value (low 8 bits)
//               +6 u8 49  +7 u8 1  +8 u8 8  +9 u8 30
// A mosaic out, the background, a mosaic in: three records in one append. Needs ADV mode; the value
// has no test against 255.
MessageCode encode_bg2(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  if (run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  if (!is_digit(first_byte(parameters))) {
    return 232;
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
  log_start_line(run, command.log_name);
  if (run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  emit_byte_command(run.image, opcode(command.id), run.selectors.position_selector, std::nullopt);
  return command.success;
}

// CHFL .. CHC first             ->  +0 u8 16  +1 u8 kind 0..5   +2 u16 first  +4 u8 0
// CHILL .. CHIDC first, second  ->  +0 u8 16  +1 u8 kind 6..14  +2 u16 first  +4 u8 second (1..255)
// The first number has no test (no number gives 0, a larger one its low 16 bits); the start line
// follows the checks.
MessageCode encode_ch(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::uint8_t kind = run.selectors.ch_kind_selector;
  const std::uint16_t first = low16(decimal_value(parameters));
  std::uint8_t second = 0;
  if (kind >= kFirstKindWithNumber) {
    const Parameter parameter = next_parameter(parameters, 0, /*no comma*/ 155, /*not a number*/ 154);
    if (parameter.error != 0) {
      return parameter.error;
    }
    if (parameter.value > 255) {
      return 156;
    }
    if (parameter.value < 1) {
      return 157;
    }
    second = low8(parameter.value);
  }
  log_start_line(run, command.log_name);
  const std::array<std::uint8_t, 4> operands{kind, static_cast<std::uint8_t>(first & 0xFF),
                                             static_cast<std::uint8_t>(first >> 8), second};
  emit_bytes_command(run.image, opcode(command.id), operands, std::nullopt);
  return command.success;
}

// CHOUTFL .. CHOUTC           ->  +0 u8 17  +1 u8 kind 0..5   +2 u8 0
// CHOLL .. CHODC number       ->  +0 u8 17  +1 u8 kind 6..14  +2 u8 number (low 8 bits)
// No test at all: the first kinds ignore the text, the others take any number's low 8 bits.
MessageCode encode_chout(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::uint8_t kind = run.selectors.chout_kind_selector;
  const std::uint8_t number = kind >= kFirstKindWithNumber ? low8(decimal_value(parameters)) : 0;
  log_start_line(run, command.log_name);
  const std::array<std::uint8_t, 2> operands{kind, number};
  emit_bytes_command(run.image, opcode(command.id), operands, std::nullopt);
  return command.success;
}

// SHOWWINDOW 0|1  ->  +0 u8 18  +1 u8 value
// The value is tested against 1 before its first byte is tested for a digit (which refuses a sign).
MessageCode encode_showwindow(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  const std::int32_t value = decimal_value(parameters);
  if (value > 1) {
    return 161;
  }
  if (emit_byte_command(run.image, opcode(command.id), low8(value), parameters) == kNotANumber) {
    return 160;
  }
  return command.success;
}

// OBJSET object, model, place, direction
//   ->  +0 u8 38  +1 u8 object (0..255)  +2 u16 model (0..65535)  +4 u8 place (0..191)
//       +5 u8 direction (0 front, 1 front right, 2 right, 3 back right, 4 back, 5 back left, 6 left,
//                        7 front left)
// Each number is tested for its range as it is read; whether the first begins with a digit is tested
// last, by the append.
MessageCode encode_objset(std::string_view parameters, ScriptRun& run, const Command& command) {
  log_start_line(run, command.log_name);
  const std::int32_t object = decimal_value(parameters);
  if (object > 255) {
    return 176;
  }
  constexpr ParameterLimit kLimits[] = {{65535, 177}, {191, 178}, {7, 179}};
  std::array<std::int32_t, 3> values{};
  const MessageCode refused =
      next_parameters(parameters, /*no comma*/ 174, /*not a number*/ 175, values, kLimits);
  if (refused != 0) {
    return refused;
  }
  const std::uint16_t model = low16(values[0]);
  const std::array<std::uint8_t, 5> operands{low8(object), static_cast<std::uint8_t>(model & 0xFF),
                                             static_cast<std::uint8_t>(model >> 8), low8(values[1]),
                                             low8(values[2])};
  if (emit_bytes_command(run.image, opcode(command.id), operands, parameters) == kNotANumber) {
    return 175;
  }
  return command.success;
}

// CHSCALEL, CHSCALER, CHSCALEC scale  ->  +0 u8 63  +1 u8 position  +2 u8 scale (0..255)
// A scale that does not begin with a digit is refused before the start line.
MessageCode encode_chscale(std::string_view parameters, ScriptRun& run, const Command& command) {
  if (!is_digit(first_byte(parameters))) {
    return 225;
  }
  log_start_line(run, command.log_name);
  const std::array<std::uint8_t, 2> operands{run.selectors.position_selector,
                                             low8(decimal_value(parameters))};
  if (emit_bytes_command(run.image, opcode(command.id), operands, parameters) == kAbove255) {
    return code::above_255;
  }
  return command.success;
}

// CHMOVEL, CHMOVER, CHMOVEC a, b, c, d
//   ->  +0 u8 64  +1 u8 position  +2 u16 a (0..255)  +4 u16 b  +6 u16 c  +8 u16 d
// b, c and d have no range test: a larger number is written as its low 16 bits.
MessageCode encode_chmove(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kChMove);
}

// BGBRIGHT a, b, c  ->  +0 u8 65  +1 u8 a (0..255)  +2 u8 b  +3 u8 c
// b and c have no range test: a larger number is written as its low 8 bits.
MessageCode encode_bgbright(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kBgBright);
}

// CHBRIGHTL, CHBRIGHTR, CHBRIGHTC a, b, c, d
//   ->  +0 u8 66  +1 u8 position  +2 u8 a (0..255)  +3 u8 b  +4 u8 c  +5 u8 d
// b, c and d have no range test: a larger number is written as its low 8 bits.
MessageCode encode_chbright(std::string_view parameters, ScriptRun& run, const Command& command) {
  return encode_number_list(parameters, run, command, kChBright);
}
