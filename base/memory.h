#pragma once
// Large buffers: the pages of one that fills megabytes are asked for in huge pages where the system
// offers them, so filling it takes a page fault per 2 MiB rather than per 4 KiB. And the allocator's
// settings for many threads at work at once.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

// The buffers of at least this many bytes are advised for huge pages, where the system has them.
inline constexpr std::size_t kLargeBuffer = 4 * 1024 * 1024;

// Where the system has huge pages (of 2 MiB), a large buffer begins on one, so that even its first
// bytes are in a huge page.
#ifdef __linux__
inline constexpr std::size_t kLargeBufferAlignment = 2 * 1024 * 1024;
#else
inline constexpr std::size_t kLargeBufferAlignment = alignof(std::max_align_t);
#endif

// Advises the system for the buffer of `size` bytes at `start`; a buffer under kLargeBuffer, or a
// system without the advice, is left as it is.
void advise_large_buffer(void* start, std::size_t size);

// An allocator for large buffers: a resize leaves new elements uninitialised, for a buffer that is
// filled right after (so no page is touched before its bytes are written), and a buffer of megabytes
// begins on a huge page and is advised for huge pages.
template <typename T>
struct LargeBufferAllocator : std::allocator<T> {
  T* allocate(std::size_t count) {
    const std::size_t size = count * sizeof(T);
    if (size < kLargeBuffer) {
      return std::allocator<T>::allocate(count);
    }
    T* place = static_cast<T*>(::operator new (size, std::align_val_t{kLargeBufferAlignment}));
    advise_large_buffer(place, size);
    return place;
  }
  void deallocate(T* place, std::size_t count) {
    if (count * sizeof(T) < kLargeBuffer) {
      std::allocator<T>::deallocate(place, count);
      return;
    }
    ::operator delete (place, std::align_val_t{kLargeBufferAlignment});
  }
  template <typename U>
  void construct(U* place) noexcept {
    ::new (static_cast<void*>(place)) U;
  }
  template <typename U, typename... Args>
  void construct(U* place, Args&&... args) {
    ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
  }
};

// Makes a buffer of LargeBufferAllocator `size` elements long keeping only its first `kept` ones, which
// must be trivially copyable: unlike a resize, it copies no element behind them, so the pages of room
// that were never written stay untouched in the new buffer too.
template <typename Buffer>
void grow_buffer(Buffer& buffer, std::size_t size, std::size_t kept) {
  Buffer larger;
  larger.resize(size);
  if (kept > 0) {
    std::memcpy(larger.data(), buffer.data(), kept * sizeof(*buffer.data()));
  }
  buffer.swap(larger);
}

// For many threads that allocate and free briskly (the workers of a build or a check): memory freed stays
// with the process for the next allocation instead of being given back at once, up to `kept` bytes, and
// each thread's heap grows `step` bytes more than it needs (touching none of it; 0 leaves the allocator's
// own step). Both would otherwise change the process's mappings thousands of times, and each change stops
// every thread of the process until all processors have heard of it. Where the allocator has no such
// settings, nothing changes.
void keep_freed_memory_for_threads(std::size_t kept, std::size_t step = 0);

// Blocks of `size` bytes and more are mapped for themselves and given back when freed, whatever blocks
// were freed before (the allocator would otherwise raise the size as large blocks come and go). Where the
// allocator has no such setting, nothing changes.
void map_large_blocks_alone(std::size_t size);
