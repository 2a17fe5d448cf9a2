#include "base/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_io.h"
#include "support/test_support.h"

namespace {

TEST(LogBuffer, KeepsThe199MostRecentLines) {
  for (int total : {199, 200, 201, 450}) {
    CapturedDiagnostics run;
    for (int i = 1; i <= total; ++i) {
      log_line(run.diag, std::to_string(i));
    }
    const auto lines = run.log_lines();
    ASSERT_EQ(run.diag.log.log_line_count, 199) << total;
    EXPECT_EQ(lines.front(), std::to_string(total - 198) + "\n") << total;
    EXPECT_EQ(lines.back(), std::to_string(total) + "\n") << total;
  }
}

TEST(LogBuffer, LastingAndCopiedTextsMakeWholeLinesAcrossTheRing) {
  // A slot that held copied text is reused for lasting lines and the other way round; a copied text
  // stays as it was logged after its source has changed.
  CapturedDiagnostics run;
  std::string transient = "1,2";
  for (int i = 0; i < 200; ++i) {
    log_line(run.diag, LastingText{"\t"}, transient);
  }
  log_line(run.diag, LastingText{"スクリプト命令　"}, LastingText{"MSG"});
  log_line(run.diag, LastingText{"  パラメータ"});
  log_line(run.diag, transient);
  transient = "changed";
  const auto lines = run.log_lines();
  ASSERT_EQ(lines.size(), 199u);
  EXPECT_EQ(lines[195], "\t1,2\n");
  EXPECT_EQ(lines[196], "スクリプト命令　MSG\n");
  EXPECT_EQ(lines[197], "  パラメータ\n");
  EXPECT_EQ(lines[198], "1,2\n");
}

TEST(LogCodeMessage, OwnDefaultAndSilentCodes) {
  CapturedDiagnostics run;
  log_code_message(run.diag, 102);
  log_code_message(run.diag, 99);
  log_code_message(run.diag, 239);
  log_code_message(run.diag, 65535);
  const std::vector<std::string> expected = {
      "ファイルが開けませんでした。\n",
      "設定外のログ表示。プログラム修正が必要か？\n",
      "設定外のログ表示。プログラム修正が必要か？\n",
  };
  EXPECT_EQ(run.log_lines(), expected);
}

TEST(ReportCode, StatusCodesOnlyLog) {
  CapturedDiagnostics run;
  EXPECT_FALSE(report_code(run.diag, 99));
  EXPECT_FALSE(run.diag.stopped);
  EXPECT_EQ(run.diag.log.log_line_count, 1);
  EXPECT_EQ(run.console(), "");
}

TEST(ReportCode, ErrorCodesStopWithTheBanner) {
  for (MessageCode code : {100, 106, 182, 311, 65535}) {
    CapturedDiagnostics run;
    EXPECT_TRUE(report_code(run.diag, code)) << code;
    EXPECT_TRUE(run.diag.stopped);
    EXPECT_EQ(hex(run.console()), hex(kStopBanner)) << code;
    EXPECT_EQ(run.diag.log.log_line_count, 0);
    EXPECT_FALSE(run.diag.log.log_file_name.has_value());
  }
}

TEST(ReportCode, TheEnterWaitReadsOneLineAndStopsAtItsEnd) {
  // Typed text up to the line end is consumed; the line end itself and what follows stay unread.
  CapturedDiagnostics run("..!!\nrest");
  ASSERT_TRUE(report_code(run.diag, 100));
  EXPECT_EQ(std::fgetc(run.keyboard), '\n');
}

TEST(ReportCode, StopWithoutLogNameWritesNoFile) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  ASSERT_TRUE(report_code(run.diag, 100));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  EXPECT_EQ(run.diag.log.log_retry_count, 0);
}

TEST(WriteLogFile, WritesTheLinesWithCrLf) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  make_log_file_name(run.diag, "12.txt");
  log_line(run.diag, "オープンファイル名");
  log_line(run.diag, "12.txt");
  ASSERT_TRUE(report_code(run.diag, 9 /* ends in its own line feed */) == false);
  ASSERT_TRUE(report_code(run.diag, 102));
  EXPECT_EQ(hex(read_file("12.log")),
            hex("オープンファイル名\r\n12."
                "txt\r\nTXTデータの加工処理終了。\r\n\r\nファイルが開けませんでした。\r\n"));
}

TEST(WriteLogFile, LinesLongerThanAWriteGoOutWhole) {
  // A line of up to 64 KiB with its LF goes out in one write, a longer one in several: the file holds
  // the same bytes either way, with every LF, also those inside a copied text, as CR LF.
  ScratchDirectory dir;
  CapturedDiagnostics run;
  make_log_file_name(run.diag, "12.txt");
  const std::string fits(65535, 'a');
  const std::string one_more(65536, 'b');
  std::string long_text;
  for (int i = 0; i < 3000; ++i) {
    long_text += "line " + std::to_string(i) + "\n";
  }
  log_line(run.diag, fits);
  log_line(run.diag, one_more);
  log_line(run.diag, LastingText{"\t"}, long_text);
  ASSERT_TRUE(report_code(run.diag, 102));
  std::string expected = fits + "\r\n" + one_more + "\r\n\t";
  for (int i = 0; i < 3000; ++i) {
    expected += "line " + std::to_string(i) + "\r\n";
  }
  expected += "\r\nファイルが開けませんでした。\r\n";
  EXPECT_EQ(read_file("12.log"), expected);
}

TEST(WriteLogFile, ResultCodes) {
  ScratchDirectory dir;
  CapturedDiagnostics run;
  EXPECT_EQ(write_log_file(run.diag), 91);
  make_log_file_name(run.diag, "a.txt");
  EXPECT_EQ(write_log_file(run.diag), 90);
  make_log_file_name(run.diag, "x\\a.txt");  // beside the input, in a directory that does not exist
  EXPECT_EQ(write_log_file(run.diag), 102);
}

TEST(FlushLog, AFileThatCanNeverBeOpenedIsTriedSevenTimes) {
  ScratchDirectory dir;
  std::filesystem::create_directory("12.log");  // a directory stands where the log would go
  CapturedDiagnostics run;
  make_log_file_name(run.diag, "12.txt");
  ASSERT_TRUE(report_code(run.diag, 102));
  const std::string not_found = "\nファイルが見つかりません(12.log)\n";
  std::string expected;
  for (int attempt = 0; attempt < 7; ++attempt) {
    expected += not_found;
  }
  EXPECT_EQ(run.console(), expected + kStopBanner);
  EXPECT_EQ(run.diag.log.log_retry_count, 6);
}

TEST(FlushLog, TheStoppingMessageIsRepeatedOncePerFailedAttempt) {
  // The retry adds the stopping code's message again; a silent code adds nothing.
  ScratchDirectory dir;
  std::filesystem::create_directory("12.log");
  CapturedDiagnostics run;
  make_log_file_name(run.diag, "12.txt");
  log_line(run.diag, "first");
  flush_log(run.diag, 104);
  const auto lines = run.log_lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "ファイルに書き込めませんでした。\n");
  CapturedDiagnostics silent;
  make_log_file_name(silent.diag, "12.txt");
  flush_log(silent.diag, 239);
  EXPECT_EQ(silent.diag.log.log_line_count, 0);
}

TEST(MakeLogFileName, NameTable) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"dir/12.txt", "12.log"}, {"dir\\12.txt", "dir\\12.log"},
      {"a.text", "a..log"},     {"D:/ev\\12.txt", "ev\\12.log"},
      {"12.csv", "12.log"},     {"abcd", ".log"},
      {"abc", "abc.log"},       {"dir/ab", "ab.log"},
      {"dir/", ".log"},         {"", ".log"},
  };
  for (const Case& c : cases) {
    CapturedDiagnostics run;
    make_log_file_name(run.diag, c.path);
    ASSERT_TRUE(run.diag.log.log_file_name.has_value());
    EXPECT_EQ(*run.diag.log.log_file_name, c.name) << c.path;
  }
}

TEST(WriteLogFile, NeverOverTheInputItself) {
  ScratchDirectory dir;
  write_file("x.log", "input");
  CapturedDiagnostics run;
  make_log_file_name(run.diag, "x.log");
  ASSERT_TRUE(report_code(run.diag, 102));
  EXPECT_EQ(read_file("x.log"), "input");
  EXPECT_EQ(run.diag.log.log_retry_count, 0);
}

}  // namespace
