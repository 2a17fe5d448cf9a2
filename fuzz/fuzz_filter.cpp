// The filter road in-process: the input is a trigger-filter table, read through the file layer, checked,
// grouped and serialised into its area image, with a fresh run for every input. Whatever the bytes, the
// road ends with a code, and every image it builds walks group by group and set by set to exactly its
// length, with the counts of the table it was made from. Nothing is written.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "driver/file_io.h"
#include "filter/filter_csv.h"
#include "fuzz_support.h"
#include "support/record_walker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietDiagnostics quiet;
  Diagnostics& diag = quiet.diag;
  // The input is read through the file layer's text-mode stream over the bytes (an empty one has no
  // memory stream): for half the inputs in blocks so small that rows and CR LF pairs are split between
  // them, for the other half in the tool's own blocks, where rows far from a block's end are read by
  // vector.
  Stream stream;
  stream.file =
      size > 0 ? ::fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
  stream.text = true;
  if (!stream) {
    fuzz_failure("cannot open the input as a stream", data, size);
  }
  FilterRun run;
  run.input.block_size = size % 2 == 0 ? kTextBlockSize : 1 + size % 17;
  run.input_size = file_size(stream);
  const MessageCode code = build_filter_table(run, stream, diag);
  close_file(stream);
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
