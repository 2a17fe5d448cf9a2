/*
 * Checks a finished byte image from front to back and stops at the first thing that does not fit,
 * leaving the reason in the walk's error and whatever was counted so far in its other fields. For
 * a script, the opcode at each position picks a row of the layout table, which gives the record's
 * size and the bytes to bound, and the size leads to the next opcode. For an area file, group
 * sizes, set sizes and filter counts must agree with one another. Both walks read multi-byte
 * numbers low byte first and test that bytes exist before reading them.
 */
#include "support/record_walker.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>

namespace {

// A byte of a record whose value the layout bounds.
struct FieldLimit {
  // Counted from the opcode byte, so 1 is the first byte after it.
  std::uint8_t offset = 0;
  std::uint8_t lowest = 0;
  // Both bounds are inclusive, and the defaults admit any byte.
  std::uint8_t highest = 255;
};

// A fixed size of 0 marks the records sized by their count bytes (MSG, SELECT).
struct RecordLayout {
  std::uint8_t opcode = 0;
  // Counts the opcode byte too: a record that is nothing but its opcode has size 1.
  std::uint8_t size = 0;
  // Only the first limit_count entries are in use; the rest keep their defaults and are not looked
  // at.
  std::array<FieldLimit, 3> limits{};
  std::uint8_t limit_count = 0;
};

constexpr RecordLayout fixed(std::uint8_t opcode, std::uint8_t size) { return {opcode, size, {}, 0}; }

// Takes at most three limits, the capacity of the array. kLayouts is evaluated at compile time, so
// a fourth limit in a row would not compile. OBJSET's two limits leave limit_count at 2.
constexpr RecordLayout limited(std::uint8_t opcode, std::uint8_t size,
                               std::initializer_list<FieldLimit> limits) {
  RecordLayout layout{opcode, size, {}, 0};
  for (const FieldLimit& limit : limits) {
    layout.limits[layout.limit_count++] = limit;
  }
  return layout;
}

constexpr std::uint8_t kMsg = 1;
constexpr std::uint8_t kSelect = 3;
// Compared with the count byte, which includes the NUL but not itself.
constexpr std::int32_t kLongestMessageField = 108;  // three lines of 35 bytes, two "/", the NUL
constexpr std::int32_t kMostAnswers = 12;

// Every record a compiled script can hold. BG2 writes 49, 13, 49 and MSGN writes 2, 1, so neither has
// a layout of its own; DATEADD writes nothing.
constexpr auto kLayouts = std::to_array<RecordLayout>({
    fixed(0, 1),                                         // NONE
    {kMsg, 0, {}, 0},                                    // MSG: count, text, NUL
    fixed(2, 2),                                         // NAME
    {kSelect, 0, {}, 0},                                 // SELECT: question, answer count, answers
    fixed(4, 3),                                         // GOTO
    limited(5, 2, {{1, 1, 255}}),                        // WAIT 1..255
    fixed(6, 2),                                         // KEYWAIT
    limited(7, 6, {{3, 0, 1}}),                          // FLAGSET: operand kind
    limited(8, 6, {{3, 0, 1}}),                          // FLAGADD
    limited(9, 6, {{3, 0, 1}}),                          // FLAGSUB
    limited(10, 6, {{3, 0, 1}}),                         // FLAGMUL
    limited(11, 6, {{3, 0, 1}}),                         // FLAGDIV
    limited(12, 6, {{3, 0, 1}}),                         // FLAGMOD
    fixed(13, 2),                                        // BG
    limited(14, 2, {{1, 1, 1}}),                         // ADV
    limited(15, 2, {{1, 0, 2}}),                         // CHTOP: position
    limited(16, 5, {{1, 0, 14}}),                        // CH: kind
    limited(17, 3, {{1, 0, 14}}),                        // CHOUT: kind
    limited(18, 2, {{1, 0, 1}}),                         // SHOWWINDOW
    limited(19, 6, {{1, 0, 1}}),                         // MONEY: selector
    fixed(20, 5),                                        // ITEM
    fixed(32, 2),                                        // BGM
    fixed(33, 2),                                        // BGMSTOP
    fixed(34, 2),                                        // SE
    fixed(35, 2),                                        // SESTOP
    fixed(36, 3),                                        // VOICE
    fixed(37, 1),                                        // VOICESTOP
    limited(38, 6, {{4, 0, 191}, {5, 0, 7}}),            // OBJSET: third, direction
    fixed(39, 2),                                        // OBJDEL
    fixed(40, 2),                                        // AREA
    limited(42, 3, {{1, 0, 1}}),                         // JOIN, LEAVE
    fixed(43, 2),                                        // BATTLE
    fixed(44, 1),                                        // ALCHEMY
    fixed(45, 2),                                        // MOVIE
    limited(46, 4, {{1, 0, 5}}),                         // SHAKE
    fixed(47, 3),                                        // FLASH
    limited(48, 4, {{1, 0, 3}}),                         // FADEIN, FADEOUT: first plus selector
    limited(49, 4, {{1, 0, 1}}),                         // MOSAICIN, MOSAICOUT
    limited(50, 4, {{3, 0, 2}}),                         // FRIENDSHIP: amount mode
    fixed(51, 1),                                        // TXTDELETE
    fixed(52, 1),                                        // SKIPSTOP
    limited(53, 10, {{1, 0, 4}, {2, 0, 4}, {3, 0, 4}}),  // IF: kinds, operator
    fixed(54, 1),                                        // ENDIF
    fixed(55, 4),                                        // DELIVERYSELECT
    limited(56, 5, {{1, 0, 1}}),                         // DELIVERYITEMSUB: form
    fixed(57, 4),                                        // QUESTSET
    fixed(58, 3),                                        // QUESTCANCEL
    fixed(59, 3),                                        // RUMORSET
    fixed(60, 2),                                        // RUMORCANCEL
    limited(61, 5, {{4, 0, 2}}),                         // FQPARAM: amount mode
    fixed(62, 1),                                        // BATTLETUTORIAL
    limited(63, 3, {{1, 0, 2}}),                         // CHSCALE: position
    limited(64, 10, {{1, 0, 2}}),                        // CHMOVE: position
    fixed(65, 4),                                        // BGBRIGHT
    limited(66, 6, {{1, 0, 2}}),                         // CHBRIGHT: position
    fixed(102, 2),                                       // MINIGAME
    fixed(103, 1),                                       // RESULT
    fixed(104, 2),                                       // MSGCHG
    fixed(105, 1),                                       // GCHANCE
    fixed(106, 1),                                       // SUBTITLE
    fixed(107, 1),                                       // SUBDISPON
    fixed(108, 1),                                       // SUBDISPOFF
});

// The pointer leads into the constant table and stays valid. Opcodes in the table's gaps, such as
// 41, give null, which the walk reports as an unknown record.
const RecordLayout* layout_of(std::uint8_t opcode) {
  for (const RecordLayout& layout : kLayouts) {
    if (layout.opcode == opcode) {
      return &layout;
    }
  }
  return nullptr;
}

// A text field at `at`: a count byte, then that many bytes of which the last is a NUL. Its size, or
// nothing when it does not fit the image or is malformed (the reason goes to `error`).
std::optional<std::size_t> text_field(std::span<const unsigned char> image, std::size_t at,
                                      std::int32_t longest, std::string& error) {
  // A field starting exactly at the end is refused as well, since its count byte could not be
  // read.
  if (at >= image.size()) {
    error = "text field at " + std::to_string(at) + " lies past the end";
    return std::nullopt;
  }
  const std::size_t count = image[at];
  // The count includes the NUL, so 1 is an empty text and 0 is malformed. With a limit of 255 the
  // upper test cannot fail, because the count is a single byte.
  if (count < 1 || static_cast<std::int32_t>(count) > longest) {
    error = "text field at " + std::to_string(at) + " has the count " + std::to_string(count);
    return std::nullopt;
  }
  // The last byte of the field sits at `at + count`, so that index must exist: a count of 4 at
  // offset 3 needs an image of at least 8 bytes.
  if (at + count >= image.size()) {
    error = "text field at " + std::to_string(at) + " runs past the end";
    return std::nullopt;
  }
  // Only the last byte is tested; a NUL earlier in the text passes.
  if (image[at + count] != 0) {
    error = "text field at " + std::to_string(at) + " does not end in NUL";
    return std::nullopt;
  }
  return 1 + count;
}

// The size of the SELECT record at `at`.
std::optional<std::size_t> select_size(std::span<const unsigned char> image, std::size_t at,
                                       std::string& error) {
  // Steps over the opcode to the question's count byte.
  std::size_t next = at + 1;
  const std::optional<std::size_t> question = text_field(image, next, 255, error);
  if (!question) {
    return std::nullopt;
  }
  next += *question;
  // The question may fit and still end exactly at the image's end, leaving no byte to read the
  // answer count from.
  if (next >= image.size()) {
    error = "SELECT at " + std::to_string(at) + " has no answer count";
    return std::nullopt;
  }
  const std::int32_t answers = image[next];
  if (answers < 1 || answers > kMostAnswers) {
    error = "SELECT at " + std::to_string(at) + " has " + std::to_string(answers) + " answers";
    return std::nullopt;
  }
  ++next;
  for (std::int32_t i = 0; i < answers; ++i) {
    const std::optional<std::size_t> answer = text_field(image, next, 255, error);
    if (!answer) {
      return std::nullopt;
    }
    // text_field vouches for the text alone, so the two ID bytes behind it need the test that
    // follows. Their value is not checked.
    next += *answer + 2;  // the script ID
    // Equality is allowed: the record may be the last of the image.
    if (next > image.size()) {
      error = "SELECT at " + std::to_string(at) + " runs past the end";
      return std::nullopt;
    }
  }
  // The opcode is included. A question "A" and one answer "B" give 1 + 3 + 1 + 3 + 2 = 10.
  return next - at;
}

// Both bytes must exist; the callers check that first. The bytes 34 12 give 0x1234.
std::uint32_t u16_at(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8;
}

std::uint32_t u32_at(std::span<const unsigned char> bytes, std::size_t at) {
  return u16_at(bytes, at) | u16_at(bytes, at + 2) << 16;
}

// Trigger type (1 byte), block size (4), number of sets (2).
constexpr std::size_t kGroupHeader = 7;
// The set's own size stands in the first two bytes and its filter count in the last; the three
// bytes between are not checked.
constexpr std::size_t kSetHeader = 6;
constexpr std::size_t kFilterSize = 7;
// Valid types are 0 to 9.
constexpr std::uint32_t kTriggerTypes = 10;

}  // namespace

ScriptWalk walk_script_image(std::span<const unsigned char> image) {
  ScriptWalk walk;
  if (image.size() < 2) {
    walk.error = "the image has no header";
    return walk;
  }
  // The length includes the header itself, so the bytes 02 00 alone are a well-formed image
  // without records.
  if (image.size() > 65535 || u16_at(image, 0) != image.size()) {
    walk.error = "the header holds " + std::to_string(u16_at(image, 0)) + " for an image of " +
                 std::to_string(image.size()) + " bytes";
    return walk;
  }
  std::size_t at = 2;
  while (at < image.size()) {
    const std::uint8_t opcode = image[at];
    const RecordLayout* layout = layout_of(opcode);
    if (layout == nullptr) {
      walk.error = "no record has the opcode " + std::to_string(opcode) + " (at " + std::to_string(at) + ")";
      return walk;
    }
    // Zero for MSG and SELECT, whose real size is worked out below. The other rows have at least
    // 1, so each accepted record moves the walk forward.
    std::optional<std::size_t> size = layout->size;
    if (opcode == kMsg) {
      size = text_field(image, at + 1, kLongestMessageField, walk.error);
      if (size) {
        // Adds the opcode to the text field: 01 03 41 42 00 has a field of 4 bytes and a record of
        // 5.
        ++*size;
      }
    } else if (opcode == kSelect) {
      size = select_size(image, at, walk.error);
    }
    // The helper that failed has already written the reason to walk.error.
    if (!size) {
      return walk;
    }
    // Must come before the limits are tested, since their offsets may lie anywhere within the
    // record's size.
    if (at + *size > image.size()) {
      walk.error =
          "the record " + std::to_string(opcode) + " at " + std::to_string(at) + " runs past the end";
      return walk;
    }
    for (std::uint8_t i = 0; i < layout->limit_count; ++i) {
      const FieldLimit& limit = layout->limits[i];
      const std::uint8_t value = image[at + limit.offset];
      if (value < limit.lowest || value > limit.highest) {
        walk.error = "the record " + std::to_string(opcode) + " at " + std::to_string(at) + " holds " +
                     std::to_string(value) + " at its offset " + std::to_string(limit.offset);
        return walk;
      }
    }
    // Added only once the record has passed every test, so after a failure the list ends with the
    // last good record before it.
    walk.opcodes.push_back(opcode);
    at += *size;
  }
  // No step passes the end, so leaving the loop means the last record ended exactly there.
  return walk;
}

AreaWalk walk_area_file(std::span<const unsigned char> file) {
  AreaWalk walk;
  if (file.empty()) {
    walk.error = "the file holds no group";
    return walk;
  }
  std::size_t at = 0;
  // Empty until the first group has been read, so that type 0 can open the file.
  std::optional<std::uint32_t> previous_type;
  while (at < file.size()) {
    if (at + kGroupHeader > file.size()) {
      walk.error = "the group header at " + std::to_string(at) + " runs past the end";
      return walk;
    }
    const std::uint32_t type = file[at];
    const std::uint32_t block_size = u32_at(file, at + 1);
    const std::uint32_t set_count = u16_at(file, at + 5);
    // Types must rise strictly: 0, 3, 9 passes with its gaps, while a repeated type is refused.
    if (type >= kTriggerTypes || (previous_type && type <= *previous_type)) {
      walk.error = "the group at " + std::to_string(at) + " has the trigger type " + std::to_string(type);
      return walk;
    }
    previous_type = type;
    // The block size counts the group's header. The subtraction cannot wrap, because the loop
    // keeps `at` below the file's size.
    if (block_size < kGroupHeader || block_size > file.size() - at) {
      walk.error = "the group at " + std::to_string(at) + " has the block size " + std::to_string(block_size);
      return walk;
    }
    if (set_count == 0) {
      walk.error = "the group at " + std::to_string(at) + " holds no set";
      return walk;
    }
    const std::size_t block_end = at + block_size;
    std::size_t set = at + kGroupHeader;
    for (std::uint32_t i = 0; i < set_count; ++i) {
      // Measured against the block and not the file, so that a set cannot reach into the next
      // group.
      if (set + kSetHeader > block_end) {
        walk.error = "set " + std::to_string(i + 1) + " of the group at " + std::to_string(at) +
                     " runs past its block";
        return walk;
      }
      const std::size_t set_size = u16_at(file, set);
      const std::size_t filter_count = file[set + 5];
      // Two filters require a size of 6 + 7 x 2 = 20. The filters' own bytes are not examined,
      // only the room they take.
      if (set_size != kSetHeader + kFilterSize * filter_count || set + set_size > block_end) {
        walk.error = "the set at " + std::to_string(set) + " has the size " + std::to_string(set_size) +
                     " for " + std::to_string(filter_count) + " filters";
        return walk;
      }
      ++walk.sets;
      walk.filters += static_cast<std::int32_t>(filter_count);
      set += set_size;
    }
    // Catches bytes left over behind the last set: in a group at 0 with a block size of 30 and one
    // set of 20, the sets end at 27 and the group is refused.
    if (set != block_end) {
      walk.error = "the sets of the group at " + std::to_string(at) + " end at " + std::to_string(set) +
                   ", its block at " + std::to_string(block_end);
      return walk;
    }
    // Counted after its sets, so when a group fails midway, its sets accepted so far are in the
    // totals but the group is not.
    ++walk.groups;
    at = block_end;
  }
  return walk;
}
