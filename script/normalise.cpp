#include "script/normalise.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include "base/scan.h"

namespace {

constexpr unsigned char kQuote = '"';
constexpr unsigned char kSlash = '/';
constexpr unsigned char kHash = '#';
constexpr unsigned char kBlank = ' ';
constexpr unsigned char kTab = '\t';
constexpr unsigned char kLineFeed = '\n';
constexpr unsigned char kFullWidthLead = 0x81;  // the full-width space is 0x81 0x40
constexpr unsigned char kFullWidthTrail = 0x40;

// The name of a "#" code: from the "#" up to the first tab, blank, comma or LF, or the end of the text.
std::string_view hash_code_name(const unsigned char* at, const unsigned char* last) {
  const unsigned char* end = at;
  while (end < last && *end != kTab && *end != kBlank && *end != ',' && *end != kLineFeed) {
    ++end;
  }
  return std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at));
}

// The bytes that a step of the pass may treat otherwise than by copying them.
constexpr std::array<bool, 256> kExamined = [] {
  std::array<bool, 256> examined{};
  for (unsigned char c : {kQuote, kSlash, kFullWidthLead, kHash, kTab, kLineFeed}) {
    examined[c] = true;
  }
  return examined;
}();

#ifdef EVCONV_SSE2
// The bits set in a mask of sixteen, counted in the register (a target without a population count
// instruction would otherwise call a library routine for it).
std::int32_t bits_set(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0F0Fu;
  return static_cast<std::int32_t>((mask + (mask >> 8)) & 0x1Fu);
}

// Bit i set where byte i of the sixteen is `c`.
unsigned byte_mask(__m128i bytes, unsigned char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c)))));
}

// Bit i set where byte i of the sixteen is one that a step examines.
unsigned examined_mask(__m128i bytes) {
  __m128i found = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(kQuote)));
  for (const unsigned char c : {kSlash, kFullWidthLead, kHash, kTab, kLineFeed}) {
    found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(c))));
  }
  return static_cast<unsigned>(_mm_movemask_epi8(found));
}
#endif

// Copies the bytes from `at` (kept, and not at a line's start) up to the first examined one or `end`
// and returns where it stopped. `whole_lines` tells that an LF ends the bytes before `end`, which stops
// every run before it; then the copy goes sixteen bytes at a time, and a piece whose only examined
// bytes are LFs, none of them followed in the piece by a byte that a line's start drops, is copied
// whole with its lines counted in `lines` (the steps would keep every byte of it). The pieces are
// stored whole: the kept text never runs ahead of the source, so bytes stored past the copy land inside
// the buffer and are written over by what follows.
const unsigned char* copy_plain_run(const unsigned char* at, const unsigned char* end,
                                    const unsigned char* last, bool whole_lines, char*& out,
                                    std::int32_t& lines) {
#ifdef EVCONV_SSE2
  if (whole_lines) {
    for (; last - at >= 16; at += 16, out += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      const unsigned examined = examined_mask(bytes);
      if (examined == 0) {
        continue;
      }
      const unsigned line_feeds = byte_mask(bytes, kLineFeed);
      if (examined == line_feeds && end - at >= 16) {
        const unsigned dropped = line_feeds | byte_mask(bytes, kBlank) | byte_mask(bytes, kTab);
        if (((line_feeds << 1) & dropped & 0xFFFFu) == 0) {
          if ((line_feeds & 0x8000u) == 0) {
            lines += bits_set(line_feeds);
            continue;
          }
          // The piece's last LF begins a line in the next piece: it is left to the caller.
          lines += bits_set(line_feeds & 0x7FFFu);
          out += 15;
          return at + 15;
        }
      }
      const int plain = std::countr_zero(examined);
      out += plain;
      return at + plain;
    }
  }
#else
  static_cast<void>(last);
  static_cast<void>(whole_lines);
  static_cast<void>(lines);
#endif
  while (at < end && !kExamined[*at]) {
    *out++ = static_cast<char>(*at++);
  }
  return at;
}

// The pass over the bytes [at, end) of a text that goes on to `last`; `end` is the end of a line, or
// of the one byte looked at in a text without LF. The kept bytes go to `out`. Returns 9, or 115 or 117
// (with its log lines) where a full-width space or a "#" code stops the pass.
MessageCode normalise_lines(const unsigned char* at, const unsigned char* end, const unsigned char* last,
                            ScriptRun& run, char*& kept) {
  // The cursor and the line count stay local until the pass returns: a store through the cursor could
  // otherwise be any byte of the run, and every check would load them again.
  char* out = kept;
  std::int32_t lines = 0;
  const auto finish = [&](MessageCode code) {
    kept = out;
    run.source.normalised_line_count += lines;
    return code;
  };
  const bool whole_lines = at < end && end[-1] == kLineFeed;
  bool line_start = true;
  for (; at < end; ++at) {
    unsigned char c = *at;
    if (line_start) {
      // A blank, tab or LF before the first kept byte of a line is dropped.
      while (c == kBlank || c == kTab || c == kLineFeed) {
        if (++at == end) {
          return finish(code::normalised);
        }
        c = *at;
      }
    }
    if (!kExamined[c]) {
      // A run of bytes that none of the steps below looks at is copied in one piece.
      line_start = false;
      at = copy_plain_run(at, end, last, whole_lines, out, lines);
      if (at == end) {
        break;
      }
      c = *at;
      if (c == kLineFeed) {
        // The usual end of a run: a line's LF, which no step but the copy applies to.
        *out++ = static_cast<char>(kLineFeed);
        line_start = true;
        ++lines;
        continue;
      }
    }
    // The byte behind the text is the one read_text leaves unwritten; it is read as a NUL.
    const unsigned char next = at + 1 < last ? at[1] : 0;
    if (c == kQuote) {
      toggle_quote(run.flags);
    }
    if (c == kSlash && next == kSlash && run.flags.inside_quotes == 0) {
      // A comment: skip to the line's LF, which is then handled like any other byte.
      const void* line_feed = std::memchr(at, kLineFeed, static_cast<std::size_t>(end - at));
      if (line_feed == nullptr) {
        break;
      }
      at = static_cast<const unsigned char*>(line_feed);
      c = kLineFeed;
      if (line_start) {
        continue;
      }
    }
    if (run.flags.inside_quotes == 0 && c == kFullWidthLead && next == kFullWidthTrail) {
      return finish(code::full_width_space);
    }
    if (run.flags.inside_quotes == 0 && c == kHash) {
      log_line(run.diag, "定義ファイルで定義されていないコードが書かれています。");
      log_line(run.diag, hash_code_name(at, last));
      return finish(code::undefined_hash_code);
    }
    line_start = false;
    *out++ = static_cast<char>(c == kTab && run.flags.inside_quotes == 0 ? kBlank : c);
    if (c == kLineFeed) {
      line_start = true;
      ++lines;
    }
  }
  return finish(code::normalised);
}

// Ends the kept text after a pass: with its closing LF when the pass went through, then a NUL.
MessageCode close_kept_text(NormalisedSource& source, char* out, MessageCode code) {
  if (code == code::normalised) {
    *out++ = '\n';
  }
  *out++ = '\0';
  source.normalised_text.resize(static_cast<std::size_t>(out - source.normalised_text.data()));
  return code;
}

// A text without LF as read_text would store it (its bytes, then filler up to the file's size, read as
// 0xFF), of which the pass looks at the first byte only. Of the filler it needs only what a "#" code's
// name runs on into when nothing in the text ends it: the byte behind the first one is compared with
// "/" and 0x40 only, which a filler byte and the NUL read past the end both fail alike. The text is in
// `blocks`, which gets that filler behind it; nothing else is copied.
MessageCode normalise_without_line_feed(TextBlocks& blocks, std::int32_t source_length, ScriptRun& run) {
  const std::size_t length = blocks.length;
  const unsigned char* const bytes = blocks.text.data();
  std::size_t stored = length;
  if (length > 0 && bytes[0] == kHash && hash_code_name(bytes, bytes + length).size() == length) {
    stored = std::max(length, static_cast<std::size_t>(std::max(source_length, 0)));
    if (blocks.text.size() < stored) {
      grow_buffer(blocks.text, stored, length);
    }
    std::fill(blocks.text.begin() + static_cast<std::ptrdiff_t>(length),
              blocks.text.begin() + static_cast<std::ptrdiff_t>(stored), 0xFF);
  }
  return normalise_source(std::span<const unsigned char>(blocks.text.data(), stored), 0, run);
}

}  // namespace

std::uint8_t toggle_quote(CompilerFlags& flags) {
  flags.inside_quotes = flags.inside_quotes == 0 ? 1 : 0;
  return flags.inside_quotes;
}

MessageCode normalise_source(std::span<const unsigned char> source, std::int32_t source_newline_count,
                             ScriptRun& run) {
  // The kept text is never longer than the source, its closing LF and NUL: the buffer is made that long
  // at once (without touching its pages) and written through a cursor.
  auto& text = run.source.normalised_text;
  text.resize(source.size() + 2);
  char* out = text.data();
  const unsigned char* const bytes = source.data();
  const unsigned char* const last = bytes + source.size();
  // The pass stops after the LF whose number is the text's count of LFs, that is after its last LF; in
  // a text without any LF, after its first byte.
  const unsigned char* const end = source_newline_count == 0 ? bytes + std::min<std::size_t>(source.size(), 1)
                                                             : after_last_line_feed(bytes, last);
  const MessageCode code = normalise_lines(bytes, end, last, run, out);  // moves `out` on
  return close_kept_text(run.source, out, code);
}

MessageCode normalise_stream(Stream& input, std::int32_t source_length, ScriptRun& run,
                             std::size_t block_size) {
  // Room for the kept text, which is never longer than the source, a sixteen-byte store behind it and
  // the closing LF and NUL; it only grows for a file that has grown since its size was taken.
  constexpr std::size_t kRoomBehind = 16 + 2;
  auto& text = run.source.normalised_text;
  text.resize(static_cast<std::size_t>(std::max(source_length, 0)) + kRoomBehind);
  std::size_t used = 0;
  TextBlocks blocks;
  blocks.block_size = block_size;
  blocks.expected_size = static_cast<std::size_t>(std::max(source_length, 0));
  bool line_feed_seen = false;
  char* out = text.data();
  const MessageCode code = read_lines_in_blocks(
      input, blocks, code::normalised, line_feed_seen,
      [&](const unsigned char* begin, const unsigned char* lines_end, const unsigned char* stop) {
        const std::size_t room = used + static_cast<std::size_t>(lines_end - begin) + kRoomBehind;
        if (text.size() < room) {
          grow_buffer(text, std::max(room, text.size() + text.size() / 2), used);
        }
        out = text.data() + used;
        const MessageCode pass = normalise_lines(begin, lines_end, stop, run, out);
        used = static_cast<std::size_t>(out - text.data());
        return pass;
      });
  if (code != code::normalised) {
    return close_kept_text(run.source, out, code);
  }
  if (!line_feed_seen) {
    return normalise_without_line_feed(blocks, source_length, run);
  }
  // The bytes after the last LF are not looked at.
  return close_kept_text(run.source, text.data() + used, code::normalised);
}
