// Inputs no writer means to give: empty or one-byte files, NUL and CR bytes, 0x1A where it cuts the
// text, a 10 MB line, 100,000 lines, every byte value, a Shift-JIS lead byte with nothing after it,
// quotes that never close, a table of one comma. Each ends with its code or with a correct file. Then
// names whose double-byte characters end in the byte of a backslash (表 is 0x95 0x5C, ソ 0x83 0x5C),
// which separates nothing.

#include <string>
#include <vector>

#include "blackbox/blackbox_case.h"

namespace {

using namespace std::string_literals;  // "\0"s keeps its NUL

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

std::string every_byte_value() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) {
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

const std::string kTenMegabytes(10'000'000, 'a');

// A row gives the compiled file's bytes, or, for a stop, the log's last lines.
struct HostileRow {
  std::string name;
  std::string bytes;
  std::optional<std::string> hex = {};
  std::vector<std::string> last_lines = {};
};

BlackBoxCase hostile_case(const HostileRow& row, const std::string& input, const std::string& output) {
  BlackBoxCase test{.name = input + ", " + row.name, .files = {{input, row.bytes}}, .arguments = {input}};
  test.outputs = {{.name = output, .hex = row.hex}};
  if (!row.hex) {
    test.exit_status = 1;
    test.log = ExpectedLog{.name = "12.log", .last_lines = row.last_lines};
  }
  return test;
}

constexpr char kUnknownCommand[] = "スクリプト命令が間違っています。";
constexpr char kTooLarge[] =
    "コンパイルしたスクリプトが大きすぎます（100002バイト）。65535バイト以内に収めてください。";
constexpr char kSizeMismatch[] = "出力データのサイズが出力予定サイズと違います。";
constexpr char kMsgLineTooLong[] =
    "スクリプト命令「MSG」で指定されている文字列に1行内最大文字数を越えている箇所が存在します。";
constexpr char kNoScriptId[] = "データの初めが数字ではありません。スクリプトIDを指定してください。";
// The message of a code that has none of its own.
constexpr char kDefaultMessage[] = "設定外のログ表示。プログラム修正が必要か？";
constexpr char kExtractionLine[] = "コメント以外で余分なデータは存在しない。";

// Group of type 0 with one set of script 1, priority 0 and no filter.
constexpr char kScriptOneAlone[] = "00 0D 00 00 00 01 00  06 00 01 00 00 00";

std::vector<BlackBoxCase> hostile_cases() {
  const HostileRow scripts[] = {
      {"empty", "", "02 00"},
      {"one byte", "A", "02 00"},
      {"one LF", "\n", "02 00"},
      {"a NUL as the command name", "\0\n"s, {}, {kUnknownCommand, "\0"s}},
      {"a NUL inside a MSG text", "MSG \"a\0b\"\n"s, "08 00  01 04 61 00 62 00"},
      {"no LF", "TXTDELETE", "02 00"},
      {"a lone CR inside a line", "TXTDELETE\rNONE\n", {}, {kUnknownCommand, "TXTDELETE\rNONE"}},
      {"a lone CR before CR LF", "NAME 7\r\r\n", "04 00  02 07"},
      {"0x1A at the start", "\x1ATXTDELETE\n", "02 00"},
      {"0x1A in the middle", "TXTDELETE\n\x1ANONE\n", "03 00  33"},
      {"0x1A at the end", "TXTDELETE\n\x1A", "03 00  33"},
      {"a 10 MB MSG line",
       "MSG \"" + kTenMegabytes + "\"\n",
       {},
       {"  パラメータ", "\t\"" + kTenMegabytes + "\"", kMsgLineTooLong}},
      {"a 10 MB line without LF", "MSG \"" + kTenMegabytes, "02 00"},
      {"100,000 lines", repeated("TXTDELETE\n", 100000), {}, {kTooLarge, kSizeMismatch}},
      {"100,000 comment lines", repeated("// TXTDELETE\n", 100000), "02 00"},
      // Read up to the 0x1A: one line, bytes 00 to 09 with the tab as a blank, so the name is 00 to 08.
      {"every byte value", every_byte_value(), {}, {kUnknownCommand, every_byte_value().substr(0, 9)}},
      {"a Shift-JIS lead byte as the last byte", "TXTDELETE\n\x82", "03 00  33"},
      {"a Shift-JIS lead byte alone", "\x81", "02 00"},
      {"a Shift-JIS lead byte closing a MSG text", "MSG \"\x82\"\n", "06 00  01 02 82 00"},
      {"a MSG quote that never closes",
       "MSG \"abc\n",
       {},
       {"  パラメータ", "\t\"abc", "スクリプト命令「MSG」のパラメータの最後が「\"」で終わっていません。"}},
      {"a SELECT quote that never closes",
       "SELECT \"q\",\"a\n",
       {},
       {"  パラメータ", "\t\"q\",\"a",
        "スクリプト命令「SELECT」のパラメータに「\"」で正しく囲われていないものがあります。"}},
      // The open quote runs on: the comment of the next line is kept, with its "#", as quoted text.
      {"a quote left open before a comment with #",
       "NAME 1 \"\nTXTDELETE // #1\n",
       {},
       {"読み込んだTXTデータから不要なデータを消して加工する。",
        "定義ファイルが存在しなかったのにスクリプトファイル内で「#」が発見されました。"}},
  };
  const HostileRow tables[] = {
      {"empty", "", {}, {kExtractionLine, kNoScriptId}},
      {"one byte", "1", kScriptOneAlone},
      {"one comma", ",", {}, {kExtractionLine, kNoScriptId}},
      {"a NUL ending a value", "1,0,0\n,1,2\0,3,4\n"s,
       "00 14 00 00 00 01 00  0D 00 01 00 00 01  01 02 00 03 00 04 00"},
      {"a NUL as the first byte", "\0,0,0\n"s, "00 0D 00 00 00 01 00  06 00 00 00 00 00"},
      {"no LF", "7,0,1", "00 0D 00 00 00 01 00  06 00 07 00 01 00"},
      {"a lone CR", "1,0,0\r,1,2,3,4\n", kScriptOneAlone},
      {"0x1A at the start",
       "\x1A"
       "1,0,0\n",
       {},
       {kExtractionLine, kNoScriptId}},
      {"0x1A in the middle", "1,0,0\n\x1A,1,2,3,4\n", kScriptOneAlone},
      {"0x1A at the end", "1,0,0\n\x1A", kScriptOneAlone},
      {"a 10 MB row", "1,0,0," + kTenMegabytes + "\n", kScriptOneAlone},
      {"100,000 lines",
       repeated("1,0,0\n", 100000),
       {},
       {"スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [1] です。", kDefaultMessage}},
      // Read up to the 0x1A: one row, bytes 00 to 09, a script row whose columns read 0.
      {"every byte value", every_byte_value(), "00 0D 00 00 00 01 00  06 00 00 00 00 00"},
      {"a Shift-JIS lead byte as the last byte", "1,0,0\n\x82", kScriptOneAlone},
      {"a quote that never closes", "\"1,0,0\n", "00 0D 00 00 00 01 00  06 00 00 00 00 00"},
  };
  std::vector<BlackBoxCase> cases;
  for (const HostileRow& row : scripts) {
    cases.push_back(hostile_case(row, "12.txt", "12.dat"));
  }
  for (const HostileRow& row : tables) {
    cases.push_back(hostile_case(row, "12.csv", "area12.dat"));
  }
  // Wine reads a name in the code page of the machine's locale, not always Shift-JIS: native only.
  const std::vector<BlackBoxCase> names = {
      {.name = "12表.txt compiles into 12.dat",
       .files = {{"12表.txt", "TXTDELETE\n"}},
       .arguments = {"12表.txt"},
       .faults = {.native_only = true},
       .outputs = {{.name = "12.dat", .hex = "03 00 33"}}},
      {.name = "12表.txt stops with its log in 12表.log",
       .files = {{"12表.txt", "FOO\n"}},
       .arguments = {"12表.txt"},
       .faults = {.native_only = true},
       .exit_status = 1,
       .log = ExpectedLog{.name = "12表.log", .last_lines = {kUnknownCommand, "FOO"}}},
      {.name = "表/12ソ.txt compiles into 表/12.dat",
       .files = {{"表/12ソ.txt", "TXTDELETE\n"}},
       .arguments = {"表/12ソ.txt"},
       .faults = {.native_only = true},
       .outputs = {{.name = "表/12.dat", .hex = "03 00 33"}}},
      {.name = "表\\12.txt stops with its log in 表\\12.log",
       .files = {{"表/12.txt", "FOO\n"}},
       .arguments = {"表\\12.txt"},
       .faults = {.native_only = true},
       .exit_status = 1,
       .log = ExpectedLog{.name = "表/12.log", .last_lines = {kUnknownCommand, "FOO"}}},
      {.name = "ソ表\\12.csv compiles into area12.dat",
       .files = {{"ソ表/12.csv", "1,0,0\n"}},
       .arguments = {"ソ表\\12.csv"},
       .faults = {.native_only = true},
       .outputs = {{.name = "area12.dat", .hex = kScriptOneAlone}}},
  };
  cases.insert(cases.end(), names.begin(), names.end());
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Hostile, BlackBox, ::testing::ValuesIn(hostile_cases()), case_name);
