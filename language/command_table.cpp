#include "language/command_table.h"

#include <array>

#include "language/command_rows.h"

namespace {

using command_rows::kCommands;

constexpr bool spellings_are_unique() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
      if (kCommands[i].spelling == kCommands[j].spelling) {
        return false;
      }
    }
  }
  return true;
}
static_assert(spellings_are_unique(), "every spelling names one command");

// Spellings of one number share their encoder, their start line, their success code, what their shared
// shape reads from the row, and a family keyed by a selector gives each spelling a value of one selector.
constexpr bool families_agree() {
  for (const Command& a : kCommands) {
    for (const Command& b : kCommands) {
      if (a.id == b.id && (a.log_name != b.log_name || a.success != b.success || a.selector != b.selector ||
                           a.not_a_number != b.not_a_number || a.no_separator != b.no_separator ||
                           a.zero_divisor != b.zero_divisor || a.needs_adv != b.needs_adv)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(families_agree(), "the spellings of one command number must agree");

static_assert(kCommands.size() == kSpellingCount, "kSpellingCount counts the rows of kCommands");

// Where a layout's selector field stands, or kMaxFields when it has none.
constexpr std::size_t selector_place(const RecordLayout& layout) {
  for (std::size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].source == FieldSource::selector) {
      return i;
    }
  }
  return kMaxFields;
}

// Every row has a layout; a selector field belongs to a row with a selector (FADE adds its selector to
// a parameter instead);
// the spellings of one number have records of one shape and size, their selector byte in one place
// (CH and CHOUT kinds differ in what their last field holds, not in where it stands).
constexpr bool layouts_agree() {
  for (const Command& a : kCommands) {
    if (a.layout == nullptr || (a.selector == nullptr && selector_place(*a.layout) != kMaxFields) ||
        a.layout->parameter_count > kMaxParameters || a.layout->field_count > kMaxFields) {
      return false;
    }
    for (const Command& b : kCommands) {
      if (a.id == b.id &&
          (a.layout->shape != b.layout->shape || record_size(*a.layout) != record_size(*b.layout) ||
           selector_place(*a.layout) != selector_place(*b.layout))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(layouts_agree(), "the layouts of one command number must agree");

// A flag record, and only one, says what it does to its flag.
constexpr bool flag_records_name_their_arithmetic() {
  for (const Command& row : kCommands) {
    if ((row.layout->shape == RecordShape::flag_arithmetic) !=
        (row.layout->arithmetic != FlagArithmetic::none)) {
      return false;
    }
  }
  return true;
}
static_assert(flag_records_name_their_arithmetic(), "every flag record names its arithmetic");

// A parameter field names a parameter of its layout, and a checked one's range fits its field.
constexpr bool fields_fit() {
  for (const Command& command : kCommands) {
    for (const FieldLayout& field : command.layout->field_list()) {
      const std::int64_t top = field.width == 4 ? 0x7FFFFFFF : (std::int64_t{1} << (8 * field.width)) - 1;
      if ((field.width != 1 && field.width != 2 && field.width != 4) ||
          (field.source == FieldSource::parameter && field.parameter >= command.layout->parameter_count) ||
          (field.conversion == Conversion::checked && (field.min > field.max || field.max > top))) {
        return false;
      }
    }
  }
  return true;
}
static_assert(fields_fit(), "every field reads a parameter of its command and fits its width");

// The rows whose records begin with their own number.
constexpr bool opens_own_record(const Command& command) {
  const RecordShape shape = command.layout->shape;
  return shape != RecordShape::background_change && shape != RecordShape::name_and_message &&
         shape != RecordShape::no_record;
}

struct OpcodeIndex {
  // Opcode o has rows[first_row[o]] up to rows[first_row[o + 1]].
  std::array<std::uint8_t, 257> first_row{};
  std::array<const Command*, kSpellingCount> rows{};
};

constexpr OpcodeIndex build_opcode_index() {
  OpcodeIndex index;
  std::size_t next = 0;
  for (std::size_t code = 0; code < 256; ++code) {
    index.first_row[code] = static_cast<std::uint8_t>(next);
    for (const Command& command : kCommands) {
      if (opcode(command.id) == code && opens_own_record(command)) {
        index.rows[next++] = &command;
      }
    }
  }
  index.first_row[256] = static_cast<std::uint8_t>(next);
  return index;
}

constexpr OpcodeIndex kOpcodeIndex = build_opcode_index();

constexpr SpellingIndex build_spelling_index() {
  SpellingIndex index;
  std::array<std::size_t, kSpellingBuckets + 1> counts{};
  for (const Command& command : kCommands) {
    ++counts[spelling_bucket(command.spelling)];
  }
  std::size_t start = 0;
  for (std::size_t bucket = 0; bucket <= kSpellingBuckets; ++bucket) {
    index.first_row[bucket] = static_cast<std::uint8_t>(start);
    start += counts[bucket];
  }
  std::array<std::size_t, kSpellingBuckets + 1> filled{};
  for (std::size_t row = 0; row < kCommands.size(); ++row) {
    const std::size_t bucket = spelling_bucket(kCommands[row].spelling);
    index.rows[index.first_row[bucket] + filled[bucket]++] = &kCommands[row];
  }
  return index;
}

constexpr bool every_spelling_is_indexed() {
  for (const Command& command : kCommands) {
    if (spelling_bucket(command.spelling) == kSpellingBuckets) {
      return false;
    }
  }
  return kCommands.size() <= 255;
}
static_assert(every_spelling_is_indexed(), "spellings are 1 to 15 capitals long, rows are counted in a byte");

}  // namespace

std::span<const Command> command_table() { return kCommands; }

std::span<const Command* const> commands_with_opcode(std::uint8_t code) {
  return std::span<const Command* const>(kOpcodeIndex.rows.data() + kOpcodeIndex.first_row[code],
                                         kOpcodeIndex.first_row[code + 1] - kOpcodeIndex.first_row[code]);
}

constexpr SpellingIndex kSpellingIndex = build_spelling_index();
