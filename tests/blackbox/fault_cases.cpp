// Runs whose surroundings fail: an output that cannot be written or created, a log that can never be
// opened, an input that is no readable file, an input that is its own output. Each stops with its code
// and the banner, exits with status 1 and leaves every file that existed as it was, except the log.
// The faults hold for root too (CI runs as root): a directory where a file should go, a file where a
// directory should be, a file-size limit, a working directory that has been removed.

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"

namespace {

const std::vector<std::string> kBanner = {"////////////////////////////////////////////////",
                                          "　　コードエラー",
                                          "",
                                          "　　　　　ログを参照してください。",
                                          "////////////////////////////////////////////////",
                                          "Enterを押すと次に進みます。"};

// The lines of the not-found message for `name`, printed `times` times.
std::vector<std::string> not_found(const std::string& name, int times) {
  std::vector<std::string> lines;
  for (int i = 0; i < times; ++i) {
    lines.insert(lines.end(), {"", "ファイルが見つかりません(" + name + ")"});
  }
  return lines;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& part : parts) {
    lines.insert(lines.end(), part.begin(), part.end());
  }
  return lines;
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

constexpr char kScriptOpened[] = "TXTデータ（スクリプト）のコンバート";
constexpr char kTableOpened[] = "CSVデータ（フィルタ）のコンバート";
constexpr char kCannotOpen[] = "ファイルが開けませんでした。";
constexpr char kCannotWrite[] = "ファイルに書き込めませんでした。";
constexpr char kWriting[] = "コンバートデータを出力。";

// A script that compiles to 10,002 bytes, with a log of far fewer bytes (it keeps 199 lines).
const std::string kLongScript = repeated("TXTDELETE\n", 10000);
// A table whose area file is 7 + 6 x 2000 = 12,007 bytes.
const std::string kLongTable = repeated("1,0,0\n", 2000);
constexpr long kSizeLimit = 8192;

std::vector<BlackBoxCase> fault_cases() {
  return {
      // The output write fails.
      {.name = "12.txt, the output file cannot grow past a size limit",
       .files = {{"12.txt", kLongScript}, {"12.dat", "OLD"}},
       .arguments = {"12.txt"},
       .faults = {.file_size_limit = kSizeLimit},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotWrite}},
       .console = joined({{"出力", "ファイル書き込み失敗"}, kBanner})},
      {.name = "12.csv, the area file cannot grow past a size limit",
       .files = {{"12.csv", kLongTable}, {"area12.dat", "OLD"}},
       .arguments = {"12.csv"},
       .faults = {.file_size_limit = kSizeLimit},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "area12.dat", kCannotWrite}},
       .console = joined({{"出力", "ファイル書き込み失敗"}, kBanner})},
      {.name = "12.txt, a directory stands where 12.dat would go",
       .files = {{"12.txt", "TXTDELETE\n"}, {"12.dat/keep", "K"}},
       .arguments = {"12.txt"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("12.dat", 2), {""}, kBanner})},
      {.name = "12.csv, a directory stands where area12.dat would go",
       .files = {{"12.csv", "1,0,0\n"}, {"area12.dat/keep", "K"}},
       .arguments = {"12.csv"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "area12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("area12.dat", 2), {""}, kBanner})},
      // The area file goes to the working directory; when that is gone, neither it nor the log can be
      // created: the log is tried 7 times and the banner still shows. (Wine falls back to another
      // directory for a working directory that is gone, so the fault cannot be made there.)
      {.name = "12.csv, the working directory for area12.dat no longer exists",
       .files = {{"12.csv", "1,0,0\n"}},
       .arguments = {std::string(kCaseDirectory) + "/12.csv"},
       .faults = {.directories = {"gone"}, .removed_working_directory = "gone", .native_only = true},
       .exit_status = 1,
       .console = joined({{"出力"}, not_found("area12.dat", 2), not_found("12.log", 7), {""}, kBanner})},

      // The log file can never be opened.
      {.name = "12.txt stops while a directory stands where 12.log would go",
       .files = {{"12.txt", "MSG\n"}},
       .arguments = {"12.txt"},
       .faults = {.directories = {"12.log"}},
       .exit_status = 1,
       .console = joined({{"出力加工"}, not_found("12.log", 7), {""}, kBanner})},

      // The input is no readable file.
      {.name = "12.txt is a directory",
       .arguments = {"12.txt"},
       .faults = {.directories = {"12.txt"}},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kScriptOpened, "オープンファイル名", "12.txt", kCannotOpen},
                          .whole = true},
       .console = joined({{"TXT_DATA"}, not_found("12.txt", 2), {""}, kBanner})},
      {.name = "12.csv is a directory",
       .arguments = {"12.csv"},
       .faults = {.directories = {"12.csv"}},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kTableOpened, "オープンファイル名", "12.csv", kCannotOpen},
                          .whole = true},
       .console = joined({{"CSV_DATA"}, not_found("12.csv", 2), {""}, kBanner})},
      {.name = "f/12.txt runs through the regular file f",
       .files = {{"f", "TXTDELETE\n"}},
       .arguments = {"f/12.txt"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kScriptOpened, "オープンファイル名", "f/12.txt", kCannotOpen},
                          .whole = true},
       .console = joined({{"TXT_DATA"}, not_found("f/12.txt", 2), {""}, kBanner})},
      // Without "/" the log's name keeps the whole path, so the log cannot be opened either.
      {.name = "f\\12.csv runs through the regular file f",
       .files = {{"f", "1,0,0\n"}},
       .arguments = {"f\\12.csv"},
       .exit_status = 1,
       .console =
           joined({{"CSV_DATA"}, not_found("f\\12.csv", 2), not_found("f\\12.log", 7), {""}, kBanner})},

      // The input is the output: it compiles, but is never written over.
      {.name = "12.dat is the script and its own output",
       .files = {{"12.dat", "TXTDELETE\n"}},
       .arguments = {"12.dat"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("12.dat", 2), {""}, kBanner})},
      {.name = "ev/12.dat is the script and its own output",
       .files = {{"ev/12.dat", "TXTDELETE\n"}},
       .arguments = {"ev/12.dat"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {kWriting, "オープンファイル名", "ev\\12.dat", kCannotOpen}},
       .console = joined({{"出力"}, not_found("ev\\12.dat", 2), {""}, kBanner})},
  };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Faults, BlackBox, ::testing::ValuesIn(fault_cases()), case_name);
