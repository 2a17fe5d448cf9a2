#include "script/normalise.h"

#include <algorithm>
#include <array>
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
constexpr std::array<bool, 256> kExamined = [] {
  std::array<bool, 256> examined{};
  for (unsigned char c : {kQuote, kSlash, kFullWidthLead, kHash, kTab, kLineFeed}) {
    examined[c] = true;
  }
  return examined;
}();

// The kept text, written through a cursor. The vector is reserved once for the longest text the pass
// can keep (every byte, then LF and NUL); its size runs ahead of the cursor in zero-filled steps, so a
// byte costs no push_back and no page of the reserve is touched before the text reaches it.
struct Output {
  std::vector<char>& text;
  std::size_t used = 0;
};

constexpr std::size_t kOutputStep = 64 * 1024;

// The bytes that can be written behind the cursor without making room.
std::size_t room(const Output& out) { return out.text.size() - out.used; }

void grow_output(Output& out, std::size_t n) {
  out.text.resize(std::min(out.text.capacity(), out.used + n + kOutputStep));
}

inline void make_room(Output& out, std::size_t n) {
  if (room(out) < n) {
    grow_output(out, n);
  }
}

void put(Output& out, char c) {
  make_room(out, 1);
  out.text[out.used++] = c;
}

// Copies the bytes from `at` up to the first examined one (or the end) and returns where it stopped.
std::size_t copy_plain_run(Output& out, const unsigned char* bytes, std::size_t at, std::size_t size) {
  for (;;) {
    make_room(out, 1);
    const std::size_t limit = std::min(size, at + room(out));
    char* const start = out.text.data() + out.used;
    char* cursor = start;
    while (at < limit && !kExamined[bytes[at]]) {
      *cursor++ = static_cast<char>(bytes[at++]);
    }
    out.used += static_cast<std::size_t>(cursor - start);
    if (at < limit || at == size) {
      return at;
    }
  }
}

}  // namespace

std::uint8_t toggle_quote(CompilerFlags& flags) {
  flags.inside_quotes = flags.inside_quotes == 0 ? 1 : 0;
  return flags.inside_quotes;
}

MessageCode normalise_source(std::span<const unsigned char> source, std::int32_t source_newline_count,
                             ScriptRun& run) {
  std::vector<char>& text = run.source.normalised_text;
  text.clear();
  text.reserve(source.size() + 2);
  Output out{text};
  auto close_output = [&out](bool with_line_feed) {
    if (with_line_feed) {
      put(out, '\n');
    }
    put(out, '\0');
    out.text.resize(out.used);
  };
  const unsigned char* const bytes = source.data();
  const std::size_t size = source.size();
  bool line_start = true;
  std::int32_t newlines_passed = 0;
  for (std::size_t at = 0; at < size; ++at) {
    unsigned char c = bytes[at];
    // With a line feed still to come, only one can end the pass; so a leading blank is dropped at
    // once, and a run of bytes that none of the steps below looks at is copied in one piece.
    if (source_newline_count > 0) {
      if (line_start && c == kBlank) {
        continue;
      }
      if (!kExamined[c]) {
        line_start = false;
        at = copy_plain_run(out, bytes, at, size);
        if (at == size) {
          break;
        }
        c = bytes[at];
      }
    }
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
      put(out, static_cast<char>(c == kTab && run.flags.inside_quotes == 0 ? kBlank : c));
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
