#pragma once
// What a reader of the sources refused, beyond the code it stops with: the parameter, where on its line,
// and the numbers that tell the refusal. The tool's log shows the code's message and the lines its
// reader logs from these numbers; the companion's checks render the same record in either language.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "base/messages.h"

// What a failure's numbers say.
enum class FailureNumbers : std::uint8_t {
  none,
  range,         // the value read, the lowest and the highest its field takes
  line_length,   // which line of the message (from 1), its length in bytes, the most bytes a line holds
  line_count,    // the lines of the message, the most it holds
  separator,     // the parameters the line holds before the one whose separator is missing
  answer_count,  // the answers of a choice, the fewest and the most it takes
  text_length,   // the bytes of a text, the most it holds
  reader,        // the numbers of the line the reader logs, in its order
};

struct Failure {
  static constexpr std::uint8_t kNoParameter = 0xFF;
  static constexpr std::size_t kMostNumbers = 4;

  MessageCode code = 0;
  std::uint8_t parameter = kNoParameter;  // the parameter refused, from 0
  std::size_t at = 0;  // the byte of the line where the refused parameter stands, or where it should
  std::array<std::int32_t, kMostNumbers> numbers{};
  std::uint8_t number_count = 0;
  FailureNumbers says = FailureNumbers::none;

  Failure() = default;
  Failure(MessageCode refused, std::uint8_t refused_parameter, std::size_t place,
          std::initializer_list<std::int32_t> values = {}, FailureNumbers meaning = FailureNumbers::none)
      : code(refused), parameter(refused_parameter), at(place), says(meaning) {
    for (std::int32_t value : values) {
      if (number_count < kMostNumbers) {
        numbers[number_count++] = value;
      }
    }
  }

  // The i-th number, or 0 past the last one.
  std::int32_t number(std::size_t i) const { return i < number_count ? numbers[i] : 0; }
  bool names_parameter() const { return parameter != kNoParameter; }
};
