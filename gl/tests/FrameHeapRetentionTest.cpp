#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <vector>

#include "gl/FrameHeapRetention.h"

namespace {

// The size of the heap the main arena holds from the system.
std::size_t heapHeld() { return mallinfo2().arena; }

// A frame's worth of driver-sized blocks (each below the mapping threshold,
// so they come from the heap), freed in reverse so the heap top is free at
// the end, as after a frame's draws.
std::size_t heapLeftAfterFrame(std::size_t blocks, std::size_t blockBytes)
{
    std::vector<void*> held;
    for (std::size_t i = 0; i < blocks; ++i) {
        void* block = std::malloc(blockBytes);
        static_cast<volatile char*>(block)[0] = 1;
        held.push_back(block);
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        std::free(*it);
    return heapHeld();
}

TEST(FrameHeapRetention, FreedFrameMemoryStaysInTheHeapForTheNextFrame)
{
    // 80 MB in all: more than the library's own adaptive limit ever keeps
    // (twice its largest mapping threshold), less than the raised one.
    constexpr std::size_t kBlocks = 1280;
    constexpr std::size_t kBlockBytes = 64 * 1024;
    ASSERT_TRUE(gl_heap::keepFreedHeapForFrameReuse());
    EXPECT_TRUE(gl_heap::keepFreedHeapForFrameReuse());  // once; a second call changes nothing
    const std::size_t start = heapHeld();
    const std::size_t left = heapLeftAfterFrame(kBlocks, kBlockBytes);
    EXPECT_GE(left, start + kBlocks * kBlockBytes * 9 / 10);
    // Frame-sized images (a 640 x 480 depth-and-colour frame) come from the
    // heap too, not from a mapping of their own.
    const std::size_t mappedBefore = mallinfo2().hblkhd;
    void* image = std::malloc(640 * 480 * 5);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore);
    std::free(image);
}

} // namespace
