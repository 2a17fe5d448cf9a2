#pragma once
// One trigger-filter table in memory, from the CSV text it is read from to the area image it becomes.
// Everything belongs to one FilterRun, which the conversion creates and releases.

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/memory.h"
#include "driver/messages.h"

// The widths of the count fields and the size of trigger_type_counts.
inline constexpr std::int32_t kTriggerTypeCount = 10;
inline constexpr std::int32_t kMaxFilterRows = 255;
inline constexpr std::int32_t kMaxScriptRows = 65535;

// Bytes of the headers in the area filter file.
inline constexpr std::int32_t kGroupHeaderSize = 7;
inline constexpr std::int32_t kSetHeaderSize = 6;
inline constexpr std::int32_t kFilterSize = 7;

namespace code {
// Tables that do not fit the area filter file. These codes have no message of their own: the line
// logged before them names the script ID and the limit.
inline constexpr MessageCode trigger_type_out_of_range = 290;
inline constexpr MessageCode too_many_filter_rows = 291;
inline constexpr MessageCode too_many_script_rows = 292;
}  // namespace code

// A script row as read from the table, with the number of filter rows that belong to it.
struct ScriptRow {
  std::int32_t script_id = 0;
  std::int32_t trigger_type = 0;
  std::int32_t priority = 0;
  std::uint8_t filter_count = 0;
};

struct Filter {
  std::uint8_t kind = 0;
  std::array<std::uint16_t, 3> values{};
};

// The filters of a set are filters[first_filter, first_filter + filter_count) of its table.
struct FilterSet {
  std::uint16_t size = kSetHeaderSize;  // 6 + 7 per filter
  std::uint16_t script_id = 0;
  std::uint8_t priority = 0;
  std::uint8_t filter_count = 0;
  std::int32_t first_filter = 0;
};

// The sets of a group are sets[first_set, first_set + set_count) of its table.
struct TriggerGroup {
  std::uint8_t trigger_type = 0;
  std::int32_t block_size = kGroupHeaderSize;  // 7 + the sizes of the sets
  std::uint16_t set_count = 0;
  std::int32_t first_set = 0;
};

// Groups, sets and filters each stand in one array, in the order of the file.
struct FilterTable {
  std::vector<TriggerGroup> groups;                           // in ascending trigger type
  std::vector<FilterSet> sets;                                // in the order of their script rows
  std::vector<Filter, LargeBufferAllocator<Filter>> filters;  // in the order of their filter rows
  std::int32_t area_image_length = 0;  // the sum of the block sizes: the planned file size
};

struct FilterRun {
  // The input as read_text stored it: input_size bytes (translated text, then 0xFF filler) and a NUL.
  std::vector<unsigned char, LargeBufferAllocator<unsigned char>> input_text;
  std::int32_t input_size = 0;
  std::int32_t input_newline_count = 0;

  // The rows kept by extract_filter_rows, moved together in input_text and closed there by a NUL.
  std::string_view filter_text;
  std::vector<ScriptRow> script_rows;  // read by extract_filter_rows; their filters go to table.filters
  std::array<std::int32_t, kTriggerTypeCount> trigger_type_counts{};

  FilterTable table;
  std::vector<unsigned char, LargeBufferAllocator<unsigned char>> area_image;  // the file's bytes
};
