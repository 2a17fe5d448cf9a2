/*
 * Names the log after the input, then hands the path to the table or the script converter. Both
 * report through diag, whose stopped flag, not the converter's result, decides the exit status.
 */
#include "driver/driver.h"

#include <cstdint>
#include <string>

#include "filter/filter_csv.h"
#include "script/pipeline.h"

MessageCode detect_input_kind(std::string_view path, Diagnostics& diag) {
  print_console(diag, "ログファイル名作成\n");
  // Set before the first code is reported, since a stop writes the log under this name.
  make_log_file_name(diag, path);
  // The match is case-sensitive: "a.CSV" goes to the script converter.
  if (path.ends_with(".csv")) {
    print_console(diag, "CSVデータのコンバート\n");
    return code::filter_kind;
  }
  print_console(diag, "TXTデータのコンバート\n");
  return code::script_kind;
}

int run_driver(int argc, const char* const* argv, Diagnostics& diag) {
  const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const char* path = argc > 1 ? argv[1] : nullptr;
  print_console(diag, std::string(program) + "\n");
  print_console(diag, std::string(path != nullptr ? path : "(null)") + "\n");
  print_console(diag, "コンバート開始\n");
  if (path == nullptr) {
    report_code(diag, code::no_argument);
    return 1;
  }
  print_console(diag, "ファイル判断\n");
  const MessageCode kind = detect_input_kind(path, diag);
  report_code(diag, kind);
  if (kind == code::filter_kind) {
    print_console(diag, "CSV_DATA\n");
    if (convert_filter_csv(path, diag) == 1) {
      log_line(diag, "CSVデータ（フィルタ）のコンバート成功。");
    }
  } else {
    print_console(diag, "TXT_DATA\n");
    if (convert_script_txt(path, diag) == 1) {
      log_line(diag, "TXTデータ（スクリプト）のコンバート成功。");
    }
  }
  // Lines still held are dropped here unwritten.
  clear_log(diag);
  // Any stop is a failure to whoever ran the tool, also one that the converter answered by returning.
  return diag.stopped ? 1 : 0;
}
