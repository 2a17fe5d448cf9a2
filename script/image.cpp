/*
 * Grows the image's byte buffer for a record, commits the record by moving the length up to the
 * write position, and stores that length in the first two bytes, low byte first.
 */
#include "script/image.h"

#include <algorithm>

void grow_image(ScriptImage& image, std::int32_t add) {
  const std::int64_t total = static_cast<std::int64_t>(image.image_length) + add;
  // Rounded up to a multiple of 64, plus one byte: length 60 and 10 more give 70, so 129 bytes.
  const std::int64_t size = (total + 63) / 64 * 64 + 1;
  std::vector<unsigned char>& buffer = image.image_buffer;
  // Whatever lies behind the committed length (a record that was begun but not committed) is dropped.
  const std::size_t kept = std::min(buffer.size(), static_cast<std::size_t>(image.image_length));
  // The resize below zeroes only the bytes it adds.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(kept), buffer.end(), 0);
  buffer.resize(static_cast<std::size_t>(size), 0);
}

void begin_record(ScriptImage& image, std::int32_t size) { grow_image(image, size); }

void end_record(ScriptImage& image) { image.image_length = image.write_position; }

void store_header(ScriptImage& image) {
  if (image.image_buffer.size() < 2) {
    image.image_buffer.resize(2, 0);
  }
  image.image_buffer[0] = static_cast<unsigned char>(image.image_length & 0xFF);
  image.image_buffer[1] = static_cast<unsigned char>((image.image_length >> 8) & 0xFF);
}
