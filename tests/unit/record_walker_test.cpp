// The walkers that judge written files by their formats alone, on images made by hand.

#include "support/record_walker.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Gives a view and copies nothing, so the string must outlive the span. That is why the tests keep
// each image in a named variable instead of passing the result of unhex straight on.
std::span<const unsigned char> bytes_of(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// One image and what the walk must say of it. The opcodes are compared only when the walk
// succeeds, so the malformed cases leave them empty.
struct ScriptCase {
  const char* name;
  const char* image;  // hex
  const char* error;  // empty for a well-formed image
  std::vector<int> opcodes;
};

// An image starts with its own size in two bytes, low byte first and header included: 25 00 is 37,
// which is 2 + 5 + 10 + 10 + 7 + 3 for the long case. The offsets in the errors also count from
// the start of the image, so the first record is at 2. A text's count includes its NUL: "ab" has 3
// and an empty text 1, which makes 0 an error. BG2 and MSGN are written as several records, so the
// walk finds 49, 13, 49 and 2, 1 for them.
const ScriptCase kScriptCases[] = {
    {"no command", "02 00", "", {}},
    {"TXTDELETE", "03 00 33", "", {51}},
    // MSG "ab", SELECT "q" with the answer "a" to script 7, BG2 5, MSGN 3,"ab", GOTO 65535.
    {"every variable layout and the composite records",
     "25 00  01 03 61 62 00  03 02 71 00 01 02 61 00 07 00  31 00 08 1E 0D 05 31 01 08 1E"
     "  02 03 01 03 61 62 00  04 FF FF",
     "",
     {1, 3, 49, 13, 49, 2, 1, 4}},
    {"MSG with an empty text", "05 00 01 01 00", "", {1}},
    {"IF with every field at its highest", "0C 00 35 04 04 04 FF FF FF FF FF FF", "", {53}},
    {"one byte", "02", "the image has no header", {}},
    {"header longer than the image", "04 00 33", "the header holds 4 for an image of 3 bytes", {}},
    {"header shorter than the image", "02 00 33", "the header holds 2 for an image of 3 bytes", {}},
    {"DATEADD has no record", "03 00 29", "no record has the opcode 41 (at 2)", {}},
    {"BG2's own number is no opcode", "04 00 64 05", "no record has the opcode 100 (at 2)", {}},
    {"GOTO cut short", "04 00 04 01", "the record 4 at 2 runs past the end", {}},
    {"MSG text without its NUL", "07 00 01 03 61 62 63", "text field at 3 does not end in NUL", {}},
    {"MSG count past the end", "05 00 01 05 61", "text field at 3 runs past the end", {}},
    {"MSG count 0", "04 00 01 00", "text field at 3 has the count 0", {}},
    {"SELECT with 13 answers", "06 00 03 01 00 0D", "SELECT at 2 has 13 answers", {}},
    {"SELECT answer without its script ID",
     "0A 00 03 01 00 01 02 61 00 07",
     "SELECT at 2 runs past the end",
     {}},
    {"WAIT 0", "04 00 05 00", "the record 5 at 2 holds 0 at its offset 1", {}},
    {"IF operator 5",
     "0C 00 35 00 00 05 00 00 00 00 00 00",
     "the record 53 at 2 holds 5 at its offset 3",
     {}},
};

TEST(RecordWalker, ScriptImages) {
  for (const ScriptCase& c : kScriptCases) {
    SCOPED_TRACE(c.name);
    const std::string image = unhex(c.image);
    const ScriptWalk walk = walk_script_image(bytes_of(image));
    // The whole error text is compared, and an empty one is expected of a well-formed image, so
    // this also catches a good image that is refused.
    EXPECT_EQ(walk.error, c.error);
    if (walk.ok()) {
      // Copied to int so that both sides have the element type of the table.
      EXPECT_EQ(std::vector<int>(walk.opcodes.begin(), walk.opcodes.end()), c.opcodes);
    }
  }
}

// The counts default to 0, so a malformed case gives only its name, bytes and error. They are
// compared only after a walk without an error.
struct AreaCase {
  const char* name;
  const char* file;  // hex
  const char* error;
  std::int32_t groups = 0;
  std::int32_t sets = 0;
  std::int32_t filters = 0;
};

// One group of type 0, one set (script 100, priority 5) with one filter (kind 2, values 1, 2, 3).
constexpr const char* kExample = "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00";

// A group header takes 7 bytes: the type, the block size in four bytes and the number of sets in
// two. A set takes 6 bytes and each filter 7, and both sizes include their own headers. In the
// example the set is 6 + 7 = 13 (0D) and the block 7 + 13 = 20 (14). Most malformed cases change
// one of these numbers and leave the rest alone: with 0C the set claims 12 where one filter needs
// 13. Types must not fall from one group to the next, so 0 then 3 passes and 3 then 1 does not.
const AreaCase kAreaCases[] = {
    {"the 20-byte example", kExample, "", 1, 1, 1},
    // Type 0 with a set without filters and a set with one; type 3 with one set.
    {"two groups",
     "00 1A 00 00 00 02 00  06 00 01 00 00 00  0D 00 02 00 05 01 02 01 00 02 00 03 00"
     "  03 0D 00 00 00 01 00  06 00 03 00 FF 00",
     "", 2, 3, 1},
    {"empty file", "", "the file holds no group"},
    {"a byte after the last group", "00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00  00",
     "the group header at 20 runs past the end"},
    {"block size past the end", "00 15 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00",
     "the group at 0 has the block size 21"},
    {"block size below its header", "00 06 00 00 00 01 00", "the group at 0 has the block size 6"},
    {"set size that disagrees with its filter count",
     "00 14 00 00 00 01 00  0C 00 64 00 05 01  02 01 00 02 00 03 00",
     "the set at 7 has the size 12 for 1 filters"},
    {"more sets counted than the block holds",
     "00 14 00 00 00 02 00  0D 00 64 00 05 01  02 01 00 02 00 03 00",
     "set 2 of the group at 0 runs past its block"},
    {"block larger than its sets", "00 0E 00 00 00 01 00  06 00 01 00 00 00  00",
     "the sets of the group at 0 end at 13, its block at 14"},
    {"group without a set", "00 07 00 00 00 00 00", "the group at 0 holds no set"},
    {"trigger type 10", "0A 0D 00 00 00 01 00  06 00 01 00 00 00", "the group at 0 has the trigger type 10"},
    {"trigger types that fall",
     "03 0D 00 00 00 01 00  06 00 01 00 00 00  01 0D 00 00 00 01 00  06 00 02 00 00 00",
     "the group at 13 has the trigger type 1"},
};

TEST(RecordWalker, AreaFiles) {
  for (const AreaCase& c : kAreaCases) {
    SCOPED_TRACE(c.name);
    const std::string file = unhex(c.file);
    const AreaWalk walk = walk_area_file(bytes_of(file));
    EXPECT_EQ(walk.error, c.error);
    if (walk.ok()) {
      // The counts are totals over the whole file: the case with two groups has 2 + 1 = 3 sets.
      EXPECT_EQ(walk.groups, c.groups);
      EXPECT_EQ(walk.sets, c.sets);
      EXPECT_EQ(walk.filters, c.filters);
    }
  }
}

}  // namespace
