#pragma once
// The area filter file: the FilterTable as bytes, and the file they are written to.
//
// The trigger groups one after another, little-endian, with no header, padding or trailer:
//   group   +0 u8 trigger type  +1 u32 block size (7 + its sets)  +5 u16 set count  +7 the sets
//   set     +0 u16 set size (6 + 7 per filter)  +2 u16 script ID  +4 u8 priority  +5 u8 filter count
//           +6 the filters
//   filter  +0 u8 kind  +1 u16 first value  +3 u16 second value  +5 u16 third value

#include <cstdint>
#include <string_view>

#include "driver/log.h"
#include "filter/filter_table.h"

// The image is complete.
inline constexpr MessageCode kImageComplete = 0;

// Fills run.area_image from run.table. kImageComplete, or code::output_size_mismatch when the bytes
// written differ from the planned area_image_length.
MessageCode serialise_filter_table(FilterRun& run);

// Writes run.area_image to "area<N>.dat" in the current directory, N read from the input's file name.
// 1 when written; 0 after a stop (102, 104), with any older file of that name left as it was.
std::uint8_t write_area_file(std::string_view path, const FilterRun& run, Diagnostics& diag);
