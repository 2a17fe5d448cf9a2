#pragma once
// Large buffers: the pages of one that fills megabytes are asked for in huge pages where the system
// offers them, so filling it takes a page fault per 2 MiB rather than per 4 KiB.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// Advises the system for the buffer of `size` bytes at `start`; a buffer under 4 MiB, or a system
// without the advice, is left as it is.
void advise_large_buffer(void* start, std::size_t size);

// An allocator for large buffers: a resize leaves new elements uninitialised, for a buffer that is
// filled right after (so no page is touched before its bytes are written), and a buffer of megabytes
// is advised for huge pages.
template <typename T>
struct LargeBufferAllocator : std::allocator<T> {
  T* allocate(std::size_t count) {
    T* place = std::allocator<T>::allocate(count);
    advise_large_buffer(place, count * sizeof(T));
    return place;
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
