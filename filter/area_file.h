#pragma once
// The area filter file: the FilterTable as bytes, and the file they are written to.
//
// The trigger groups one after another, little-endian, with no header, padding or trailer:
//   group   +0 u8 trigger type  +1 u32 block size (7 + its sets)  +5 u16 set count  +7 the sets
//   set     +0 u16 set size (6 + 7 per filter)  +2 u16 script ID  +4 u8 priority  +5 u8 filter count
//           +6 the filters
//   filter  +0 u8 kind  +1 u16 first value  +3 u16 second value  +5 u16 third value
//
// The image is written while the rows are read, in the order of the file: a group's header is reserved
// when the group begins and stored by serialise_filter_table; a set's header is stored when its script
// row is read and completed with its size and filter count once its filter rows have been read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/log.h"
#include "filter/filter_table.h"

// The image is complete.
inline constexpr MessageCode kImageComplete = 0;

// The most that one row adds to the image: a group header and a set header.
inline constexpr std::size_t kLargestRowPiece = kGroupHeaderSize + kSetHeaderSize;

// Makes room for the image of a table of run.input_size bytes.
void plan_area_image(FilterRun& run);

// Makes room behind the image for one row's piece.
void grow_area_image(FilterRun& run);
inline void make_room_for_row(FilterRun& run) {
  if (run.image_length + kLargestRowPiece > run.area_image.size()) {
    grow_area_image(run);
  }
}

// Begins a group at the end of the image, its header reserved.
void begin_group(FilterRun& run, std::uint8_t trigger_type);

// Stores the header of a set at the end of the image; end_set completes it.
inline void begin_set(FilterRun& run, std::uint16_t script_id, std::uint8_t priority) {
  run.pass.set_offset = run.image_length;
  run.pass.filter_count = 0;
  ByteCursor out{run.area_image.data() + run.image_length + 2};
  put_u16le(out, script_id);
  put_u8(out, priority);
  run.image_length += kSetHeaderSize;
}

// Stores a filter of the open set at `at`, the end of the image; the caller counts it. Its seven bytes
// go in as a word of eight: the byte behind them is room of the image, which what comes next writes
// over or the image's end cuts off.
inline void store_filter(unsigned char* at, const Filter& filter) {
  store_u64le(at, filter.kind | std::uint64_t{filter.values[0]} << 8 | std::uint64_t{filter.values[1]} << 24 |
                      std::uint64_t{filter.values[2]} << 40);
}

// Stores the open set's size and filter count, and adds its size to its group.
inline void end_set(FilterRun& run) {
  const std::int32_t size = kSetHeaderSize + kFilterSize * run.pass.filter_count;
  ByteCursor out{run.area_image.data() + run.pass.set_offset};
  put_u16le(out, static_cast<std::uint16_t>(size));
  out.at += 3;
  put_u8(out, static_cast<std::uint8_t>(run.pass.filter_count));
  run.table.groups.back().block_size += size;
}

// Stores the group headers, whose set counts are taken from run.trigger_type_counts. kImageComplete, or
// code::output_size_mismatch when the bytes written differ from the planned area_image_length.
MessageCode serialise_filter_table(FilterRun& run);

// Writes run.area_image to "area<N>.dat" in the current directory, N read from the input's file name.
// 1 when written; 0 after a stop (102, 104), with any older file of that name left as it was.
std::uint8_t write_area_file(std::string_view path, const FilterRun& run, Diagnostics& diag);
