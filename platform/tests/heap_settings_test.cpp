// A large buffer freed and allocated again must come back without the page
// faults of fresh memory once the engine's heap settings are applied.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/HeapSettings.h"
#include "testsupport/Sanitizers.h"

namespace {

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Called through volatile pointers so that the compiler cannot drop the
// allocation pairs.
void* (*volatile allocate)(std::size_t) = std::malloc;
void (*volatile release)(void*) = std::free;

// Minor page faults of allocating, filling and freeing `bytes`.
long faultsOfTouchedBlock(std::size_t bytes)
{
    const long before = minorFaults();
    void* block = allocate(bytes);
    std::memset(block, 1, bytes);
    release(block);
    return minorFaults() - before;
}

TEST(HeapSettings, FreedLargeBufferIsReusedWithoutFreshPages)
{
    SKIP_UNDER_SANITIZER_ALLOCATOR();
    ASSERT_TRUE(platform::keepLargeBuffersInHeap());
    EXPECT_TRUE(platform::keepLargeBuffersInHeap());
    constexpr std::size_t kBytes = 8u << 20;  // 2048 pages, far above the default mapping threshold
    faultsOfTouchedBlock(kBytes);
    // The second round reuses the pages of the first; a handful of faults
    // may come from elsewhere in the process.
    EXPECT_LT(faultsOfTouchedBlock(kBytes), 64);
    EXPECT_LT(faultsOfTouchedBlock(kBytes), 64);
}

} // namespace
