#include "filter/area_file.h"

#include <string>

#include "driver/bytes.h"
#include "driver/file_io.h"
#include "driver/numbers.h"

MessageCode serialise_filter_table(FilterRun& run) {
  std::vector<unsigned char>& image = run.area_image;
  image.clear();
  image.reserve(static_cast<std::size_t>(run.table.area_image_length));
  for (const TriggerGroup& group : run.table.groups) {
    put_u8(image, group.trigger_type);
    put_u32le(image, static_cast<std::uint32_t>(group.block_size));
    put_u16le(image, group.set_count);
    for (const FilterSet& set : group.sets) {
      put_u16le(image, set.size);
      put_u16le(image, set.script_id);
      put_u8(image, set.priority);
      put_u8(image, set.filter_count);
      for (const Filter& filter : set.filters) {
        put_u8(image, filter.kind);
        for (const std::uint16_t value : filter.values) {
          put_u16le(image, value);
        }
      }
    }
  }
  if (image.size() != static_cast<std::size_t>(run.table.area_image_length)) {
    return code::output_size_mismatch;
  }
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
  if (!write_block(output, run.table.area_image_length, run.area_image.data(), false, diag) ||
      !commit_file(output)) {
    report_code(diag, code::cannot_write);
    close_file(output);
    return 0;
  }
  return 1;
}
