#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.h"

namespace {

// Every line feed of the file follows a CR.
bool only_crlf_line_ends(const std::string& bytes) {
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') {
      return false;
    }
  }
  return bytes.find('\n') != std::string::npos;
}

// The bundled examples are what a Windows editor saves: an editor or a checkout that turned them into
// UTF-8 or bare line feeds would make the cases that compile them test something else.
TEST(Fixtures, TheExamplesHoldShiftJisWithCrLf) {
  const std::string script = read_file(EVCONV_EXAMPLES_DIR "/12.txt");
  EXPECT_TRUE(only_crlf_line_ends(script));
  EXPECT_NE(script.find("\x82\xA8\x82\xCD\x82\xE6\x82\xA4"), std::string::npos) << "おはよう in CP932";
  EXPECT_EQ(script.find("\xE3\x81"), std::string::npos) << "no UTF-8 kana";
  EXPECT_EQ(std::count(script.begin(), script.end(), '\t'), 3) << "its tabs are kept";

  const std::string table = read_file(EVCONV_EXAMPLES_DIR "/12.csv");
  EXPECT_TRUE(only_crlf_line_ends(table));
}

}  // namespace
