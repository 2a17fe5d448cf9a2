#include "script/normalise.h"

#include <cstring>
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

// The bytes that a step of the pass may treat otherwise than by copying them.
bool is_examined(unsigned char c) {
  return c == kQuote || c == kSlash || c == kFullWidthLead || c == kHash || c == kTab || c == kLineFeed;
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
  const unsigned char* const bytes = source.data();
  const std::size_t size = source.size();
  bool line_start = true;
  std::int32_t newlines_passed = 0;
  for (std::size_t at = 0; at < size; ++at) {
    if (!line_start && source_newline_count > 0) {
      // Inside a line, a byte that none of the steps below looks at is copied as it is, and only an LF
      // can end the pass; so a run of such bytes goes out in one piece.
      std::size_t run_end = at;
      while (run_end < size && !is_examined(bytes[run_end])) {
        ++run_end;
      }
      const char* const plain = reinterpret_cast<const char*>(bytes);
      out.insert(out.end(), plain + at, plain + run_end);
      at = run_end;
      if (at == size) {
        break;
      }
    }
    unsigned char c = bytes[at];
    // The byte behind the text is the one read_text leaves unwritten; it is read as a NUL.
    auto next = [bytes, size, &at]() -> unsigned char { return at + 1 < size ? bytes[at + 1] : 0; };
    if (c == kQuote) {
      toggle_quote(run.flags);
    }
    if (c == kSlash && next() == kSlash && run.flags.inside_quotes == 0) {
      // A comment: skip to the line's LF, which is then handled like any other byte.
      const void* line_feed = std::memchr(bytes + at, kLineFeed, size - at);
      if (line_feed == nullptr) {
        break;
      }
      at = static_cast<std::size_t>(static_cast<const unsigned char*>(line_feed) - bytes);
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
