// The editor's texts: positions in UTF-16 code units and in UTF-8 bytes, incremental edits, file URIs,
// and the CP932 bytes of a text with the places of what CP932 cannot hold.

#include "kit/lsp_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/lsp_workspace.h"

namespace {

// "a", U+00E9 (two bytes), U+1F600 (four bytes, a surrogate pair), "b"; then a CR LF and a second line.
const std::string kText =
    "a\xC3\xA9\xF0\x9F\x98\x80"
    "b\r\nxy";

TEST(LspText, PositionsCountTheAgreedUnits) {
  const TextLines text(kText);
  ASSERT_EQ(text.line_count(), 2u);
  EXPECT_EQ(text.line(0),
            "a\xC3\xA9\xF0\x9F\x98\x80"
            "b");
  struct Case {
    std::int64_t line, character;
    PositionEncoding encoding;
    std::optional<std::size_t> offset;
  };
  const std::vector<Case> cases = {
      {0, 1, PositionEncoding::utf16, 1},   {0, 2, PositionEncoding::utf16, 3},
      {0, 3, PositionEncoding::utf16, 3},  // inside the pair: its start
      {0, 4, PositionEncoding::utf16, 7},   {0, 5, PositionEncoding::utf16, 8},
      {0, 99, PositionEncoding::utf16, 8},  // past the end of the line: its end, before the CR
      {0, 3, PositionEncoding::utf8, 3},    {0, 7, PositionEncoding::utf8, 7},
      {1, 2, PositionEncoding::utf8, 12},   {2, 0, PositionEncoding::utf16, 12},  // the end of the text
      {2, 1, PositionEncoding::utf16, {}},  {3, 0, PositionEncoding::utf16, {}},
      {-1, 0, PositionEncoding::utf16, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text.offset(c.line, c.character, c.encoding), c.offset) << c.line << ":" << c.character;
  }
  EXPECT_EQ(text.character(0, 3, PositionEncoding::utf16), 4);
  EXPECT_EQ(text.character(0, 3, PositionEncoding::utf8), 7);
  EXPECT_EQ(text.character(0, 40, PositionEncoding::utf16), 5);
  EXPECT_EQ(text.point(7).column, 3u);
  EXPECT_EQ(text.point(11).line, 1u);
}

TEST(LspText, EditsKeepTheLinesInStep) {
  TextLines text("GOTO 1\nWAIT 2\nSE 3\n");
  text.replace(5, 11, "12\nBG");  // across a line end
  EXPECT_EQ(text.text(), "GOTO 12\nBG 2\nSE 3\n");
  ASSERT_EQ(text.line_count(), 4u);
  EXPECT_EQ(text.line(1), "BG 2");
  text.replace(0, 0, "ADV\n");
  EXPECT_EQ(text.line(2), "BG 2");
  text.replace(text.text().size(), text.text().size(), "X");
  EXPECT_EQ(text.line(4), "X");
}

TEST(LspText, FileUrisAndPaths) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"file:///work/s/12.txt", "/work/s/12.txt"},
      {"file:///work/a%20b/%E3%81%82.txt", "/work/a b/\xE3\x81\x82.txt"},
      {"file:///c%3A/scenario/1.txt", "c:/scenario/1.txt"},
      {"file:///C:/scenario/1.txt", "C:/scenario/1.txt"},
      {"untitled:Untitled-1", "untitled:Untitled-1"},
  };
  for (const auto& [uri, path] : cases) {
    EXPECT_EQ(path_from_uri(uri), path) << uri;
  }
  EXPECT_EQ(uri_from_path("/work/a b/1.txt"), "file:///work/a%20b/1.txt");
  EXPECT_EQ(uri_from_path("c:/s/1.txt"), "file:///c%3A/s/1.txt");
  EXPECT_EQ(path_from_uri(uri_from_path("/w/x#1%.txt")), "/w/x#1%.txt");
}

TEST(LspText, WhatCp932CannotHoldBecomesAQuestionMarkAtItsPlace) {
  // "あ" is 82 A0 in CP932; U+1F600 and a lone continuation byte are not to be had.
  const EditorBytes bytes = editor_bytes("MSG \"\xE3\x81\x82\xF0\x9F\x98\x80\"\nMSG \"\x80\"\n");
  EXPECT_EQ(bytes.cp932, "MSG \"\x82\xA0?\"\nMSG \"?\"\n");
  ASSERT_EQ(bytes.unmappable.size(), 2u);
  EXPECT_EQ(bytes.unmappable[0].line, 0u);
  EXPECT_EQ(bytes.unmappable[0].column, 6u);
  EXPECT_EQ(bytes.unmappable[1].line, 1u);
  EXPECT_EQ(bytes.unmappable[1].column, 5u);
}

}  // namespace
