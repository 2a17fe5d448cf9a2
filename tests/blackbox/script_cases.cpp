// The script road seen from outside: the "#" checks, CR LF against LF, where the compiled file goes
// and what it is called, replacing an existing file, a script without commands, the stops of the
// line compiler, an output that would overwrite the input, and the console and log of each.
// Every expected byte is worked out from the record layouts: a 2-byte little-endian length header
// (the whole file, the header included), then the records.

#include <algorithm>
#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"
#include "blackbox/script_road.h"
#include "support/test_support.h"

namespace {

// A run of 12.txt that stops: status 1, the whole log and console as given, and no 12.dat written (one
// that the case starts with must stay as it was).
BlackBoxCase stopped(const std::string& name, std::vector<InputFile> files, std::vector<std::string> log,
                     const std::vector<std::string>& progress) {
  const bool had_output =
      std::any_of(files.begin(), files.end(), [](const InputFile& file) { return file.name == "12.dat"; });
  std::vector<ExpectedFile> outputs;
  if (!had_output) {
    outputs.push_back({"12.dat", std::nullopt});
  }
  return {.name = name,
          .files = std::move(files),
          .arguments = {"12.txt"},
          .exit_status = 1,
          .outputs = std::move(outputs),
          .log = ExpectedLog{.name = "12.log", .last_lines = std::move(log), .whole = true},
          .console = then_stop_banner(script_console("12.txt", progress)),
          .whole_console = true};
}

// A run of 12.txt that the normalisation or the "#" check stops: the log ends with `lines`.
BlackBoxCase stopped_before_compile(const std::string& name, std::vector<InputFile> files,
                                    const std::vector<std::string>& lines) {
  std::vector<std::string> log = log_before_normalised("12.txt");
  log.insert(log.end(), lines.begin(), lines.end());
  return stopped(name, std::move(files), std::move(log), up_to_normalisation());
}

const char kMessage116[] = "定義ファイルが存在しなかったのにスクリプトファイル内で「#」が発見されました。";

std::vector<BlackBoxCase> hash_cases() {
  return {
      // MSG "第#1話" is no MSG record: the "#" inside the quotes is found after normalisation.
      stopped_before_compile("hash inside quotes", {{"12.txt", "ADV\r\nMSG \"第#1話\"\r\nTXTDELETE\r\n"}},
                             {kMessage116}),
      // The normalisation stops with 115 at the full-width space of line 3, but the "#" of line 1 is
      // in the text it kept, so 116 is reported, and 115's message is never logged.
      stopped_before_compile("hash inside quotes then a full-width space",
                             {{"12.txt", "MSG \"#1\"\r\nNAME 1\r\nNAME　2\r\n"}}, {kMessage116}),
      // The "#" code of line 2 stops the normalisation with its two lines (117 logs nothing of its own),
      // then the "#" of line 1 turns the code into 116.
      stopped_before_compile(
          "hash inside quotes then a hash code", {{"12.txt", "SELECT \"#\", \"a\", 1\r\n#define FLAG 3\r\n"}},
          {"定義ファイルで定義されていないコードが書かれています。", "#define", kMessage116}),
      // Without a quoted "#" the two lines of 117 end the log.
      stopped_before_compile("a hash code alone", {{"12.txt", "ADV\r\n\t#12,3\r\n"}},
                             {"定義ファイルで定義されていないコードが書かれています。", "#12"}),
      // A "#" in a comment is never looked at.
      compiled("hash in a comment", {{"12.txt", "TXTDELETE // #1 \"#\"\r\n"}}, "12.txt", "12.dat",
               "03 00"  // length 3
               " 33"),  // TXTDELETE
  };
}

// One script, saved with LF, with CR LF and with CR LF followed by a 0x1A and more text: every form
// compiles to the same file.
//   ADV                    0E 01
//   MSG "こんにちは"       01 0B, こ 82 B1, ん 82 F1, に 82 C9, ち 82 BF, は 82 CD, 00
//   WAIT 30 // a comment   05 1E
// 2 + 2 + 13 + 2 = 19 bytes.
constexpr char kGreetingHex[] =
    "13 00"                                    // length 19
    " 0E 01"                                   // ADV
    " 01 0B 82 B1 82 F1 82 C9 82 BF 82 CD 00"  // MSG "こんにちは": count 11, 10 bytes, NUL
    " 05 1E";                                  // WAIT 30

std::vector<BlackBoxCase> line_end_cases() {
  return {
      compiled("LF", {{"12.txt", "ADV\n\nMSG \"こんにちは\"\n  WAIT 30 // a comment\n"}}, "12.txt", "12.dat",
               kGreetingHex),
      compiled("CR LF", {{"12.txt", "ADV\r\n\r\nMSG \"こんにちは\"\r\n  WAIT 30 // a comment\r\n"}}, "12.txt",
               "12.dat", kGreetingHex),
      // Text mode ends the input at a 0x1A: the line behind it is never read.
      compiled("CR LF then 0x1A",
               {{"12.txt",
                 "ADV\r\n\r\nMSG \"こんにちは\"\r\n  WAIT 30 // a comment\r\n\x1A"
                 "GOTO 1\r\n"}},
               "12.txt", "12.dat", kGreetingHex),
      // The last line has no line end, so it is not compiled.
      compiled("a last line without line end", {{"12.txt", "TXTDELETE\r\nSKIPSTOP"}}, "12.txt", "12.dat",
               "03 00"  // length 3
               " 33"),  // TXTDELETE
  };
}

// Where the compiled file goes: beside the input, named by the number at the start of the file name
// (after the last "/", else the last "\"), always joined with "\", which opens the same file here.
std::vector<BlackBoxCase> naming_cases() {
  const std::string script = "SKIPSTOP\r\n";
  const std::string skipstop = "03 00 34";  // length 3, SKIPSTOP
  struct Row {
    std::string input;
    std::string output;
  };
  const Row rows[] = {
      {"12.txt", "12.dat"},
      {"ev/12.txt", "ev/12.dat"},
      {"ev\\12.txt", "ev/12.dat"},
      {"ev/sub/12.txt", "ev/sub/12.dat"},
      {"0012.txt", "12.dat"},
      {"ev/0012.txt", "ev/12.dat"},
      {"scene12.txt", "0.dat"},
      {"12_intro.txt", "12.dat"},
      {"-5.txt", "-5.dat"},
      {"+7.txt", "7.dat"},
      {"123456789.txt", "123456789.dat"},
      {"99999999999.txt", "2147483647.dat"},    // clamped to the largest 32-bit number
      {"-99999999999.txt", "-2147483648.dat"},  // and to the smallest
      {"12", "12.dat"},                         // any ending but ".csv" is a script
      // A "\" after the last "/" belongs to the file name, which then begins with no number.
      {"ev/sub\\12.txt", "ev/0.dat"},
  };
  std::vector<BlackBoxCase> cases;
  for (const Row& row : rows) {
    std::string file;  // where the input lies: "\\" separates directories here too
    std::string name;  // the test's name, which keeps "/" and "\\" apart
    for (const char c : row.input) {
      file += c == '\\' ? '/' : c;
      name += c == '\\' ? std::string(" backslash ") : std::string(1, c);
    }
    cases.push_back(compiled(name, {{file, script}}, row.input, row.output, skipstop));
  }
  return cases;
}

std::vector<BlackBoxCase> output_cases() {
  return {
      // The old file is replaced whole, also by a shorter one, and no temporary file is left behind.
      compiled("an existing longer 12.dat is replaced",
               {{"12.txt", "TXTDELETE\r\n"}, {"12.dat", std::string("\x10\x00\x01\x02\x03\x04\x05\x06", 8)}},
               "12.txt", "12.dat", "03 00 33"),
      // No command line: the file is the header alone, holding its own length 2.
      compiled("comments and blank lines only", {{"12.txt", "// 12\r\n\r\n   \t// nothing\r\n\t\r\n"}},
               "12.txt", "12.dat", "02 00"),
      compiled("an empty script", {{"12.txt", ""}}, "12.txt", "12.dat", "02 00"),
      compiled("a script without line end", {{"12.txt", "TXTDELETE"}}, "12.txt", "12.dat", "02 00"),
  };
}

std::vector<BlackBoxCase> stop_cases() {
  const std::string old_dat("\x05\x00\x0E\x01\x33", 5);
  return {
      // 239: the name is looked up case-sensitively; its two lines end the log.
      stopped("unknown command", {{"12.txt", "ADV\r\nMsg \"a\"\r\nTXTDELETE\r\n"}},
              log_after_normalised("12.txt", {"スクリプト命令　ADV", "  ADVコンバート成功。", "",
                                              "スクリプト命令が間違っています。", "Msg"}),
              up_to_compile()),
      // An existing compiled file is left as it was by every stop.
      stopped(
          "unknown command, existing 12.dat untouched", {{"12.txt", "BGMPLAY 3\r\n"}, {"12.dat", old_dat}},
          log_after_normalised("12.txt", {"スクリプト命令が間違っています。", "BGMPLAY"}), up_to_compile()),
      // 310: a known command after GOTO is refused before its encoder runs.
      stopped(
          "GOTO then NONE", {{"12.txt", "GOTO 5\r\nNONE\r\n"}, {"12.dat", old_dat}},
          log_after_normalised("12.txt", {"スクリプト命令　GOTO", "  GOTOコンバート成功。", "",
                                          "スクリプト命令「GOTO」の後にもスクリプト命令が書かれています。"}),
          up_to_compile()),
      // An unknown name after GOTO is still 239: the name is looked up first.
      stopped("GOTO then an unknown command", {{"12.txt", "GOTO 5\r\nGOTO5\r\n"}},
              log_after_normalised("12.txt", {"スクリプト命令　GOTO", "  GOTOコンバート成功。", "",
                                              "スクリプト命令が間違っています。", "GOTO5"}),
              up_to_compile()),
      // 209: every line compiles, then the counts differ.
      stopped("IF without ENDIF", {{"12.txt", "IF (FLAG(1) == 1)\r\nTXTDELETE\r\n"}, {"12.dat", old_dat}},
              log_after_normalised("12.txt", {"スクリプト命令　IF", "  IFコンバート成功。", "",
                                              "スクリプト命令　TXTDELETE", "  TXTDELETEコンバート成功。", "",
                                              "スクリプト命令「IF」と「ENDIF」の数が異なります。この二つは対"
                                              "となるので一致させてください。"}),
              up_to_compile()),
      // 115 with an existing output.
      stopped_before_compile("full-width space, existing 12.dat untouched",
                             {{"12.txt", "NAME　1\r\n"}, {"12.dat", old_dat}},
                             {"スクリプトファイルに全角スペースが含まれています。"}),
  };
}

// The output would be the input itself, or cannot be opened: 102 after the whole compile, the
// not-found message twice, the input and the directory left as they were.
BlackBoxCase output_refused(const std::string& name, const std::string& input, const std::string& output,
                            const std::string& log_name, std::vector<InputFile> files) {
  const std::string not_found = "ファイルが見つかりません(" + output + ")";
  std::vector<std::string> console = script_console(input, whole_run());
  console.insert(console.end(), {"", not_found, "", not_found});
  std::vector<std::string> log = log_after_normalised(
      input, {"スクリプト命令　TXTDELETE", "  TXTDELETEコンバート成功。", "", "コンバートデータを出力。",
              "オープンファイル名", output, "ファイルが開けませんでした。"});
  files.insert(files.begin(), {input, "TXTDELETE\r\n"});
  return {.name = name,
          .files = std::move(files),
          .arguments = {input},
          .exit_status = 1,
          .log = ExpectedLog{.name = log_name, .last_lines = std::move(log), .whole = true},
          .console = then_stop_banner(console),
          .whole_console = true};
}

std::vector<BlackBoxCase> refused_output_cases() {
  std::vector<BlackBoxCase> cases = {
      output_refused("12.dat as its own output", "12.dat", "12.dat", "12.log", {}),
      output_refused("ev/12.dat as its own output", "ev/12.dat", "ev\\12.dat", "12.log", {}),
      output_refused("0012.dat, 12.dat a directory", "0012.dat", "12.dat", "0012.log",
                     {{"12.dat/keep", "x"}}),
  };
  // A missing input: nothing is held yet, 102 at once.
  cases.push_back(
      {.name = "missing 12.txt, existing 12.dat untouched",
       .files = {{"12.dat", std::string("\x03\x00\x33", 3)}},
       .arguments = {"12.txt"},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12.log",
                          .last_lines = {"TXTデータ（スクリプト）のコンバート", "オープンファイル名",
                                         "12.txt", "ファイルが開けませんでした。"},
                          .whole = true},
       .console = then_stop_banner(script_console(
           "12.txt", {"", "ファイルが見つかりません(12.txt)", "", "ファイルが見つかりません(12.txt)"})),
       .whole_console = true});
  return cases;
}

// The example script of the repository, read where it stands (Shift-JIS, CR LF).
BlackBoxCase example_case() {
  return compiled("examples/12.txt", {{"12.txt", read_file(EVCONV_EXAMPLES_DIR "/12.txt")}}, "12.txt",
                  "12.dat",
                  "85 00"            // length 133
                  " 0E 01"           // ADV
                  " 0D 03"           // BG 3
                  " 10 03 78 00 00"  // CHL 120
                  " 10 07 2D 00 02"  // CHILR 45, 2
                  " 20 07"           // BGM 7
                  " 02 01"           // NAME 1
                  // MSG "おはよう。/今日は早いね。": count 26
                  " 01 1A 82 A8 82 CD 82 E6 82 A4 81 42 2F 8D A1 93 FA 82 CD 91 81 82 A2 82 CB 81 42 00"
                  // MSGN 2, "はい、師匠。": NAME 2, MSG with count 13
                  " 02 02 01 0D 82 CD 82 A2 81 41 8E 74 8F A0 81 42 00"
                  // SELECT "どうする？", "手伝う", 13, "出かける", 14
                  " 03 0B 82 C7 82 A4 82 B7 82 E9 81 48 00 02 07 8E E8 93 60 82 A4 00 0D 00"
                  " 09 8F 6F 82 A9 82 AF 82 E9 00 0E 00"
                  " 07 0A 00 00 01 00"              // FLAGSET 10, 1
                  " 35 01 00 00 0A 00 01 00 00 00"  // IF (FLAG(10) == 1)
                  " 05 1E"                          // WAIT 30
                  " 22 04"                          // SE 4
                  " 36"                             // ENDIF
                  " 30 01 1E 00"                    // FADEOUT 1, 30, 0
                  " 11 03 00"                       // CHOUTL
                  " 33"                             // TXTDELETE
                  " 04 0D 00");                     // GOTO 13
}

std::vector<BlackBoxCase> script_cases() {
  std::vector<BlackBoxCase> cases;
  for (auto group : {hash_cases(), line_end_cases(), naming_cases(), output_cases(), stop_cases(),
                     refused_output_cases()}) {
    cases.insert(cases.end(), group.begin(), group.end());
  }
  cases.push_back(example_case());
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Script, BlackBox, ::testing::ValuesIn(script_cases()), case_name);
