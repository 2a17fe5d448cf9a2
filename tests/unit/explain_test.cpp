// evkit explain: every code of the compiler's table and every warning has an explanation, and every
// example really is what it says when the checker reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "base/messages.h"
#include "check/check.h"
#include "kit/code_explanations.h"
#include "scenario/cross_file.h"
#include "support/kit_run.h"

namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool gives_code(const CodeExample& example, std::string_view source) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(source.data()),
                                             source.size());
  CheckOptions options;
  EXPECT_EQ(options.warnings.apply("-Wall"), std::nullopt);
  std::vector<Diagnostic> found = check_bytes(example.path, bytes, options);
  // The warnings across files, of a scenario of that one file.
  ScenarioIndex index;
  if (is_table_path(example.path)) {
    index.add_table(index_table(example.path, source));
  } else {
    index.add_script(index_script(example.path, source));
  }
  const std::vector<Diagnostic> across = cross_file_warnings(index, options);
  found.insert(found.end(), across.begin(), across.end());
  return std::any_of(found.begin(), found.end(),
                     [&](const Diagnostic& diagnostic) { return diagnostic.code == example.code; });
}

TEST(Explain, EveryWrongExampleGivesItsCodeAndEveryRightOneDoesNot) {
  for (const CodeExample& example : code_examples()) {
    EXPECT_TRUE(gives_code(example, example.wrong)) << example.code << ": " << example.wrong;
    EXPECT_FALSE(gives_code(example, example.right)) << example.code << ": " << example.right;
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

  for (const char* unknown : {"E105", "E99", "W999", "nonsense"}) {
    const RunResult result = evkit({"explain", unknown});
    EXPECT_EQ(result.status, 2) << unknown;
    EXPECT_EQ(result.out, "") << unknown;
  }
}

}  // namespace
