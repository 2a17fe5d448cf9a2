/*
 * Turns the bytes of a compiled script back into source lines, or stops at the first record that
 * cannot stand, with its offset and the reason. read_script_image checks the length header, then
 * walks the records from byte 2; the size RecordReader returns for one record is where the next
 * begins. The reader picks a decoder by the opcode's layout in the command table. Loop and reader
 * share one ReaderState, changed only by accepted records, so records must be read in order from
 * the first. read_record decodes a single line's record instead, with the command already known
 * and the state preset.
 */
#include "decompile/script_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "commands/image.h"
#include "language/command_table.h"

namespace {

// These must agree with the command table: spelling_of looks kMsgOpcode and kSelectOpcode up there
// and takes the first row without testing that there is one.
constexpr std::uint8_t kNameOpcode = 2;
constexpr std::uint8_t kMsgOpcode = 1;
constexpr std::uint8_t kSelectOpcode = 3;
constexpr std::uint8_t kGotoOpcode = 4;
constexpr std::uint8_t kAdvOpcode = 14;
constexpr std::uint8_t kMosaicOpcode = 49;
constexpr std::uint8_t kIfOpcode = 53;
constexpr std::uint8_t kEndifOpcode = 54;
constexpr std::uint8_t kDeliverySelectOpcode = 55;

// What the compiler knows from the lines before: the flags that decide whether a record may stand.
struct ReaderState {
  // Set by the first ADV and never cleared, so one ADV serves the rest of the script.
  bool adv_mode = false;
  // Never cleared either: a GOTO can only be the last record of an image.
  bool after_goto = false;
  // Set by DELIVERYSELECT and cleared by both forms of DELIVERYITEMSUB, though only the form
  // without parameters asks for it.
  bool delivery_select_active = false;
  // The two counts are compared once, after the last record; their order is not checked.
  std::int32_t if_count = 0;
  std::int32_t endif_count = 0;
  // Only for the listing: the loop in read_script_image keeps it, and no record is refused because
  // of it.
  std::int32_t depth = 0;
};

// One record read: its source line and size, or why it cannot stand.
struct Decoded {
  // Text and size mean something only while error is empty; a refusal leaves them at their
  // defaults.
  std::string text{};
  // Covers the whole of a folded line, such as the NAME and MSG records behind one MSGN, since the
  // loop steps on by it.
  std::size_t size = 0;
  std::optional<ReadError> error{};
};

Decoded refused(std::size_t offset, std::string message) {
  return {.error = ReadError{.offset = offset, .message = std::move(message)}};
}

// The spelling of the command whose number is the opcode, as a record's name.
std::string_view spelling_of(std::uint8_t opcode) { return commands_with_opcode(opcode).front()->spelling; }

std::string refusal_code(MessageCode code) { return " (refused with " + std::to_string(code) + ")"; }

// The line "SPELLING a, b, c".
std::string command_line(std::string_view spelling, std::span<const std::string> parameters) {
  std::string line(spelling);
  // With no parameters the loop does not run and the spelling stands alone, without a trailing
  // blank.
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    line += i == 0 ? " " : ", ";
    line += parameters[i];
  }
  return line;
}

// Decodes records in place. It holds a view of the image and a reference to the caller's state, so
// both must outlive it. Its entry points read the opcode at `at` or the bytes behind it without a
// check, so the caller must make sure that `at` lies inside the image.
class RecordReader {
 public:
  RecordReader(std::span<const unsigned char> image, ReaderState& state) : bytes_(image), state_(state) {}

  // The record at `at`: the line that compiles to it (MSGN and BG2 fold the records they write).
  Decoded read(std::size_t at) {
    if (state_.after_goto) {
      return refused(at,
                     "a record after GOTO: no command may follow a GOTO" + refusal_code(code::after_goto));
    }
    const std::uint8_t code = bytes_[at];
    // The fold is tried first because a BG2 begins with the same opcode as a lone mosaic record.
    // If it does not match, its error is dropped and the record is read alone below.
    if (code == kMosaicOpcode) {
      if (Decoded folded = background_change(at); folded.error == std::nullopt) {
        return folded;
      }
    }
    // The bound is tested before the byte behind the two-byte NAME record is read. If the MSG is
    // refused, the NAME is still read alone, and the next round reports the MSG at its own offset.
    // A NAME line followed by a MSG line gives the same bytes as MSGN, so it comes back as MSGN.
    if (code == kNameOpcode && at + 2 < bytes_.size() && bytes_[at + 2] == kMsgOpcode) {
      // A folded line skips note_effects, which is harmless: none of the opcodes 1, 2 and 49 has
      // an effect there.
      if (Decoded folded = name_and_message(at); folded.error == std::nullopt) {
        return folded;
      }
    }
    return read_alone(at);
  }

  // The records one line of `command` wrote at `at`.
  Decoded read_line_of(std::size_t at, const Command& command) {
    // The command only settles whether records are folded. For the other shapes read_alone finds
    // the row again from the opcode and the selector byte.
    switch (command.layout->shape) {
      case RecordShape::background_change:
        return background_change(at);
      case RecordShape::name_and_message:
        return name_and_message(at);
      default:
        return read_alone(at);
    }
  }

 private:
  // The record at `at` by its opcode alone.
  Decoded read_alone(std::size_t at) {
    const std::uint8_t code = bytes_[at];
    const std::span<const Command* const> rows = commands_with_opcode(code);
    // Must come before rows.front(), which needs at least one row.
    if (rows.empty()) {
      return refused(
          at, "unknown opcode " + std::to_string(code) + ": no command writes a record beginning with it");
    }
    const Command& family = *rows.front();
    const std::int32_t size = record_size(*family.layout);
    // A size of 0 marks a record of variable length, whose decoder checks the bounds itself. For
    // the others this one test covers the fixed offsets the decoders read. The subtraction cannot
    // wrap, as `at` is inside the image.
    if (size != 0 && bytes_.size() - at < static_cast<std::size_t>(size)) {
      return refused(at, "a truncated " + std::string(family.log_name) + " record: it takes " +
                             std::to_string(size) + " bytes, the file has " +
                             std::to_string(bytes_.size() - at) + " left");
    }
    if (family.needs_adv && !state_.adv_mode) {
      return refused(at, std::string(family.log_name) + " before any ADV: it needs ADV mode" +
                             refusal_code(code::adv_mode_needed));
    }
    Decoded decoded = by_shape(at, rows);
    // Effects are noted only after the record is accepted, so a refused one leaves the state as it
    // was.
    if (decoded.error == std::nullopt) {
      note_effects(code);
    }
    return decoded;
  }

  Decoded by_shape(std::size_t at, std::span<const Command* const> rows) {
    // The first row's shape stands for the whole family, so the rows of one opcode must share a
    // shape. Only fade and fields need the other rows, to find the spelling.
    switch (rows.front()->layout->shape) {
      case RecordShape::message:
        return message(at);
      case RecordShape::choice:
        return choice(at);
      case RecordShape::flag_arithmetic:
        return flag_arithmetic(at, *rows.front());
      case RecordShape::condition:
        return condition(at);
      case RecordShape::fade:
        return fade(at, rows);
      case RecordShape::delivery_item:
        return delivery_item(at, *rows.front());
      default:
        return fields(at, rows);
    }
  }

  // Records what later records are judged by. DELIVERYITEMSUB is missing here because
  // delivery_item clears its flag itself.
  void note_effects(std::uint8_t code) {
    switch (code) {
      case kAdvOpcode:
        state_.adv_mode = true;
        break;
      case kGotoOpcode:
        state_.after_goto = true;
        break;
      case kDeliverySelectOpcode:
        state_.delivery_select_active = true;
        break;
      case kIfOpcode:
        ++state_.if_count;
        break;
      case kEndifOpcode:
        ++state_.endif_count;
        break;
      default:
        break;
    }
  }

  std::int64_t number(std::size_t at, std::size_t width, bool is_signed = false) const {
    return read_number(bytes_, at, width, is_signed);
  }

  // The records of one shape: the opcode, then the fields of the row the selector byte picks.
  Decoded fields(std::size_t at, std::span<const Command* const> rows) {
    // Starts from the first row just to find the selector byte. The fields before the selector
    // must therefore have the same widths in each row of the family.
    const Command* row = rows.front();
    std::size_t place = at + 1;
    for (const FieldLayout& field : row->layout->field_list()) {
      if (field.source == FieldSource::selector) {
        const std::uint8_t value = bytes_[place];
        const auto chosen = std::find_if(rows.begin(), rows.end(), [&](const Command* candidate) {
          return candidate->selector_value == value;
        });
        if (chosen == rows.end()) {
          return refused(place, std::string(row->log_name) + ": the selector byte " + std::to_string(value) +
                                    " names no spelling of the family");
        }
        row = *chosen;
        break;
      }
      place += field.width;
    }
    std::array<std::string, kMaxParameters> parameters;
    std::array<std::int64_t, kMaxParameters> values{};
    // A second pass from the start, because the chosen row may have other constants and limits
    // than the row the search began with.
    place = at + 1;
    for (const FieldLayout& field : row->layout->field_list()) {
      const std::int64_t value = number(place, field.width, field.is_signed);
      // The compiler writes constants itself, so another value here could not come from a source
      // line and would be lost in the text.
      if (field.source == FieldSource::constant && value != field.value) {
        return refused(place, std::string(row->spelling) + ": the field \"" + std::string(field.name) +
                                  "\" holds " + std::to_string(value) + ", the command always writes " +
                                  std::to_string(field.value));
      }
      if (field.source == FieldSource::parameter) {
        // Only checked parameters have limits; the others may hold whatever fits the field's
        // width. The code in the message depends on which limit was crossed.
        if (field.conversion == Conversion::checked && (value < field.min || value > field.max)) {
          return refused(place, std::string(row->spelling) + ": the " + std::string(field.name) + " " +
                                    std::to_string(value) + " is outside " + std::to_string(field.min) +
                                    " to " + std::to_string(field.max) +
                                    refusal_code(value < field.min ? field.below : field.above));
        }
        // Stored by the parameter's place in the source line, which need not be the order of the
        // fields in the record.
        parameters[field.parameter] = std::to_string(value);
        values[field.parameter] = value;
      }
      place += field.width;
    }
    // Equality is refused too: 6 and 2 give 12 against 12 and fail, 5 and 2 give 10 against 12 and
    // pass.
    if (row->layout->shape == RecordShape::ratio && values[0] * 2 >= values[1] * 6) {
      return refused(at + 1, std::string(row->spelling) + ": first x 2 must be less than second x 6, " +
                                 std::to_string(values[0]) + " and " + std::to_string(values[1]) +
                                 " are not" + refusal_code(code::flash_ratio));
    }
    return {.text = command_line(row->spelling, std::span(parameters.data(), row->layout->parameter_count)),
            .size = static_cast<std::size_t>(record_size(*row->layout))};
  }

  // A text field at `at`: u8 length + 1, the text, u8 0. Its text, as it must stand between quotes on one
  // line of a script, or why it cannot.
  struct TextField {
    // A view into the image, not a copy; it is valid as long as the image's bytes are.
    std::string_view text{};
    std::size_t size = 0;
    std::optional<ReadError> error{};
  };

  TextField text_field(std::size_t at, std::string_view record) const {
    const auto fail = [&](std::size_t offset, const std::string& what) {
      return TextField{.error = ReadError{.offset = offset, .message = std::string(record) + ": " + what}};
    };
    // The order of the tests matters: this one makes the count byte readable and keeps the
    // subtraction below from wrapping, and the test for 0 keeps count - 1 from wrapping.
    if (at >= bytes_.size()) {
      return fail(at, "the record is truncated before its text");
    }
    const std::size_t count = bytes_[at];
    if (count == 0) {
      return fail(at, "a text's count byte is 0; it counts the text and its closing 0");
    }
    // The count includes the closing 0 but not itself. The text AB has the count 3 and the bytes
    // 3, 'A', 'B', 0, so the closing 0 is at at + 3 and the field takes 4 bytes.
    if (bytes_.size() - at - 1 < count) {
      return fail(at, "the text's count byte says " + std::to_string(count) + " bytes, the file has " +
                          std::to_string(bytes_.size() - at - 1) + " left");
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data() + at + 1), count - 1);
    if (bytes_[at + count] != 0) {
      return fail(at + count, "the text does not end in the 0 its count byte places there");
    }
    // Testing single bytes is sound for CP932: the second byte of a two-byte character is 0x40 or
    // above, and these four bytes are all below that.
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"' || c == '\n' || c == '#' || c == '\x1A') {
        return fail(at + 1 + i, "the text holds the byte " + std::to_string(static_cast<unsigned char>(c)) +
                                    ", which cannot stand between the quotes of a script line");
      }
    }
    return {.text = text, .size = count + 1};
  }

  // Needs no escaping, since text_field has refused texts that hold a quote.
  static std::string quoted(std::string_view text) {
    std::string written(1, '"');
    written += text;
    written += '"';
    return written;
  }

  // MSG "text"  ->  +0 u8 1  +1 text field
  Decoded message(std::size_t at) {
    const TextField field = text_field(at + 1, spelling_of(kMsgOpcode));
    if (field.error) {
      return {.error = field.error};
    }
    // Applies the limits to the text between slashes. The line number starts at 1, so two slashes
    // pass and the third makes it 4 and is refused.
    int line = 1;
    int bytes = 0;
    for (char c : field.text) {
      if (c == '/') {
        bytes = 0;
        if (++line > 3) {
          return refused(at + 2,
                         "MSG: the message has more than 3 lines" + refusal_code(code::msg_too_many_lines));
        }
      } else if (++bytes / 2 > 17) {
        return refused(at + 2, "MSG: a line of the message is longer than 35 bytes" +
                                   refusal_code(code::msg_line_too_long));
      }
    }
    return {.text = "MSG " + quoted(field.text), .size = 1 + field.size};
  }

  // NAME n then MSG "text"  ->  MSGN n, "text"
  Decoded name_and_message(std::size_t at) {
    Decoded text = message(at + 2);
    if (text.error) {
      return text;
    }
    // substr(4) drops the "MSG " that message put in front, leaving the quoted text. The size adds
    // the two bytes of the NAME record.
    return {.text = "MSGN " + std::to_string(bytes_[at + 1]) + ", " + text.text.substr(4),
            .size = 2 + text.size};
  }

  // SELECT "question", "answer", script, ...  ->  +0 u8 3  +1 question field  then u8 answers, and per
  // answer its text field and u16 script ID
  Decoded choice(std::size_t at) {
    const TextField question = text_field(at + 1, spelling_of(kSelectOpcode));
    if (question.error) {
      return {.error = question.error};
    }
    std::size_t place = at + 1 + question.size;
    // The question may end exactly at the end of the image, so the byte behind it needs its own
    // test.
    if (place >= bytes_.size()) {
      return refused(place, "SELECT: the record is truncated before its number of answers");
    }
    const std::size_t answers = bytes_[place];
    if (answers < 1 || answers > 12) {
      return refused(place,
                     "SELECT: " + std::to_string(answers) + " answers; a choice has 1 to 12" +
                         refusal_code(answers < 1 ? code::select_no_answer : code::select_too_many_answers));
    }
    ++place;
    std::string line = "SELECT " + quoted(question.text);
    for (std::size_t i = 0; i < answers; ++i) {
      const TextField answer = text_field(place, spelling_of(kSelectOpcode));
      if (answer.error) {
        return {.error = answer.error};
      }
      place += answer.size;
      // text_field keeps the answer inside the image, so place is at most its size and the
      // subtraction cannot wrap.
      if (bytes_.size() - place < 2) {
        return refused(place, "SELECT: the record is truncated in an answer's script ID");
      }
      line += ", " + quoted(answer.text) + ", " + std::to_string(number(place, 2));
      place += 2;
    }
    return {.text = line, .size = place - at};
  }

  // FLAGSET flag, operand  ->  +0 u8 opcode  +1 u16 flag  +3 u8 operand kind  +4 u16 operand
  Decoded flag_arithmetic(std::size_t at, const Command& row) {
    const std::uint8_t kind = bytes_[at + 3];
    // Checked first, because the kind decides how the operand is spelled: the value 5 is the
    // number 5 under kind 0 and flag 5 under kind 1.
    if (kind > 1) {
      return refused(at + 3, std::string(row.spelling) + ": the operand kind " + std::to_string(kind) +
                                 " is neither 0 (a number) nor 1 (a flag)");
    }
    const std::int64_t operand = number(at + 4, 2);
    std::string written = std::to_string(operand);
    if (kind == 1) {
      written = std::string(kFlagOperand) + written;
    } else if (operand == 0 && row.zero_divisor != 0) {
      written = "65536";  // a literal 0 is refused as a divisor; its low 16 bits are 0 all the same
    }
    const std::array<std::string, 2> parameters{std::to_string(number(at + 1, 2)), written};
    return {.text = command_line(row.spelling, parameters), .size = 6};
  }

  // IF (left comparison right)  ->  +0 u8 53  +1 u8 left kind  +2 u8 right kind  +3 u8 comparison
  // +4 u16 left value  +6 u16 right value  +8 u8 left second value  +9 u8 right second value
  Decoded condition(std::size_t at) {
    constexpr std::array<std::string_view, 5> kComparisons{"==", "<=", ">=", "<", ">"};
    const std::uint8_t comparison = bytes_[at + 3];
    // The byte is used as an index into kComparisons below, whose order must match the cases of
    // comparison_holds: 1 is "<=", 3 is "<".
    if (comparison >= kComparisons.size()) {
      return refused(at + 3, "IF: the comparison " + std::to_string(comparison) + " is none of 0 to 4");
    }
    std::array<std::string, 2> operands;
    // Left and right fields alternate: kinds at +1 and +2, values at +4 and +6, second values at
    // +8 and +9.
    for (std::size_t side = 0; side < 2; ++side) {
      const std::uint8_t kind = bytes_[at + 1 + side];
      const std::int64_t value = number(at + 4 + 2 * side, 2);
      const std::int64_t second = bytes_[at + 8 + side];
      const std::string side_name = side == 0 ? "the left operand" : "the right operand";
      // Must come before kOperandCalls is indexed with the kind.
      if (kind > 4) {
        return refused(at + 1 + side,
                       "IF: " + side_name + "'s kind " + std::to_string(kind) + " is none of 0 to 4");
      }
      // Kinds 1 and 2 use the full 16 bits. The value 300 stands under kind 1 but is refused under
      // kinds 0, 3 and 4.
      if ((kind == 0 || kind >= 3) && value > 255) {
        return refused(at + 4 + 2 * side, "IF: " + side_name + "'s value " + std::to_string(value) +
                                              " is above 255, which its kind keeps in 8 bits");
      }
      if (kind <= 2 && second != 0) {
        return refused(at + 8 + side, "IF: " + side_name + "'s second value " + std::to_string(second) +
                                          " must be 0 for its kind");
      }
      // Kind 0 is a bare number without a closing bracket. Kinds 3 and 4 add the second value, so
      // 7 and 2 end in "7, 2)".
      operands[side] = std::string(kOperandCalls[kind]) + std::to_string(value) +
                       (kind >= 3 ? ", " + std::to_string(second) : "") + (kind == 0 ? "" : ")");
    }
    return {
        .text = "IF (" + operands[0] + " " + std::string(kComparisons[comparison]) + " " + operands[1] + ")",
        .size = 10};
  }

  // FADEIN, FADEOUT first, second, third  ->  +0 u8 48  +1 u8 first + selector  +2 u8 second  +3 u8 third
  Decoded fade(std::size_t at, std::span<const Command* const> rows) {
    const std::uint8_t combined = bytes_[at + 1];
    for (const Command* row : rows) {
      // The byte is the selector plus a first parameter of 0 or 1. For 3, selector 0 leaves 3 and
      // fails, while selector 2 leaves 1 and gives FADEIN 1. The first test keeps a byte below the
      // selector from giving a negative parameter.
      if (combined >= row->selector_value && combined - row->selector_value <= 1) {
        const std::array<std::string, 3> parameters{std::to_string(combined - row->selector_value),
                                                    std::to_string(bytes_[at + 2]),
                                                    std::to_string(bytes_[at + 3])};
        return {.text = command_line(row->spelling, parameters), .size = 4};
      }
    }
    return refused(at + 1, "FADE: the first byte " + std::to_string(combined) +
                               " is none of 0 to 3 (FADEOUT 0 or 1, FADEIN 2 or 3)");
  }

  // DELIVERYITEMSUB [first, second]  ->  +0 u8 56  +1 u8 form  +2 u16 first  +4 u8 second
  Decoded delivery_item(std::size_t at, const Command& row) {
    const std::uint8_t form = bytes_[at + 1];
    const std::int64_t first = number(at + 2, 2);
    const std::int64_t second = bytes_[at + 4];
    if (form > 1) {
      return refused(at + 1, "DELIVERYITEMSUB: the form " + std::to_string(form) + " is neither 0 nor 1");
    }
    // The form with parameters needs no DELIVERYSELECT before it, but it still uses up an active
    // one.
    if (form == 1) {
      state_.delivery_select_active = false;
      const std::array<std::string, 2> parameters{std::to_string(first), std::to_string(second)};
      return {.text = command_line(row.spelling, parameters), .size = 5};
    }
    // The line without parameters has no place for these numbers, so other values would vanish
    // from the text.
    if (first != 0 || second != 0) {
      return refused(at + 2, "DELIVERYITEMSUB: the form without parameters holds the numbers 0");
    }
    if (!state_.delivery_select_active) {
      return refused(at, "DELIVERYITEMSUB without parameters and no DELIVERYSELECT since the last one" +
                             refusal_code(code::delivery_item_sub_no_select));
    }
    state_.delivery_select_active = false;
    return {.text = std::string(row.spelling), .size = 5};
  }

  // BG2 n  ->  MOSAICOUT 8, 30; BG n; MOSAICIN 8, 30 in one append
  Decoded background_change(std::size_t at) {
    const Command& row = *find_command("BG2");
    // ADV mode is tested here because read tries this fold before read_alone makes its own test.
    // The message "no BG2" is dropped by read and only reaches a caller through read_record.
    if (bytes_.size() - at < static_cast<std::size_t>(record_size(*row.layout)) || !state_.adv_mode) {
      return refused(at, "no BG2");
    }
    std::size_t place = at + 1;
    for (const FieldLayout& field : row.layout->field_list()) {
      if (field.source == FieldSource::constant && bytes_[place] != field.value) {
        return refused(at, "no BG2");
      }
      // Steps one byte per field, whatever its width says, so this layout must consist of
      // single-byte fields.
      ++place;
    }
    return {.text = "BG2 " + std::to_string(bytes_[at + 5]), .size = 10};
  }

  std::span<const unsigned char> bytes_;
  ReaderState& state_;
};

}  // namespace

Reading read_script_image(std::span<const unsigned char> image) {
  Reading reading;
  const auto fail = [&](std::size_t offset, std::string message) {
    reading.error = ReadError{.offset = offset, .message = std::move(message)};
    return reading;
  };
  // Must come first, as the header read below takes two bytes.
  if (image.size() < 2) {
    return fail(0, "the file is shorter than its 2-byte length header");
  }
  if (image.size() > static_cast<std::size_t>(kLargestImageLength)) {
    return fail(0, "the file holds " + std::to_string(image.size()) +
                       " bytes; a compiled script holds at most 65535, the most its header can say");
  }
  const std::int64_t header = read_number(image, 0, 2, false);
  // The header counts itself: a script of just MSG "AB" has 2 + 1 + 4 = 7 bytes and the header 7.
  // An image of two bytes with the header 2 passes and gives no lines.
  if (header != static_cast<std::int64_t>(image.size())) {
    return fail(0, "the length header says " + std::to_string(header) + " bytes, the file holds " +
                       std::to_string(image.size()));
  }
  ReaderState state;
  RecordReader reader(image, state);
  std::size_t at = 2;
  while (at < image.size()) {
    Decoded decoded = reader.read(at);
    if (decoded.error) {
      // The lines read before the error stay in the result.
      reading.error = decoded.error;
      return reading;
    }
    // ENDIF lowers the depth before its line is stored and IF raises it afterwards, so IF, MSG,
    // ENDIF get the depths 0, 1, 0. The floor of 0 serves an ENDIF that comes before its IF, which
    // the counts at the end still accept.
    if (image[at] == kEndifOpcode) {
      state.depth = std::max(0, state.depth - 1);
    }
    reading.lines.push_back(
        {.offset = at, .size = decoded.size, .text = std::move(decoded.text), .depth = state.depth});
    if (image[at] == kIfOpcode) {
      ++state.depth;
    }
    at += decoded.size;
  }
  if (state.if_count != state.endif_count) {
    return fail(image.size(),
                std::to_string(state.if_count) + " IF and " + std::to_string(state.endif_count) +
                    " ENDIF records: their numbers must agree" + refusal_code(code::unbalanced_if));
  }
  return reading;
}

ReadLine read_record(std::span<const unsigned char> image, std::size_t at, const Command& command) {
  // Both flags are preset so that the tests for ADV mode and DELIVERYSELECT pass without the
  // earlier records.
  ReaderState state{.adv_mode = true, .delivery_select_active = true};
  RecordReader reader(image, state);
  // A line may lie at the very end of the image, where there is no opcode to read; it gets its
  // offset and no text.
  if (at >= image.size()) {
    return {.offset = at};
  }
  Decoded decoded = reader.read_line_of(at, command);
  if (decoded.error) {
    // A record that cannot be decoded gives its reason as a note, with no text and a size left at
    // its default.
    return {.offset = at, .note = decoded.error->message};
  }
  return {.offset = at, .size = decoded.size, .text = std::move(decoded.text)};
}
