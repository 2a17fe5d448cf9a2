#pragma once
// The one way multi-byte numbers reach an output image: appended little-endian, byte by byte, from
// shifts and masks, so the host's byte order and struct layout never matter. store_u64le stores a word
// whole, and only where the host's order is already little-endian.

#include <bit>
#include <cstdint>
#include <cstring>

// Works on any byte container with push_back (std::vector<unsigned char>, std::string).
template <typename Bytes>
void put_u8(Bytes& out, std::uint8_t value) {
  out.push_back(static_cast<typename Bytes::value_type>(value));
}

template <typename Bytes>
void put_u16le(Bytes& out, std::uint16_t value) {
  put_u8(out, static_cast<std::uint8_t>(value & 0xFFu));
  put_u8(out, static_cast<std::uint8_t>((value >> 8) & 0xFFu));
}

template <typename Bytes>
void put_u32le(Bytes& out, std::uint32_t value) {
  put_u16le(out, static_cast<std::uint16_t>(value & 0xFFFFu));
  put_u16le(out, static_cast<std::uint16_t>((value >> 16) & 0xFFFFu));
}

// A place in a buffer with room for what is appended through it.
struct ByteCursor {
  using value_type = unsigned char;
  unsigned char* at;
  void push_back(unsigned char byte) { *at++ = byte; }
};

// Stores the eight bytes of `value` at `at`, low byte first: one store where the host is little-endian.
inline void store_u64le(unsigned char* at, std::uint64_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(at, &value, sizeof value);
  } else {
    ByteCursor out{at};
    put_u32le(out, static_cast<std::uint32_t>(value));
    put_u32le(out, static_cast<std::uint32_t>(value >> 32));
  }
}
