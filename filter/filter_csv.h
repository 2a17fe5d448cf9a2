#pragma once
// The trigger-filter table reader: a CSV table of script rows and filter rows becomes the FilterTable,
// and the whole conversion into its area filter file.
//
// A script row starts with anything but a comma or LF: script ID, trigger type, priority. A filter row
// starts with a comma: (empty), filter kind, three values. A row that is only its LF is empty and
// skipped, also between a script row and its filter rows. Only the first six columns are read.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/log.h"
#include "filter/filter_table.h"

// 1 when the area filter file has been written; 0 after a stop.
std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag);

// Extracts, checks, groups and builds the table from run.input_text, then serialises it into
// run.area_image. code::extraction_done, or the code that stops the conversion (106, 107, 108, 109,
// 290, 291, 292) with its lines logged.
MessageCode build_filter_table(FilterRun& run, Diagnostics& diag);

// One pass over the rows of the input up to its last LF (the whole text when it has none): each row is
// cut after its sixth column and kept in run.filter_text, and read and checked in order into
// run.script_rows, run.trigger_type_counts and run.table.filters. code::extraction_done; or, at the
// first row that stops the conversion, its code (107, 108, 290, 291, 292) with its line logged, and
// filter_text holds the rows before it.
MessageCode extract_filter_rows(FilterRun& run, Diagnostics& diag);

// The indexes of the first script row of each trigger group, in order; nothing (with the line logged)
// when a trigger type is lower than the one before it.
std::optional<std::vector<std::int32_t>> group_by_trigger(const std::vector<ScriptRow>& script_rows,
                                                          Diagnostics& diag);
