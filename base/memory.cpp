/*
 * Passes memory hints to the Linux kernel and to glibc's allocator; elsewhere the functions do
 * nothing, and none of them reports whether a hint was taken.
 */
#include "base/memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

void advise_large_buffer([[maybe_unused]] void* start, [[maybe_unused]] std::size_t size) {
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = kLargeBufferAlignment;
  if (size < kLargeBuffer) {
    return;
  }
  // Only whole huge pages inside the buffer can be advised.
  const auto first = reinterpret_cast<std::uintptr_t>(start);
  // The start is rounded up and the end down: 5 MiB from address 3 MiB on give the range from 4 to
  // 8 MiB.
  const std::uintptr_t from = (first + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (first + size) & ~(kHugePage - 1);
  if (to > from) {
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  }
#endif
}

void keep_freed_memory_for_threads([[maybe_unused]] std::size_t kept, [[maybe_unused]] std::size_t step) {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kept));
  if (step != 0) {
    mallopt(M_TOP_PAD, static_cast<int>(step));
  }
#endif
}

void map_large_blocks_alone([[maybe_unused]] std::size_t size) {
#ifdef __GLIBC__
  // mallopt takes an int, so the size has to fit one.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(size));
#endif
}
