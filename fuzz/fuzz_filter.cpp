// The filter road in-process: the input is a trigger-filter table, read through the file layer, checked,
// grouped and serialised into its area image, with a fresh run for every input. Whatever the bytes, the
// road ends with a code, and every image it builds walks group by group and set by set to exactly its
// length, with the counts of the table it was made from. Nothing is written.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "filter/filter_csv.h"
#include "fuzz_support.h"
#include "support/record_walker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  QuietDiagnostics quiet;
  Diagnostics& diag = quiet.diag;
  InputText input = read_as_input(data, size);
  FilterRun run;
  run.input_text.assign(input.bytes.begin(), input.bytes.end());
  run.input_size = input.size;
  run.input_newline_count = input.newline_count;
  const MessageCode code = build_filter_table(run, diag);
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
  // Every group's sets, and every set's filters, are a run of the table's arrays.
  std::int32_t sets = 0;
  std::int32_t filters = 0;
  for (const TriggerGroup& group : table.groups) {
    sets += group.set_count;
    for (std::int32_t i = 0; i < group.set_count; ++i) {
      filters += table.sets[static_cast<std::size_t>(group.first_set + i)].filter_count;
    }
  }
  if (sets != static_cast<std::int32_t>(table.sets.size()) ||
      filters != static_cast<std::int32_t>(table.filters.size())) {
    fuzz_failure("the groups name " + std::to_string(sets) + " sets and " + std::to_string(filters) +
                     " filters; the table holds " + std::to_string(table.sets.size()) + " and " +
                     std::to_string(table.filters.size()),
                 data, size);
  }
  if (walk.groups != static_cast<std::int32_t>(table.groups.size()) || walk.sets != sets ||
      walk.filters != filters) {
    fuzz_failure("the walk counts " + std::to_string(walk.groups) + " groups, " + std::to_string(walk.sets) +
                     " sets, " + std::to_string(walk.filters) + " filters; the table holds " +
                     std::to_string(table.groups.size()) + ", " + std::to_string(sets) + ", " +
                     std::to_string(filters),
                 data, size);
  }
  return 0;
}
