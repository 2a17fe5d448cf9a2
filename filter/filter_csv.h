#pragma once
// The trigger-filter table reader: a CSV table of script rows and filter rows becomes the FilterTable,
// and the whole conversion into its area filter file.
//
// A script row starts with anything but a comma or LF: script ID, trigger type, priority. A filter row
// starts with a comma: (empty), filter kind, three values. A row that is only its LF is empty and
// skipped, also between a script row and its filter rows. Only the first six columns are read.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/file_io.h"
#include "base/log.h"
#include "filter/filter_table.h"

// The line the reader logs for what it refused (106, 108, 290, 291, 292), from the failure's numbers.
std::string reader_line(const Failure& failure);

// 1 when the area filter file has been written; 0 after a stop.
std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag);

// Reads, checks and groups the rows of the table from the input stream, writing their sets and filters
// into run.area_image, then completes the image. code::extraction_done, or the code that stops the
// conversion (106, 107, 108, 109, 290, 291, 292) with its lines logged.
MessageCode build_filter_table(FilterRun& run, Stream& input, Diagnostics& diag);

// The conversion of a table held in memory up to its image, as convert_filter_csv makes it of a file of
// these bytes: code::extraction_done with run.area_image holding run.table.area_image_length bytes, or the
// code that stops it. The lines go to diag's log; nothing is reported.
MessageCode compile_filter_bytes(std::span<const unsigned char> bytes, FilterRun& run, Diagnostics& diag);

// One pass over the rows of the input up to its last LF (the whole text when it has none), read in
// blocks of run.input.block_size bytes: each row is read and checked in order into
// run.trigger_type_counts, run.table and run.area_image, and a trigger type lower than the one before is
// noted in run.pass.decrease. code::extraction_done; or, at the first row that stops the conversion, its
// code (107, 108, 290, 291, 292) with its line logged.
MessageCode extract_filter_rows(FilterRun& run, Stream& input, Diagnostics& diag);
