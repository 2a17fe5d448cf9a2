#include "commands/image.h"

#include <algorithm>

void grow_image(ScriptImage& image, std::int32_t add) {
  const std::size_t total = static_cast<std::size_t>(image.image_length) + static_cast<std::size_t>(add);
  const std::size_t size = (total + 63) / 64 * 64 + 1;
  std::vector<unsigned char>& buffer = image.image_buffer;
  // Every byte behind the committed length is zero, except those of a record that was begun and not
  // committed: only they need clearing, so a run of committed records costs no fill.
  const std::size_t committed = static_cast<std::size_t>(image.image_length);
  const std::size_t written = std::min(buffer.size(), static_cast<std::size_t>(image.write_position));
  if (written > committed) {
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(committed),
              buffer.begin() + static_cast<std::ptrdiff_t>(written), 0);
  }
  // The vector's capacity grows geometrically; the bytes it adds are zero.
  if (size != buffer.size()) {
    buffer.resize(size);
  }
}

void store_header(ScriptImage& image) {
  if (image.image_buffer.size() < 2) {
    image.image_buffer.resize(2, 0);
  }
  image.image_buffer[0] = static_cast<unsigned char>(image.image_length & 0xFF);
  image.image_buffer[1] = static_cast<unsigned char>((image.image_length >> 8) & 0xFF);
}

void rollback_image(ScriptImage& image, std::int32_t length) {
  std::vector<unsigned char>& buffer = image.image_buffer;
  const auto end = static_cast<std::size_t>(std::max(image.image_length, image.write_position));
  const std::size_t from = std::min(buffer.size(), static_cast<std::size_t>(length));
  const std::size_t to = std::min(buffer.size(), end);
  if (to > from) {
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(from),
              buffer.begin() + static_cast<std::ptrdiff_t>(to), 0);
  }
  image.image_length = length;
  image.write_position = length;
}
