// evkit explain: every code of the compiler's table, every warning and every error of evkit's own has an
// explanation, every code that an input can give has an example, and every example really is what it says
// when the checker reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "base/messages.h"
#include "check/check.h"
#include "check/own_errors.h"
#include "kit/build_plan.h"
#include "kit/code_explanations.h"
#include "kit/diagnostic_front.h"
#include "scenario/index.h"
#include "support/kit_run.h"
#include "support/test_support.h"
#include "text/codec.h"

namespace {

// Since C++20 a u8 literal is made of char8_t and no longer converts to std::string. The cast
// reads the same bytes as char and changes none, so the expected texts below stay UTF-8 whatever
// character set the compiler uses for plain literals.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// What check tells of a folder of example files: each file's findings, and those across the files for an
// example that needs them; with the default warnings and the example's own, should it be off by default.
std::vector<Diagnostic> check_folder(const CodeExample& example, std::span<const ExampleFile> files) {
  // English is needed, not just convenient: the test of the examples compares the notes of a
  // finding with an English sentence, and no note would match it in Japanese.
  CheckOptions options;
  options.language = Language::english;
  // The code itself goes behind -W, so W001 is passed as -WW001. An empty optional is the expected
  // answer; anything else fails the test here, before the findings are judged. Codes with another
  // first letter leave the default warnings as they are.
  if (example.code.starts_with('W')) {
    EXPECT_EQ(options.warnings.apply("-W" + std::string(example.code)), std::nullopt);
  }
  std::vector<Diagnostic> found;
  ScenarioIndex index;
  std::mutex mutex;
  for (const ExampleFile& file : files) {
    // The span below points into this string, so it has to be a named local that lives through
    // both calls.
    const std::string bytes = file.bytes();
    const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              bytes.size());
    std::vector<Diagnostic> own = check_bytes(file.path, data, options);
    found.insert(found.end(), own.begin(), own.end());
    // Every file goes into the index, whether or not the example looks across files. The mutex is
    // there because index_input takes one; this function starts no thread, so nothing competes for
    // it.
    index_input(std::string(file.path), bytes, index, mutex);
  }
  // This has to come after the loop, since the index is complete only once the last file is in it.
  // For an example without the mark, findings across its files are not collected, so the tests do
  // not judge them.
  if (example.across_files) {
    std::vector<Diagnostic> across = cross_file_findings(index, options);
    found.insert(found.end(), across.begin(), across.end());
    // The inputs of one number, as check tells them of the folder.
    std::vector<CheckInput> inputs(files.size());
    // Only the shown path is filled in; the other fields keep their initial values. The inputs
    // stand in the order of the files.
    for (std::size_t i = 0; i < files.size(); ++i) {
      inputs[i].shown = files[i].path;
    }
    std::vector<Diagnostic> conflicts = output_conflicts(inputs, options.language);
    found.insert(found.end(), conflicts.begin(), conflicts.end());
  }
  return found;
}

// One finding a line, in the form 1.txt:1: E133 and then the message. It serves the failure
// messages only; no check depends on its form.
std::string listed(const std::vector<Diagnostic>& found) {
  std::string text;
  for (const Diagnostic& diagnostic : found) {
    text += diagnostic.file + ":" + std::to_string(diagnostic.line) + ": " + diagnostic.code + " " +
            diagnostic.message + "\n";
  }
  return text;
}

// The codes that no example can show, each with the reason.
constexpr std::pair<std::string_view, std::string_view> kWithoutExample[] = {
    {"E100", "the command line: evconv was given no file"},
    {"E101", "the compiler has its message, and no step reports it"},
    {"E102", "the file system: the input cannot be opened"},
    {"E103", "the compiler has its message, and no step reports it"},
    {"E104", "the file system: the output cannot be written"},
    {"E110", "the compiler has its message, and no step reports it (it reads no definition file)"},
    {"E111", "the compiler has its message, and no step reports it (it reads no definition file)"},
    {"E112", "the compiler has its message, and no step reports it (it reads no definition file)"},
    {"E113", "the compiler has its message, and no step reports it (it reads no definition file)"},
    {"E114", "the compiler has its message, and no step reports it"},
    {"E131", "nothing gives it: GOTO reads any number as a script ID"},
    {"E151", "nothing gives it: ADV ignores what follows it"},
    {"E153", "nothing gives it: CHTOPL, CHTOPR and CHTOPC ignore what follows them"},
    {"E158", "nothing gives it: the CH commands keep any first parameter's low bits"},
    {"E159", "nothing gives it: the CHOUT commands keep any parameter's low bits"},
    {"E212", "nothing gives it: DELIVERYITEMSUB without a comma is its form without parameters"},
    {"E217", "nothing gives it: QUESTCANCEL takes one parameter"},
    {"E221", "nothing gives it: RUMORCANCEL takes one parameter"},
};

// The code must match an entry exactly. Both directions of the list are tested below: a listed
// code must have no example, and an unlisted one must have one.
bool without_example(std::string_view code) {
  return std::any_of(std::begin(kWithoutExample), std::end(kWithoutExample),
                     [&](const auto& entry) { return entry.first == code; });
}

TEST(Explain, EveryWrongExampleGivesExactlyItsCodeAtItsLineAndEveryRightOneIsClean) {
  for (const CodeExample& example : code_examples()) {
    const std::vector<Diagnostic> wrong = check_folder(example, example.wrong_files());
    // Besides its code, a wrong example may give only what the checker tells as following from the
    // line that gives it (an ENDIF left without its IF) and the code its fault always gives too.
    const std::string consequence = "follows from the error at line " + std::to_string(example.line);
    // all_of is true for an empty list, so an example that gives nothing passes this check. The
    // check of the line after it is what fails such an example.
    const bool only_its_code = std::all_of(wrong.begin(), wrong.end(), [&](const Diagnostic& diagnostic) {
      return diagnostic.code == example.code || diagnostic.code == example.also ||
             std::find(diagnostic.notes.begin(), diagnostic.notes.end(), consequence) !=
                 diagnostic.notes.end();
    });
    // The file at fault must be the first of wrong_files(); those beside it come later and do not
    // count here. With no findings any_of is false.
    const bool at_its_line = std::any_of(wrong.begin(), wrong.end(), [&](const Diagnostic& diagnostic) {
      return diagnostic.file == example.wrong_files().front().path && diagnostic.line == example.line;
    });
    EXPECT_TRUE(only_its_code && at_its_line) << example.code << " at line " << example.line << ", found:\n"
                                              << listed(wrong);
    // The same options apply as for the wrong files, so the right example of a warning must be
    // free of it with that warning turned on.
    const std::vector<Diagnostic> right = check_folder(example, example.right_files());
    EXPECT_TRUE(right.empty()) << example.code << ", the right example gives:\n" << listed(right);
  }
}

TEST(Explain, EveryCodeThatAnInputCanGiveHasAnExample) {
  const std::vector<std::string> codes = explained_codes();
  for (const std::string& code : codes) {
    // Comparing the two answers tests both directions at once. For E100 both sides are true, no
    // example and listed; for E133, which has an example and is not listed, both are false.
    EXPECT_EQ(example_of(code) == nullptr, without_example(code))
        << code
        << (without_example(code) ? ": has an example, and is listed as having none"
                                  : ": has no example; write one, or list it with the reason");
  }
  // The loop above only visits codes that exist, so an entry whose code has left the table would
  // go unnoticed without this one.
  for (const auto& [code, reason] : kWithoutExample) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code << " is no code";
  }
}

// Whether the text is well-formed UTF-8: no byte of CP932 left in it unconverted.
bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the first byte give the length: 0x41 gives 1, and 0xE3 gives 3, as 0xE3 >>
    // 4 is 0xE. A byte such as 0x82, which begins many CP932 characters, fits no row and gives 0.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // A length of 0 must end the walk here, or i would never advance. The second condition catches
    // a character cut off at the end, such as E3 81 alone (0 + 3 > 2), and keeps the reads below
    // inside the text.
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    // Each following byte must have 10 as its top two bits: 0x81 >> 6 is 2.
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

// The page holds every explanation in both languages: it is UTF-8 throughout, and the committed copy is
// the one the table gives.
TEST(Explain, ThePageOfTheCodesIsUtf8AndUpToDate) {
  const std::string page = codes_page();
  EXPECT_TRUE(is_utf8(page));
  // Comparing inside EXPECT_TRUE keeps a failure from printing both whole pages.
  EXPECT_TRUE(read_file(EVCONV_DOCS_DIR "/codes.html") == page)
      << "docs/codes.html is out of date: run cmake --build --preset release -t docs";
}

TEST(Explain, EveryErrorCodeAndEveryWarningHasAnExplanationInBothLanguages) {
  for (MessageCode number = kFirstErrorCode; number < kMessageTableSize; ++number) {
    // The numbers have gaps. One that is not evkit's own and gets only the default message has no
    // text, and explain_code must then return nothing in either language.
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
      // This has to be an ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(text.has_value()) << warning.code;
      EXPECT_NE(text->find(warning.help), std::string::npos) << warning.code;
    }
  }
  for (const OwnErrorKind& error : own_error_kinds()) {
    // One lookup goes by code and the other by name, so both keys are tested along with both
    // languages.
    const std::optional<std::string> english = explain_code(error.code, Language::english);
    const std::optional<std::string> japanese = explain_code(error.name, Language::japanese);
    ASSERT_TRUE(english.has_value() && japanese.has_value()) << error.code;
    EXPECT_NE(english->find(error.help), std::string::npos) << error.code;
    // The table holds the Japanese text in CP932 while the explanation is UTF-8, so it is
    // converted before the search.
    EXPECT_NE(japanese->find(cp932_to_utf8(error.japanese)), std::string::npos) << error.code;
  }
}

TEST(Explain, ShowsTheMessageAndTheExamplesInTheLanguageAsked) {
  const RunResult english = evkit({"explain", "--lang", "en", "E133"});
  EXPECT_EQ(english.status, 0);
  EXPECT_EQ(english.out, std::string("E133: ") + std::string(english_message(133)) +
                             "\n\nWrong (1.txt, line 1):\n    WAIT 0\n\nRight (1.txt):\n    WAIT 1\n");
  // The bare number 152 must find E152, without its letter.
  const RunResult japanese = evkit({"explain", "--lang", "ja", "152"});
  EXPECT_EQ(japanese.status, 0);
  EXPECT_EQ(japanese.out,
            utf8(u8"E152: スクリプト命令「ADV」が呼ばれていないのにADV中専用命令を使用しました。\n\n"
                 u8"誤り（1.txt、1 行目）:\n    BG 1\n\n正しい例（1.txt）:\n    ADV\n    BG 1\n"));

  const RunResult warning = evkit({"explain", "--lang", "en", "missing-newline"});
  EXPECT_EQ(warning.out,
            "W001 (-Wmissing-newline): the last line of a script does not end in a line feed: it is "
            "not compiled\nOn by default; -Wno-missing-newline turns it off.\n\nWrong (1.txt, line 1):\n"
            "    WAIT 1\n    (no line feed at the end)\n\nRight (1.txt):\n    WAIT 1\n");
  // A former warning's code tells what it became; an error of the files as a whole has no line.
  const RunResult across = evkit({"explain", "--lang", "en", "W021"});
  EXPECT_EQ(
      across.out,
      "W021 is now K001.\nK001 (output-collision): two inputs compile to one output file (one folder's "
      "scripts of one number, or tables of one area)\nAn error of evkit's own, which check, build and the "
      "language server tell alike; no setting turns it off.\n\nWrong (105_old.txt):\n    WAIT 1\n\n"
      "Beside it (105.txt):\n    WAIT 2\n\nRight (106.txt):\n    WAIT 1\n\nBeside it (105.txt):\n"
      "    WAIT 2\n");
  const RunResult repeated = evkit({"explain", "--lang", "ja", "E291"});
  EXPECT_TRUE(repeated.out.ends_with(
      utf8(u8"\n\n誤り（1.csv、257 行目）:\n    10,0,5\n    ,1,2,3,4    （この行を 256 回）\n\n"
           u8"正しい例（1.csv）:\n    10,0,5\n    ,1,2,3,4    （この行を 255 回）\n")))
      << repeated.out;

  // An unknown code must give status 2 and leave the standard output empty.
  for (const char* unknown : {"E105", "E99", "W999", "nonsense"}) {
    const RunResult result = evkit({"explain", unknown});
    EXPECT_EQ(result.status, 2) << unknown;
    EXPECT_EQ(result.out, "") << unknown;
  }
}

}  // namespace
