// The checking road on fixtures that carry their expected diagnostics: a script line says what it must
// give in its own comment ("// expect E239:1", the code and the column, and "note: ..." for a note the
// diagnostic must hold; "// expect-next" for the line after), a table has its expectations beside it in
// NAME.expect ("3:8 E108" a line). Both ways: a diagnostic not expected and one expected but missing
// both fail. Every fixture also keeps the deletion rule against the compiler.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check/check.h"
#include "support/deletion_rule.h"
#include "support/test_support.h"

namespace {

// Runs the check on each file of a fixture folder and compares what it reports with what the
// fixture says it must. Expectations and diagnostics are turned into the same small record, so
// that the two sides can be matched on line, column and code; the notes are then looked up in the
// diagnostic that matched. Two further tests cover the order of the errors, which the matching
// ignores, and the bundled examples, which must give no diagnostics.
const std::filesystem::path kFixtures = EVCONV_CHECK_FIXTURES_DIR;

struct Expected {
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::string code;
  std::vector<std::string> notes;
  // Leaves the notes out, so records that differ in their notes alone count as equal here, as they
  // do in the matching.
  bool operator<(const Expected& other) const {
    return std::tie(line, column, code) < std::tie(other.line, other.column, other.code);
  }
};

std::string described(const Expected& e) {
  return std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.code;
}

// "E239:1 note: did you mean 'BG'?" on line `line`.
Expected parse_expectation(std::string_view text, std::int32_t line) {
  Expected expected;
  expected.line = line;
  const std::size_t colon = text.find(':');
  expected.code = std::string(text.substr(0, colon));
  // std::stoi stops at the first character that is no digit, so "1 note: ..." gives 1. Text that
  // does not begin with a number throws.
  expected.column = std::stoi(std::string(text.substr(colon + 1)));
  // A note runs up to the next " note: " or to the end. In "E239:1 note: a note: b" the first is
  // found at 7 and ends at 14, so 14 - 7 - 6 = 1 character, "a", is kept; the second, found at 15,
  // takes the rest.
  for (std::size_t note = text.find("note: "); note != std::string_view::npos;
       note = text.find("note: ", note + 1)) {
    const std::size_t end = text.find(" note: ", note + 1);
    expected.notes.emplace_back(
        text.substr(note + 6, end == std::string_view::npos ? std::string_view::npos : end - note - 6));
  }
  return expected;
}

std::vector<Expected> expectations_of(const std::filesystem::path& fixture, const std::string& bytes) {
  std::vector<Expected> expected;
  if (fixture.extension() == ".csv") {
    std::istringstream lines(read_file(fixture.string() + ".expect"));
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t blank = line.find(' ');
      const std::size_t colon = line.find(':');
      expected.push_back({std::stoi(line.substr(0, colon)),
                          std::stoi(line.substr(colon + 1, blank - colon - 1)),
                          line.substr(blank + 1),
                          {}});
    }
    return expected;
  }
  std::int32_t number = 1;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t lf = bytes.find('\n', start);
    const std::string_view line =
        std::string_view(bytes).substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // A line may hold several expectations; each reaches up to the next "// expect".
    for (std::size_t at = line.find("// expect"); at != std::string_view::npos;) {
      const std::size_t next = line.find("// expect", at + 1);
      std::string_view rest =
          line.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
      const bool next_line = rest.starts_with("// expect-next ");
      // The lengths of "// expect-next " and "// expect ", closing blank included.
      rest.remove_prefix(next_line ? 15 : 10);
      // The last note takes all the text that is left, so a carriage return or blank kept here
      // would become part of it and the exact comparison would fail.
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) {
        rest.remove_suffix(1);
      }
      expected.push_back(parse_expectation(rest, number + (next_line ? 1 : 0)));
      at = next;
    }
    ++number;
    start = lf == std::string::npos ? bytes.size() : lf + 1;
  }
  return expected;
}

}  // namespace

TEST(CheckFixtures, EachReportsWhatItExpects) {
  std::vector<std::filesystem::path> fixtures;
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
    if (entry.path().extension() != ".expect") {
      fixtures.push_back(entry.path());
    }
  }
  std::sort(fixtures.begin(), fixtures.end());
  // An empty folder would otherwise pass, since the loop would have nothing to compare.
  ASSERT_FALSE(fixtures.empty());
  for (const std::filesystem::path& fixture : fixtures) {
    SCOPED_TRACE(fixture.filename().string());
    const std::string bytes = read_file(fixture);
    const std::string path = fixture.filename().string();
    const std::vector<Diagnostic> diagnostics = check_bytes(
        path,
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
        CheckOptions{.language = Language::english});
    std::vector<Expected> expected = expectations_of(fixture, bytes);
    std::vector<Expected> reported;
    for (const Diagnostic& d : diagnostics) {
      reported.push_back({d.line, d.column, d.code, d.notes});
    }
    std::sort(expected.begin(), expected.end());
    std::sort(reported.begin(), reported.end());
    std::vector<std::string> missing;
    std::vector<std::string> unexpected;
    for (const Expected& e : expected) {
      // Looks for presence, not number: one reported diagnostic answers equal expectations.
      const auto found = std::find_if(reported.begin(), reported.end(), [&](const Expected& r) {
        return r.line == e.line && r.column == e.column && r.code == e.code;
      });
      if (found == reported.end()) {
        missing.push_back(described(e));
        continue;
      }
      // One way only: a named note must be there word for word, while further notes in the
      // diagnostic are accepted.
      for (const std::string& note : e.notes) {
        EXPECT_NE(std::find(found->notes.begin(), found->notes.end(), note), found->notes.end())
            << described(e) << " lacks the note: " << note;
      }
    }
    for (const Expected& r : reported) {
      if (std::none_of(expected.begin(), expected.end(), [&](const Expected& e) {
            return r.line == e.line && r.column == e.column && r.code == e.code;
          })) {
        unexpected.push_back(described(r));
      }
    }
    EXPECT_TRUE(missing.empty()) << "expected, not reported: " << testing::PrintToString(missing);
    EXPECT_TRUE(unexpected.empty()) << "reported, not expected: " << testing::PrintToString(unexpected);
    // The streamed text is evaluated only on failure, which is when the optional holds a value.
    const auto broken = deletion_rule_broken(path, bytes, diagnostics, true);
    EXPECT_FALSE(broken.has_value()) << *broken;
  }
}

TEST(CheckFixtures, ErrorsComeInTheCompilersOrder) {
  // Lines first in their order, then the IF/ENDIF counts: the ENDIF too many is reported last.
  const std::string bytes = read_file(kFixtures / "every_phase_of_a_line.txt");
  const std::vector<Diagnostic> diagnostics = check_bytes(
      "12.txt",
      std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), {});
  std::vector<std::int32_t> lines;
  for (const Diagnostic& d : diagnostics) {
    if (d.severity == Severity::error) {
      lines.push_back(d.line);
    }
  }
  // Compared unsorted, because the order itself is under test: 12 must come after 14.
  EXPECT_EQ(lines, (std::vector<std::int32_t>{3, 4, 5, 6, 8, 10, 14, 12}));
}

TEST(CheckFixtures, TheBundledExamplesAreClean) {
  for (const char* name : {"12.txt", "12.csv"}) {
    const std::string bytes = read_file(std::filesystem::path(EVCONV_EXAMPLES_DIR) / name);
    const std::vector<Diagnostic> diagnostics = check_bytes(
        name,
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
        {});
    std::vector<std::string> found;
    for (const Diagnostic& d : diagnostics) {
      found.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.code);
    }
    EXPECT_EQ(found, std::vector<std::string>{}) << name;
  }
}
