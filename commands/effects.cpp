// Sound, movie and screen-effect commands: voices, shaking, flashing, fading and mosaicking the screen.
//
// BGM, BGMSTOP, SE, SESTOP and MOVIE have the one-number shape, VOICE the 16-bit number shape and
// VOICESTOP the parameterless one (commands/shapes.cpp).
//
// SHAKE, FLASH, FADE and MOSAIC log their start line only after their parameter scan and the tests
// before it; SHAKE and MOSAIC test ADV mode after the start line.

#include <array>

#include "commands/encoders.h"
#include "commands/operands.h"

// SHAKE first, second, third  ->  +0 u8 46  +1 u8 first  +2 u8 second  +3 u8 third, each in its field's range
// Needs ADV mode. Each number is tested for its range as it is read; whether the first begins with a
// digit is tested last.
MessageCode encode_shake(std::string_view parameters, ScriptRun& run, const Command& command) {
  const FieldLayout& strength = field_of(command, 0);
  const std::int32_t first = decimal_value(parameters);
  if (const MessageCode refused = field_refusal(strength, first); refused != 0) {
    return refuse_value(run, parameters, refused, strength, 0, first);
  }
  std::array<std::int32_t, 2> rest{};
  const Parameter refused =
      next_parameters(parameters, *command.layout, /*no comma*/ 185, code::shake_not_a_number, rest);
  if (refused.error != 0) {
    return refuse_parameter(run, parameters, command, refused);
  }
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::shake_not_a_number, 0, 0);
  }
  const std::array<std::uint8_t, 3> operands{low8(first), low8(rest[0]), low8(rest[1])};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// FLASH first, second  ->  +0 u8 47  +1 u8 first  +2 u8 second
// The bytes written must satisfy first * 2 < second * 6, so a number above 255 takes part in the
// comparison with its low 8 bits; only the first is then tested, for its digit and its field's range.
MessageCode encode_flash(std::string_view parameters, ScriptRun& run, const Command& command) {
  Parameter second = next_parameter(parameters, 0, /*no comma*/ 190, code::flash_not_a_number);
  second.index = 1;
  if (second.error != 0) {
    return refuse_parameter(run, parameters, command, second);
  }
  const std::uint8_t a = low8(decimal_value(parameters));
  const std::uint8_t b = low8(second.value);
  if (a * 2 >= b * 6) {
    return refuse(run, parameters, 192, 0, 0, {a, b});
  }
  log_start_line(run, command);
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, code::flash_not_a_number);
      refused != 0) {
    return refused;
  }
  const std::array<std::uint8_t, 2> operands{a, b};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// FADEIN, FADEOUT first, second, third
//   ->  +0 u8 48  +1 u8 first (0..1) + fade (FADEOUT 0, FADEIN 2)  +2 u8 second  +3 u8 third
// The first parameter is added to the selector, not stored as it stands, so its test is this encoder's
// own (the layout's notes tell it).
MessageCode encode_fade(std::string_view parameters, ScriptRun& run, const Command& command) {
  constexpr std::int32_t kHighestFirst = 1;
  const std::int32_t first = decimal_value(parameters);
  if (first > kHighestFirst) {
    return refuse(run, parameters, code::fade_first_above_1, 0, 0, {first, 0, kHighestFirst},
                  FailureNumbers::range);
  }
  std::array<std::int32_t, 2> rest{};
  const Parameter refused =
      next_parameters(parameters, *command.layout, /*no comma*/ 193, code::fade_not_a_number, rest);
  if (refused.error != 0) {
    return refuse_parameter(run, parameters, command, refused);
  }
  log_start_line(run, command);
  if (!is_digit(first_byte(parameters))) {
    return refuse(run, parameters, code::fade_not_a_number, 0, 0);
  }
  const std::array<std::uint8_t, 3> operands{low8(first + run.selectors.fade_selector), low8(rest[0]),
                                             low8(rest[1])};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}

// MOSAICIN, MOSAICOUT first, second  ->  +0 u8 49  +1 u8 mosaic (MOSAICOUT 0, MOSAICIN 1)  +2 u8 first
//                                        +3 u8 second
// Needs ADV mode.
MessageCode encode_mosaic(std::string_view parameters, ScriptRun& run, const Command& command) {
  Parameter second = next_parameter(parameters, 0, /*no comma*/ 196, code::mosaic_not_a_number);
  second.index = 1;
  if (second.error != 0) {
    return refuse_parameter(run, parameters, command, second);
  }
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return refuse(run, {}, code::adv_mode_needed, Failure::kNoParameter, 0);
  }
  if (const MessageCode refused = refuse_number(run, parameters, command, 0, code::mosaic_not_a_number);
      refused != 0) {
    return refused;
  }
  const std::array<std::uint8_t, 3> operands{run.selectors.mosaic_selector, low8(decimal_value(parameters)),
                                             low8(second.value)};
  emit_bytes_command(run.image, opcode(command.id), operands);
  return command.success;
}
