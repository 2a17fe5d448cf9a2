#include "script/normalise.h"

#include <string>

namespace {

constexpr unsigned char kQuote = '"';
constexpr unsigned char kSlash = '/';
constexpr unsigned char kHash = '#';
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kTab = '\t';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kFullWidthLead = 0x81;  // the full-width space is 0x81 0x40
constexpr unsigned char kFullWidthTrail = 0x40;

constexpr MessageCode kFullWidthSpace = 115;
constexpr MessageCode kUndefinedHashCode = 117;

// The name of a "#" code: from the "#" up to the first tab, blank, comma or LF, or the end of the text.
std::string hash_code_name(std::span<const unsigned char> source, std::size_t at) {
  std::size_t end = at;
  while (end < source.size() && source[end] != kTab && source[end] != kBlank && source[end] != ',' &&
         source[end] != kLineFeed) {
    ++end;
  }
  return std::string(reinterpret_cast<const char*>(source.data()) + at, end - at);
}

}  // namespace

std::uint8_t toggle_quote(CompilerFlags& flags) {
  flags.inside_quotes = flags.inside_quotes == 0 ? 1 : 0;
  return flags.inside_quotes;
}

MessageCode normalise_source(std::span<const unsigned char> source, std::int32_t source_newline_count,
                             ScriptRun& run) {
  std::vector<char>& out = run.source.normalised_text;
  out.clear();
  out.reserve(source.size() + 2);
  auto close_output = [&out](bool with_line_feed) {
    if (with_line_feed) {
      out.push_back('\n');
    }
    out.push_back('\0');
  };
  bool line_start = true;
  std::int32_t newlines_passed = 0;
  for (std::size_t at = 0; at < source.size(); ++at) {
    unsigned char c = source[at];
    // The byte behind the text is the one read_text leaves unwritten; it is read as a NUL.
    auto next = [&source, &at]() -> unsigned char { return at + 1 < source.size() ? source[at + 1] : 0; };
    if (c == kQuote) {
      toggle_quote(run.flags);
    }
    if (c == kSlash && next() == kSlash && run.flags.inside_quotes == 0) {
      // A comment: skip to the line's LF, which is then handled like any other byte.
      std::size_t line_feed = at;
      while (line_feed < source.size() && source[line_feed] != kLineFeed) {
        ++line_feed;
      }
      if (line_feed == source.size()) {
        break;
      }
      at = line_feed;
      c = kLineFeed;
    }
    if (run.flags.inside_quotes == 0 && c == kFullWidthLead && next() == kFullWidthTrail) {
      close_output(false);
      return kFullWidthSpace;
    }
    if (run.flags.inside_quotes == 0 && c == kHash) {
      log_line(run.diag, "定義ファイルで定義されていないコードが書かれています。");
      log_line(run.diag, hash_code_name(source, at));
      close_output(false);
      return kUndefinedHashCode;
    }
    if (line_start && (c == kBlank || c == kTab || c == kLineFeed)) {
      if (c == kLineFeed) {
        ++newlines_passed;
      }
    } else {
      line_start = false;
      out.push_back(static_cast<char>(c == kTab && run.flags.inside_quotes == 0 ? kBlank : c));
      if (c == kLineFeed) {
        line_start = true;
        ++run.source.normalised_line_count;
        ++newlines_passed;
      }
    }
    if (newlines_passed == source_newline_count) {
      close_output(true);
      return code::normalised;
    }
  }
  close_output(true);
  return code::normalised;
}
