#pragma once
// Searches for a few byte values in short texts. A line of a script is mostly shorter than sixteen
// bytes: with SSE2, one compare of sixteen bytes answers most searches without a call, and only a
// longer search goes on byte by byte (or through memchr).

#include <bit>
#include <cstddef>
#include <cstring>

// The vector paths of the tool: SSE2 where the compiler builds it (every x86-64 target), unless the build
// asks for none (-DEVCONV_VECTOR=OFF defines EVCONV_NO_VECTOR). Each has a byte loop beside it that
// gives the same results and is all a build without them runs.
#if defined(__SSE2__) && !defined(EVCONV_NO_VECTOR)
#define EVCONV_SSE2
#include <emmintrin.h>
#endif

// The sixteen bytes at `at` as a mask, bit i set where byte i is `a` or `b`.
#ifdef EVCONV_SSE2
inline unsigned mask_of_either(const char* at, char a, char b) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(a)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(b)))));
}
#endif

// The first byte in [at, end) that is `a` or `b`, or `end`.
inline const char* find_either(const char* at, const char* end, char a, char b) {
#ifdef EVCONV_SSE2
  for (; end - at >= 16; at += 16) {
    if (const unsigned mask = mask_of_either(at, a, b); mask != 0) {
      return at + std::countr_zero(mask);
    }
  }
#endif
  while (at != end && *at != a && *at != b) {
    ++at;
  }
  return at;
}

// The first `c` in [at, end), or `end`.
inline const char* find_byte(const char* at, const char* end, char c) {
#ifdef EVCONV_SSE2
  if (end - at >= 16) {
    if (const unsigned mask = mask_of_either(at, c, c); mask != 0) {
      return at + std::countr_zero(mask);
    }
    at += 16;
  }
#endif
  const void* found = std::memchr(at, c, static_cast<std::size_t>(end - at));
  return found == nullptr ? end : static_cast<const char*>(found);
}
