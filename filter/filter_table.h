#pragma once
// One trigger-filter table in memory, from the CSV text it is read from to the area image it becomes.
// Everything belongs to one FilterRun, which the conversion creates and releases.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/failure.h"
#include "base/file_io.h"
#include "base/memory.h"
#include "base/messages.h"

// The widths of the count fields and the size of trigger_type_counts.
inline constexpr std::int32_t kTriggerTypeCount = 10;
inline constexpr std::int32_t kMaxFilterRows = 255;
inline constexpr std::int32_t kMaxScriptRows = 65535;

// Bytes of the headers in the area filter file.
inline constexpr std::int32_t kGroupHeaderSize = 7;
inline constexpr std::int32_t kSetHeaderSize = 6;
inline constexpr std::int32_t kFilterSize = 7;

// A script row as read from the table.
struct ScriptRow {
  std::int32_t script_id = 0;
  std::int32_t trigger_type = 0;
  std::int32_t priority = 0;
};

struct Filter {
  std::uint8_t kind = 0;
  std::array<std::uint16_t, 3> values{};
};

// A group's sets and filters stand in the area image behind its header, which begins at image_offset.
struct TriggerGroup {
  std::uint8_t trigger_type = 0;
  std::int32_t block_size = kGroupHeaderSize;  // 7 + the sizes of the sets
  std::uint16_t set_count = 0;
  std::size_t image_offset = 0;
};

// The groups of the table; their sets and filters are written straight into the area image as their
// rows are read.
struct FilterTable {
  std::vector<TriggerGroup> groups;    // in ascending trigger type
  std::int32_t area_image_length = 0;  // the sum of the block sizes: the planned file size
};

// The first script row whose trigger type is lower than the one before it.
struct TriggerDecrease {
  std::int32_t script_id = 0;
  std::int32_t trigger_type = 0;
  std::int32_t previous_id = 0;
  std::int32_t previous_type = 0;
};

// What the pass over the rows carries from one row to the next.
struct RowPass {
  std::int32_t script_rows = 0;   // met so far
  ScriptRow script;               // the last script row met: the open set's
  std::int32_t filter_count = 0;  // of the open set, so far
  std::size_t set_offset = 0;     // where the open set's header begins in the area image
  std::optional<TriggerDecrease> decrease;
  std::int32_t priorities_cut = 0;  // sets whose priority was set to 255
};

// Whether the build reads plain rows by vector (base/scan.h). A run may still choose the byte reader
// for every row, which gives the same results.
bool vector_rows_available();

struct FilterRun {
  TextBlocks input;             // the table, read block by block
  std::int32_t input_size = 0;  // its size on disk
  std::array<std::int32_t, kTriggerTypeCount> trigger_type_counts{};
  RowPass pass;
  FilterTable table;
  // The file's bytes: image_length of them written, more room behind.
  std::vector<unsigned char, LargeBufferAllocator<unsigned char>> area_image;
  std::size_t image_length = 0;
  bool vector_rows = vector_rows_available();
  Failure failure;  // what the reader refused, when it stops on a row (reader_line renders it)
};
