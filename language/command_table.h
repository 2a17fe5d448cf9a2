#pragma once
// The command table: every spelling of the script language with its number, the selector it sets, its
// encoder and what the encoder's shared shape needs. Lookup and dispatch read this one array.

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/messages.h"

// The number of a command; for a command that writes a record of its own, also the record's opcode.
enum class CommandId : std::uint8_t {};

inline constexpr std::uint8_t opcode(CommandId id) { return static_cast<std::uint8_t>(id); }

struct Command;

// The record layouts, as data: what each field of a command's record holds and how the source's value
// becomes it. The encoders, the docs, the decompiler and the checking road read them.

// Where a field takes its value from.
enum class FieldSource : std::uint8_t {
  constant,   // always `value`
  selector,   // the value the command's spelling sets
  parameter,  // the parameter `parameter`, converted as `conversion` says
  derived,    // worked out from the form of the parameters (the record's notes say how)
};

// How a parameter's value becomes its field.
enum class Conversion : std::uint8_t {
  low_bits,  // cut to the field's width, without a test
  checked,   // refused outside [min, max] (with `below` or `above`; 0 where no test is made), kept whole
};

struct FieldLayout {
  std::string_view name{};
  FieldSource source = FieldSource::parameter;
  std::uint8_t width = 1;  // bytes: 1, 2 or 4, little-endian
  bool is_signed = false;
  std::uint8_t parameter = 0;  // the parameter's place in the source line, from 0
  Conversion conversion = Conversion::low_bits;
  std::int32_t min = 0;
  std::int32_t max = 0;
  MessageCode below = 0;
  MessageCode above = 0;
  std::int32_t value = 0;  // of a constant field
};

// Records of one shape are read alike; all but `fields` have a reader of their own.
enum class RecordShape : std::uint8_t {
  fields,             // the opcode, then the fields as listed
  message,            // MSG: a text field
  name_and_message,   // MSGN: a NAME record, then a MSG record
  choice,             // SELECT: a question, then answers with their script IDs
  flag_arithmetic,    // the flag record: flag, operand kind, operand
  condition,          // IF: two operands and their comparison
  ratio,              // FLASH: the fields, whose bytes must also keep first x 2 < second x 6
  fade,               // FADEIN, FADEOUT: the first field holds the first parameter plus the selector
  background_change,  // BG2: a MOSAICOUT, a BG and a MOSAICIN record
  delivery_item,      // DELIVERYITEMSUB: a form byte, then the numbers (0 in the form without them)
  no_record,          // DATEADD: always refused
};

// What a flag record does to its flag with its operand.
enum class FlagArithmetic : std::uint8_t { none, set, add, subtract, multiply, divide, remainder };

// How much a record's text fields may hold, in CP932 bytes: a message's "/" separates up to `lines`
// lines of `line_bytes` each (a double-byte character takes two); a text of one line holds `line_bytes`.
// `bytes` is the most the whole text can hold. All 0 for a record without text.
struct TextBudget {
  std::int32_t lines = 0;
  std::int32_t line_bytes = 0;
  std::int32_t bytes = 0;

  constexpr bool holds_text() const { return bytes > 0; }
  constexpr bool breaks_lines() const { return lines > 1; }
};

// MSG and MSGN: three lines of 35 bytes (17 double-byte characters) with the two "/" between them.
inline constexpr TextBudget kMessageBudget{.lines = 3, .line_bytes = 35, .bytes = 3 * 35 + 2};
// SELECT: the question and each answer, one line of up to 254 bytes (the count byte holds length + 1).
inline constexpr TextBudget kChoiceBudget{.lines = 1, .line_bytes = 254, .bytes = 254};

struct ParameterInfo {
  std::string_view name{};
  std::string_view meaning{};
};

inline constexpr std::size_t kMaxParameters = 4;
inline constexpr std::size_t kMaxFields = 9;

struct RecordLayout {
  RecordShape shape = RecordShape::fields;
  std::string_view synopsis{};  // one line: what the command does
  std::array<ParameterInfo, kMaxParameters> parameters{};
  std::uint8_t parameter_count = 0;
  std::array<FieldLayout, kMaxFields> fields{};  // behind the opcode, in the order of the record
  std::uint8_t field_count = 0;
  std::string_view notes{};  // what the fields cannot say: the form of a text, a rule between fields
  std::string_view form{};   // the source form, where it is not the spelling and its parameters with commas
  FlagArithmetic arithmetic = FlagArithmetic::none;  // of a flag record
  TextBudget text_budget{};                          // of each of its quoted texts

  constexpr std::span<const ParameterInfo> parameter_list() const {
    return {parameters.data(), parameter_count};
  }
  constexpr std::span<const FieldLayout> field_list() const { return {fields.data(), field_count}; }
};

// The field that takes the parameter `parameter` (from 0), or null when no field takes it as it stands.
constexpr const FieldLayout* parameter_field(const RecordLayout& layout, std::uint8_t parameter) {
  for (std::size_t i = 0; i < layout.field_count; ++i) {
    if (layout.fields[i].source == FieldSource::parameter && layout.fields[i].parameter == parameter) {
      return &layout.fields[i];
    }
  }
  return nullptr;
}

// The refusal code of a checked field for a value: `below` under its minimum, `above` over its maximum
// (a code of 0 makes no test), else 0.
constexpr MessageCode field_refusal(const FieldLayout& field, std::int32_t value) {
  if (field.below != 0 && value < field.min) {
    return field.below;
  }
  if (field.above != 0 && value > field.max) {
    return field.above;
  }
  return 0;
}

// The bytes of a record of this layout, the opcode included; 0 when its texts decide its size (MSG,
// MSGN, SELECT) or it has no record.
constexpr std::int32_t record_size(const RecordLayout& layout) {
  switch (layout.shape) {
    case RecordShape::message:
    case RecordShape::name_and_message:
    case RecordShape::choice:
    case RecordShape::no_record:
      return 0;
    default:
      break;
  }
  std::int32_t size = 1;
  for (std::size_t i = 0; i < layout.field_count; ++i) {
    size += layout.fields[i].width;
  }
  return size;
}

// Set by the command lookup from the spelling of the line's command name; read by the family's encoder.
struct VariantSelectors {
  std::uint8_t position_selector = 0;  // CHTOP*, CHSCALE*, CHMOVE*, CHBRIGHT*: L 0, R 1, C 2
  std::uint8_t ch_kind_selector = 0;
  std::uint8_t chout_kind_selector = 0;
  std::uint8_t money_selector = 0;
  std::uint8_t party_selector = 0;
  std::uint8_t fade_selector = 0;
  std::uint8_t mosaic_selector = 0;
  std::uint8_t amount_mode_selector = 0;  // FRIENDSHIP* and FQPARAM*: SET 0, ADD 1, SUB 2

  bool operator==(const VariantSelectors&) const = default;
};

// What a command means to a scenario beyond its bytes. The companion's tools (the index, the report,
// the outline, the formatter, the checker, the player, the differ) ask a command's roles, never its
// spelling. A command may have several (MSGN names the speaker and shows the text).
enum class Role : std::uint16_t {
  none = 0,
  shows_text = 1 << 0,     // puts a message box on the screen
  names_speaker = 1 << 1,  // names who speaks the next message
  asks_choice = 1 << 2,    // asks a question whose answers name the scripts that run next
  jumps = 1 << 3,          // names the script that runs next, by its first parameter
  sets_flag = 1 << 4,      // writes a flag
  tests_flag = 1 << 5,     // decides by flags and items whether the lines up to its ENDIF run
  opens_block = 1 << 6,    // its block runs up to the matching closing command
  closes_block = 1 << 7,   // closes the innermost open block
  plays_sound = 1 << 8,    // starts or stops music, a sound or a voice
  voices_line = 1 << 9,    // the voice of the message that follows
  stages = 1 << 10,        // changes the stage: the background, the characters, the window, the screen
};

// A flag operand of the flag arithmetic is written this way, directly followed by the flag's number.
inline constexpr std::string_view kFlagOperand = "FLAG";

// The kind of a condition's operand, as its record stores it: a number, or a call of one of these.
enum class OperandKind : std::uint8_t { number, flag, item1, item2, item3 };

// How an operand of each kind is written: the call's name with its "(" directly behind it (ITEM2 and
// ITEM3 take two numbers), nothing for a number.
inline constexpr std::array<std::string_view, 5> kOperandCalls{"", "FLAG(", "ITEM1(", "ITEM2(", "ITEM3("};

constexpr Role operator|(Role a, Role b) {
  return static_cast<Role>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
// Whether the set holds every role of `role` (so every set holds Role::none).
constexpr bool contains(Role set, Role role) {
  return (static_cast<std::uint16_t>(set) & static_cast<std::uint16_t>(role)) ==
         static_cast<std::uint16_t>(role);
}

// The roles a record's shape gives every command of that shape.
constexpr Role roles_of_shape(RecordShape shape) {
  switch (shape) {
    case RecordShape::message:
      return Role::shows_text;
    case RecordShape::name_and_message:
      return Role::names_speaker | Role::shows_text;
    case RecordShape::choice:
      return Role::asks_choice;
    case RecordShape::flag_arithmetic:
      return Role::sets_flag;
    case RecordShape::condition:
      return Role::tests_flag | Role::opens_block;
    case RecordShape::ratio:
    case RecordShape::fade:
    case RecordShape::background_change:
      return Role::stages;
    default:
      return Role::none;
  }
}

struct Command {
  std::string_view spelling;
  CommandId id{};
  std::string_view log_name;  // the name the start line shows (the family's name for a family)
  MessageCode success = 0;
  // The selector this spelling sets, and its value.
  std::uint8_t VariantSelectors::*selector = nullptr;
  std::uint8_t selector_value = 0;
  // For the encoders shared by commands of one shape: the codes they map their results to, and whether
  // the command needs ADV mode.
  MessageCode not_a_number = 0;
  MessageCode no_separator = 0;
  MessageCode zero_divisor = 0;
  bool needs_adv = false;
  // The record's layout: the language reference and the decompiler read it, and the encoders take their
  // field widths, ranges and refusal codes from it.
  const RecordLayout* layout = nullptr;
  // The roles its layout's shape does not already give (see `roles`).
  Role roles = Role::none;
};

// Every role of a command: its shape's and its row's.
constexpr Role roles(const Command& command) { return roles_of_shape(command.layout->shape) | command.roles; }
constexpr bool has_role(const Command& command, Role role) { return contains(roles(command), role); }

// Whether the parameter at `place` (from 0) of a line of the command names a script: a jump's first, and
// each answer's script of a choice, whose question comes first and then each answer and its script.
constexpr bool names_script(const Command& command, std::size_t place) {
  return (has_role(command, Role::jumps) && place == 0) ||
         (has_role(command, Role::asks_choice) && place >= 2 && place % 2 == 0);
}

std::span<const Command> command_table();

// The row's place in the table, from 0.
inline std::size_t row_of(const Command& command) {
  return static_cast<std::size_t>(&command - command_table().data());
}

// The rows whose records begin with this byte, in table order: every spelling of the command whose
// number it is, unless its first record is another command's (BG2, MSGN) or it has none (DATEADD).
std::span<const Command* const> commands_with_opcode(std::uint8_t opcode);

// The rows grouped by their spelling's first letter and length, worked out from the table at compile
// time, so that a lookup compares the name with the one or two spellings that could match it.
inline constexpr std::size_t kLongestSpelling = 15;
inline constexpr std::size_t kSpellingBuckets = 26 * (kLongestSpelling + 1);
inline constexpr std::size_t kSpellingCount = 109;

struct SpellingIndex {
  // Bucket b holds rows[first_row[b]] up to rows[first_row[b + 1]].
  std::array<std::uint8_t, kSpellingBuckets + 1> first_row{};
  std::array<const Command*, kSpellingCount> rows{};
};

extern const SpellingIndex kSpellingIndex;

// The bucket of a name, or kSpellingBuckets for a name that no spelling can have.
constexpr std::size_t spelling_bucket(std::string_view name) {
  // An empty name and a first byte below "A" give a letter past "Z" as well.
  const std::size_t letter = static_cast<unsigned char>(name.empty() ? 0 : name.front()) - std::size_t{'A'};
  if (letter >= 26 || name.size() > kLongestSpelling) {
    return kSpellingBuckets;
  }
  return letter * (kLongestSpelling + 1) + name.size();
}

// The `Word` at `at`, read byte by byte as the host stores it (both sides are read the same way).
template <typename Word>
Word word_at(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether a name of the spelling's bucket is the spelling: the first byte and the length already agree.
// A name of four bytes or more is compared as two words that cover it, overlapping in the middle.
inline bool same_spelling(std::string_view spelling, std::string_view name) {
  const std::size_t size = name.size();
  if (size >= 8) {
    return word_at<std::uint64_t>(spelling.data()) == word_at<std::uint64_t>(name.data()) &&
           word_at<std::uint64_t>(spelling.data() + size - 8) ==
               word_at<std::uint64_t>(name.data() + size - 8);
  }
  if (size >= 4) {
    return word_at<std::uint32_t>(spelling.data()) == word_at<std::uint32_t>(name.data()) &&
           word_at<std::uint32_t>(spelling.data() + size - 4) ==
               word_at<std::uint32_t>(name.data() + size - 4);
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (spelling[i] != name[i]) {
      return false;
    }
  }
  return true;
}

// The command spelled exactly `name`, or null when none is. Finding a command changes nothing, so any
// caller may ask.
inline const Command* find_command(std::string_view name) {
  const std::size_t bucket = spelling_bucket(name);
  if (bucket == kSpellingBuckets) {
    return nullptr;
  }
  const Command* const* const rows = kSpellingIndex.rows.data();
  for (const Command* const* row = rows + kSpellingIndex.first_row[bucket];
       row != rows + kSpellingIndex.first_row[bucket + 1]; ++row) {
    if (same_spelling((*row)->spelling, name)) {
      return *row;
    }
  }
  return nullptr;
}

// Sets the selector that the command's spelling gives, for its family's encoder; the line compiler does
// it for each line's command before the encoder runs.
inline void select_variant(const Command& command, VariantSelectors& selectors) {
  if (command.selector != nullptr) {
    selectors.*command.selector = command.selector_value;
  }
}
