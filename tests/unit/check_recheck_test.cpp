// The check kept from one version of a file to the next (as the language server checks a document while
// it is edited) gives, for every version that random edits make, exactly what a check of that version's
// whole bytes gives: the same diagnostics in the same order.

#include "check/check.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// Lines of every kind the check tells apart: clean commands, blocks, texts and quotes that run on over
// lines, comments, values that change (W003), unknown commands, refusals of the normalisation ("#",
// the full-width space), parameters that run on over the next line, a GOTO with lines after it.
const std::vector<std::string> kLines = {
    "TXTDELETE",
    "WAIT 30",
    "wait 30",
    "WAIT 300000",
    "WAIT 1, 2",
    "WAIT",
    "  WAIT\t5",
    "ADV",
    "NAME 1",
    "MSG \"あいう\"",
    "MSG \"a/b\" // comment",
    "MSG \"never closed",
    "\"",
    "// a comment",
    "",
    "\t",
    "IF (FLAG(10) == 1)",
    "ENDIF",
    "FLAGSET 10, 1",
    "FLAGSET 70000, 1",
    "FLAGADD 11, FLAG10",
    "GOTO 13",
    "SELECT \"q\", \"a\", 12, \"b\", 14",
    "MSGN 2, \"いろは\"",
    "#X",
    "MSG \"#\"",
    "WAIT　1",
    "CHTOPL 1",
    "WAIT 1\r",
};

std::string pool_line(std::mt19937& random) {
  return kLines[std::uniform_int_distribution<std::size_t>(0, kLines.size() - 1)(random)];
}

std::string random_script(std::mt19937& random, std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += pool_line(random) + "\n";
  }
  return text;
}

// The offsets where the text's lines begin.
std::vector<std::size_t> line_starts(const std::string& text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts.push_back(i + 1);
    }
  }
  return starts;
}

// One edit as an editor makes it: lines replaced, added or taken away, a command's first letter turned
// to the other case, or a byte put in anywhere.
std::string edited(std::string text, std::mt19937& random) {
  const std::vector<std::size_t> starts = line_starts(text);
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::size_t line = pick(starts.size());
  const std::size_t begin = starts[line];
  const std::size_t end = line + 1 < starts.size() ? starts[line + 1] : text.size();
  switch (pick(8)) {
    case 0:
      return text.replace(begin, end - begin, pool_line(random) + "\n");
    case 1:
      return text.insert(begin, pool_line(random) + "\n");
    case 2:
      return text.erase(begin, end - begin);
    case 3: {
      const std::size_t last = line + 1 + pick(4);
      const std::size_t to = last < starts.size() ? starts[last] : text.size();
      std::string lines;
      for (std::size_t k = pick(4); k > 0; --k) {
        lines += pool_line(random) + "\n";
      }
      return text.replace(begin, to - begin, lines);
    }
    case 4:
    case 5:
      if (begin < text.size() && std::isalpha(static_cast<unsigned char>(text[begin]))) {
        text[begin] = static_cast<char>(text[begin] ^ 0x20);
      }
      return text;
    case 6: {
      static const std::string kBytes = "\"#\n \t/1xT\r";
      return text.insert(begin + pick(end - begin + 1), 1, kBytes[pick(kBytes.size())]);
    }
    default:
      // Rarely: a byte 0x1A, or the last line feed taken away.
      if (pick(3) == 0) {
        return text.insert(begin, 1, '\x1A');
      }
      if (!text.empty() && text.back() == '\n') {
        text.pop_back();
      }
      return text;
  }
}

// Every field of a diagnostic, to compare them whole.
std::string shown(const Diagnostic& diagnostic) {
  std::string text = diagnostic.file + ":" + std::to_string(diagnostic.line) + ":" +
                     std::to_string(diagnostic.column) + " " +
                     std::to_string(static_cast<int>(diagnostic.severity)) + " " + diagnostic.code + " " +
                     diagnostic.message + " [" + diagnostic.command + "] {" + diagnostic.source_line + "}";
  for (const std::string& detail : diagnostic.detail) {
    text += " detail:" + detail;
  }
  for (const std::string& note : diagnostic.notes) {
    text += " note:" + note;
  }
  for (const Fix& fix : diagnostic.fixes) {
    text += " fix:" + std::to_string(static_cast<int>(fix.kind)) + "@" + std::to_string(fix.line) + ":" +
            std::to_string(fix.column) + "+" + std::to_string(fix.length) + "=" + fix.text;
  }
  return text;
}

std::vector<std::string> shown(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> texts;
  for (const Diagnostic& diagnostic : diagnostics) {
    texts.push_back(shown(diagnostic));
  }
  return texts;
}

std::vector<Diagnostic> whole_check(const std::string& path, const std::string& text,
                                    const CheckOptions& options) {
  return check_bytes(path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                     options);
}

TEST(CheckRecheck, EveryVersionOfRandomEditsIsCheckedAsAWholeCheckChecksIt) {
  std::mt19937 random(26);
  for (int script = 0; script < 60; ++script) {
    CheckOptions options;
    options.language = script % 2 == 0 ? Language::english : Language::japanese;
    const std::string path = script % 7 == 6 ? "dir/2.TXT" : "dir/1.txt";
    FileRecheck recheck(path, options);
    // Small scripts, where every kind of line meets every other, and long ones, where the check of a
    // version stops well before the end.
    std::string text = random_script(random, script % 4 == 3 ? 400 : 3 + script % 12);
    for (int edit = 0; edit < 40; ++edit) {
      ASSERT_EQ(shown(recheck.check(text)), shown(whole_check(path, text, options)))
          << "script " << script << ", edit " << edit << ":\n"
          << text;
      text = edited(std::move(text), random);
    }
  }
}

// A long script of one-byte commands with lines of other kinds here and there, edited as a writer types:
// one letter of a line after another turned and turned back, lines added and taken away.
TEST(CheckRecheck, LongScriptEditedLineByLine) {
  std::mt19937 random(7);
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += i % 97 == 5 ? pool_line(random) + "\n" : std::string("TXTDELETE\n");
  }
  FileRecheck recheck("1.txt", CheckOptions{});
  for (int edit = 0; edit < 60; ++edit) {
    ASSERT_EQ(shown(recheck.check(text)), shown(whole_check("1.txt", text, CheckOptions{})))
        << "edit " << edit;
    const std::vector<std::size_t> starts = line_starts(text);
    const std::size_t at = starts[static_cast<std::size_t>(edit * 1237) % (starts.size() - 1)];
    if (edit % 5 == 4) {
      text.insert(at, pool_line(random) + "\n");
    } else if (std::isalpha(static_cast<unsigned char>(text[at]))) {
      text[at] = static_cast<char>(text[at] ^ 0x20);
    }
  }
}

}  // namespace
