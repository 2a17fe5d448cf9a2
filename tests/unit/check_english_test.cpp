// The English of the compiler's own log lines, with their numbers in place.

#include <gtest/gtest.h>

#include "check/findings.h"

TEST(CheckEnglish, TheCompilersOwnLinesWithTheirNumbers) {
  // Each pair holds the Japanese line, then the exact English expected for it. Where a line
  // carries several numbers they all differ, so a swapped one fails: 1007 and 9 must come out as
  // script ID [1007] and trigger type [9]. The last row carries a path over instead of a number.
  const std::pair<const char*, const char*> cases[] = {
      {"スクリプト命令が間違っています。", "unknown command"},
      {"パラメータが足りません。必ず３つ入れてください。12個目のスクリプトID？",
       "a filter value is missing: a filter row needs all three (in block 12)"},
      {"スクリプトID [7] のトリガタイプ [10] が0～9の範囲外です。",
       "script ID [7]: trigger type [10] is outside 0 to 9"},
      {"スクリプトID [70] のフィルタが255個を超えています。", "script ID [70] has more than 255 filter rows"},
      {"スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [9] です。",
       "more than 65535 script rows: the 65536th has script ID [9]"},
      {"直前のスクリプトIDは [1007] トリガタイプは [9] です。",
       "the script row before it has script ID [1007] and trigger type [9]"},
      {"コンパイルしたスクリプトが大きすぎます（70001バイト）。65535バイト以内に収めてください。",
       "the compiled script is too large (70001 bytes): keep it within 65535 bytes"},
      {"ファイルが見つかりません(ev/12.txt)", "file not found (ev/12.txt)"},
  };
  for (const auto& [japanese, english] : cases) {
    // EXPECT, not ASSERT, so one wrong rendering does not hide the rows after it.
    EXPECT_EQ(english_producer_line(japanese), english);
  }
}
