#include "commands/operands.h"

#include <limits>

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Checks shared by the byte and bytes records.
std::uint8_t check_number_up_to_255(std::optional<std::string_view> text) {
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

}  // namespace

std::int32_t decimal_value(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) {
    ++at;
  }
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  // Accumulated as a negative number, which reaches the lower limit without overflow.
  constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
  std::int64_t value = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    if (value > kLowest) {
      value = value * 10 - (text[at] - '0');
      if (value < kLowest) {
        value = kLowest;
      }
    }
  }
  if (negative) {
    return static_cast<std::int32_t>(value);
  }
  return value < -std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                           : static_cast<std::int32_t>(-value);
}

std::size_t line_end(std::string_view text) {
  const std::size_t end = text.find('\n');
  return end == std::string_view::npos ? text.size() : end;
}

std::size_t find_on_line(std::string_view text, char c, std::size_t from) {
  for (std::size_t at = from; at < text.size() && text[at] != '\n'; ++at) {
    if (text[at] == c) {
      return at;
    }
  }
  return kNotOnLine;
}

std::size_t skip_blanks(std::string_view text, std::size_t from) {
  while (from < text.size() && text[from] == ' ') {
    ++from;
  }
  return from;
}

std::uint8_t emit_byte_command(ScriptImage& image, std::uint8_t opcode, std::uint8_t value,
                               std::optional<std::string_view> text) {
  const std::uint8_t refused = check_number_up_to_255(text);
  if (refused != kAppended) {
    return refused;
  }
  begin_record(image, 2);
  put_u8(image, opcode);
  put_u8(image, value);
  end_record(image);
  return kAppended;
}

std::uint8_t emit_flag_command(ScriptImage& image, std::uint8_t opcode, std::string_view text,
                               bool zero_divisor_check) {
  const std::uint16_t flag = low16(decimal_value(text));
  const std::size_t comma = find_on_line(text, ',');
  if (comma == kNotOnLine) {
    return kNoSeparator;
  }
  const std::size_t operand = skip_blanks(text, comma + 1);
  const std::string_view rest = text.substr(operand);
  std::uint8_t operand_kind = 0;
  std::int32_t value = 0;
  if (rest.starts_with("FLAG")) {
    if (!is_digit(first_byte(rest.substr(4)))) {
      return kNotANumber;
    }
    operand_kind = 1;
    value = decimal_value(rest.substr(4));
  } else {
    if (!is_digit(first_byte(rest))) {
      return kNotANumber;
    }
    if (zero_divisor_check && rest.front() == '0') {
      return kZeroDivisor;
    }
    value = decimal_value(rest);
  }
  begin_record(image, 6);
  put_u8(image, opcode);
  put_u16le(image, flag);
  put_u8(image, operand_kind);
  put_u16le(image, low16(value));
  end_record(image);
  return kAppended;
}

std::uint8_t emit_bytes_command(ScriptImage& image, std::uint8_t opcode,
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

MessageCode emit_result_code(std::uint8_t result, MessageCode not_a_number, MessageCode success) {
  switch (result) {
    case kNotANumber:
      return not_a_number;
    case kAbove255:
      return code::above_255;
    default:
      return success;
  }
}

Parameter next_parameter(std::string_view text, std::size_t from, MessageCode separator_code,
                         MessageCode not_a_number_code) {
  const std::size_t comma = find_on_line(text, ',', from);
  if (comma == kNotOnLine) {
    return Parameter{.error = separator_code};
  }
  const std::size_t digit = skip_blanks(text, comma + 1);
  if (digit >= text.size() || !is_digit(text[digit])) {
    return Parameter{.error = not_a_number_code};
  }
  return Parameter{.position = digit, .value = decimal_value(text.substr(digit))};
}
