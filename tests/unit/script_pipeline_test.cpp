/*
 * Runs the conversion of a script text into its .dat image on real files and checks what it leaves
 * behind: the result, the stopped flag, the image's bytes, the log and the console. The name of
 * the log has to be set from the input before the conversion starts, which the convert helper does
 * for the tests that need no console text. Tests that touch files make a ScratchDirectory first
 * and then use relative paths. A refused script must leave no image, and a converted one no log
 * file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "script/pipeline.h"
#include "script/script_file.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Conversion {
  std::uint8_t result;
  bool stopped;
  std::vector<std::string> log;  // the log file's lines, without their CR LF
};

// Expects each line to end in CR LF, the last one too: "a\r\nb\r\n" gives a and b, and no empty
// line after them, because start then equals the size of the text.
std::vector<std::string> log_file_lines(const fs::path& path) {
  std::vector<std::string> lines;
  const std::string text = read_file(path);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Converts the script at `path` as the driver does, the log named after the input.
Conversion convert(const std::string& path) {
  CapturedDiagnostics captured;
  make_log_file_name(captured.diag, path);
  Conversion conversion;
  conversion.result = convert_script_txt(path, captured.diag);
  conversion.stopped = captured.diag.stopped;
  // The log is looked up by the bare file name, so that of ev/12.txt is 12.log in the current
  // directory and not in ev.
  const fs::path log = fs::path(path).filename().replace_extension(".log");
  // A conversion that succeeds leaves no log file, so a missing one is normal and gives an empty
  // list.
  if (fs::exists(log)) {
    conversion.log = log_file_lines(log);
  }
  return conversion;
}

TEST(ScriptFileName, NameTable) {
  struct Case {
    const char* input;
    const char* output;
  };
  // The output's name is the number that opens the input's name, written anew: 0012 becomes 12, "
  // +7" becomes 7, a name without leading digits 0, and a number too large stops at 2147483647.
  // When the path has a forward slash it is cut at the last one, so in D:/ev\12.txt the name is
  // taken to be ev\12.txt and gives 0.
  const Case cases[] = {
      {"D:\\ev\\12.txt", "D:\\ev\\12.dat"},
      {"D:/ev/12.txt", "D:/ev\\12.dat"},
      {"D:\\ev\\0012.txt", "D:\\ev\\12.dat"},
      {"D:/ev\\12.txt", "D:\\0.dat"},
      {"ev/scene12.txt", "ev\\0.dat"},
      {"ev/12_intro.txt", "ev\\12.dat"},
      {"12.txt", "12.dat"},
      {"ev/-7.txt", "ev\\-7.dat"},
      {"ev/ +7.txt", "ev\\7.dat"},
      {"ev/1234567890.txt", "ev\\1234567890.dat"},
      {"ev/99999999999.txt", "ev\\2147483647.dat"},
      // The second byte of 表 and ソ is that of a backslash, and separates nothing.
      {"12表.txt", "12.dat"},
      {"表12.txt", "0.dat"},
      {"D:\\表\\12ソ.txt", "D:\\表\\12.dat"},
      {"表/12.txt", "表\\12.dat"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script_file_name(c.input), c.output) << c.input;
  }
}

TEST(ConvertScript, WritesTheImageBesideTheInput) {
  ScratchDirectory dir;
  fs::create_directory("ev");
  write_file("ev/12.txt", "TXTDELETE\n");
  CapturedDiagnostics captured;
  make_log_file_name(captured.diag, "ev/12.txt");
  EXPECT_EQ(convert_script_txt("ev/12.txt", captured.diag), 1);
  EXPECT_FALSE(captured.diag.stopped);
  // The first two bytes hold the size of the whole image, themselves included, low byte first: 3
  // here, then the one byte of TXTDELETE.
  EXPECT_EQ(hex(read_file("ev/12.dat")), "03 00 33");
  EXPECT_EQ(captured.console(), "TXTファイルの読み込み\n加工\n出力加工\n出力\n");
  const std::vector<std::string> log = {
      "オープンファイル名\n",
      "ev/12.txt\n",
      "読み込んだTXTデータから不要なデータを消して加工する。\n",
      "TXTデータの加工処理終了。\n\n",
      "スクリプト命令　TXTDELETE\n",
      "  TXTDELETEコンバート成功。\n\n",
      "コンバートデータを出力。\n",
      "オープンファイル名\n",
      "ev\\12.dat\n",
  };
  // The lines are collected in memory even though none of them reaches the disk, as the check on
  // 12.log shows.
  EXPECT_EQ(captured.log_lines(), log);
  EXPECT_FALSE(fs::exists("12.log"));
}

TEST(ConvertScript, CrLfCompilesLikeLineFeeds) {
  ScratchDirectory dir;
  write_file("1.txt", "NAME 3\nFLAGSET 1, 2\n// done\nNONE\n");
  write_file("2.txt", "NAME 3\r\nFLAGSET 1, 2\r\n// done\r\nNONE\r\n");
  ASSERT_EQ(convert("1.txt").result, 1);
  ASSERT_EQ(convert("2.txt").result, 1);
  // 0B is 11 bytes: 2 of header, 2 for NAME, 6 for FLAGSET and 1 for NONE. The comment line adds
  // nothing.
  EXPECT_EQ(hex(read_file("1.dat")), "0B 00 02 03 07 01 00 00 02 00 00");
  EXPECT_EQ(read_file("2.dat"), read_file("1.dat"));
}

TEST(ConvertScript, NoCommandLineGivesTheTwoByteFile) {
  ScratchDirectory dir;
  write_file("5.txt", "// nothing yet\n\n");
  ASSERT_EQ(convert("5.txt").result, 1);
  EXPECT_EQ(hex(read_file("5.dat")), "02 00");
}

TEST(ConvertScript, ReplacesAnExistingFile) {
  ScratchDirectory dir;
  // The old file is longer than the new image, so any bytes left over from it would show in the
  // comparison.
  write_file("12.dat", std::string(100, 'x'));
  write_file("12.txt", "NONE\n");
  ASSERT_EQ(convert("12.txt").result, 1);
  EXPECT_EQ(hex(read_file("12.dat")), "03 00 00");
}

TEST(ConvertScript, HashChecks) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> log_tail;
  };
  const std::string hash_message =
      "定義ファイルが存在しなかったのにスクリプトファイル内で「#」が発見されました。";
  // The literal with the full-width space is split after \x40, since a hex escape takes in each
  // hex digit that follows and would swallow the 5.
  const Case cases[] = {
      {"hash inside quotes",
       "NONE\nMSG \"#1\"\n",
       {"読み込んだTXTデータから不要なデータを消して加工する。", hash_message}},
      {"then a full-width space outside quotes",
       "MSG \"#1\"\nWAIT\x81\x40"
       "5\n",
       {hash_message}},
      {"then a hash outside quotes",
       "MSG \"#1\"\nBG #X\n",
       {"定義ファイルで定義されていないコードが書かれています。", "#X", hash_message}},
  };
  for (const Case& c : cases) {
    // All cases use the name 3.txt, so each gets its own directory; a 3.dat of another case would
    // spoil the last check.
    ScratchDirectory dir;
    write_file("3.txt", c.script);
    CapturedDiagnostics captured;
    make_log_file_name(captured.diag, "3.txt");
    EXPECT_EQ(convert_script_txt("3.txt", captured.diag), 0) << c.name;
    EXPECT_TRUE(captured.diag.stopped) << c.name;
    const std::vector<std::string> lines = log_file_lines("3.log");
    // Without this the iterator arithmetic below could start before the first line.
    ASSERT_GE(lines.size(), c.log_tail.size()) << c.name;
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(c.log_tail.size()), lines.end()),
        c.log_tail)
        << c.name;
    EXPECT_FALSE(fs::exists("3.dat")) << c.name;
  }
}

TEST(ConvertScript, NeverWritesOverItsInput) {
  ScratchDirectory dir;
  write_file("12.dat", "NONE\n");
  // The output name of 12.dat is 12.dat again, and the conversion stops with the message of a file
  // that can't be opened instead of replacing the script.
  const Conversion conversion = convert("12.dat");
  EXPECT_EQ(conversion.result, 0);
  EXPECT_TRUE(conversion.stopped);
  EXPECT_EQ(read_file("12.dat"), "NONE\n");
  ASSERT_FALSE(conversion.log.empty());
  EXPECT_EQ(conversion.log.back(), "ファイルが開けませんでした。");
}

TEST(ConvertScript, AnImageLongerThanItsHeaderIsRefused) {
  // 65533 one-byte records fill the image to 65535 bytes; one more does not fit.
  ScratchDirectory dir;
  // NONE is one byte in the image, so 2 + 65533 = 65535 = FF FF, the largest size the two header
  // bytes can hold.
  std::string script;
  for (int i = 0; i < 65533; ++i) {
    script += "NONE\n";
  }
  write_file("1.txt", script);
  ASSERT_EQ(convert("1.txt").result, 1);
  EXPECT_EQ(hex(read_file("1.dat").substr(0, 3)), "FF FF 00");
  write_file("2.txt", script + "NONE\n");
  const Conversion conversion = convert("2.txt");
  EXPECT_EQ(conversion.result, 0);
  EXPECT_FALSE(fs::exists("2.dat"));
  ASSERT_GE(conversion.log.size(), 2u);
  // The size message is the last but one line of the log, hence the test for two lines before the
  // subtraction.
  EXPECT_EQ(conversion.log[conversion.log.size() - 2],
            "コンパイルしたスクリプトが大きすぎます（65536バイト）。65535バイト以内に収めてください。");
}

TEST(ConvertScript, MissingInput) {
  ScratchDirectory dir;
  CapturedDiagnostics captured;
  make_log_file_name(captured.diag, "9.txt");
  EXPECT_EQ(convert_script_txt("9.txt", captured.diag), 0);
  const std::string not_found = "\nファイルが見つかりません(9.txt)\n";
  // The console shows the message twice, while the log records the failed opening once.
  EXPECT_EQ(captured.console().substr(0, 2 * not_found.size()), not_found + not_found);
  EXPECT_EQ(log_file_lines("9.log"),
            (std::vector<std::string>{"オープンファイル名", "9.txt", "ファイルが開けませんでした。"}));
}

}  // namespace
