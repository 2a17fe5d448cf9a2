// The filter road seen from outside: a trigger-filter table becomes areaN.dat in the current
// directory, or stops with its code and log lines and writes nothing. Every expected byte is worked
// out from the layout: per trigger group its type (1), block size (4) and set count (2); per set its
// size (2), script ID (2), priority (1) and filter count (1); per filter its kind (1) and three
// values (2 each); all little-endian.

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"
#include "support/test_support.h"

namespace {

// One group of type 0 with the set of script 100, priority 5, holding the filter kind 2 with 1, 2, 3.
constexpr char kExampleHex[] =
    "00 14 00 00 00 01 00"    // type 0, block 20, 1 set
    " 0D 00 64 00 05 01"      // set of 13 bytes, script 100, priority 5, 1 filter
    " 02 01 00 02 00 03 00";  // kind 2: 1, 2, 3
constexpr char kExampleTable[] = "100,0,5\r\n,2,1,2,3\r\n";

std::vector<std::string> filter_console(const std::string& path, const std::vector<std::string>& progress) {
  std::vector<std::string> lines = {
      kProgramPath, path, "コンバート開始", "ファイル判断", "ログファイル名作成", "CSVデータのコンバート",
      "CSV_DATA"};
  lines.insert(lines.end(), progress.begin(), progress.end());
  return lines;
}

// The log of a filter run up to the extraction, then `more`.
std::vector<std::string> filter_log(const std::string& path, const std::vector<std::string>& more) {
  std::vector<std::string> lines = {"CSVデータ（フィルタ）のコンバート", "オープンファイル名", path,
                                    "読み込んだCSVデータから必要情報の抽出開始。",
                                    "コメント以外で余分なデータは存在しない。"};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// A run of `path` that writes `output` with `hex`: status 0, no log, the console to its end.
BlackBoxCase written(const std::string& name, std::vector<InputFile> files, const std::string& path,
                     const std::string& output, const std::string& hex) {
  return {.name = name,
          .files = std::move(files),
          .arguments = {path},
          .exit_status = 0,
          .outputs = {{output, hex}},
          .console = filter_console(path, {"CSVファイルの読み込み", "抽出", "出力"}),
          .whole_console = true};
}

BlackBoxCase table_written(const std::string& name, const std::string& table, const std::string& hex) {
  return written(name, {{"12.csv", table}}, "12.csv", "area12.dat", hex);
}

// A run of 12.csv whose table is refused: status 1, the whole log as given, no area12.dat; an
// area12.dat that the case starts with stays as it was.
BlackBoxCase refused(const std::string& name, const std::string& table, const std::vector<std::string>& lines,
                     std::vector<InputFile> more_files = {}) {
  std::vector<InputFile> files = {{"12.csv", table}};
  files.insert(files.end(), more_files.begin(), more_files.end());
  std::vector<ExpectedFile> outputs;
  if (more_files.empty()) {
    outputs.push_back({"area12.dat", std::nullopt});
  }
  return {.name = name,
          .files = std::move(files),
          .arguments = {"12.csv"},
          .exit_status = 1,
          .outputs = std::move(outputs),
          .log = ExpectedLog{.name = "12.log", .last_lines = filter_log("12.csv", lines), .whole = true},
          .console = then_stop_banner(filter_console("12.csv", {"CSVファイルの読み込み", "抽出"})),
          .whole_console = true};
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

const char kDefaultMessage[] = "設定外のログ表示。プログラム修正が必要か？";
const char kPriorityLine1[] = "優先度が255より大きい数値で設定されています。";
const char kPriorityLine2[] = "エラー回避のため255に設定します。";

// Where the area file goes: always the current directory, named by the number at the start of the
// input's file name (after the last "/", else the last "\").
std::vector<BlackBoxCase> naming_cases() {
  return {
      table_written("12.csv", kExampleTable, kExampleHex),
      {.name = "dir/12.csv",
       .files = {{"dir/12.csv", kExampleTable}},
       .arguments = {"dir/12.csv"},
       .outputs = {{"area12.dat", kExampleHex}, {"dir/area12.dat", std::nullopt}},
       .console = filter_console("dir/12.csv", {"CSVファイルの読み込み", "抽出", "出力"}),
       .whole_console = true},
      written("dir backslash 12.csv", {{"dir/12.csv", kExampleTable}}, "dir\\12.csv", "area12.dat",
              kExampleHex),
      // The "\" after the last "/" belongs to the file name, which then begins with no number.
      written("dir/sub backslash 5.csv", {{"dir/sub/5.csv", kExampleTable}}, "dir/sub\\5.csv", "area0.dat",
              kExampleHex),
      written("scene.csv", {{"scene.csv", kExampleTable}}, "scene.csv", "area0.dat", kExampleHex),
      written("0012.csv", {{"0012.csv", kExampleTable}}, "0012.csv", "area12.dat", kExampleHex),
      written("-3.csv", {{"-3.csv", kExampleTable}}, "-3.csv", "area-3.dat", kExampleHex),
      written("1234567.csv", {{"1234567.csv", kExampleTable}}, "1234567.csv", "area1234567.dat", kExampleHex),
      written("99999999999.csv", {{"99999999999.csv", kExampleTable}}, "99999999999.csv",
              "area2147483647.dat", kExampleHex),
  };
}

std::vector<BlackBoxCase> table_cases() {
  return {
      table_written("LF", "100,0,5\n,2,1,2,3\n", kExampleHex),
      table_written("columns after the sixth", "100,0,5,a,b,c,7,8\r\n,2,1,2,3,x,,9,9,9\r\n", kExampleHex),
      table_written("a last row without LF", "100,0,5\r\n,2,1,2,3\r\n,7,7,7,7", kExampleHex),
      // Text mode ends the table at a 0x1A.
      table_written("CR LF then 0x1A",
                    "100,0,5\r\n,2,1,2,3\r\n\x1A"
                    ",9,9,9,9\r\n",
                    kExampleHex),
      // A table without any LF is one row.
      table_written("a table without LF", "100,0,5",
                    "00 0D 00 00 00 01 00"  // type 0, block 13, 1 set
                    " 06 00 64 00 05 00"),  // set of 6 bytes, script 100, priority 5, no filter
      table_written("a table without LF, then 0x1A",
                    "100,0,5\x1A"
                    "junk",
                    "00 0D 00 00 00 01 00 06 00 64 00 05 00"),
      // Every value is cut to its field: script ID and values to 16 bits, kind to 8.
      table_written("values cut to their fields", "65537,0,5\n,258,65536,65535,70000\n",
                    "00 14 00 00 00 01 00"
                    " 0D 00 01 00 05 01"       // script 65537: 1
                    " 02 00 00 FF FF 70 11"),  // kind 258: 2; 65536: 0; 65535; 70000: 0x1170
      table_written("types 0 0 1 3", "1,0,10\n2,0,20\n3,1,30\n4,3,40\n",
                    "00 13 00 00 00 02 00"   // type 0, block 7 + 6 + 6, 2 sets
                    " 06 00 01 00 0A 00"     // script 1, priority 10, no filter
                    " 06 00 02 00 14 00"     // script 2, priority 20
                    " 01 0D 00 00 00 01 00"  // type 1, block 13, 1 set
                    " 06 00 03 00 1E 00"     // script 3, priority 30
                    " 03 0D 00 00 00 01 00"  // type 3
                    " 06 00 04 00 28 00"),   // script 4, priority 40
      // The priority is the low 16 bits of its column; above 255 it becomes 255.
      table_written("priorities 300 65536 65791 255 -1 256",
                    "1,0,300\n2,0,65536\n3,0,65791\n4,0,255\n5,0,-1\n6,0,256\n",
                    "00 2B 00 00 00 06 00"  // type 0, block 7 + 6 × 6, 6 sets
                    " 06 00 01 00 FF 00"    // 300: 255
                    " 06 00 02 00 00 00"    // 65536: 0
                    " 06 00 03 00 FF 00"    // 65791: its low 16 bits are 255
                    " 06 00 04 00 FF 00"    // 255
                    " 06 00 05 00 FF 00"    // -1: 65535, so 255
                    " 06 00 06 00 FF 00"),  // 256: 255
      table_written("two blocks with one script ID, the second without filters", "5,0,1\n,1,1,1,1\n5,0,2\n",
                    "00 1A 00 00 00 02 00"   // block 7 + 13 + 6
                    " 0D 00 05 00 01 01"     // script 5, priority 1, 1 filter
                    " 01 01 00 01 00 01 00"  // kind 1: 1, 1, 1
                    " 06 00 05 00 02 00"),   // script 5, priority 2, no filter
      // Empty rows are skipped: a filter row after one still belongs to the script row before it.
      table_written("empty rows between and after the blocks", "1,0,0\n\n,1,2,3,4\n\n2,0,0\n\n\n",
                    "00 1A 00 00 00 02 00"
                    " 0D 00 01 00 00 01 01 02 00 03 00 04 00"
                    " 06 00 02 00 00 00"),
      // A script row's missing columns read as 0; an empty column reads as 0, also the fifth at the
      // row's end.
      table_written("short rows and empty columns", "7\n,1,,2,3\n,1,2,3,\n",
                    "00 1B 00 00 00 01 00"     // block 7 + 20
                    " 14 00 07 00 00 02"       // script 7, type and priority 0, 2 filters
                    " 01 00 00 02 00 03 00"    // ,1,,2,3
                    " 01 02 00 03 00 00 00"),  // ,1,2,3,
      table_written("255 filter rows", "7,0,0\n" + repeated(",1,2,3,4\n", 255),
                    "00 06 07 00 00 01 00"  // block 7 + 1791
                    " FF 06 07 00 00 FF"    // set of 6 + 7 × 255 = 1791 bytes, script 7, 255 filters
                        + repeated(" 01 02 00 03 00 04 00", 255)),
      table_written("65535 script rows", repeated("1,0,0\n", 65535),
                    "00 01 00 06 00 FF FF"  // block 7 + 6 × 65535 = 393217, 65535 sets
                        + repeated(" 06 00 01 00 00 00", 65535)),
  };
}

std::vector<BlackBoxCase> refused_cases() {
  const std::string old_area("\x00\x0D\x00\x00\x00\x01\x00\x06\x00\x09\x00\x00\x00", 13);
  const char no_script_id[] = "データの初めが数字ではありません。スクリプトIDを指定してください。";
  return {
      refused("107 first row a filter row", ",1,2,3,4\r\n1,0,0\r\n", {no_script_id}),
      refused("107 first row empty", "\r\n1,0,0\r\n", {no_script_id}),
      refused("107 empty table", "", {no_script_id}),
      refused("107 nothing before 0x1A",
              "\x1A"
              "1,0,0\r\n",
              {no_script_id}),
      refused("107 existing area12.dat untouched", ",1,2,3,4\r\n", {no_script_id},
              {{"area12.dat", old_area}}),
      // 108 logs only its line, which names the block by its number.
      refused("108 fourth column empty in block 2", "1,0,0\n,1,2,3,4\n2,0,0\n,1,2,,4\n",
              {"パラメータが足りません。必ず３つ入れてください。2個目のスクリプトID？"}),
      refused("108 fifth column empty", "1,0,0\n,1,2,3,,9\n",
              {"パラメータが足りません。必ず３つ入れてください。1個目のスクリプトID？"}),
      refused("108 four columns", "1,0,0\n,1,2,3\n",
              {"パラメータが足りません。必ず３つ入れてください。1個目のスクリプトID？"}),
      // 106 logs only its line, with four numbers.
      refused(
          "106 types 1 then 0", "1,1,0\n2,0,0\n",
          {"トリガータイプの数値が減りました。", "スクリプトID [2] のトリガタイプ [0] のフィルタセットです。",
           "直前のスクリプトIDは [1] トリガタイプは [1] です。"}),
      // The rows are checked before the types are grouped.
      refused("108 after a decreasing type", "1,1,0\n2,0,0\n,1,2,,4\n",
              {"パラメータが足りません。必ず３つ入れてください。2個目のスクリプトID？"}),
      refused(
          "106 existing area12.dat untouched", "5,3,0\n,1,2,3,4\n6,2,0\n",
          {"トリガータイプの数値が減りました。", "スクリプトID [6] のトリガタイプ [2] のフィルタセットです。",
           "直前のスクリプトIDは [5] トリガタイプは [3] です。"},
          {{"area12.dat", old_area}}),
      // This tool's own codes for what the format cannot hold: 290 a trigger type outside 0 to 9, 291 more
      // than 255 filter rows after one script row, 292 more than 65535 script rows. They have no message of
      // their own, so the default message follows their line.
      refused("290 trigger type 10", "7,10,0\n",
              {"スクリプトID [7] のトリガタイプ [10] が0～9の範囲外です。", kDefaultMessage}),
      refused("290 trigger type -1", "1,0,0\n8,-1,0\n",
              {"スクリプトID [8] のトリガタイプ [-1] が0～9の範囲外です。", kDefaultMessage}),
      refused("291 256 filter rows", "7,0,0\n" + repeated(",1,2,3,4\n", 256),
              {"スクリプトID [7] のフィルタが255個を超えています。", kDefaultMessage}),
      refused("292 65536 script rows", repeated("1,0,0\n", 65535) + "9,0,0\n",
              {"スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [9] です。", kDefaultMessage}),
  };
}

// A priority above 255 logs its line, once per set; a log is written only on a stop, so the area file
// is made unwritable (a directory of its name) to see it.
BlackBoxCase priority_log_case() {
  const std::string not_found = "ファイルが見つかりません(area12.dat)";
  std::vector<std::string> console = filter_console("12.csv", {"CSVファイルの読み込み", "抽出", "出力"});
  console.insert(console.end(), {"", not_found, "", not_found});
  return {
      .name = "priorities 300 65536 -1 logged, area12.dat a directory",
      .files = {{"12.csv", "1,0,300\n2,0,65536\n3,0,-1\n"}, {"area12.dat/keep", "x"}},
      .arguments = {"12.csv"},
      .exit_status = 1,
      .log = ExpectedLog{.name = "12.log",
                         .last_lines = filter_log(
                             "12.csv", {kPriorityLine1, kPriorityLine2, kPriorityLine1, kPriorityLine2,
                                        "コンバートデータの作成開始。", "CSVデータから必要情報の抽出終了。",
                                        "コンバートデータを出力。", "オープンファイル名", "area12.dat",
                                        "ファイルが開けませんでした。"}),
                         .whole = true},
      .console = then_stop_banner(console),
      .whole_console = true};
}

// The example table of the repository: ten rows in three trigger groups.
BlackBoxCase example_case() {
  return table_written("examples/12.csv", read_file(EVCONV_EXAMPLES_DIR "/12.csv"),
                       // type 0: block 7 + 20 + 6 = 33, 2 sets
                       "00 21 00 00 00 02 00"
                       " 14 00 E9 03 0A 02"     // 1001, priority 10, 2 filters
                       " 01 03 00 00 00 00 00"  // ,1,3,0,0
                       " 02 0C 00 01 00 00 00"  // ,2,12,1,0
                       " 06 00 EA 03 05 00"     // 1002, priority 5, no filter
                       // type 2: block 7 + 13 + 20 = 40, 2 sets
                       " 02 28 00 00 00 02 00"
                       " 0D 00 F2 03 28 01"     // 1010, priority 40, 1 filter
                       " 01 07 00 01 00 00 00"  // ,1,7,1,0
                       " 14 00 F3 03 1E 02"     // 1011, priority 30, 2 filters
                       " 01 07 00 02 00 00 00"  // ,1,7,2,0
                       " 03 05 00 0A 00 14 00"  // ,3,5,10,20
                       // type 4: block 7 + 6 = 13, 1 set
                       " 04 0D 00 00 00 01 00"
                       " 06 00 FC 03 FF 00");  // 1020, priority 255, no filter
}

std::vector<BlackBoxCase> filter_cases() {
  std::vector<BlackBoxCase> cases;
  for (auto group : {naming_cases(), table_cases(), refused_cases()}) {
    cases.insert(cases.end(), group.begin(), group.end());
  }
  cases.push_back(priority_log_case());
  cases.push_back(example_case());
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Filter, BlackBox, ::testing::ValuesIn(filter_cases()), case_name);
