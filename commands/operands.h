#pragma once
// The routines that every encoder shares: reading numbers from a parameter text, finding separators on
// the command's line, and appending the common record shapes.
//
// A parameter text starts at the command's first parameter (or at its line's LF when it has none) and
// runs on to the end of the normalised text, so it holds this line, its LF and every later line. Scans
// for separators stop at the line's LF; nothing reads past the end of the text.

#include <cstdint>
#include <span>
#include <string_view>

#include "base/messages.h"
#include "base/numbers.h"
#include "commands/image.h"
#include "language/command_table.h"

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

// Results of emit_flag_command.
inline constexpr std::uint8_t kAppended = 0;
inline constexpr std::uint8_t kNotANumber = 1;
inline constexpr std::uint8_t kNoSeparator = 2;
inline constexpr std::uint8_t kZeroDivisor = 3;

// BYTE  ->  +0 u8 opcode  +1 u8 value
void emit_byte_command(ScriptImage& image, std::uint8_t opcode, std::uint8_t value);

// BYTES  ->  +0 u8 opcode  +1 the operand bytes as given
inline void emit_bytes_command(ScriptImage& image, std::uint8_t opcode,
                               std::span<const std::uint8_t> operands) {
  begin_record(image, static_cast<std::int32_t>(operands.size()) + 1);
  put_u8(image, opcode);
  for (std::uint8_t operand : operands) {
    put_u8(image, operand);
  }
  end_record(image);
}

// FLAGxxx flag, operand  ->  +0 u8 opcode  +1 u16 flag  +3 u8 operand kind (0 number, 1 flag)  +4 u16 operand
// The operand is a number or FLAG followed directly by a flag number; `operand_at`, when given, is set
// to where the operand stands once the comma is found.
std::uint8_t emit_flag_command(ScriptImage& image, std::uint8_t opcode, std::string_view text,
                               bool zero_divisor_check, std::size_t* operand_at = nullptr);

// The test of a number that the text begins with: `not_a_number` when its first byte is no digit, else
// the field's refusal of its value (field_refusal); 0 when it passes.
inline MessageCode check_number(std::string_view text, const FieldLayout& field, MessageCode not_a_number) {
  if (!is_digit(first_byte(text))) {
    return not_a_number;
  }
  return field_refusal(field, decimal_value(text));
}

// The end of what the line says: its LF, or the first of the blanks before it (the normalisation keeps
// the blanks before a comment). Where a parameter that is missing should stand.
std::size_t said_end(std::string_view text);

struct Parameter {
  MessageCode error = 0;     // 0 when the parameter was read
  std::size_t position = 0;  // its first digit; for an error, where the parameter should begin
  std::int32_t value = 0;
  std::uint8_t index = 0;     // of next_parameters: the parameter's place on the line, from 0
  bool no_separator = false;  // the error is the separator's
};

// Reads the number behind the first comma at or after `from` on the line: no comma on the line gives
// `separator_code`, a byte other than a digit behind the comma and its blanks gives `not_a_number_code`.
Parameter next_parameter(std::string_view text, std::size_t from, MessageCode separator_code,
                         MessageCode not_a_number_code);

// Reads values.size() numbers in turn with next_parameter, the parameters 1, 2, ... of the line, the
// first from the start of the text and each further one from the previous; right after each read comes
// the test of the layout's field for that parameter, where the layout checks it. Returns the first read
// or test that fails (with the value read for a test), or a Parameter with error 0.
Parameter next_parameters(std::string_view text, const RecordLayout& layout, MessageCode separator_code,
                          MessageCode not_a_number_code, std::span<std::int32_t> values);

inline std::uint8_t low8(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }
