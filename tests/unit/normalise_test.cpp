#include "script/normalise.h"

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "script/normalised_lines.h"
#include "support/test_support.h"

namespace {

struct Normalised {
  MessageCode code;
  std::string text;  // up to, not including, the closing NUL
  std::int32_t lines;
  std::vector<std::string> log;
};

// Normalises `source` as read_text would have stored it: `newlines` is the count read_text made.
Normalised normalise(std::string_view source, std::int32_t newlines) {
  CapturedDiagnostics captured;
  ScriptRun run(captured.diag);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  Normalised result;
  result.code = normalise_source(std::span<const unsigned char>(bytes, source.size()), newlines, run);
  const auto& out = run.source.normalised_text;
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\0') << "closed by a NUL";
  result.text.assign(out.begin(), out.end() - 1);
  result.lines = run.source.normalised_line_count;
  result.log = captured.log_lines();
  return result;
}

std::int32_t count_line_feeds(std::string_view text) {
  return static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
}

struct Case {
  const char* name;
  std::string source;
  std::string text;
  std::int32_t lines;
};

// Lines and what the compiler keeps of them, worked out by hand.
const Case kKeptLines[] = {
    {"plain lines", "NONE\nMSG \"a\"\n", "NONE\nMSG \"a\"\n\n", 2},
    {"leading blanks and tabs go", "  \t NONE\n", "NONE\n\n", 1},
    {"blank lines go", "\n\n  \nNONE\n\n", "NONE\n\n", 1},
    {"a comment line goes with its line feed", "  // note \"x\nNONE\n", "NONE\n\n", 1},
    {"a comment after a command keeps the blank", "NONE // note\n", "NONE \n\n", 1},
    {"slashes inside quotes are no comment", "MSG \"a//b\"\n", "MSG \"a//b\"\n\n", 1},
    {"a quote in a comment does not count", "NONE //\"\nMSG \"a\tb\"\n", "NONE \nMSG \"a\tb\"\n\n", 2},
    {"tab between parameters becomes a blank", "WAIT\t5\n", "WAIT 5\n\n", 1},
    {"tab inside quotes stays", "MSG \"\tx\"\n", "MSG \"\tx\"\n\n", 1},
    {"tab at a line start inside an open quote is dropped", "MSG \"a\n\tb\"\n", "MSG \"a\nb\"\n\n", 2},
    {"text after the last line feed is not copied", "NONE\nTXTDELETE", "NONE\n\n", 1},
    {"no line feed: only the first byte is looked at", "NONE", "N\n", 0},
    {"empty text", "", "\n", 0},
    {"comment without a line feed", "// only", "\n", 0},
    {"full-width space inside quotes passes", "MSG \"\x81\x40\"\n", "MSG \"\x81\x40\"\n\n", 1},
    {"hash inside quotes passes", "MSG \"#1\"\n", "MSG \"#1\"\n\n", 1},
    {"filler behind the text is never examined", "NONE\n\xFF\xFF", "NONE\n\n", 1},
    // Runs of plain bytes are copied sixteen at a time where the text leaves room for it.
    {"a run of sixteen plain bytes before a line feed", "ABCDEFGHIJKLMNOP\nNONE\n",
     "ABCDEFGHIJKLMNOP\nNONE\n\n", 2},
    {"a long run with a tab and a comment in it", "MSG 0123456789ABCDEF\tGHIJKLMNOPQRSTUV // x\nNONE\n",
     "MSG 0123456789ABCDEF GHIJKLMNOPQRSTUV \nNONE\n\n", 2},
    // Shift-JIS lines: a 0x81 lead byte not followed by 0x40 is a character like any other.
    {"a Japanese line with a tab after its quotes", "MSG \"\x82\xA0\x81\x41\"\tX\n",
     "MSG \"\x82\xA0\x81\x41\" X\n\n", 1},
    {"a comment behind Japanese text", "\t\x81\x41\x82\xA0\t// x\n", "\x81\x41\x82\xA0 \n\n", 1},
};

TEST(NormaliseSource, KeptLines) {
  for (const Case& c : kKeptLines) {
    const Normalised result = normalise(c.source, count_line_feeds(c.source));
    EXPECT_EQ(result.code, 9) << c.name;
    EXPECT_EQ(hex(result.text), hex(c.text)) << c.name;
    EXPECT_EQ(result.lines, c.lines) << c.name;
  }
}

TEST(NormalisedLines, KeepLineByLineWhatTheCompilerKeeps) {
  // The checking road's normalisation, a line at a time, against the same table as the compiler's.
  for (const Case& c : kKeptLines) {
    if (!c.source.ends_with('\n')) {
      continue;  // the compiler's text-end cases: the checking road leaves the last piece alone
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.source.data());
    EXPECT_EQ(hex(checked_kept_text(std::span(bytes, c.source.size())) + "\n"), hex(c.text)) << c.name;
  }
}

TEST(NormaliseSource, FullWidthSpaceOutsideQuotes) {
  const Case cases[] = {
      {"between parameters",
       "WAIT\x81\x40"
       "5\n",
       "WAIT", 0},
      {"as a leading blank", "NONE\n\x81\x40NONE\n", "NONE\n", 1},
      {"second byte of a character followed by 0x40", "MSG \x83\x81\x40\n", "MSG \x83", 0},
      {"as the only byte looked at", "\x81\x40", "", 0},
  };
  for (const Case& c : cases) {
    const Normalised result = normalise(c.source, count_line_feeds(c.source));
    EXPECT_EQ(result.code, 115) << c.name;
    EXPECT_EQ(hex(result.text), hex(c.text)) << c.name;
    EXPECT_EQ(result.lines, c.lines) << c.name;
    EXPECT_TRUE(result.log.empty()) << c.name;
  }
}

TEST(NormaliseSource, HashCodeOutsideQuotesLogsItsName) {
  struct HashCase {
    std::string source;
    std::string name;
  };
  const HashCase cases[] = {
      {"BG #CASTLE,1\n", "#CASTLE"}, {"#\n", "#"}, {"BG #A B\n", "#A"}, {"BG #A\tB\n", "#A"}, {"#XY", "#XY"},
  };
  for (const HashCase& c : cases) {
    const Normalised result = normalise(c.source, count_line_feeds(c.source));
    EXPECT_EQ(result.code, 117) << c.source;
    const std::vector<std::string> log = {"定義ファイルで定義されていないコードが書かれています。\n",
                                          c.name + "\n"};
    EXPECT_EQ(result.log, log) << c.source;
  }
}

// Read block by block, a text is kept exactly as when read whole, wherever the blocks end: in a CR LF
// pair, a comment, a quoted string, a full-width space or a "#" code's name, or before the last LF.
TEST(NormaliseStream, KeepsWhatTheWholeTextKeepsAtEveryBlockSize) {
  const std::string files[] = {
      "ADV\r\n  MSG \"a//b\tc\"  // note\r\n\r\n\tWAIT\t5\r\nNONE\r\ntail",
      "MSG \"open\r\n\tstill \"\r\n// \"\r\nNONE\r\n",
      "NONE\r\nWAIT 1\x81\x40\r\n",
      "NONE\r\nBG #CASTLE,1\r\nNONE\r\n",
      "NONE\r\n\x1A\r\nNONE\r\n",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n\r\nNONE\r\r\n",
      "#AB\x1A\x1A\x1A",
      // Short lines, whose line feeds fall at every place of a sixteen-byte piece, among lines that
      // begin with blanks or tabs and blank lines.
      "NONE\r\nNONE\r\n NONE\r\nNONE\r\n\r\nNONE\r\nAB\r\n\tNONE\r\nNONE\r\nX\r\nY\r\n  Z\r\nNONE\r\n"
      "NONE\r\nA\r\n\r\n\r\nBCDEFGHIJKLMNO\r\nP\r\nNONE\r\nQ R\r\nS \r\n T\r\nNONE\r\nNONE\r\n",
      "MSG \"a\r\nNONE\r\n b\"\r\nNONE\r\nNONE\r\nNONE // x\r\nNONE\r\nNONE\r\nNONE\r\nNONE\r\n",
      "/",
      "",
      // Texts without LF: only the first byte is looked at, with the byte behind it, and a "#" code's
      // name runs on to a blank, tab or comma, or to the end of the text and its filler.
      "#AB C\x1A\x1A",
      "#ABC",
      "\x81\x40xyz",
      "\x81",
      "\x81\x1A\x40",
      "  #X",
      "\"#",
      "//#",
      "\t",
      "#" + std::string(5000, 'A') + "\x1A" + std::string(3000, 'B'),
      "#" + std::string(5000, 'A') + ",\x1A" + std::string(3000, 'B'),
      // Lines longer than the blocks.
      "MSG \"" + std::string(9000, 'a') + "\"\r\n// " + std::string(9000, 'b') + "\r\nNONE\r\n",
  };
  for (const std::string& file : files) {
    ScratchDirectory dir;
    write_file("in.txt", file);
    const WholeText source = read_whole_text("in.txt");
    CapturedDiagnostics whole_run;
    ScriptRun whole(whole_run.diag);
    const MessageCode whole_code = normalise_source(
        std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(source.bytes.data()),
                                       source.bytes.size()),
        source.newlines, whole);
    for (const std::size_t block_size : {1, 2, 3, 5, 16, 17, 64, 4096}) {
      CapturedDiagnostics block_run;
      Stream input = open_file("in.txt", "r", block_run.diag);
      ScriptRun blocks(block_run.diag);
      EXPECT_EQ(normalise_stream(input, file_size(input), blocks, block_size), whole_code)
          << hex(file) << " in blocks of " << block_size;
      close_file(input);
      EXPECT_EQ(hex(blocks.source.text()), hex(whole.source.text()))
          << hex(file) << " in blocks of " << block_size;
      EXPECT_EQ(blocks.source.normalised_line_count, whole.source.normalised_line_count) << hex(file);
      EXPECT_EQ(blocks.flags.inside_quotes, whole.flags.inside_quotes) << hex(file);
      EXPECT_EQ(block_run.log_lines(), whole_run.log_lines()) << hex(file);
    }
  }
}

TEST(ToggleQuote, FlipsAndReturnsTheNewValue) {
  CompilerFlags flags;
  EXPECT_EQ(toggle_quote(flags), 1);
  EXPECT_EQ(toggle_quote(flags), 0);
}

}  // namespace
