#include "filter/filter_csv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "base/file_io.h"
#include "base/numbers.h"
#include "base/scan.h"
#include "filter/area_file.h"

#ifdef EVCONV_SSE2
#include <tmmintrin.h>
#endif

// With SSE2 (see base/scan.h), plain rows (script rows and filter rows of up to eight digits a column)
// are read from the masks of their first 32 bytes; the byte reader below reads the rows the vector
// reading leaves, and every row in a build without vector paths.

namespace {

constexpr std::int32_t kScriptColumnsRead = 3;
// No more digits than these can reach the limits of the signed 32-bit range.
constexpr std::ptrdiff_t kPlainDigits = 9;
// The bytes from a row's start that the vector reading may look at.
// The bytes from a row's start that the vector reading may look at: the masks of 32, and a word of eight
// from the start of a column that begins among them.
constexpr std::ptrdiff_t kVectorRowReadable = 40;

// The reader walks rows that all end in an LF (a text without any LF gets one behind its last byte), so
// no column, and no number read from one, runs past its row. Only a row's first five columns are ever
// read, so the columns after the sixth are dropped with the rest of the row.
//
// The table is read with the CRs before its LFs kept: a CR LF ends a row as an LF does. Where a column
// is read up to the row's end, the CR is a trailing byte that no number includes, so the values are
// those of the translated text; only an empty row needs looking at twice.

// A column read from its first byte: its value, and the comma or LF that ends it.
struct Column {
  std::int32_t value = 0;
  const unsigned char* end = nullptr;
};

// Blanks, a sign, more than nine digits or other bytes: the standard conversion, over the column alone,
// as a value read from the column's first byte stops at its comma or at the row's end all the same.
Column read_unusual_column(const unsigned char* start) {
  const unsigned char* end = start;
  while (*end != ',' && *end != '\n') {
    ++end;
  }
  return {decimal_value(
              std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(end - start))),
          end};
}

inline Column read_column(const unsigned char* start) {
  const unsigned char* at = start;
  std::uint32_t value = 0;
  for (std::uint32_t digit = 0; (digit = static_cast<std::uint32_t>(*at) - '0') < 10; ++at) {
    value = value * 10 + digit;  // wraps beyond nine digits, where the value is read again
  }
  if (at - start <= kPlainDigits) {  // digits only, or an empty column: 0
    if (*at == ',' || *at == '\n') {
      return {static_cast<std::int32_t>(value), at};
    }
    if (*at == '\r' && at[1] == '\n') {
      return {static_cast<std::int32_t>(value), at + 1};
    }
  }
  return read_unusual_column(start);
}

// A row that holds nothing: an LF alone, or a CR LF.
inline bool empty_row(const unsigned char* at) { return at[0] == '\n' || (at[0] == '\r' && at[1] == '\n'); }

// Script row: script ID, trigger type, priority; a column the row does not have reads as 0.
struct ScriptRowRead {
  ScriptRow row;
  const unsigned char* end = nullptr;  // the comma or LF after the last column read
};

inline ScriptRowRead read_script_row(const unsigned char* start) {
  std::array<std::int32_t, kScriptColumnsRead> values{};
  const unsigned char* at = start;
  for (std::size_t column = 0;; ++column) {
    const Column value = read_column(at);
    values[column] = value.value;
    if (column + 1 == kScriptColumnsRead || *value.end == '\n') {
      return {{.script_id = values[0], .trigger_type = values[1], .priority = values[2]}, value.end};
    }
    at = value.end + 1;
  }
}

// Filter row: (empty), kind, three values. No end when its second or third value is missing: the row has
// fewer than five columns, or its fourth or fifth column is empty before a comma.
struct FilterRowRead {
  Filter filter;
  const unsigned char* end = nullptr;  // the comma or LF after the third value
};

inline FilterRowRead read_filter_row(const unsigned char* start) {
  FilterRowRead read;
  const Column kind = read_column(start + 1);
  if (*kind.end != ',') {
    return read;
  }
  const Column first = read_column(kind.end + 1);
  if (*first.end != ',' || first.end[1] == ',') {
    return read;
  }
  const Column second = read_column(first.end + 1);
  if (*second.end != ',' || second.end[1] == ',') {
    return read;
  }
  const Column third = read_column(second.end + 1);
  read.filter = {.kind = static_cast<std::uint8_t>(kind.value),
                 .values = {static_cast<std::uint16_t>(first.value), static_cast<std::uint16_t>(second.value),
                            static_cast<std::uint16_t>(third.value)}};
  read.end = third.end;
  return read;
}

// The LF that ends a row, from the comma or LF after the last column read.
inline const unsigned char* row_end(const unsigned char* at, const unsigned char* rows_end) {
  if (*at == '\n') {
    return at;
  }
  return static_cast<const unsigned char*>(std::memchr(at, '\n', static_cast<std::size_t>(rows_end - at)));
}

#ifdef EVCONV_SSE2
// The bytes of sixteen that are `byte`, bit i for byte i.
inline unsigned mask_of(__m128i bytes, char byte) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}

// The bytes that are digits, bit i for byte i.
inline unsigned digits_of(__m128i bytes) {
  // A digit's byte, moved by 0x50, is one of the ten lowest signed byte values.
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(0x50)), _mm_set1_epi8(-118))));
}

// Where the row at `start` whose first LF is at `line_feed`, after its first byte, ends: at the CR
// directly before the LF, if there is one.
inline unsigned row_end_at(const unsigned char* start, unsigned line_feed) {
  return line_feed - (start[line_feed - 1] == '\r' ? 1 : 0);
}

// The row's separators: its commas before its end, at `end`, and the end itself.
inline std::uint64_t separators_to(std::uint64_t commas, unsigned end) {
  const std::uint64_t before_end = (std::uint64_t{1} << end) - 1;
  return (commas & before_end) | (before_end + 1);
}

// The value of a column of one to eight digits that begins at `start`, `length` of them; the eight
// bytes from `start` must be readable.
inline std::uint32_t plain_column_value(const unsigned char* start, unsigned length) {
  // The digits from the first byte on, their values in the low bytes; the bytes behind them (whatever a
  // subtraction that borrows makes of them) are shifted out, so the last digit stands in the top byte.
  std::uint64_t digits = 0;
  std::memcpy(&digits, start, sizeof digits);
  digits = (digits - 0x3030303030303030u) << 8 * (8 - length);
  // Pairs of digits, then fours, then the eight, each the higher part times its weight and the lower.
  digits = (digits * 10 + (digits >> 8)) & 0x00FF00FF00FF00FFu;
  digits = (digits * 100 + (digits >> 16)) & 0x0000FFFF0000FFFFu;
  return static_cast<std::uint32_t>(digits * 10000 + (digits >> 32));
}

// The masks of a row's first 32 bytes (two loads of sixteen), bit i for byte i.
struct RowMasks {
  std::uint64_t separators = 0;  // the commas before the row's end and its end (the LF, or the CR of a
                                 // CR LF); bit 32 when the row does not end among the bytes
  std::uint64_t digits = 0;
  unsigned line_feed = 32;  // the row's LF, or 32
};

inline RowMasks row_masks(const unsigned char* start) {
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + 16));
  const std::uint64_t commas = mask_of(low, ',') | mask_of(high, ',') << 16;
  const unsigned line_feeds = mask_of(low, '\n') | mask_of(high, '\n') << 16;
  RowMasks masks;
  masks.digits = digits_of(low) | digits_of(high) << 16;
  if (line_feeds != 0) {
    masks.line_feed = static_cast<unsigned>(std::countr_zero(line_feeds));
  }
  masks.separators = separators_to(commas, masks.line_feed == 32 ? 32 : row_end_at(start, masks.line_feed));
  return masks;
}

// The places of the separators that end a plain script row's first three columns: a plain row has one
// to eight digits in each of them, and the separator after the third lies among the row's first 32
// bytes. False for any other row.
inline bool plain_script_columns(const RowMasks& masks, std::array<unsigned, kScriptColumnsRead>& ends) {
  constexpr std::uint64_t kNone = std::uint64_t{1} << 40;
  std::uint64_t separators = masks.separators;
  unsigned lengths = 0;  // each column's length less one, all of them together
  unsigned start = 0;
  for (unsigned& end : ends) {
    end = static_cast<unsigned>(std::countr_zero(separators | kNone));
    separators &= separators - 1;
    lengths |= end - start - 1;
    start = end + 1;
  }
  const unsigned last = ends.back();
  if (last >= 32 || lengths >= 8) {
    return false;
  }
  const std::uint64_t columns = (std::uint64_t{1} << last) - 1;
  return ((masks.digits | masks.separators) & columns) == columns;
}

// A plain script row: its first three columns hold one to eight digits each. What it reads is what
// read_script_row reads. kVectorRowReadable bytes from `start` must be readable. No end for any other
// row.
inline ScriptRowRead read_plain_script_row(const unsigned char* start) {
  ScriptRowRead read;
  if (*start == '\n') {
    return read;  // an empty row, which has no end to look behind
  }
  const RowMasks masks = row_masks(start);
  std::array<unsigned, kScriptColumnsRead> ends{};
  if (!plain_script_columns(masks, ends)) {
    return read;
  }
  read.row = {
      .script_id = static_cast<std::int32_t>(plain_column_value(start, ends[0])),
      .trigger_type =
          static_cast<std::int32_t>(plain_column_value(start + ends[0] + 1, ends[1] - ends[0] - 1)),
      .priority = static_cast<std::int32_t>(plain_column_value(start + ends[1] + 1, ends[2] - ends[1] - 1))};
  read.end = start + (masks.line_feed < 32 ? masks.line_feed : ends[2]);
  return read;
}

// A plain filter row is ",kind,value,value,value" with up to three digits in its kind and up to six in
// each value, ended by its LF (or CR LF) or by a comma before further columns: the kind, the first value
// and, at the row's end, the last value may be empty; the second value, which the reader refuses empty,
// has at least one digit. Its shape is the lengths of its four columns, less the shortest, each column a
// digit of its own base (the kind's lowest); its separators are its leading comma and the bytes that end
// its columns, bit i for byte i.
struct ColumnLengths {
  unsigned shortest = 0;
  unsigned count = 0;  // of the lengths from the shortest on
};
constexpr std::array<ColumnLengths, 4> kColumnLengths{{{0, 4}, {0, 7}, {1, 6}, {0, 7}}};
constexpr unsigned kShapes = 4 * 7 * 6 * 7;

constexpr std::array<unsigned, 4> column_lengths(unsigned shape) {
  std::array<unsigned, 4> lengths{};
  for (std::size_t column = 0; column < lengths.size(); ++column) {
    lengths[column] = kColumnLengths[column].shortest + shape % kColumnLengths[column].count;
    shape /= kColumnLengths[column].count;
  }
  return lengths;
}

constexpr std::uint64_t separators_of(unsigned shape) {
  std::uint64_t separators = 1;
  unsigned place = 0;
  for (const unsigned length : column_lengths(shape)) {
    place += length + 1;
    separators |= std::uint64_t{1} << place;
  }
  return separators;
}

// A multiplier under which the separators of the shapes fall in as many different slots of 16384 (found
// by trying random odd numbers; every_shape_has_its_slot checks it).
constexpr std::uint64_t kSlotMultiplier = 0xe42cf2b8766994c9;
constexpr unsigned kSlotBits = 14;

constexpr unsigned slot_of(std::uint64_t separators) {
  return static_cast<unsigned>(separators * kSlotMultiplier >> (64 - kSlotBits));
}

// What a plain row of one shape needs: the places in its first 32 bytes that the kind and the first
// value (`first_pair`) and the other two values (`second_pair`) are gathered from, column c's digits in
// bytes 8c to 8c+7 of the pair (its last digit in the last, kZeroByte in front of its first); its
// separators; and the gathered bytes that hold a digit, bit i for byte i of the two pairs.
struct alignas(16) RowShape {
  std::array<std::uint8_t, 16> first_pair{};
  std::array<std::uint8_t, 16> second_pair{};
  std::uint64_t separators = 0;
  std::uint32_t digit_bytes = 0;
  bool last_empty = false;  // a row whose columns go on behind the last value is refused then
};

struct RowShapes {
  std::array<RowShape, kShapes> shapes{};
  std::array<std::uint16_t, std::size_t{1} << kSlotBits> by_slot{};  // a shape in the slot of its separators
};

constexpr std::uint8_t kZeroByte = 0x80;

constexpr RowShapes make_row_shapes() {
  RowShapes table{};
  for (unsigned shape = 0; shape < kShapes; ++shape) {
    RowShape& row = table.shapes[shape];
    unsigned start = 1;  // behind the row's comma
    unsigned byte = 0;
    for (const unsigned length : column_lengths(shape)) {
      for (unsigned place = 0; place < 8; ++place, ++byte) {
        std::uint8_t& source = byte < 16 ? row.first_pair[byte] : row.second_pair[byte - 16];
        source = kZeroByte;
        if (place >= 8 - length) {
          source = static_cast<std::uint8_t>(start + place - (8 - length));
          row.digit_bytes |= 1u << byte;
        }
      }
      start += length + 1;
    }
    row.separators = separators_of(shape);
    row.last_empty = column_lengths(shape)[3] == 0;
    table.by_slot[slot_of(row.separators)] = static_cast<std::uint16_t>(shape);
  }
  return table;
}

constexpr RowShapes kRowShapes = make_row_shapes();

constexpr bool every_shape_has_its_slot() {
  for (unsigned shape = 0; shape < kShapes; ++shape) {
    if (kRowShapes.by_slot[slot_of(separators_of(shape))] != shape) {
      return false;
    }
  }
  return true;
}
static_assert(every_shape_has_its_slot());

// The shape whose separators a row's are, or none.
inline const RowShape* shape_of(std::uint64_t separators) {
  const RowShape& shape = kRowShapes.shapes[kRowShapes.by_slot[slot_of(separators)]];
  return shape.separators == separators ? &shape : nullptr;
}

// The separators up to and with the fifth: those of a row's first five columns.
inline std::uint64_t first_five(std::uint64_t separators) {
  std::uint64_t rest = separators;
  for (int i = 0; i < 5; ++i) {
    rest &= rest - 1;
  }
  return separators ^ rest;
}

inline __m128i places_of(const std::array<std::uint8_t, 16>& places) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(places.data()));
}

// The bytes that `places` (of 32 bytes) gathers from `low` and `high`, the row's two sixteens.
[[gnu::target("ssse3")]] inline __m128i gather(__m128i low, __m128i high, __m128i places) {
  // A place of the high sixteen has bit 4 set: that bit, moved to bit 7, makes the low shuffle give a
  // zero, and its absence the high one.
  const __m128i high_bit = _mm_set1_epi8(0x10);
  const __m128i in_high = _mm_slli_epi16(_mm_and_si128(places, high_bit), 3);
  const __m128i in_low = _mm_slli_epi16(_mm_andnot_si128(places, high_bit), 3);
  return _mm_or_si128(_mm_shuffle_epi8(low, _mm_or_si128(places, in_high)),
                      _mm_shuffle_epi8(high, _mm_or_si128(places, in_low)));
}

// The numbers of two columns of eight bytes each, gathered as digits with zero bytes in front: each
// column's first four digits and its last four as numbers of 32 bits.
[[gnu::target("ssse3")]] inline __m128i numbers_of_fours(__m128i digits) {
  const __m128i values = _mm_subs_epu8(digits, _mm_set1_epi8('0'));
  return _mm_madd_epi16(_mm_maddubs_epi16(values, _mm_set1_epi16(0x010A)), _mm_set1_epi32(0x00010064));
}

// Where the columns of a filter row of any other shape that the byte reader reads as digits lie, for
// gather: its kind and first value (`first_places`), its other two values (`second_places`), each column
// as the digits it begins with, up to eight of them. Such a row has a kind and a first value of no digits
// or some, then text that is no digit; a second value of at least one byte; a last value that is empty
// only at the row's end; no column that begins with any other byte; and its five columns among the first
// 32 bytes. `end` is the comma or row end behind the last value, or null for any other row.
struct AnyRowPlaces {
  __m128i first_places;
  __m128i second_places;
  const unsigned char* end = nullptr;
};

// Byte j of the lanes of a column that begins at `start` and whose number is its first `digits` bytes:
// the row's byte start + digits - 8 + j, none (bit 7 set) in front of the column's start.
[[gnu::target("ssse3")]] inline __m128i column_places(unsigned first_start, unsigned first_digits,
                                                      unsigned second_start, unsigned second_digits) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
  const auto lane = [](unsigned byte) { return static_cast<long long>((byte & 0xFF) * kEveryByte); };
  const __m128i places = _mm_add_epi8(
      _mm_set_epi64x(lane(second_start + second_digits - 8), lane(first_start + first_digits - 8)),
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i starts = _mm_set_epi64x(lane(second_start), lane(first_start));
  return _mm_or_si128(places, _mm_cmpgt_epi8(starts, places));
}

[[gnu::target("ssse3")]] inline AnyRowPlaces any_row_places(const unsigned char* at,
                                                            std::uint64_t separators_mask,
                                                            std::uint64_t digits_mask) {
  constexpr std::uint64_t kNone = std::uint64_t{1} << 40;
  const unsigned row_end = 63 - static_cast<unsigned>(std::countl_zero(separators_mask));
  const std::uint64_t no_digits = ~digits_mask;
  std::uint64_t separators = separators_mask & (separators_mask - 1);  // behind the leading comma
  std::array<unsigned, 4> starts{};
  std::array<unsigned, 4> digits{};
  unsigned start = 1;
  unsigned end = 0;
  bool plain = true;
  for (std::size_t column = 0; column < 4; ++column) {
    end = static_cast<unsigned>(std::countr_zero(separators | kNone));
    separators &= separators - 1;
    const unsigned length = end - start;
    const unsigned run = std::min(static_cast<unsigned>(std::countr_zero(no_digits >> start)), length);
    plain = plain && run <= 8 && (run > 0 || length == 0);
    starts[column] = start;
    digits[column] = run;
    start = end + 1;
  }
  // The kind and the first two values end at commas, the second value is not empty, and the last value
  // is empty only at the row's end.
  const unsigned second_end = starts[3] - 1;
  plain = plain && end < 32 && second_end < row_end && starts[3] > starts[2] + 1 &&
          (end > starts[3] || end == row_end);
  AnyRowPlaces places;
  if (plain) {
    places.first_places = column_places(starts[0], digits[0], starts[1], digits[1]);
    places.second_places = column_places(starts[2], digits[2], starts[3], digits[3]);
    places.end = at + end;
  }
  return places;
}

// Stores at `to` the filter of the kind and first value gathered in `first_pair` and the other two values in
// `second_pair`: each column as the upper four digits times 10000 and the lower four; then the kind's low
// byte and the low two bytes of each value.
[[gnu::target("ssse3")]] inline void store_gathered(__m128i first_pair, __m128i second_pair,
                                                    unsigned char* to) {
  const __m128i fours = _mm_packs_epi32(numbers_of_fours(first_pair), numbers_of_fours(second_pair));
  const __m128i numbers = _mm_madd_epi16(fours, _mm_set1_epi32(0x00012710));
  const __m128i filter = _mm_shuffle_epi8(
      numbers, _mm_setr_epi8(0, 4, 5, 8, 9, 12, 13, -128, -128, -128, -128, -128, -128, -128, -128, -128));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), filter);
}

// Stores at `to` the filter of a row at `at` of none of the table's shapes that the byte reader reads as
// digits (empty columns, wider values, text after a number); gives the row after it, or null for any
// other row, which is left to the byte reader. kVectorRowReadable bytes from `at` must be readable.
[[gnu::target("ssse3"), gnu::noinline]] const unsigned char* store_any_row(const unsigned char* at,
                                                                           const unsigned char* rows_end,
                                                                           unsigned char* to) {
  const RowMasks masks = row_masks(at);
  const AnyRowPlaces places = any_row_places(at, masks.separators, masks.digits);
  if (places.end == nullptr) {
    return nullptr;
  }
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  store_gathered(gather(low, high, places.first_places), gather(low, high, places.second_places), to);
  // A last value at the row's end ends at its LF, or at the CR before it.
  return places.end == at + masks.line_feed - (*places.end == '\r' ? 1 : 0)
             ? at + masks.line_feed + 1
             : row_end(places.end, rows_end) + 1;
}

// Stores the filter rows of the table's shapes from `at` on, one after another, each with the
// kVectorRowReadable bytes from its start readable (up to `last_start`) and while the image's length is
// at most `last_length`; returns the first row not stored. What is stored for a row is what
// read_filter_row reads from it.
[[gnu::target("ssse3")]] inline const unsigned char* store_rows_of_shapes(
    const unsigned char* at, const unsigned char* last_start, const unsigned char* rows_end,
    unsigned char* image, std::size_t& image_length, std::size_t last_length) {
  std::size_t length = image_length;
  while (at <= last_start && length <= last_length && *at == ',') {
    const RowMasks masks = row_masks(at);
    const RowShape* shape = shape_of(masks.separators);
    const unsigned char* next = at + masks.line_feed + 1;
    if (shape == nullptr) {
      // Columns behind the fifth, or a row of another shape.
      shape = shape_of(first_five(masks.separators));
      if (shape == nullptr || shape->last_empty) {
        break;
      }
      next = row_end(at + (63 - std::countl_zero(shape->separators)), rows_end) + 1;
    }
    // Both sixteens for every row: whether a row reaches into the second is as good as random in a
    // table of values of every width, and a branch on it would be mispredicted half the time.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    const __m128i first_pair = gather(low, high, places_of(shape->first_pair));
    const __m128i second_pair = gather(low, high, places_of(shape->second_pair));
    if ((digits_of(first_pair) | digits_of(second_pair) << 16) != shape->digit_bytes) {
      break;
    }
    store_gathered(first_pair, second_pair, image + length);
    length += kFilterSize;
    at = next;
  }
  image_length = length;
  return at;
}

// Stores at `to` the filter of a row at `at` of one of the table's shapes but for text behind its last
// value's digits (a note), read by the shape of the row cut there; gives the row after it, or null for
// any other row. kVectorRowReadable bytes from `at` must be readable.
[[gnu::target("ssse3"), gnu::noinline]] const unsigned char* store_row_with_note(
    const unsigned char* at, const unsigned char* rows_end, unsigned char* to) {
  const RowMasks masks = row_masks(at);
  // The separators up to the second value's end, which must be a comma: a fifth separator follows.
  const std::uint64_t five = first_five(masks.separators);
  const std::uint64_t four = five & ~(std::uint64_t{1} << (63 - std::countl_zero(five)));
  if (std::popcount(five) != 5) {
    return nullptr;
  }
  const unsigned last_start = 64 - static_cast<unsigned>(std::countl_zero(four));
  const unsigned cut = last_start + static_cast<unsigned>(std::countr_zero(~masks.digits >> last_start));
  const RowShape* const shape =
      cut > last_start && cut < 32 ? shape_of(four | std::uint64_t{1} << cut) : nullptr;
  if (shape == nullptr) {
    return nullptr;
  }
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
  const __m128i first_pair = gather(low, high, places_of(shape->first_pair));
  const __m128i second_pair = gather(low, high, places_of(shape->second_pair));
  if ((digits_of(first_pair) | digits_of(second_pair) << 16) != shape->digit_bytes) {
    return nullptr;
  }
  store_gathered(first_pair, second_pair, to);
  return masks.line_feed < 32 ? at + masks.line_feed + 1 : row_end(at + cut, rows_end) + 1;
}

// The plain filter rows from `at` on: those of the table's shapes in one loop, each other one that
// store_any_row takes between them (outside that loop, whose registers a call would clobber).
[[gnu::target("ssse3")]] inline const unsigned char* store_plain_rows(
    const unsigned char* at, const unsigned char* last_start, const unsigned char* rows_end,
    unsigned char* image, std::size_t& image_length, std::size_t last_length) {
  for (;;) {
    at = store_rows_of_shapes(at, last_start, rows_end, image, image_length, last_length);
    if (at > last_start || image_length > last_length || *at != ',') {
      return at;
    }
    const unsigned char* next = store_row_with_note(at, rows_end, image + image_length);
    if (next == nullptr) {
      next = store_any_row(at, rows_end, image + image_length);
    }
    if (next == nullptr) {
      return at;
    }
    image_length += kFilterSize;
    at = next;
  }
}
#endif

// Records and logs what the reader refuses; gives its code.
MessageCode refuse_row(FilterRun& run, Diagnostics& diag, const Failure& failure) {
  run.failure = failure;
  log_line(diag, reader_line(failure));
  return failure.code;
}

// The priority is the low 16 bits of its column; above 255 it is set to 255, and the set is counted for
// the line logged once the table has been checked.
std::uint8_t set_priority(FilterRun& run, std::int32_t value) {
  const auto priority = static_cast<std::uint16_t>(value);
  if (priority > 255) {
    ++run.pass.priorities_cut;
    return 255;
  }
  return static_cast<std::uint8_t>(priority);
}

// Places the script row's set: a new group begins where the trigger type rises. A type lower than the
// one before is noted (the first such row only) and refused once every row has been checked; the image
// is not used then.
void group_by_trigger(FilterRun& run, const ScriptRow& row) {
  RowPass& pass = run.pass;
  if (pass.script_rows == 0 || row.trigger_type > run.table.groups.back().trigger_type) {
    begin_group(run, static_cast<std::uint8_t>(row.trigger_type));
  }
  if (pass.script_rows > 0 && pass.script.trigger_type > row.trigger_type && !pass.decrease) {
    pass.decrease = TriggerDecrease{.script_id = row.script_id,
                                    .trigger_type = row.trigger_type,
                                    .previous_id = pass.script.script_id,
                                    .previous_type = pass.script.trigger_type};
  }
}

[[gnu::always_inline]] inline MessageCode take_script_row(FilterRun& run, const ScriptRow& row,
                                                          Diagnostics& diag) {
  RowPass& pass = run.pass;
  if (pass.script_rows == kMaxScriptRows) {
    return refuse_row(run, diag,
                      Failure(code::too_many_script_rows, 0, 0, {row.script_id}, FailureNumbers::reader));
  }
  if (row.trigger_type < 0 || row.trigger_type >= kTriggerTypeCount) {
    return refuse_row(run, diag,
                      Failure(code::trigger_type_out_of_range, 1, 0, {row.script_id, row.trigger_type},
                              FailureNumbers::reader));
  }
  ++run.trigger_type_counts[static_cast<std::size_t>(row.trigger_type)];
  if (pass.script_rows > 0) {
    end_set(run);
  }
  group_by_trigger(run, row);
  begin_set(run, static_cast<std::uint16_t>(row.script_id), set_priority(run, row.priority));
  ++pass.script_rows;
  pass.script = row;
  return code::extraction_done;
}

#ifdef EVCONV_SSE2
// Stores the plain filter rows from `at` on behind the open set, as many as the set's count and the
// image's room allow; `at` is left at the first row not stored. Only rows with the kVectorRowReadable
// bytes from their start before `rows_end` are read.
[[gnu::target("ssse3")]] inline void store_plain_filter_rows(FilterRun& run, const unsigned char*& at,
                                                             const unsigned char* rows_end) {
  const std::int32_t filter_count = run.pass.filter_count;
  const std::size_t room = run.area_image.size() - kLargestRowPiece;
  const std::size_t start = run.image_length;
  if (filter_count >= kMaxFilterRows || start > room) {
    return;
  }
  // While the count stays below its limit: as many rows as are left to it, each adding a filter.
  std::size_t length = start;
  at = store_plain_rows(
      at, rows_end - kVectorRowReadable, rows_end, run.area_image.data(), length,
      std::min(room, start + static_cast<std::size_t>(kMaxFilterRows - filter_count - 1) * kFilterSize));
  run.pass.filter_count = filter_count + static_cast<std::int32_t>((length - start) / kFilterSize);
  run.image_length = length;
}

// The plain rows from `at` on, one after another while each has the kVectorRowReadable bytes from its
// start before `rows_end`: script rows taken, their filter rows stored. Returns with `at` at the first
// row left to the byte reader (a row that is not plain, an empty row, a filter row that the set's count
// or the image's room does not take, or a row too near the end), or with the code of a script row that
// stops the conversion, and its line logged.
[[gnu::target("ssse3")]] MessageCode read_plain_rows(FilterRun& run, const unsigned char*& at,
                                                     const unsigned char* rows_end, Diagnostics& diag) {
  const unsigned char* const last_start = rows_end - kVectorRowReadable;
  while (at <= last_start) {
    if (*at == ',') {
      if (run.pass.script_rows == 0) {
        break;
      }
      make_room_for_row(run);
      const unsigned char* const first = at;
      store_plain_filter_rows(run, at, rows_end);
      if (at == first) {
        break;
      }
      continue;
    }
    const ScriptRowRead read = read_plain_script_row(at);
    if (read.end == nullptr) {
      break;
    }
    make_room_for_row(run);
    if (const MessageCode taken = take_script_row(run, read.row, diag); taken != code::extraction_done) {
      return taken;
    }
    at = row_end(read.end, rows_end) + 1;
  }
  return code::extraction_done;
}
#endif

// The filter rows that follow from `at` on, with the empty rows among them, up to the next script row
// or the end of the rows: each checked and stored behind the open set. The image's length and the
// set's filter count are held here while the rows are read. Returns with `at` at the first row not
// read: a script row, the end, or a filter row that needs more room; or with the code of the row that
// stops the conversion, and its line logged.
[[gnu::always_inline]] inline MessageCode read_filter_rows(FilterRun& run, const unsigned char*& at,
                                                           const unsigned char* rows_end, Diagnostics& diag) {
  unsigned char* const image = run.area_image.data();
  const std::size_t room = run.area_image.size() - kLargestRowPiece;
  std::size_t length = run.image_length;
  std::int32_t filter_count = run.pass.filter_count;
  MessageCode code = code::extraction_done;
  for (; at != rows_end && length <= room; ++at) {
#ifdef EVCONV_SSE2
    if (run.vector_rows && rows_end - at >= kVectorRowReadable) {
      run.image_length = length;
      run.pass.filter_count = filter_count;
      store_plain_filter_rows(run, at, rows_end);
      length = run.image_length;
      filter_count = run.pass.filter_count;
      // A long last row can take the vector reading to the end of the rows.
      if (at == rows_end || length > room) {
        break;
      }
    }
#endif
    if (empty_row(at)) {
      at += *at == '\r' ? 1 : 0;  // onto its LF
      continue;
    }
    if (*at != ',') {
      break;
    }
    const FilterRowRead read = read_filter_row(at);
    if (read.end == nullptr) {
      code = refuse_row(run, diag,
                        Failure(code::missing_filter_values, Failure::kNoParameter, 0, {run.pass.script_rows},
                                FailureNumbers::reader));
      break;
    }
    if (filter_count == kMaxFilterRows) {
      code = refuse_row(run, diag,
                        Failure(code::too_many_filter_rows, Failure::kNoParameter, 0,
                                {run.pass.script.script_id}, FailureNumbers::reader));
      break;
    }
    store_filter(image + length, read.filter);
    length += kFilterSize;
    ++filter_count;
    at = row_end(read.end, rows_end);
  }
  run.image_length = length;
  run.pass.filter_count = filter_count;
  return code;
}

// The rows of [at, rows_end), each ending in an LF, read and checked in order. Empty rows are skipped,
// so a filter row after one still belongs to the script row before it.
MessageCode read_rows(FilterRun& run, const unsigned char* at, const unsigned char* rows_end,
                      Diagnostics& diag) {
  while (at != rows_end) {
#ifdef EVCONV_SSE2
    if (run.vector_rows && rows_end - at >= kVectorRowReadable) {
      if (const MessageCode plain = read_plain_rows(run, at, rows_end, diag);
          plain != code::extraction_done) {
        return plain;
      }
      if (at == rows_end) {
        break;
      }
    }
#endif
    const bool filter_row = *at == ',' || empty_row(at);
    if (run.pass.script_rows == 0 && filter_row) {
      return code::no_script_id;  // the first row has no script ID
    }
    make_room_for_row(run);
    if (filter_row) {
      const MessageCode read = read_filter_rows(run, at, rows_end, diag);
      if (read != code::extraction_done) {
        return read;
      }
      continue;
    }
    const ScriptRowRead read = read_script_row(at);
    const MessageCode taken = take_script_row(run, read.row, diag);
    if (taken != code::extraction_done) {
      return taken;
    }
    at = row_end(read.end, rows_end) + 1;
  }
  return code::extraction_done;
}

// Completes the open set and adds up the block sizes.
void finish_rows(FilterRun& run) {
  if (run.pass.script_rows > 0) {
    end_set(run);
  }
  for (const TriggerGroup& group : run.table.groups) {
    run.table.area_image_length += group.block_size;
  }
}

}  // namespace

std::string reader_line(const Failure& failure) {
  const auto number = [&](std::size_t i) { return std::to_string(failure.number(i)); };
  switch (failure.code) {
    case code::too_many_script_rows:
      return "スクリプトIDが65535個を超えています。65536個目のスクリプトIDは [" + number(0) + "] です。";
    case code::trigger_type_out_of_range:
      return "スクリプトID [" + number(0) + "] のトリガタイプ [" + number(1) + "] が0～9の範囲外です。";
    case code::missing_filter_values:
      return "パラメータが足りません。必ず３つ入れてください。" + number(0) + "個目のスクリプトID？";
    case code::too_many_filter_rows:
      return "スクリプトID [" + number(0) + "] のフィルタが255個を超えています。";
    case code::decreasing_trigger:
      return "トリガータイプの数値が減りました。\nスクリプトID [" + number(0) + "] のトリガタイプ [" +
             number(1) + "] のフィルタセットです。\n直前のスクリプトIDは [" + number(2) +
             "] トリガタイプは [" + number(3) + "] です。";
    default:
      return {};
  }
}

bool vector_rows_available() {
#ifdef EVCONV_SSE2
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

MessageCode extract_filter_rows(FilterRun& run, Stream& input, Diagnostics& diag) {
  log_line(diag, "コメント以外で余分なデータは存在しない。");
  plan_area_image(run);
  TextBlocks& blocks = run.input;
  blocks.keep_crs = true;
  blocks.expected_size = static_cast<std::size_t>(std::max(run.input_size, 0));
  bool any_line_feed = false;
  // Each block's rows up to its last LF; the unfinished row behind it goes in front of the next block.
  const MessageCode checked =
      read_lines_in_blocks(input, blocks, code::extraction_done, any_line_feed,
                           [&](const unsigned char* begin, const unsigned char* rows_end,
                               const unsigned char*) { return read_rows(run, begin, rows_end, diag); });
  if (checked != code::extraction_done) {
    return checked;
  }
  // The bytes after the last LF are no row; a text without any LF is read whole as one. Its 0xFF bytes
  // at the end are no part of it: a whole read stores the end-of-file value 0xFF for every byte that a
  // 0x1A cut off, and the row ends before all of them, the text's own included.
  if (!any_line_feed) {
    std::size_t length = blocks.length;
    while (length > 0 && blocks.text[length - 1] == 0xFF) {
      --length;
    }
    blocks.text[length] = '\n';  // in the room behind the text
    const MessageCode row = read_rows(run, blocks.text.data(), blocks.text.data() + length + 1, diag);
    if (row != code::extraction_done) {
      return row;
    }
  }
  finish_rows(run);
  return code::extraction_done;
}

MessageCode build_filter_table(FilterRun& run, Stream& input, Diagnostics& diag) {
  const MessageCode checked = extract_filter_rows(run, input, diag);
  run.input = {};  // nothing reads the input again
  if (checked != code::extraction_done) {
    return checked;
  }
  if (run.pass.decrease) {
    const TriggerDecrease& decrease = *run.pass.decrease;
    return refuse_row(
        run, diag,
        Failure(code::decreasing_trigger, 1, 0,
                {decrease.script_id, decrease.trigger_type, decrease.previous_id, decrease.previous_type},
                FailureNumbers::reader));
  }
  for (std::int32_t i = 0; i < run.pass.priorities_cut; ++i) {
    log_line(diag,
             LastingText{"優先度が255より大きい数値で設定されています。\nエラー回避のため255に設定します。"});
  }
  log_line(diag, "コンバートデータの作成開始。");
  if (serialise_filter_table(run) == code::output_size_mismatch) {
    return code::output_size_mismatch;
  }
  return code::extraction_done;
}

MessageCode compile_filter_bytes(std::span<const unsigned char> bytes, FilterRun& run, Diagnostics& diag) {
  Stream input = memory_input(bytes);
  run.input_size = file_size(input);
  return build_filter_table(run, input, diag);
}

std::uint8_t convert_filter_csv(std::string_view path, Diagnostics& diag) {
  Stream input = open_file_logged(path, "r", diag);
  if (!input) {
    report_code(diag, code::cannot_open);
    return 0;
  }
  FilterRun run;
  run.input_size = file_size(input);
  // Reading cannot fail: the table is read block by block as its rows are extracted.
  print_console(diag, "CSVファイルの読み込み\n");
  log_line(diag, "読み込んだCSVデータから必要情報の抽出開始。");
  print_console(diag, "抽出\n");
  const bool stopped = report_code(diag, build_filter_table(run, input, diag));
  close_file(input);
  if (stopped) {
    return 0;
  }

  log_line(diag, "コンバートデータを出力。");
  print_console(diag, "出力\n");
  return write_area_file(path, run, diag);
}
