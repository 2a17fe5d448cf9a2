#include "filter/area_file.h"

#include <algorithm>
#include <string>

#include "base/file_io.h"
#include "base/numbers.h"

namespace {

// The largest image a table can give: every group, and the most sets with the most filters.
constexpr std::size_t kLargestImage =
    kTriggerTypeCount * kGroupHeaderSize +
    static_cast<std::size_t>(kMaxScriptRows) * (kSetHeaderSize + kFilterSize * kMaxFilterRows);

// A row gives at most three bytes of image for each byte of its text (a script row of one byte and its
// LF gives a set of 6), and each byte of text is at most one byte of the file; the groups add their
// headers, a text without LF its closing LF.
constexpr std::size_t kImagePerInputByte = 3;
constexpr std::size_t kImageBesideRows = kTriggerTypeCount * kGroupHeaderSize + kImagePerInputByte;

}  // namespace

void plan_area_image(FilterRun& run) {
  // Only the part that is written is ever touched; the rest is address space.
  const std::size_t rows_at_most =
      kImagePerInputByte * static_cast<std::size_t>(run.input_size) + kImageBesideRows;
  run.area_image.resize(std::min(rows_at_most, kLargestImage) + kLargestRowPiece);
  run.image_length = 0;
}

void grow_area_image(FilterRun& run) {
  run.area_image.resize(std::max(2 * run.area_image.size(), run.image_length + kLargestRowPiece));
}

void begin_group(FilterRun& run, std::uint8_t trigger_type) {
  TriggerGroup& group = run.table.groups.emplace_back();
  group.trigger_type = trigger_type;
  group.image_offset = run.image_length;
  run.image_length += kGroupHeaderSize;
}

MessageCode serialise_filter_table(FilterRun& run) {
  for (TriggerGroup& group : run.table.groups) {
    group.set_count =
        static_cast<std::uint16_t>(run.trigger_type_counts[static_cast<std::size_t>(group.trigger_type)]);
    ByteCursor header{run.area_image.data() + group.image_offset};
    put_u8(header, group.trigger_type);
    put_u32le(header, static_cast<std::uint32_t>(group.block_size));
    put_u16le(header, group.set_count);
  }
  if (run.image_length != static_cast<std::size_t>(run.table.area_image_length)) {
    return code::output_size_mismatch;
  }
  run.area_image.resize(run.image_length);
  return kImageComplete;
}

std::uint8_t write_area_file(std::string_view path, const FilterRun& run, Diagnostics& diag) {
  const std::string name = "area" + std::to_string(file_name_number(path)) + ".dat";
  Stream output = open_file_logged(name, "wb+", diag);
  if (!output) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  // Until the commit the bytes stand in a temporary file: a failure leaves any older file as it was.
  // The temporary goes before the log is written: on a full disk it holds the room the log needs.
  if (!write_block(output, run.table.area_image_length, run.area_image.data(), false, diag) ||
      !commit_file(output)) {
    close_file(output);
    report_code(diag, code::cannot_write);
    return 0;
  }
  return 1;
}
