/*
 * Reads a command's parameters out of its text and appends two fixed-size records to the script
 * image. The scanning functions return offsets into the text they were given, so a result can
 * start the next scan or mark the place of an error. Refusals come back as a code or inside a
 * Parameter. Both emitters open a record with its exact size, store that many bytes, then commit
 * it.
 */
#include "commands/operands.h"

#include "language/command_table.h"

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

void emit_byte_command(ScriptImage& image, std::uint8_t opcode, std::uint8_t value) {
  begin_record(image, 2);
  put_u8(image, opcode);
  put_u8(image, value);
  end_record(image);
}

std::uint8_t emit_flag_command(ScriptImage& image, std::uint8_t opcode, std::string_view text,
                               bool zero_divisor_check, std::size_t* operand_at) {
  // The flag number gets no digit test, and one above 65535 keeps its low 16 bits: 65537 becomes
  // 1.
  const std::uint16_t flag = low16(decimal_value(text));
  // The comma must stand on the command's line, and that line must end in its LF.
  const std::size_t comma = find_on_line(text, ',');
  if (comma == kNotOnLine || line_end(text) == text.size()) {
    return kNoSeparator;
  }
  const std::size_t operand = skip_blanks(text, comma + 1);
  // Set ahead of the operand's tests, so that their refusals can be placed on the line; with
  // kNoSeparator it stays untouched.
  if (operand_at != nullptr) {
    *operand_at = operand;
  }
  const std::string_view rest = text.substr(operand);
  std::uint8_t operand_kind = 0;
  std::int32_t value = 0;
  if (rest.starts_with(kFlagOperand)) {
    const std::string_view number = rest.substr(kFlagOperand.size());
    if (!is_digit(first_byte(number))) {
      return kNotANumber;
    }
    operand_kind = 1;
    value = decimal_value(number);
  } else {
    if (!is_digit(first_byte(rest))) {
      return kNotANumber;
    }
    // Looks at the first digit, not at the value, so 05 is refused like 0; a FLAG operand takes
    // the other branch and skips this test.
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

std::size_t said_end(std::string_view text) {
  std::size_t end = line_end(text);
  while (end > 0 && text[end - 1] == ' ') {
    --end;
  }
  return end;
}

Parameter next_parameter(std::string_view text, std::size_t from, MessageCode separator_code,
                         MessageCode not_a_number_code) {
  const std::size_t comma = find_on_line(text, ',', from);
  if (comma == kNotOnLine) {
    return Parameter{.error = separator_code, .position = said_end(text), .no_separator = true};
  }
  // A comma that ends the line leaves this at the LF, which is no digit, so a number on the next
  // line is not taken.
  const std::size_t digit = skip_blanks(text, comma + 1);
  if (digit >= text.size() || !is_digit(text[digit])) {
    return Parameter{.error = not_a_number_code, .position = digit};
  }
  return Parameter{.position = digit, .value = decimal_value(text.substr(digit))};
}

Parameter next_parameters(std::string_view text, const RecordLayout& layout, MessageCode separator_code,
                          MessageCode not_a_number_code, std::span<std::int32_t> values) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    Parameter parameter = next_parameter(text, position, separator_code, not_a_number_code);
    parameter.index = static_cast<std::uint8_t>(i + 1);
    if (parameter.error != 0) {
      return parameter;
    }
    const FieldLayout* field = parameter_field(layout, parameter.index);
    if (field != nullptr && field->conversion == Conversion::checked) {
      if (const MessageCode refused = field_refusal(*field, parameter.value); refused != 0) {
        parameter.error = refused;
        return parameter;
      }
    }
    values[i] = parameter.value;
    // The next scan starts at this number's first digit, behind the comma already used. In "3, 10,
    // 20" the reads find commas at 1 and 5 and stop at digits 3 and 7.
    position = parameter.position;
  }
  return Parameter{};
}
