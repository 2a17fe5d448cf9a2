/*
 * Checks the way from the text behind a command's name to the bytes appended to a script image.
 * Numbers are read and tested against a field's range, parameters are found comma by comma, and
 * the emit functions write an opcode followed by its operands. Each emit test starts from an image
 * holding only its two-byte header and compares what was appended as hex. Throughout, a line feed
 * ends the parameters, so a comma on the next line must not be found.
 */
#include "commands/operands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/command_rows.h"
#include "support/test_support.h"

namespace {

// An image with the header in place and nothing appended yet.
ScriptImage empty_image() {
  ScriptImage image;
  // Both counts start at the header's size and must move together, since appended() compares them.
  image.image_length = 2;
  image.write_position = 2;
  return image;
}

// The bytes appended behind the header, as hex; the counts must agree after every append.
std::string appended(const ScriptImage& image) {
  EXPECT_EQ(image.image_length, image.write_position);
  // An image with nothing behind its header gives an empty string, which is what the refusal tests
  // expect.
  if (image.image_length <= 2) {
    return "";
  }
  const auto* bytes = reinterpret_cast<const char*>(image.image_buffer.data());
  // The length is passed explicitly because records contain zero bytes, at which a plain C string
  // would end.
  return hex(std::string_view(bytes + 2, static_cast<std::size_t>(image.image_length - 2)));
}

TEST(DecimalValue, ReadsLikeAtoi) {
  // Leading white space is skipped, one sign is taken, and digits are read up to the first other
  // character; no digits give 0. Values outside 32 bits stop at the nearest limit instead of
  // wrapping. The lowest value is written as a subtraction because 2147483648 does not fit an int
  // before the minus applies.
  const struct {
    std::string_view text;
    std::int32_t value;
  } cases[] = {
      {"42", 42},
      {"  \t\r\v\f42", 42},
      {"\n7", 7},
      {"+7", 7},
      {"-7", -7},
      {"- 7", 0},
      {"+-7", 0},
      {"12ab", 12},
      {"ab", 0},
      {"", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-2147483649", -2147483647 - 1},
      {"\x82\x4F", 0},  // a full-width digit is no digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decimal_value(c.text), c.value) << hex(c.text);
  }
}

// The test of a number against a field of the layouts: the digit first, then the field's codes.
TEST(CheckNumber, TheDigitThenTheFieldsRange) {
  constexpr FieldLayout kByte = command_rows::byte_value(0, "value");
  // Accepts 1 to 255: 0 gives 133 and 256 gives 134.
  constexpr FieldLayout kFromOne = command_rows::checked(0, "time", 1, 1, 255, 133, 134);
  const struct {
    std::string_view text;
    // A reference, so the layouts above must outlive the table.
    const FieldLayout& field;
    MessageCode result;
  } cases[] = {
      {"255\n", kByte, 0},
      {"256\n", kByte, code::above_255},
      {"99999999999\n", kByte, code::above_255},
      {"12ab\n", kByte, 0},
      {"0\n", kByte, 0},
      {"+5\n", kByte, 122},
      {"-5\n", kByte, 122},
      {"\n5\n", kByte, 122},
      {"x\n", kByte, 122},
      {"\x82\x54\n", kByte, 122},
      {"0\n", kFromOne, 133},
      {"1\n", kFromOne, 0},
      {"256\n", kFromOne, 134},
  };
  for (const auto& c : cases) {
    // 122 is the caller's code for a text that does not begin with a digit. A sign or a line feed
    // in front is enough for it, although decimal_value would read "+5" as 5. Text behind the
    // digits is ignored, so "12ab" passes as 12.
    EXPECT_EQ(check_number(c.text, c.field, 122), c.result) << hex(c.text);
  }
}

TEST(EmitByteCommand, AppendsTheGivenValue) {
  ScriptImage image = empty_image();
  emit_byte_command(image, 0x68, 0xFF);
  EXPECT_EQ(appended(image), "68 FF");
}

TEST(EmitFlagCommand, Appends) {
  const struct {
    std::string_view text;
    bool zero_divisor_check;
    // The opcode, the first number in two bytes with the low one first, 1 for FLAG or 0 for a
    // plain number, then the second number in two bytes. Only the low 16 bits are kept: 70000 is
    // 0x11170 and is stored as 70 11. The first number is not tested, so "x" is stored as 0 and -1
    // as FF FF.
    std::string_view record;
  } cases[] = {
      {"3,5\n", false, "07 03 00 00 05 00"},         {"3, FLAG12\n", false, "07 03 00 01 0C 00"},
      {"3,    7\n", false, "07 03 00 00 07 00"},     {"3 ,7\n", false, "07 03 00 00 07 00"},
      {",5\n", false, "07 00 00 00 05 00"},          {"x,5\n", false, "07 00 00 00 05 00"},
      {"-1,5\n", false, "07 FF FF 00 05 00"},        {"65535,5\n", false, "07 FF FF 00 05 00"},
      {"65536,5\n", false, "07 00 00 00 05 00"},     {"300,70000\n", false, "07 2C 01 00 70 11"},
      {"3,FLAG70000\n", false, "07 03 00 01 70 11"}, {"3,5x,9\n", false, "07 03 00 00 05 00"},
      {"3,0\n", false, "07 03 00 00 00 00"},         {"3,7\n", true, "07 03 00 00 07 00"},
      {"3,FLAG0\n", true, "07 03 00 01 00 00"},      {"3,FLAG05\n", true, "07 03 00 01 05 00"},
  };
  for (const auto& c : cases) {
    ScriptImage image = empty_image();
    EXPECT_EQ(emit_flag_command(image, 7, c.text, c.zero_divisor_check), kAppended) << c.text;
    EXPECT_EQ(appended(image), c.record) << c.text;
  }
}

// The comma must stand before the line's LF, and an LF must exist. Behind the comma and its blanks
// comes a digit, or FLAG in capitals with a digit directly after it. With the divisor check on, a
// plain number beginning with 0 is refused, "05" included, while FLAG0 is accepted.
TEST(EmitFlagCommand, Refuses) {
  const struct {
    std::string_view text;
    bool zero_divisor_check;
    std::uint8_t result;
  } cases[] = {
      {"3, FLAG 12\n", false, kNotANumber}, {"3, flag12\n", false, kNotANumber},
      {"3, FLAG\n", false, kNotANumber},    {"3,x\n", false, kNotANumber},
      {"3,-5\n", false, kNotANumber},       {"3,\n5\n", false, kNotANumber},
      {"3 5\n", false, kNoSeparator},       {"3 5\nNAME 1,2\n", false, kNoSeparator},
      {"3\n", false, kNoSeparator},         {"3,5", false, kNoSeparator},  // the line has no LF
      {"3 x\n", true, kNoSeparator},        {"3,0\n", true, kZeroDivisor},
      {"3,00\n", true, kZeroDivisor},       {"3,05\n", true, kZeroDivisor},
      {"3,x\n", true, kNotANumber},
  };
  for (const auto& c : cases) {
    ScriptImage image = empty_image();
    EXPECT_EQ(emit_flag_command(image, 11, c.text, c.zero_divisor_check), c.result) << c.text;
    // A refusal must leave both counts where they were, so that no part of a record stays in the
    // image.
    EXPECT_EQ(appended(image), "") << c.text;
  }
}

TEST(EmitBytesCommand, AppendsTheOperandsAsGiven) {
  const std::vector<std::uint8_t> operands = {0x01, 0xFF, 0x00};
  ScriptImage image = empty_image();
  emit_bytes_command(image, 0x31, operands);
  // The operands follow the opcode unchanged, with no count in front of them.
  EXPECT_EQ(appended(image), "31 01 FF 00");
}

TEST(EmitBytesCommand, NoOperandsAppendTheOpcodeAlone) {
  ScriptImage image = empty_image();
  emit_bytes_command(image, 54, {});
  // Opcode 54 is 0x36.
  EXPECT_EQ(appended(image), "36");
}

TEST(EmitCommands, AppendBehindEachOther) {
  ScriptImage image = empty_image();
  emit_byte_command(image, 2, 3);
  // Stops the test on a refusal, as the final comparison needs all three records.
  ASSERT_EQ(emit_flag_command(image, 8, "1,FLAG2\n", false), kAppended);
  emit_bytes_command(image, 0, {});
  // Splits into 02 03, then 08 01 00 01 02 00, then the lone opcode 00.
  EXPECT_EQ(appended(image), "02 03 08 01 00 01 02 00 00");
}

TEST(NextParameter, ReadsTheNumberBehindTheNextCommaOnTheLine) {
  constexpr MessageCode kSeparator = 155;
  constexpr MessageCode kNotNumber = 154;
  const struct {
    std::string_view text;
    // The search for the comma starts here, anywhere within the current parameter. In "1 ,   42x"
    // from 0 the comma is at 2 and the first digit at 6, so the position is 6 and the value 42.
    std::size_t from;
    Parameter expected;
  } cases[] = {
      {"1, 2\n", 0, {.position = 3, .value = 2}},
      {"1,2,3\n", 2, {.position = 4, .value = 3}},
      {"1 ,   42x\n", 0, {.position = 6, .value = 42}},
      {"1x y,9\n", 0, {.position = 5, .value = 9}},
      {"1,99999999999\n", 0, {.position = 2, .value = 2147483647}},
      {"1, 2\nX 3,4\n", 3, {.error = kSeparator}},
      {"1\n,2\n", 0, {.error = kSeparator}},
      {"1", 0, {.error = kSeparator}},
      {"1,x\n", 0, {.error = kNotNumber}},
      {"1,-2\n", 0, {.error = kNotNumber}},
      {"1,+2\n", 0, {.error = kNotNumber}},
      {"1,\n2\n", 0, {.error = kNotNumber}},
      {"1,  ", 0, {.error = kNotNumber}},
  };
  for (const auto& c : cases) {
    const Parameter got = next_parameter(c.text, c.from, kSeparator, kNotNumber);
    EXPECT_EQ(got.error, c.expected.error) << hex(c.text);
    // Position and value are compared only on success; the error cases do not state them.
    if (c.expected.error == 0) {
      EXPECT_EQ(got.position, c.expected.position) << hex(c.text);
      EXPECT_EQ(got.value, c.expected.value) << hex(c.text);
    }
  }
}

TEST(NextParameter, ReadsAListParameterByParameter) {
  const std::string_view text = "10, 20 ,30\nX 1,2\n";
  const Parameter second = next_parameter(text, 0, 1, 2);
  ASSERT_EQ(second.error, 0);
  EXPECT_EQ(second.value, 20);
  // The position is that of the parameter's first digit, so it can be passed back in: from 4 the
  // next comma is at 7 and 30 begins at 8.
  const Parameter third = next_parameter(text, second.position, 1, 2);
  ASSERT_EQ(third.error, 0);
  EXPECT_EQ(third.value, 30);
  // From 8 the line feed at 10 comes before any comma, so the separator code, here 1, marks the
  // end of the list.
  EXPECT_EQ(next_parameter(text, third.position, 1, 2).error, 1);
}

TEST(LineScans, StopAtTheLineFeed) {
  EXPECT_EQ(line_end("ab\ncd\n"), 2u);
  // Without a line feed the end of the text counts as the end of the line.
  EXPECT_EQ(line_end("ab"), 2u);
  EXPECT_EQ(current_line("ab\ncd\n"), "ab");
  EXPECT_EQ(find_on_line("a,b\n,", ','), 1u);
  // The search starts at index 2 and ends at the line feed at 3, short of the comma at 4.
  EXPECT_EQ(find_on_line("a,b\n,", ',', 2), kNotOnLine);
  EXPECT_EQ(find_on_line("ab", ','), kNotOnLine);
  EXPECT_EQ(skip_blanks("a   b", 1), 4u);
  // Blanks up to the end of the text give its length, so a caller must test the result before
  // reading there.
  EXPECT_EQ(skip_blanks("a  ", 1), 3u);
  EXPECT_EQ(skip_blanks("a\t b", 1), 1u);  // blanks only
}

}  // namespace
