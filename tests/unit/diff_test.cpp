// The differ's pieces: the alignment, the classes the roles give, the refinement of a changed choice, the
// table's sets as a collection and the pairing of two folders' files.

#include "diff/diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "diff/align.h"

namespace {

// Checks the differ from the inside out: the alignment of two int sequences, the classes a command
// carries, the hunks of two whole sources and the matching of two path lists. The alignment tests
// judge a result by its properties, against lengths worked out by hand or by a table built on the
// spot. The hunk tests share one path: source_side turns text into a side, diff_sides compares two
// sides, and hunk_headers flattens the outcome into strings that can be compared whole.
std::vector<int> letters(std::string_view text) { return {text.begin(), text.end()}; }

struct AlignCase {
  std::string_view a;
  std::string_view b;
  std::size_t common;  // the length of a longest common subsequence, worked out by hand
};

// The pairs themselves are not pinned, as several alignments can be equally long: "abcabba" and
// "cbabac" share both "baba" and "cbba". A result passes if it has the right length, pairs equal
// elements and moves forward on both sides.
TEST(CommonSubsequence, IsCommonAscendingAndLongest) {
  const std::vector<AlignCase> cases = {
      {"", "", 0},
      {"abc", "", 0},
      {"", "abc", 0},
      {"abc", "abc", 3},
      {"abc", "xyz", 0},
      {"abcabba", "cbabac", 4},
      {"axbxc", "abc", 3},
      {"abc", "cba", 1},
      {"aaaa", "aa", 2},
      {"xaby", "xbay", 3},
      {"abcdefg", "gfedcba", 1},
      {"ab", "ba", 1},
  };
  for (const AlignCase& test : cases) {
    const std::vector<int> a = letters(test.a);
    const std::vector<int> b = letters(test.b);
    const auto matches = common_subsequence(a, b);
    EXPECT_EQ(matches.size(), test.common) << test.a << " / " << test.b;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      EXPECT_EQ(a[matches[i].first], b[matches[i].second]) << test.a << " / " << test.b;
      if (i > 0) {
        // Strictly less, so that no element is matched twice: for "aaaa" and "aa" a repeated index
        // would still pass the equality check above.
        EXPECT_LT(matches[i - 1].first, matches[i].first) << test.a << " / " << test.b;
        EXPECT_LT(matches[i - 1].second, matches[i].second) << test.a << " / " << test.b;
      }
    }
  }
}

// Against the textbook table of LCS lengths, on sequences of a few symbols where many alignments tie.
TEST(CommonSubsequence, AsLongAsTheDynamicProgrammingTableSays) {
  // The fixed seed and the wrapping unsigned arithmetic give the same 300 rounds on each run, so
  // the round number in a failure is enough to find its sequences again.
  std::uint32_t state = 12345;
  const auto next = [&](std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    // The upper bits are taken because the low bits of a generator of this kind repeat after a few
    // steps. The remainder lies in 0 to below - 1.
    return static_cast<int>((state >> 16) % below);
  };
  for (int round = 0; round < 300; ++round) {
    // One to four symbols in turn. With one symbol all elements are equal and the answer is the
    // shorter length.
    const std::uint32_t symbols = 1 + static_cast<std::uint32_t>(round % 4);
    // Lengths run from 0 to 24, so empty sequences can come up too.
    std::vector<int> a(static_cast<std::size_t>(next(25)));
    std::vector<int> b(static_cast<std::size_t>(next(25)));
    for (int& x : a) {
      x = next(symbols);
    }
    for (int& x : b) {
      x = next(symbols);
    }
    // table[i][j] is the longest length for the first i elements of a and the first j of b. Row 0
    // and column 0 stand for an empty prefix and stay 0, which is why the elements are read at i -
    // 1 and j - 1.
    std::vector<std::vector<std::size_t>> table(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
      for (std::size_t j = 1; j <= b.size(); ++j) {
        // Equal last elements extend the diagonal; otherwise the better of dropping one of them
        // counts. For "ab" and "ba", cells [1][2] and [2][1] become 1, and [2][2] takes the larger
        // of them, 1.
        table[i][j] =
            a[i - 1] == b[j - 1] ? table[i - 1][j - 1] + 1 : std::max(table[i - 1][j], table[i][j - 1]);
      }
    }
    const auto matches = common_subsequence(a, b);
    ASSERT_EQ(matches.size(), table[a.size()][b.size()]) << "round " << round;
    for (std::size_t i = 0; i < matches.size(); ++i) {
      ASSERT_EQ(a[matches[i].first], b[matches[i].second]) << "round " << round;
      ASSERT_TRUE(i == 0 ||
                  (matches[i - 1].first < matches[i].first && matches[i - 1].second < matches[i].second))
          << "round " << round;
    }
  }
}

TEST(CommandClasses, FollowTheRolesOfTheTable) {
  const std::vector<std::pair<std::string_view, DiffClasses>> cases = {
      {"MSG", static_cast<DiffClasses>(DiffClass::text)},
      {"MSGN", static_cast<DiffClasses>(DiffClass::text)},
      {"NAME", static_cast<DiffClasses>(DiffClass::text)},
      {"SELECT", static_cast<DiffClasses>(DiffClass::text) | static_cast<DiffClasses>(DiffClass::flow)},
      {"GOTO", static_cast<DiffClasses>(DiffClass::flow)},
      {"IF", static_cast<DiffClasses>(DiffClass::flow)},
      {"ENDIF", static_cast<DiffClasses>(DiffClass::flow)},
      {"FLAGADD", static_cast<DiffClasses>(DiffClass::flow)},
      {"SE", static_cast<DiffClasses>(DiffClass::sound)},
      {"VOICE", static_cast<DiffClasses>(DiffClass::sound)},
      {"BG", static_cast<DiffClasses>(DiffClass::stage)},
      {"WAIT", static_cast<DiffClasses>(DiffClass::stage)},
  };
  for (const auto& [spelling, classes] : cases) {
    // Compared as names, so that a failure prints the classes in words instead of a bit mask.
    EXPECT_EQ(class_names(command_classes(*find_command(spelling))), class_names(classes)) << spelling;
  }
}

DiffSide source_side(std::string_view source, FileKind kind = FileKind::script) {
  return read_diff_side("x", kind, true, std::vector<unsigned char>(source.begin(), source.end()));
}

// Gives one string per hunk: old line and count, new line and count, classes, then the change if
// there is one. "3,1 3,2 stage, sound" is one old line at 3 against two new ones at 3.
std::vector<std::string> hunk_headers(const FileDiff& diff) {
  std::vector<std::string> headers;
  for (const Hunk& hunk : diff.hunks) {
    headers.push_back(std::to_string(hunk.old_place.line) + "," + std::to_string(hunk.old_place.count) + " " +
                      std::to_string(hunk.new_place.line) + "," + std::to_string(hunk.new_place.count) + " " +
                      class_names(hunk.classes) +
                      (hunk.change.empty() ? "" : ": " + std::string(hunk.change)));
  }
  return headers;
}

TEST(DiffSides, AChangedChoiceIsClassedByWhatChangedInIt) {
  const std::string old_source = "ADV\nSELECT \"q\", \"a\", 13, \"b\", 14\nWAIT 1\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ADV\nSELECT \"q\", \"a\", 13, \"c\", 14\nWAIT 1\n", "2,1 2,1 text"},
      {"ADV\nSELECT \"q\", \"a\", 13, \"b\", 15\nWAIT 1\n", "2,1 2,1 flow"},
      {"ADV\nSELECT \"Q\", \"a\", 13, \"b\", 15\nWAIT 1\n", "2,1 2,1 text, flow"},
      {"ADV\nSELECT \"q\", \"a\", 13\nWAIT 1\n", "2,1 2,1 text, flow"},
      // A choice removed and a message added are two records alone.
      {"ADV\nMSG \"q\"\nWAIT 1\n", "2,1 2,1 text, flow"},
      {"ADV\nSELECT \"q\", \"a\", 13, \"b\", 14\nWAIT 2\nSE 1\n", "3,1 3,2 stage, sound"},
  };
  for (const auto& [new_source, header] : cases) {
    // Zero lines of context, so the places in the header cover the changed lines alone.
    const FileDiff diff = diff_sides("script", source_side(old_source), source_side(new_source), 0);
    EXPECT_EQ(hunk_headers(diff), std::vector<std::string>{header}) << new_source;
  }
}

TEST(DiffSides, ContextStaysInsideTheEqualRunsAndHunksStayApart) {
  const FileDiff diff = diff_sides("script", source_side("ADV\nBG 1\nWAIT 1\nWAIT 2\nSE 1\nWAIT 3\n"),
                                   source_side("ADV\nBG 2\nWAIT 1\nWAIT 2\nSE 2\nWAIT 3\n"), 2);
  EXPECT_EQ(hunk_headers(diff), (std::vector<std::string>{"1,4 1,4 stage", "3,4 3,4 sound"}));
  EXPECT_EQ(diff.removed, 2u);
  EXPECT_EQ(diff.added, 2u);
}

TEST(DiffSides, TableSetsAreACollection) {
  const std::string old_table = "1,0,5\n,1,2,0,0\n,2,3,0,0\n2,0,5\n3,2,1\n";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"2,0,5\n1,0,5\n,2,3,0,0\n,1,2,0,0\n3,2,1\n", {}},
      {"1,0,5\n,1,2,0,0\n,2,3,0,0\n2,0,5\n3,3,1\n", {"5,1 5,1 table: changed"}},
      {"1,0,5\n,1,2,0,0\n2,0,5\n3,2,1\n", {"1,3 1,2 table: changed"}},
      {"1,0,5\n,1,2,0,0\n,2,3,0,0\n3,2,1\n2,2,5\n", {"4,1 5,1 table: changed"}},
      {"1,0,5\n,1,2,0,0\n,2,3,0,0\n2,0,5\n", {"5,1 0,0 table: removed"}},
      {"1,0,5\n,1,2,0,0\n,2,3,0,0\n2,0,5\n3,2,1\n4,9,9\n", {"0,0 6,1 table: added"}},
  };
  for (const auto& [new_table, headers] : cases) {
    // The context of 3 adds nothing to the expected places: a table hunk spans exactly its set.
    const FileDiff diff = diff_sides("table", source_side(old_table, FileKind::area),
                                     source_side(new_table, FileKind::area), 3);
    EXPECT_EQ(hunk_headers(diff), headers) << new_table;
  }
}

TEST(DiffSides, ASourceThatDoesNotCompileIsAProblemWithoutHunks) {
  const DiffSide broken = source_side("ADV\nBG x\n");
  // The first 32 characters end just after the colon and space, so the wording of the message that
  // follows is left open.
  EXPECT_EQ(broken.problem.substr(0, 32), "it does not compile (code 150): ");
  EXPECT_TRUE(diff_sides("script", source_side("ADV\n"), broken, 3).hunks.empty());
}

TEST(PairFiles, ScriptsByNumberTablesByAreaTheSourceBeforeItsCompiledFile) {
  // Number 12 is present both as .dat and .txt in the first list, and the .txt is chosen; the
  // second has only the .dat, in a deeper folder. Order is numeric, as 9 comes before 12, and
  // tables follow the scripts.
  const std::vector<DiffPair> pairs = pair_files(
      {"a/12.dat", "a/12.txt", "a/9.txt", "a/area5.dat", "a/13.txt"}, {"b/x/12.dat", "b/14.txt", "b/5.csv"});
  std::vector<std::string> found;
  for (const DiffPair& pair : pairs) {
    found.push_back(std::string(pair.kind == FileKind::area ? "table " : "script ") + pair.key + ": " +
                    pair.old_path + (pair.old_source ? " (source)" : "") + " | " + pair.new_path +
                    (pair.new_source ? " (source)" : ""));
  }
  // A file without a partner still makes a pair, with an empty path on the other side.
  EXPECT_EQ(found, (std::vector<std::string>{
                       "script 9: a/9.txt (source) | ", "script 12: a/12.txt (source) | b/x/12.dat",
                       "script 13: a/13.txt (source) | ", "script 14:  | b/14.txt (source)",
                       "table 5: a/area5.dat | b/5.csv (source)"}));
}

}  // namespace
