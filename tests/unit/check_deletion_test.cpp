// The checking road against the compiler itself, on generated scripts and tables full of faults: every
// reported error is the one the compiler stops on once the lines reported before it are deleted, and with
// all of them deleted the file compiles. And the checking road's normalisation keeps what the compiler's
// keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "check/check.h"
#include "check/script_check.h"
#include "script/normalise.h"
#include "script/normalised_lines.h"
#include "script/pipeline.h"
#include "support/deletion_rule.h"
#include "support/test_support.h"

namespace {

// Lines that compile, lines that fail in each phase, and lines that change how the next ones read
// (quotes left open, comments, blanks, ADV, GOTO, IF and ENDIF, DELIVERYSELECT).
const std::vector<std::string> kScriptLines = {"ADV",
                                               "BG 3",
                                               "BGG 5",
                                               "MSG \"abc\"",
                                               "MSG \"abc",
                                               "MSG \"a#b\"",
                                               "CHILC 210",
                                               "CHL 1",
                                               "WAIT",
                                               "WAIT 5",
                                               "WAIT 0",
                                               "SHAKE 1,1,256",
                                               "IF (FLAG(1) == 1)",
                                               "ENDIF",
                                               "GOTO 3",
                                               "  // comment \"",
                                               "",
                                               "\tNONE",
                                               "\x81\x40NONE",
                                               "#abc",
                                               "NONE // x \"",
                                               "\"",
                                               "5",
                                               "FLAGSET 1,2",
                                               "FLAGDIV 1,0",
                                               "MSGN 3,\"ab\"",
                                               "MSGN 3 \"ab\"",
                                               "DELIVERYITEMSUB",
                                               "DELIVERYSELECT 1,2",
                                               "SELECT \"q\", \"a\", 1",
                                               "BG 300",
                                               "msg \"x\"",
                                               "NONE\t\"x",
                                               "MSG \"x\x81\x40y\"",
                                               "TXTDELETE",
                                               "CHMOVEL 1,2,3,4",
                                               "ITEM 1,2",
                                               "MONEY 5",
                                               "OBJSET 1,2,3,9",
                                               "\t\t",
                                               "CHOLL 3",
                                               "FADEIN 1,2,3",
                                               "  MSG \"//\"",
                                               "BG2 4",
                                               "IF (FLAG(2) > 3)",
                                               "ENDIF // \"",
                                               "DATEADD"};

const std::vector<std::string> kTableRows = {
    "1001,0,10", "1002,0,300,,,,note", ",1,3,0,0", ",2,12,1", ",1,2,,4", ",,,,",           "",
    "1003,1,5",  "1004,12,5",          "1005,0,5", ",1,2,3,", "x,2,1",   ",1,2,3,4,5,6,7", "1006,3",
    "2000,2,2",  "   7,-1,3",          "1007,9,0"};

std::string generated(std::mt19937& rng, const std::vector<std::string>& pool, std::size_t most_lines) {
  std::uniform_int_distribution<std::size_t> count(0, most_lines);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> coin(0, 9);
  const bool crlf = coin(rng) < 5;
  std::string text;
  const std::size_t lines = count(rng);
  for (std::size_t i = 0; i < lines; ++i) {
    text += pool[pick(rng)];
    text += crlf ? "\r\n" : "\n";
  }
  if (coin(rng) == 0) {
    text += pool[pick(rng)];  // a last line without LF
  }
  if (coin(rng) == 0 && !text.empty()) {
    text.insert(std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng), 1, '\x1A');
  }
  return text;
}

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

void expect_deletion_rule(const std::string& path, const std::vector<std::string>& pool,
                          std::size_t most_lines, unsigned seed, int files) {
  std::mt19937 rng(seed);
  for (int i = 0; i < files; ++i) {
    const std::string text = generated(rng, pool, most_lines);
    const std::vector<Diagnostic> diagnostics = check_bytes(path, bytes_of(text), CheckOptions{});
    if (const auto broken = deletion_rule_broken(path, text, diagnostics, true)) {
      ADD_FAILURE() << *broken << "\nfile " << i << " (hex): " << hex(text);
      return;
    }
  }
}

}  // namespace

TEST(CheckDeletionRule, GeneratedScripts) { expect_deletion_rule("12.txt", kScriptLines, 14, 1234, 3000); }

TEST(CheckDeletionRule, GeneratedTables) { expect_deletion_rule("12.csv", kTableRows, 10, 4321, 1500); }

TEST(CheckDeletionRule, TheFirstErrorIsTheCompilersAlsoWhenTheLimitCutsTheRest) {
  std::mt19937 rng(99);
  for (int i = 0; i < 500; ++i) {
    const std::string text = generated(rng, kScriptLines, 14);
    const std::vector<Diagnostic> diagnostics =
        check_bytes("12.txt", bytes_of(text), CheckOptions{.max_errors = 1});
    std::size_t errors = 0;
    for (const Diagnostic& diagnostic : diagnostics) {
      errors += diagnostic.severity == Severity::error ? 1 : 0;
    }
    EXPECT_LE(errors, 1u);
    const auto broken = deletion_rule_broken("12.txt", text, diagnostics, errors == 0);
    ASSERT_FALSE(broken.has_value()) << *broken << "\n" << hex(text);
  }
}

// An image holds at most 65,535 bytes, its 2-byte length included; NONE writes one byte. The size stop
// is told once, at the line whose record crossed the limit, also when every error is asked for.
TEST(CheckSizeLimit, EveryImageOverTheLimitIsToldOnceAtItsCrossingLine) {
  struct Case {
    std::string first;  // a line before the NONE lines, or nothing
    std::size_t nones;
    std::vector<std::string> expected;  // "line code detail" of each error
  };
  const std::string too_large = "the compiled script is too large (";
  const std::string keep = " bytes): keep it within 65535 bytes";
  const std::vector<Case> cases = {
      {"", 65533, {}},                                            // 2 + 65,533 = 65,535
      {"", 65534, {"65534 E109 " + too_large + "65536" + keep}},  // line 65,534 takes it to 65,536
      {"", 65535, {"65534 E109 " + too_large + "65537" + keep}},
      {"", 65536, {"65534 E109 " + too_large + "65538" + keep}},
      // Without the refused line 1, the 65,534th NONE (line 65,535) crosses.
      {"WAIT 300", 65534, {"1 E134 ", "65535 E109 " + too_large + "65536" + keep}},
  };
  for (const Case& c : cases) {
    std::string text = c.first.empty() ? std::string() : c.first + "\n";
    for (std::size_t i = 0; i < c.nones; ++i) {
      text += "NONE\n";
    }
    const std::vector<Diagnostic> diagnostics =
        check_bytes("12.txt", bytes_of(text), CheckOptions{.language = Language::english});
    std::vector<std::string> errors;
    for (const Diagnostic& diagnostic : diagnostics) {
      if (diagnostic.severity == Severity::error) {
        std::string detail;
        for (const std::string& line : diagnostic.detail) {
          detail += line;
        }
        errors.push_back(std::to_string(diagnostic.line) + " " + diagnostic.code + " " + detail);
      }
    }
    EXPECT_EQ(errors, c.expected) << c.first << " and " << c.nones << " NONE lines";
    const auto broken = deletion_rule_broken("12.txt", text, diagnostics, true);
    EXPECT_FALSE(broken.has_value()) << *broken << " (" << c.nones << " NONE lines)";
  }
}

// An error that is there only because an earlier line was refused and left out names that line; the
// table left without rows has its own E107.
TEST(CheckDeletionRule, KnockOnErrorsNameTheLineTheyFollowFrom) {
  struct Case {
    std::string path;
    std::string text;
    std::vector<std::string> expected;  // "line code", then the note that names the cause, if any
  };
  const std::string cause = " follows from the error at line ";
  const std::vector<Case> cases = {
      {"12.txt", "IF (FLAG(1) == x)\nMSG \"a\"\nENDIF\n", {"1 E202", "3 E209" + cause + "1"}},
      {"12.txt", "NONE\nENDIF\nIF (FLAG(1) == 1)\nENDIF\nENDIF\n", {"5 E209", "2 E209"}},
      {"12.txt", "IF (FLAG(1) == 1)\nWAIT 300\n", {"2 E134", "1 E209"}},
      {"12.csv", "1004,12,5\n,1,2,3,4\n", {"1 E290", "2 E107" + cause + "1", "1 E107" + cause + "1"}},
      {"12.csv", ",1\n", {"1 E107", "1 E107"}},
      {"12.csv", "1001,0,1\n1004,12,5\n", {"2 E290"}},
  };
  for (const Case& c : cases) {
    const std::vector<Diagnostic> diagnostics =
        check_bytes(c.path, bytes_of(c.text), CheckOptions{.language = Language::english});
    std::vector<std::string> reported;
    for (const Diagnostic& diagnostic : diagnostics) {
      std::string entry = std::to_string(diagnostic.line) + " " + diagnostic.code;
      for (const std::string& note : diagnostic.notes) {
        entry += note.starts_with("follows from") ? " " + note : "";
      }
      reported.push_back(entry);
    }
    std::sort(reported.begin(), reported.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reported, expected) << hex(c.text);
    const auto broken = deletion_rule_broken(c.path, c.text, diagnostics, true);
    EXPECT_FALSE(broken.has_value()) << *broken << "\n" << hex(c.text);
  }
}

TEST(CheckNormalisation, KeepsWhatTheCompilerKeeps) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = generated(rng, kScriptLines, 14);
    CapturedDiagnostics captured;
    ScriptRun run(captured.diag);
    // The text as read_text stores it: translated, then filler.
    Stream stream = memory_input(bytes_of(text));
    const std::int32_t size = file_size(stream);
    std::vector<unsigned char> stored(static_cast<std::size_t>(size) + 1, 0);
    std::int32_t newlines = 0;
    read_text(stream, size, stored.data(), &newlines);
    const MessageCode code = normalise_source(
        std::span<const unsigned char>(stored.data(), static_cast<std::size_t>(size)), newlines, run);
    if (code != code::normalised) {
      continue;
    }
    // The lines the compiler compiles: a text without LF keeps a byte that is never compiled.
    std::string fast(run.source.text());
    std::size_t end = 0;
    for (std::int32_t line = 0; line < run.source.normalised_line_count; ++line) {
      end = fast.find('\n', end) + 1;
    }
    fast.resize(end);
    EXPECT_EQ(hex(checked_kept_text(bytes_of(text))), hex(fast)) << hex(text);
  }
}

// The check that hands on what it compiled: the same diagnostics, and the compiled script exactly when
// the compiler compiles the bytes, its image byte for byte what it writes and its text the lines it kept;
// never for a table or a text a byte 0x1A cuts short.
TEST(CheckImage, IsTheCompilersWhenItCompilesAndTheDiagnosticsStay) {
  std::mt19937 rng(11);
  std::size_t compiled = 0;
  for (int i = 0; i < 2000; ++i) {
    const std::string text = generated(rng, kScriptLines, 14) + (i % 10 == 0 ? "\x1A"
                                                                               "ADV\r\n"
                                                                             : "");
    std::optional<CompiledScript> image;
    EXPECT_EQ(check_bytes("12.txt", bytes_of(text), {}, image), check_bytes("12.txt", bytes_of(text), {}))
        << hex(text);
    CapturedDiagnostics captured;
    ScriptRun run(captured.diag);
    Stream stream = memory_input(bytes_of(text));
    const bool compiles = compile_script_stream(stream, run);
    if (text.find('\x1A') != std::string::npos || !compiles) {
      EXPECT_FALSE(image.has_value()) << hex(text);
      continue;
    }
    ASSERT_TRUE(image.has_value()) << hex(text);
    ++compiled;
    EXPECT_EQ(image->image,
              std::vector<unsigned char>(run.image.image_buffer.begin(),
                                         run.image.image_buffer.begin() + run.image.image_length))
        << hex(text);
    EXPECT_EQ(image->text, run.source.text()) << hex(text);
  }
  EXPECT_GT(compiled, 100U);
  std::optional<CompiledScript> image;
  check_bytes("12.csv", bytes_of(std::string("1001,0,10\r\n")), {}, image);
  EXPECT_FALSE(image.has_value());
}
