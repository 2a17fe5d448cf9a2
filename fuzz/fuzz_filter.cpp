// The filter road in-process: the input is a trigger-filter table, read through the file layer, checked,
// grouped and serialised into its area image, with a fresh run for every input. Whatever the bytes, the
// road ends with a code, and every image it builds walks group by group and set by set to exactly its
// length, with the counts of the table it was made from. The table is read a second time with every row
// read by the byte reader (no vector reading), which must give the same code, log and image. Nothing is
// written. A refusal that the reader records is the line it logs.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "filter/filter_csv.h"
#include "fuzz_support.h"
#include "support/record_walker.h"

namespace {

struct Reading {
  MessageCode code = 0;
  std::vector<std::string> log;
  FilterRun run;
};

// The table read through the file layer's text-mode stream over the bytes (an empty one has no memory
// stream) in blocks of `block_size`, its rows by vector where `vector_rows` allows it.
void read_table(const std::uint8_t* data, std::size_t size, std::size_t block_size, bool vector_rows,
                Diagnostics& diag, Reading& reading) {
  Stream stream;
  stream.file =
      size > 0 ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
  stream.text = true;
  if (!stream) {
    fuzz_failure("cannot open the input as a stream", data, size);
  }
  reading.run.input.block_size = block_size;
  reading.run.vector_rows = vector_rows;
  reading.run.input_size = file_size(stream);
  reading.code = build_filter_table(reading.run, stream, diag);
  close_file(stream);
  for (std::int32_t i = 0; i < diag.log.log_line_count; ++i) {
    reading.log.push_back(diag.log.line(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // For half the inputs in blocks so small that rows and CR LF pairs are split between them, for the
  // other half in the tool's own blocks, where rows far from a block's end are read by vector.
  const std::size_t block_size = size % 2 == 0 ? kTextBlockSize : 1 + size % 17;
  QuietDiagnostics by_bytes_quiet;
  Reading by_bytes;
  read_table(data, size, block_size, false, by_bytes_quiet.diag, by_bytes);
  QuietDiagnostics quiet;
  Diagnostics& diag = quiet.diag;
  Reading reading;
  read_table(data, size, block_size, vector_rows_available(), diag, reading);
  if (reading.code != by_bytes.code || reading.log != by_bytes.log ||
      (reading.code == code::extraction_done && reading.run.area_image != by_bytes.run.area_image)) {
    fuzz_failure("the vector reading gives code " + std::to_string(reading.code) + ", the byte reader " +
                     std::to_string(by_bytes.code) +
                     (reading.log != by_bytes.log ? ", other log lines" : "") +
                     (reading.run.area_image != by_bytes.run.area_image ? ", another image" : ""),
                 data, size);
  }
  const MessageCode code = reading.code;
  const FilterRun& run = reading.run;
  // A row the reader refuses is recorded, and its logged line is the record's.
  if (run.failure.code != 0 && (run.failure.code != code || reading.log.empty() ||
                                reading.log.back() != reader_line(run.failure) + "\n")) {
    fuzz_failure("code " + std::to_string(code) + " and its logged line are not the reader's record", data,
                 size);
  }
  if (report_code(diag, code)) {
    return 0;
  }
  if (code != code::extraction_done) {
    fuzz_failure("build_filter_table returned " + std::to_string(code) + " without a stop", data, size);
  }
  const FilterTable& table = run.table;
  if (run.area_image.size() != static_cast<std::size_t>(table.area_image_length)) {
    fuzz_failure("the area image holds " + std::to_string(run.area_image.size()) + " bytes, planned " +
                     std::to_string(table.area_image_length),
                 data, size);
  }
  const AreaWalk walk = walk_area_file(std::span<const unsigned char>(run.area_image));
  if (!walk.ok()) {
    fuzz_failure("the area image does not walk: " + walk.error, data, size);
  }
  // Every script row is a set of its group.
  std::int32_t sets = 0;
  for (const TriggerGroup& group : table.groups) {
    sets += group.set_count;
  }
  if (walk.groups != static_cast<std::int32_t>(table.groups.size()) || walk.sets != sets ||
      sets != run.pass.script_rows) {
    fuzz_failure("the walk counts " + std::to_string(walk.groups) + " groups and " +
                     std::to_string(walk.sets) + " sets; the table holds " +
                     std::to_string(table.groups.size()) + " groups and " + std::to_string(sets) +
                     " sets of " + std::to_string(run.pass.script_rows) + " script rows",
                 data, size);
  }
  return 0;
}
