// The checking road renders the readers' typed failures in both languages: the numbers the compiler's
// log lines carry, where on the line, and the notes of the encoders' measures.

#include <gtest/gtest.h>

#include <string>

#include "check/check.h"
#include "text/codec.h"

namespace {

std::vector<Diagnostic> check(const std::string& path, const std::string& text, Language language) {
  const CheckOptions options{.language = language};
  return check_bytes(
      path, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
      options);
}

// The Japanese of a log line, as check shows it (UTF-8).
std::string japanese(std::string_view cp932) { return cp932_to_utf8(cp932); }

TEST(CheckFailures, TheReadersNumbersInBothLanguages) {
  // The same failures with other numbers: each number reaches both renderings.
  for (const auto& [script_id, trigger_type] : {std::pair{7, 10}, std::pair{1234, 42}}) {
    const std::string table = std::to_string(script_id) + "," + std::to_string(trigger_type) + ",1\n";
    const std::string id = std::to_string(script_id);
    const std::string type = std::to_string(trigger_type);
    // The refused row was the table's only one: the emptied table's E107 follows it.
    const std::vector<Diagnostic> english = check("area1.csv", table, Language::english);
    ASSERT_EQ(english.size(), 2u);
    EXPECT_EQ(english[1].code, "E107");
    EXPECT_EQ(english[0].code, "E290");
    EXPECT_EQ(english[0].column, 1 + static_cast<std::int32_t>(id.size()) + 1);
    EXPECT_EQ(english[0].detail, std::vector<std::string>{"script ID [" + id + "]: trigger type [" + type +
                                                          "] is outside 0 to 9"});
    const std::vector<Diagnostic> ja = check("area1.csv", table, Language::japanese);
    ASSERT_EQ(ja.size(), 2u);
    EXPECT_EQ(ja[0].detail, std::vector<std::string>{japanese("スクリプトID [" + id + "] のトリガタイプ [" +
                                                              type + "] が0～9の範囲外です。")});
  }
  // A filter row short of a value: the block's number, in a code without a message of its own.
  const std::string short_row = "5,0,1\n,1,2,3,4\n6,0,1\n,1,2,3\n";
  EXPECT_EQ(check("area1.csv", short_row, Language::english)[0].message,
            "a filter value is missing: a filter row needs all three (in block 2)");
  EXPECT_EQ(check("area1.csv", short_row, Language::japanese)[0].message,
            japanese("パラメータが足りません。必ず３つ入れてください。2個目のスクリプトID？"));
  // A decreasing trigger type: three lines, four numbers.
  const std::string decreasing = "3,5,1\n4,2,1\n";
  EXPECT_EQ(check("area1.csv", decreasing, Language::english)[0].detail,
            (std::vector<std::string>{"it is the filter set of script ID [4] with trigger type [2]",
                                      "the script row before it has script ID [3] and trigger type [5]"}));
  EXPECT_EQ(check("area1.csv", decreasing, Language::japanese)[0].detail,
            (std::vector<std::string>{japanese("スクリプトID [4] のトリガタイプ [2] のフィルタセットです。"),
                                      japanese("直前のスクリプトIDは [3] トリガタイプは [5] です。")}));
}

TEST(CheckFailures, MessageLinesMeasured) {
  // 36 bytes on the second line of the message: the column is that line's first byte.
  const std::string text = "MSG \"ab/" + std::string(36, 'x') + "/c\"\n";
  const std::vector<Diagnostic> english = check("1.txt", text, Language::english);
  ASSERT_EQ(english.size(), 1u);
  EXPECT_EQ(english[0].code, "E120");
  EXPECT_EQ(english[0].column, 9);
  EXPECT_EQ(english[0].notes, (std::vector<std::string>{
                                  "line 2 of the message is 36 bytes long: a line holds at most 35 bytes, "
                                  "that is 17 full-width characters"}));
  EXPECT_EQ(check("1.txt", text, Language::japanese)[0].notes,
            (std::vector<std::string>{
                japanese("メッセージの 2 行目は 36 バイトです。1行は 35 バイト（全角 17 文字）までです。")}));
  // A fourth line: at its "/", with the count.
  const std::vector<Diagnostic> four = check("1.txt", "MSG \"a/b/c/d/e\"\n", Language::english);
  ASSERT_EQ(four.size(), 1u);
  EXPECT_EQ(four[0].code, "E121");
  EXPECT_EQ(four[0].column, 11);
  EXPECT_EQ(four[0].notes, (std::vector<std::string>{"the message has 5 lines: it holds at most 3"}));
  // No closing quote: at the opening one.
  const std::vector<Diagnostic> open = check("1.txt", "MSG  \"abc\n", Language::english);
  ASSERT_FALSE(open.empty());
  EXPECT_EQ(open[0].code, "E119");
  EXPECT_EQ(open[0].column, 6);
}

// The answers of a SELECT line, each with its script.
std::string answers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += ", \"a\", " + std::to_string(i);
  }
  return text;
}

TEST(CheckFailures, PlacesAndNotesFromTheEncodersRecord) {
  const struct {
    std::string line;
    std::string code;
    std::int32_t column;
    std::vector<std::string> notes;
  } cases[] = {
      // The separator looked for where the text of the line ends, the blanks before a comment left out.
      {"CHILC 210   // x",
       "E155",
       10,
       {"a parameter is missing, or not separated by ',' (the line has 1 parameter)"}},
      {"FLAGSET 3 5",
       "E137",
       12,
       {"a parameter is missing, or not separated by ',' (the line has 1 parameter)"}},
      {"OBJSET 1, 2",
       "E174",
       12,
       {"a parameter is missing, or not separated by ',' (the line has 2 parameters)"}},
      // A value outside its field's range: the value, and the range of the layout.
      {"OBJSET 1, 2, 192, 0", "E178", 14, {"the third parameter is 192: give 0 to 191"}},
      {"ITEM 1, 2, -100", "E167", 12, {"the third parameter is -100: give -99 to 99"}},
      {"CHIDR 1, 0", "E157", 10, {"the second parameter is 0: give 1 to 255"}},
      // Nothing where a number should be.
      {"NAME", "E122", 5, {"no parameter is given"}},
      {"FLAGDIV 1, 0", "E146", 12, {}},
      {"IF (FLAG(x) == 1)", "E203", 10, {}},
      // MSGN's message, measured as MSG's.
      {"MSGN 3, \"" + std::string(36, 'x') + "\"",
       "E120",
       10,
       {"line 1 of the message is 36 bytes long: a line holds at most 35 bytes, that is 17 full-width "
        "characters"}},
      // The measures of a choice.
      {"SELECT \"q\"" + answers(13), "E125", 8, {"the line has 13 answers: give 1 to 12"}},
      {"SELECT \"" + std::string(255, 'x') + "\"" + answers(1),
       "E129",
       9,
       {"this text is 255 bytes long: a text holds at most 254 bytes"}},
  };
  for (const auto& c : cases) {
    const std::vector<Diagnostic> found = check("1.txt", c.line + "\n", Language::english);
    ASSERT_FALSE(found.empty()) << c.line;
    EXPECT_EQ(found[0].code, c.code) << c.line;
    EXPECT_EQ(found[0].column, c.column) << c.line;
    EXPECT_EQ(found[0].notes, c.notes) << c.line;
  }
}

TEST(CheckFailures, TheCommandAsWritten) {
  const std::vector<Diagnostic> english = check("1.txt", "CHILC 210\n", Language::english);
  ASSERT_EQ(english.size(), 1u);
  EXPECT_EQ(english[0].code, "E155");
  EXPECT_EQ(english[0].message, "CHILC: the parameters are not separated by ','.");
  EXPECT_EQ(check("1.txt", "CHILC 210\n", Language::japanese)[0].message,
            japanese("スクリプト命令「CHILC」で指定されているパラメータが「,」で区切られてません。"));
  EXPECT_EQ(check("1.txt", "CHTOPL\n", Language::english)[0].notes,
            std::vector<std::string>{"this command needs an ADV line before it"});
}

}  // namespace
