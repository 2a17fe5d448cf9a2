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

// SHAKE first, second, third  ->  +0 u8 46  +1 u8 first (0..5)  +2 u8 second (0..255)  +3 u8 third (0..255)
// Needs ADV mode. Each number is tested for its range as it is read; whether the first begins with a
// digit is tested last, by the append.
MessageCode encode_shake(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::int32_t first = decimal_value(parameters);
  if (first > 5) {
    return 187;
  }
  constexpr ParameterLimit kLimits[] = {{255, 188}, {255, 189}};
  std::array<std::int32_t, 2> rest{};
  const MessageCode refused =
      next_parameters(parameters, /*no comma*/ 185, code::shake_not_a_number, rest, kLimits);
  if (refused != 0) {
    return refused;
  }
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  const std::array<std::uint8_t, 3> operands{low8(first), low8(rest[0]), low8(rest[1])};
  if (emit_bytes_command(run.image, opcode(command.id), operands, parameters) == kNotANumber) {
    return code::shake_not_a_number;
  }
  return command.success;
}

// FLASH first, second  ->  +0 u8 47  +1 u8 first  +2 u8 second
// The bytes written must satisfy first * 2 < second * 6, so a number above 255 takes part in the
// comparison with its low 8 bits; only the first is then tested against 255, by the append.
MessageCode encode_flash(std::string_view parameters, ScriptRun& run, const Command& command) {
  const Parameter second = next_parameter(parameters, 0, /*no comma*/ 190, /*not a number*/ 191);
  if (second.error != 0) {
    return second.error;
  }
  const std::uint8_t a = low8(decimal_value(parameters));
  const std::uint8_t b = low8(second.value);
  if (a * 2 >= b * 6) {
    return code::flash_ratio;
  }
  log_start_line(run, command);
  const std::array<std::uint8_t, 2> operands{a, b};
  return emit_result_code(emit_bytes_command(run.image, opcode(command.id), operands, parameters), 191,
                          command.success);
}

// FADEIN, FADEOUT first, second, third
//   ->  +0 u8 48  +1 u8 first (0..1) + fade (FADEOUT 0, FADEIN 2)  +2 u8 second  +3 u8 third
MessageCode encode_fade(std::string_view parameters, ScriptRun& run, const Command& command) {
  const std::int32_t first = decimal_value(parameters);
  if (first > 1) {
    return 195;
  }
  std::array<std::int32_t, 2> rest{};
  const MessageCode refused = next_parameters(parameters, /*no comma*/ 193, code::fade_not_a_number, rest);
  if (refused != 0) {
    return refused;
  }
  log_start_line(run, command);
  const std::array<std::uint8_t, 3> operands{low8(first + run.selectors.fade_selector), low8(rest[0]),
                                             low8(rest[1])};
  if (emit_bytes_command(run.image, opcode(command.id), operands, parameters) == kNotANumber) {
    return code::fade_not_a_number;
  }
  return command.success;
}

// MOSAICIN, MOSAICOUT first, second  ->  +0 u8 49  +1 u8 mosaic (MOSAICOUT 0, MOSAICIN 1)  +2 u8 first
//                                        +3 u8 second
// Needs ADV mode.
MessageCode encode_mosaic(std::string_view parameters, ScriptRun& run, const Command& command) {
  const Parameter second = next_parameter(parameters, 0, /*no comma*/ 196, code::mosaic_not_a_number);
  if (second.error != 0) {
    return second.error;
  }
  log_start_line(run, command);
  if (run.flags.adv_mode == 0) {
    return code::adv_mode_needed;
  }
  const std::array<std::uint8_t, 3> operands{run.selectors.mosaic_selector, low8(decimal_value(parameters)),
                                             low8(second.value)};
  return emit_result_code(emit_bytes_command(run.image, opcode(command.id), operands, parameters),
                          code::mosaic_not_a_number, command.success);
}
