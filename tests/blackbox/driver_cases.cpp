// The driver seen from outside: the argument echo, the stop without a path, the road picked by the
// path's ending and the log file's name and place. The inputs do not exist, so every run stops where
// the converter opens its input (102), before anything the converters do with a file they can read.

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"

namespace {

struct MissingInputRow {
  std::string name;
  std::vector<std::string> arguments;  // the first is the missing input
  bool filter_table;                   // the road of a path ending in ".csv"
  std::string log_name;
  std::vector<InputFile> files = {};
};

BlackBoxCase missing_input_case(const MissingInputRow& row) {
  const std::string& path = row.arguments.front();
  const std::string not_found = "ファイルが見つかりません(" + path + ")";
  return {
      .name = row.name,
      .files = row.files,
      .arguments = row.arguments,
      .exit_status = 1,
      .log = ExpectedLog{.name = row.log_name,
                         .last_lines = {row.filter_table ? "CSVデータ（フィルタ）のコンバート"
                                                         : "TXTデータ（スクリプト）のコンバート",
                                        "オープンファイル名", path, "ファイルが開けませんでした。"},
                         .whole = true},
      .console = then_stop_banner({kProgramPath, path, "コンバート開始", "ファイル判断", "ログファイル名作成",
                                   row.filter_table ? "CSVデータのコンバート" : "TXTデータのコンバート",
                                   row.filter_table ? "CSV_DATA" : "TXT_DATA", "", not_found, "", not_found}),
      .whole_console = true,
  };
}

std::vector<BlackBoxCase> driver_cases() {
  std::vector<BlackBoxCase> cases = {
      {.name = "no argument",
       .exit_status = 1,
       .console = then_stop_banner({kProgramPath, "(null)", "コンバート開始"}),
       .whole_console = true},
  };
  const MissingInputRow rows[] = {
      {.name = "table.csv", .arguments = {"table.csv"}, .filter_table = true, .log_name = "table.log"},
      {.name = "table.CSV", .arguments = {"table.CSV"}, .filter_table = false, .log_name = "table.log"},
      {.name = "table.txt", .arguments = {"table.txt"}, .filter_table = false, .log_name = "table.log"},
      {.name = "table.dat", .arguments = {"table.dat"}, .filter_table = false, .log_name = "table.log"},
      {.name = "12.txt extra.csv",
       .arguments = {"12.txt", "extra.csv"},
       .filter_table = false,
       .log_name = "12.log",
       .files = {{"extra.csv", "1,0,0\r\n"}}},
      {.name = "abc", .arguments = {"abc"}, .filter_table = false, .log_name = "abc.log"},
      {.name = "ev/12.txt",
       .arguments = {"ev/12.txt"},
       .filter_table = false,
       .log_name = "12.log",
       .files = {{"ev/11.txt", "MSG\r\n"}}},
      {.name = "ev\\12.csv",
       .arguments = {"ev\\12.csv"},
       .filter_table = true,
       .log_name = "ev/12.log",
       .files = {{"ev/11.txt", "MSG\r\n"}}},
  };
  for (const MissingInputRow& row : rows) {
    cases.push_back(missing_input_case(row));
  }
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Driver, BlackBox, ::testing::ValuesIn(driver_cases()), case_name);
