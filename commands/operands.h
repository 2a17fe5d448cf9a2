#pragma once
// The routines that every encoder shares: reading numbers from a parameter text, finding separators on
// the command's line, and appending the common record shapes.
//
// A parameter text starts at the command's first parameter (or at its line's LF when it has none) and
// runs on to the end of the normalised text, so it holds this line, its LF and every later line. Scans
// for separators stop at the line's LF; nothing reads past the end of the text.

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "base/messages.h"
#include "base/numbers.h"
#include "commands/image.h"

inline constexpr std::size_t kNotOnLine = std::string_view::npos;

// The first byte of the text, or NUL when it is empty.
inline char first_byte(std::string_view text) { return text.empty() ? '\0' : text.front(); }

// The position of the line's LF (the end of the text when there is none).
std::size_t line_end(std::string_view text);

// The parameter text up to, not including, its line's LF.
inline std::string_view current_line(std::string_view text) { return text.substr(0, line_end(text)); }

// The first `c` at or after `from` that comes before the next LF, or kNotOnLine.
std::size_t find_on_line(std::string_view text, char c, std::size_t from = 0);

// The first position at or after `from` that holds no blank (0x20).
inline std::size_t skip_blanks(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] == ' ') {
    ++from;
  }
  return from;
}

// Results of the emitting routines.
inline constexpr std::uint8_t kAppended = 0;
inline constexpr std::uint8_t kNotANumber = 1;
inline constexpr std::uint8_t kAbove255 = 2;     // emit_byte_command, emit_bytes_command
inline constexpr std::uint8_t kNoSeparator = 2;  // emit_flag_command
inline constexpr std::uint8_t kZeroDivisor = 3;  // emit_flag_command

// BYTE  ->  +0 u8 opcode  +1 u8 value
// With a text to check, refuses one that does not begin with a digit or whose value is above 255; the
// value written is the one given, not the text's.
std::uint8_t emit_byte_command(ScriptImage& image, std::uint8_t opcode, std::uint8_t value,
                               std::optional<std::string_view> text);

// FLAGxxx flag, operand  ->  +0 u8 opcode  +1 u16 flag  +3 u8 operand kind (0 number, 1 flag)  +4 u16 operand
// The operand is a number or FLAG followed directly by a flag number.
std::uint8_t emit_flag_command(ScriptImage& image, std::uint8_t opcode, std::string_view text,
                               bool zero_divisor_check);

// The check of emit_byte_command and emit_bytes_command: kAppended without a text.
inline std::uint8_t check_number_up_to_255(std::optional<std::string_view> text) {
  if (!text) {
    return kAppended;
  }
  if (!is_digit(first_byte(*text))) {
    return kNotANumber;
  }
  if (decimal_value(*text) > 255) {
    return kAbove255;
  }
  return kAppended;
}

// BYTES  ->  +0 u8 opcode  +1 the operand bytes as given
// The optional check is that of emit_byte_command.
inline std::uint8_t emit_bytes_command(ScriptImage& image, std::uint8_t opcode,
                                       std::span<const std::uint8_t> operands,
                                       std::optional<std::string_view> text) {
  const std::uint8_t refused = check_number_up_to_255(text);
  if (refused != kAppended) {
    return refused;
  }
  begin_record(image, static_cast<std::int32_t>(operands.size()) + 1);
  put_u8(image, opcode);
  for (std::uint8_t operand : operands) {
    put_u8(image, operand);
  }
  end_record(image);
  return kAppended;
}

// The code an encoder gives for a result of emit_byte_command or emit_bytes_command: `not_a_number` for
// a text that does not begin with a digit, 237 for a value above 255, `success` for an appended record.
MessageCode emit_result_code(std::uint8_t result, MessageCode not_a_number, MessageCode success);

struct Parameter {
  MessageCode error = 0;     // 0 when the parameter was read
  std::size_t position = 0;  // its first digit
  std::int32_t value = 0;
};

// Reads the number behind the first comma at or after `from` on the line: no comma on the line gives
// `separator_code`, a byte other than a digit behind the comma and its blanks gives `not_a_number_code`.
Parameter next_parameter(std::string_view text, std::size_t from, MessageCode separator_code,
                         MessageCode not_a_number_code);

// A number read by next_parameters above `highest` is refused with `above`.
struct ParameterLimit {
  std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  MessageCode above = 0;
};

// Reads values.size() numbers in turn with next_parameter, the first from the start of the text and
// each further one from the previous; right after each read comes the test against its limit, when
// `limits` gives one. Returns 0, or the code of the first read or test that fails.
MessageCode next_parameters(std::string_view text, MessageCode separator_code, MessageCode not_a_number_code,
                            std::span<std::int32_t> values, std::span<const ParameterLimit> limits = {});

inline std::uint8_t low8(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
