/*
 * Walks the bytes of an area filter file once from front to back, group by group, and turns them
 * into table rows. Each size or count is checked against the bytes that remain before anything
 * relying on it is read, so a bad field ends the walk with its offset and reason. The trigger type
 * is stored only in the group header, so it is carried down into each set's row. Running totals
 * across groups enforce the ascending types and the row limit.
 */
#include "decompile/area_reader.h"

#include <string>

#include "filter/filter_table.h"

namespace {

std::string refusal_code(MessageCode code) { return " (refused with " + std::to_string(code) + ")"; }

}  // namespace

// group  +0 u8 trigger type  +1 u32 block size  +5 u16 set count, then the sets
// set    +0 u16 set size  +2 u16 script ID  +4 u8 priority  +5 u8 filter count, then the filters
// filter +0 u8 kind  +1 u16 first value  +3 u16 second value  +5 u16 third value
Reading read_area_file(std::span<const unsigned char> file) {
  Reading reading;
  // Returns a copy of the reading with the error set; lines gathered before the fault stay in it,
  // so callers have to test ok() before using them.
  const auto fail = [&](std::size_t offset, std::string message) {
    reading.error = ReadError{.offset = offset, .message = std::move(message)};
    return reading;
  };
  if (file.empty()) {
    return fail(0, "an empty file: every table has a script row, so every area file a group");
  }
  const auto number = [&](std::size_t at, std::size_t width) { return read_number(file, at, width, false); };
  // Starts below 0 so that a first group of type 0 passes the ascending test.
  std::int64_t previous_type = -1;
  std::int64_t script_rows = 0;
  std::size_t at = 0;
  while (at < file.size()) {
    // The loop condition keeps at below the file size, so this unsigned subtraction cannot wrap.
    if (file.size() - at < static_cast<std::size_t>(kGroupHeaderSize)) {
      return fail(at, "a truncated group header: it takes 7 bytes, the file has " +
                          std::to_string(file.size() - at) + " left");
    }
    const std::int64_t type = file[at];
    const std::int64_t block = number(at + 1, 4);
    const std::int64_t sets = number(at + 5, 2);
    if (type >= kTriggerTypeCount) {
      return fail(at, "group: the trigger type " + std::to_string(type) + " is outside 0 to 9" +
                          refusal_code(code::trigger_type_out_of_range));
    }
    if (type <= previous_type) {
      return fail(at, "group: the trigger type " + std::to_string(type) + " follows " +
                          std::to_string(previous_type) + "; groups come one per type, in ascending order");
    }
    // The lower bound keeps the end at or after the first set's place, and the upper bound keeps
    // it inside the file; the unsigned subtractions and reads below depend on both.
    if (block < kGroupHeaderSize || block > static_cast<std::int64_t>(file.size() - at)) {
      return fail(at + 1, "group: the block size " + std::to_string(block) + " does not fit the " +
                              std::to_string(file.size() - at) +
                              " bytes from the group's start to the file's end");
    }
    if (sets == 0) {
      return fail(at + 5, "group: no sets; a group holds the sets of its type's script rows");
    }
    // The limit applies to the whole file, not to one group: 40000 sets followed by 30000 make
    // 70000 and are refused at the second group.
    script_rows += sets;
    if (script_rows > kMaxScriptRows) {
      return fail(at + 5,
                  "group: more than 65535 sets in the file" + refusal_code(code::too_many_script_rows));
    }
    reading.lines.push_back({.offset = at,
                             .size = static_cast<std::size_t>(kGroupHeaderSize),
                             .note = "group: trigger type " + std::to_string(type) + ", " +
                                     std::to_string(block) + " bytes, " + std::to_string(sets) +
                                     (sets == 1 ? " set" : " sets")});
    const std::size_t end = at + static_cast<std::size_t>(block);
    std::size_t place = at + static_cast<std::size_t>(kGroupHeaderSize);
    for (std::int64_t set = 0; set < sets; ++set) {
      if (end - place < static_cast<std::size_t>(kSetHeaderSize)) {
        return fail(place, "set: its header runs past the group's block size (set " +
                               std::to_string(set + 1) + " of " + std::to_string(sets) + ")");
      }
      const std::int64_t size = number(place, 2);
      const std::int64_t filters = file[place + 5];
      // The size is redundant with the filter count, so the two must agree exactly: 2 filters need
      // 6 + 7 x 2 = 20.
      if (size != kSetHeaderSize + kFilterSize * filters) {
        return fail(place, "set: the set size " + std::to_string(size) + " is not 6 + 7 x its " +
                               std::to_string(filters) + " filters");
      }
      // Checked before the filter loop, which reads without bounds tests of its own.
      if (static_cast<std::int64_t>(end - place) < size) {
        return fail(place, "set: its " + std::to_string(size) + " bytes run past the group's block size");
      }
      reading.lines.push_back({.offset = place,
                               .size = static_cast<std::size_t>(kSetHeaderSize),
                               .text = std::to_string(number(place + 2, 2)) + "," + std::to_string(type) +
                                       "," + std::to_string(file[place + 4])});
      place += static_cast<std::size_t>(kSetHeaderSize);
      for (std::int64_t filter = 0; filter < filters; ++filter) {
        // The leading comma leaves the row's first column empty, where a set's row has its script
        // ID.
        reading.lines.push_back({.offset = place,
                                 .size = static_cast<std::size_t>(kFilterSize),
                                 .text = std::string(1, ',') + std::to_string(file[place]) + "," +
                                         std::to_string(number(place + 1, 2)) + "," +
                                         std::to_string(number(place + 3, 2)) + "," +
                                         std::to_string(number(place + 5, 2))});
        place += static_cast<std::size_t>(kFilterSize);
      }
    }
    // The checks above never let place pass the end, so a mismatch here means bytes left over
    // after the last set.
    if (place != end) {
      return fail(place, "group: its block size says " + std::to_string(block) +
                             " bytes, its sets end after " + std::to_string(place - at));
    }
    previous_type = type;
    at = end;
  }
  return reading;
}
