#include "base/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using LargeBuffer = std::vector<unsigned char, LargeBufferAllocator<unsigned char>>;

// A buffer of megabytes begins on a huge page, and grows and shrinks through small sizes and large
// ones with its bytes kept (the allocator frees each buffer as it was taken, which ASan checks).
TEST(LargeBuffer, BeginsOnAHugePageAndKeepsItsBytesAsItGrows) {
  LargeBuffer buffer(100);
  buffer[99] = 7;
  buffer.resize(kLargeBuffer + 1);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargeBufferAlignment, 0u);
  EXPECT_EQ(buffer[99], 7);
  buffer[kLargeBuffer] = 9;
  buffer.resize(3 * kLargeBuffer);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.data()) % kLargeBufferAlignment, 0u);
  EXPECT_EQ(buffer[99], 7);
  EXPECT_EQ(buffer[kLargeBuffer], 9);
  buffer.resize(10);
  buffer.shrink_to_fit();
  EXPECT_EQ(buffer.size(), 10u);
}

}  // namespace
