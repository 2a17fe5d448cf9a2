// evkit explain: every code of the compiler's table, every warning and every error of evkit's own has an
// explanation, and every example really is what it says when the checker reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "base/messages.h"
#include "check/check.h"
#include "check/own_errors.h"
#include "kit/build_plan.h"
#include "kit/code_explanations.h"
#include "support/kit_run.h"
#include "text/codec.h"

namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// An example of the inputs together is two paths, which the rule of outputs reads; any other one file.
bool gives_code(const CodeExample& example, std::string_view source, std::string_view beside) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(source.data()),
                                             source.size());
  CheckOptions options;
  options.warnings.apply("all");
  std::vector<Diagnostic> found;
  if (beside.empty()) {
    found = check_bytes(example.path, bytes, options);
  } else {
    std::vector<CheckInput> inputs(2);
    inputs[0].path = example.path;
    inputs[0].shown = example.path;
    inputs[1].path = beside;
    inputs[1].shown = beside;
    found = output_conflicts(inputs, Language::english);
  }
  return std::any_of(found.begin(), found.end(),
                     [&](const Diagnostic& diagnostic) { return diagnostic.code == example.code; });
}

TEST(Explain, EveryWrongExampleGivesItsCodeAndEveryRightOneDoesNot) {
  for (const CodeExample& example : code_examples()) {
    EXPECT_TRUE(gives_code(example, example.wrong, example.beside)) << example.code << ": " << example.wrong;
    EXPECT_FALSE(gives_code(example, example.right, example.beside_right))
        << example.code << ": " << example.right;
  }
}

TEST(Explain, EveryErrorCodeAndEveryWarningHasAnExplanationInBothLanguages) {
  for (MessageCode number = kFirstErrorCode; number < kMessageTableSize; ++number) {
    const bool has_text =
        lookup_message(number).kind == MessageKind::own || english_message(number) != kEnglishDefaultMessage;
    const std::string name = error_code_name(number);
    for (const Language language : {Language::japanese, Language::english}) {
      EXPECT_EQ(explain_code(name, language).has_value(), has_text) << name;
    }
  }
  for (const WarningKind& warning : warning_kinds()) {
    for (const Language language : {Language::japanese, Language::english}) {
      const std::optional<std::string> text = explain_code(warning.code, language);
      ASSERT_TRUE(text.has_value()) << warning.code;
      EXPECT_NE(text->find(warning.help), std::string::npos) << warning.code;
    }
  }
  for (const OwnErrorKind& error : own_error_kinds()) {
    EXPECT_NE(example_of(error.code), nullptr) << error.code;
    const std::optional<std::string> english = explain_code(error.code, Language::english);
    const std::optional<std::string> japanese = explain_code(error.name, Language::japanese);
    ASSERT_TRUE(english.has_value() && japanese.has_value()) << error.code;
    EXPECT_NE(english->find(error.help), std::string::npos) << error.code;
    EXPECT_NE(japanese->find(cp932_to_utf8(error.japanese)), std::string::npos) << error.code;
  }
}

TEST(Explain, ShowsTheMessageAndTheExamplesInTheLanguageAsked) {
  const RunResult english = evkit({"explain", "--lang", "en", "E133"});
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.out, std::string("E133: ") + std::string(english_message(133)) +
                             "\n\nWrong (1.txt):\n    WAIT 0\n\nRight (1.txt):\n    WAIT 1\n");
  const RunResult japanese = evkit({"explain", "--lang", "ja", "133"});
  EXPECT_EQ(japanese.status, 0);
  EXPECT_TRUE(japanese.out.starts_with(
      utf8(u8"E133: スクリプト命令「WAIT」で指定されているパラメータに 0 が設定されています。")));

  const RunResult warning = evkit({"explain", "--lang", "en", "missing-newline"});
  EXPECT_EQ(warning.out,
            "W001 (-Wmissing-newline): the last line of a script does not end in a line feed: it is "
            "not compiled\nOn by default; -Wno-missing-newline turns it off.\n\nWrong (1.txt):\n"
            "    WAIT 1\n    (no line feed at the end)\n\nRight (1.txt):\n    WAIT 1\n");

  // A former warning's code tells what it became.
  const RunResult retired = evkit({"explain", "--lang", "en", "W021"});
  EXPECT_EQ(retired.status, 0);
  EXPECT_EQ(
      retired.out,
      "W021 is now K001.\nK001 (output-collision): two inputs compile to one output file (one folder's "
      "scripts of one number, or tables of one area)\nAn error of evkit's own, which check, build and the "
      "language server tell alike; no setting turns it off.\n\nWrong (ev/105.txt and ev/105_old.txt):\n"
      "    WAIT 1\n\nRight (ev/105.txt and ev/106.txt):\n    WAIT 1\n");

  for (const char* unknown : {"E105", "E99", "W999", "nonsense"}) {
    const RunResult result = evkit({"explain", unknown});
    EXPECT_EQ(result.status, 2) << unknown;
    EXPECT_EQ(result.out, "") << unknown;
  }
}

}  // namespace
