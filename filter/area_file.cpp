#include "filter/area_file.h"

#include <array>
#include <string>

#include "driver/bytes.h"
#include "driver/file_io.h"
#include "driver/numbers.h"

namespace {

// A place in a buffer that the little-endian appender writes through.
struct ByteCursor {
  using value_type = unsigned char;
  unsigned char* at;
  void push_back(unsigned char byte) { *at++ = byte; }
};

constexpr std::size_t kLargestSet = kSetHeaderSize + kFilterSize * kMaxFilterRows;

}  // namespace

MessageCode serialise_filter_table(FilterRun& run) {
  const FilterTable& table = run.table;
  auto& image = run.area_image;
  image.clear();
  image.reserve(static_cast<std::size_t>(table.area_image_length));
  // Each group header and each set is put together in a buffer that holds the largest set, then appended
  // to the image in one piece.
  std::array<unsigned char, kLargestSet> piece{};
  for (const TriggerGroup& group : table.groups) {
    ByteCursor header{piece.data()};
    put_u8(header, group.trigger_type);
    put_u32le(header, static_cast<std::uint32_t>(group.block_size));
    put_u16le(header, group.set_count);
    image.insert(image.end(), piece.data(), header.at);
    const FilterSet* const sets = table.sets.data() + group.first_set;
    for (const FilterSet* set = sets; set != sets + group.set_count; ++set) {
      ByteCursor out{piece.data()};
      put_u16le(out, set->size);
      put_u16le(out, set->script_id);
      put_u8(out, set->priority);
      put_u8(out, set->filter_count);
      const Filter* const filters = table.filters.data() + set->first_filter;
      for (const Filter* filter = filters; filter != filters + set->filter_count; ++filter) {
        put_u8(out, filter->kind);
        for (const std::uint16_t value : filter->values) {
          put_u16le(out, value);
        }
      }
      image.insert(image.end(), piece.data(), out.at);
    }
  }
  if (image.size() != static_cast<std::size_t>(table.area_image_length)) {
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
