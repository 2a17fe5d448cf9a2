/*
 * Runs the whole CSV conversion on real files and checks what it leaves behind: the return value,
 * the stop flag, the directory's contents, the log and the console text. A run starts in a new
 * scratch directory, since input and output names are relative to the current one. Good tables
 * must give the same twenty bytes under a name taken from the input's number. Faulty tables, and
 * an output that cannot be opened, must return 0, set the stop flag and write the log file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "filter/filter_csv.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// One trigger group of 20 bytes (14 00 00 00 counts its own header): type 0 with 1 set. The set
// takes 13 bytes (0D 00), for script 100 (64 00), priority 5 and 1 filter; the filter is kind 2
// with the values 1, 2 and 3, two bytes each, low byte first.
const std::string kTwentyBytes = unhex("00 14 00 00 00 01 00  0D 00 64 00 05 01  02 01 00 02 00 03 00");

// The conversion as the driver runs it for this path.
std::uint8_t convert(std::string_view path, CapturedDiagnostics& captured) {
  // The log name must be set before the conversion, which may stop and write the log; for 12.csv
  // the tests then look for 12.log.
  make_log_file_name(captured.diag, path);
  return convert_filter_csv(path, captured.diag);
}

// Directory iteration has no fixed order, so the names go into a sorted set that can be compared
// whole; a stray file fails the test as surely as a missing one.
std::set<std::string> files_here() {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ConvertFilterCsv, WritesTheAreaFileInTheCurrentDirectory) {
  ScratchDirectory dir;
  write_file("12.csv", "100,0,5\r\n,2,1,2,3\r\n");
  CapturedDiagnostics captured;
  EXPECT_EQ(convert("12.csv", captured), 1);
  EXPECT_FALSE(captured.diag.stopped);
  EXPECT_EQ(hex(read_file("area12.dat")), hex(kTwentyBytes));
  // No 12.log is expected here: a run that succeeds keeps its log lines in memory.
  EXPECT_EQ(files_here(), (std::set<std::string>{"12.csv", "area12.dat"}));
  EXPECT_EQ(captured.console(), "CSVファイルの読み込み\n抽出\n出力\n");
  const std::vector<std::string> log = {
      "オープンファイル名\n",
      "12.csv\n",
      "読み込んだCSVデータから必要情報の抽出開始。\n",
      "コメント以外で余分なデータは存在しない。\n",
      "コンバートデータの作成開始。\n",
      "CSVデータから必要情報の抽出終了。\n",
      "コンバートデータを出力。\n",
      "オープンファイル名\n",
      "area12.dat\n",
  };
  EXPECT_EQ(captured.log_lines(), log);
}

struct AreaNameCase {
  std::string input;
  std::string area_file;
};

// The number is read up to the first character that is no digit, after blanks and a sign: " 012"
// gives 12, "abc" gives 0, and 99999999999 is held at 2147483647.
TEST(ConvertFilterCsv, NamesTheAreaFileAfterTheNumberInTheInputName) {
  // "\" separates directories when a file is opened, but the area file never goes beside the input.
  const AreaNameCase cases[] = {
      {"12.csv", "area12.dat"},
      {"tables/12.csv", "area12.dat"},
      {"tables\\12.csv", "area12.dat"},
      {"D:\\ev\\12.csv", "area12.dat"},
      {"tables/7\\12.csv", "area7.dat"},  // the last "/" is taken when there is one
      {"abc.csv", "area0.dat"},
      {"12abc.csv", "area12.dat"},
      {" 012.csv", "area12.dat"},
      {"-3.csv", "area-3.dat"},
      {"1234567890.csv", "area1234567890.dat"},
      {"99999999999.csv", "area2147483647.dat"},
  };
  for (const AreaNameCase& c : cases) {
    ScratchDirectory dir;
    std::string native = c.input;
    // Only the file on disk gets "/" in its path; the conversion is still given the spelling with
    // "\".
    std::replace(native.begin(), native.end(), '\\', '/');
    if (fs::path(native).has_parent_path()) {
      fs::create_directories(fs::path(native).parent_path());
    }
    write_file(native, "100,0,5\n,2,1,2,3\n");
    CapturedDiagnostics captured;
    EXPECT_EQ(convert(c.input, captured), 1) << c.input;
    EXPECT_EQ(hex(read_file(c.area_file)), hex(kTwentyBytes)) << c.input;
    // The first path component is what shows in the current directory: "tables" for
    // tables/7/12.csv, the file itself for 12.csv.
    std::set<std::string> expected = {c.area_file, fs::path(native).begin()->string()};
    EXPECT_EQ(files_here(), expected) << c.input;
    EXPECT_EQ(captured.log_lines().back(), c.area_file + "\n") << c.input;
  }
}

struct StopCase {
  const char* name;
  std::string csv;
  std::string log_tail;  // the log file after its first four lines
};

// Log lines end in LF in memory but in CR LF in 12.log, hence the "\r\n" in these texts.
TEST(ConvertFilterCsv, AFaultyTableWritesTheLogAndLeavesTheAreaFile) {
  const std::string head =
      "オープンファイル名\r\n12.csv\r\n読み込んだCSVデータから必要情報の抽出開始。\r\n"
      "コメント以外で余分なデータは存在しない。\r\n";
  const StopCase cases[] = {
      {"no script id", ",1,2,3,4\n",
       "データの初めが数字ではありません。スクリプトIDを指定してください。\r\n"},
      {"missing values", "100,0,5\n,2,1,,3\n",
       "パラメータが足りません。必ず３つ入れてください。1個目のスクリプトID？\r\n"},
      {"decreasing type", "100,1,5\n200,0,5\n",
       "トリガータイプの数値が減りました。\r\nスクリプトID [200] のトリガタイプ [0] "
       "のフィルタセットです。\r\n"
       "直前のスクリプトIDは [100] トリガタイプは [1] です。\r\n"},
      {"trigger type 10", "100,10,5\n",
       "スクリプトID [100] のトリガタイプ [10] が0～9の範囲外です。\r\n"
       "設定外のログ表示。プログラム修正が必要か？\r\n"},
  };
  for (const StopCase& c : cases) {
    ScratchDirectory dir;
    write_file("12.csv", c.csv);
    // An area file from an earlier run must survive a refused table, so the output may not be
    // opened before the table is known to be good.
    write_file("area12.dat", "old area file");
    CapturedDiagnostics captured;
    EXPECT_EQ(convert("12.csv", captured), 0) << c.name;
    EXPECT_TRUE(captured.diag.stopped) << c.name;
    EXPECT_EQ(read_file("area12.dat"), "old area file") << c.name;
    EXPECT_EQ(read_file("12.log"), head + c.log_tail) << c.name;
    EXPECT_EQ(files_here(), (std::set<std::string>{"12.csv", "12.log", "area12.dat"})) << c.name;
    EXPECT_EQ(captured.console(), "CSVファイルの読み込み\n抽出\n" + kStopBanner) << c.name;
  }
}

TEST(ConvertFilterCsv, AnAreaFileThatCannotBeOpenedStopsWith102) {
  ScratchDirectory dir;
  write_file("12.csv", "100,0,5\n,2,1,2,3\n");
  // A directory under the output's name makes opening it for writing fail, whatever rights the
  // test runs with.
  fs::create_directory("area12.dat");
  CapturedDiagnostics captured;
  EXPECT_EQ(convert("12.csv", captured), 0);
  EXPECT_TRUE(captured.diag.stopped);
  EXPECT_TRUE(fs::is_directory("area12.dat"));
  EXPECT_EQ(read_file("12.log"),
            "オープンファイル名\r\n12.csv\r\n読み込んだCSVデータから必要情報の抽出開始。\r\n"
            "コメント以外で余分なデータは存在しない。\r\nコンバートデータの作成開始。\r\n"
            "CSVデータから必要情報の抽出終了。\r\nコンバートデータを出力。\r\n"
            "オープンファイル名\r\narea12.dat\r\nファイルが開けませんでした。\r\n");
  EXPECT_EQ(captured.console(), "CSVファイルの読み込み\n抽出\n出力\n" +
                                    std::string("\nファイルが見つかりません(area12.dat)\n") +
                                    "\nファイルが見つかりません(area12.dat)\n" + kStopBanner);
}

}  // namespace
