#pragma once
// The compiled script being built, and the one way records are appended to it.
//
// Every record follows the appending rule: begin_record grows the image once for the record's full size,
// the bytes are stored one after another at write_position, and end_record commits them by setting
// image_length to write_position. Bytes 0 and 1 are the header, stored after the last line.

#include <cstdint>
#include <vector>

#include "base/bytes.h"

// The header holds the image's length in 16 bits: a longer image cannot be loaded.
inline constexpr std::int32_t kLargestImageLength = 65535;

// Where the records begin: behind the 2-byte header.
inline constexpr std::int32_t kImageHeaderLength = 2;

struct ScriptImage {
  // Zero-filled up to the size the growth rule gives; the vector's own capacity grows geometrically, so
  // appending many small records costs linear time.
  std::vector<unsigned char> image_buffer;
  std::int32_t image_length = 0;
  std::int32_t write_position = 0;

  // The byte sink of base/bytes.h: stores at write_position, inside the room begin_record made.
  using value_type = unsigned char;
  void push_back(unsigned char byte) { image_buffer[static_cast<std::size_t>(write_position++)] = byte; }
};

// An image of no records yet: its length counts the header.
inline void start_image(ScriptImage& image) {
  image.image_length = kImageHeaderLength;
  image.write_position = kImageHeaderLength;
}

// Makes room for `add` more bytes behind the committed length: the buffer becomes the total rounded up
// to a multiple of 64, plus one, with every byte behind the committed length zero.
void grow_image(ScriptImage& image, std::int32_t add);

// A record's bytes go in with put_u8, put_u16le and put_u32le (base/bytes.h) between these two.
// Most records fit the room the last growth made and leave nothing to clear: they need no call.
inline void begin_record(ScriptImage& image, std::int32_t size) {
  const std::size_t total = static_cast<std::size_t>(image.image_length) + static_cast<std::size_t>(size);
  if (image.write_position != image.image_length || (total + 63) / 64 * 64 + 1 != image.image_buffer.size()) {
    grow_image(image, size);
  }
}

inline void end_record(ScriptImage& image) { image.image_length = image.write_position; }

// Takes the image back to `length` committed bytes, with the room behind them zero again, as if the
// records after that had never been appended.
void rollback_image(ScriptImage& image, std::int32_t length);

// Stores image_length into the header, low byte first.
void store_header(ScriptImage& image);
