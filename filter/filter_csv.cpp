#include "filter/filter_csv.h"

#include "driver/file_io.h"

std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag) {
  Stream input = open_file_logged(path, "r", diag);
  if (!input) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  close_file(input);
  return 0;
}
