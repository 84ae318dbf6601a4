// A large buffer freed and allocated again must come back without the page
// faults of fresh memory once the engine's heap settings are applied.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

// How many heaps (arenas) the C library keeps, from its own report.
int heapCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    ::malloc_info(0, stream);
    std::fclose(stream);
    const std::string report(text, size);
    std::free(text);
    int count = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

TEST(HeapSettings, ThreadsStartedLaterShareTheFewHeaps)
{
    // Every new thread used to get a heap of its own, and the blocks a
    // scan's threads left scattered over them kept memory from every scan.
    SKIP_UNDER_SANITIZER_ALLOCATOR();
    ASSERT_TRUE(platform::keepLargeBuffersInHeap());
    std::vector<std::thread> threads;
    for (int k = 0; k < 12; ++k)
        threads.emplace_back([] {
            for (int round = 0; round < 100; ++round)
                release(allocate(4096));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(heapCount(), platform::kHeapArenaLimit);
}

} // namespace
