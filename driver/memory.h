#pragma once
// Large buffers: the pages of one that fills megabytes are asked for in huge pages where the system
// offers them, so filling it takes a page fault per 2 MiB rather than per 4 KiB.

#include <cstddef>

// Advises the system for the buffer of `size` bytes at `start`; a buffer under 4 MiB, or a system
// without the advice, is left as it is.
void advise_large_buffer(void* start, std::size_t size);
