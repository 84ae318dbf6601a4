// Memory a HeapReserve has prefaulted must serve the next large allocation of
// the thread that took it without the page faults of fresh memory.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/HeapReserve.h"
#include "platform/HeapSettings.h"
#include "testsupport/Sanitizers.h"

namespace {

long threadMinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

void* (*volatile allocateBlock)(std::size_t) = std::malloc;
void (*volatile releaseBlock)(void*) = std::free;

// Page faults of this thread while allocating and filling `bytes`; the block
// is kept, so that a later allocation cannot reuse it.
long faultsOfNewBlock(std::size_t bytes, std::vector<void*>& kept)
{
    const long before = threadMinorFaults();
    void* block = allocateBlock(bytes);
    std::memset(block, 1, bytes);
    kept.push_back(block);
    return threadMinorFaults() - before;
}

constexpr std::size_t kBlock = 12u << 20;

TEST(HeapReserve, PrefaultedSpaceServesTheNextAllocationOfItsThread)
{
    SKIP_UNDER_SANITIZER_ALLOCATOR();
    ASSERT_TRUE(platform::keepLargeBuffersInHeap());
    std::vector<void*> kept;
    // Without a reserve, fresh heap memory faults page by page.
    const long cold = faultsOfNewBlock(kBlock, kept);
    ASSERT_GT(cold, long(kBlock / 4096 / 2));

    platform::HeapReserve reserve(kBlock + (1u << 20));
    reserve.refill();
    reserve.waitIdle();
    const long warm = faultsOfNewBlock(kBlock, kept);
    EXPECT_LT(warm, cold / 20) << "cold " << cold;

    for (void* block : kept)
        releaseBlock(block);
}

TEST(HeapReserve, RefillWhilePendingAndDestructionWithAQueuedBlockAreSafe)
{
    for (int round = 0; round < 20; ++round) {
        platform::HeapReserve reserve(4u << 20);
        reserve.refill();
        reserve.refill(); // ignored or queued after the first: never a leak
        if (round % 2 == 0)
            reserve.waitIdle();
    } // destruction joins the thread and frees any block still queued

    platform::HeapReserve none(0);
    none.refill();
    none.waitIdle();
    EXPECT_EQ(none.bytes(), 0u);
}

TEST(HeapReserve, PrefaultPagesWritesEveryPageOfAnUnalignedRange)
{
    std::vector<unsigned char> memory(5 * 4096 + 123, 7);
    platform::prefaultPages(memory.data() + 3, memory.size() - 3);
    // The range is free memory being handed back: nothing outside it changes.
    EXPECT_EQ(memory[0], 7);
    EXPECT_EQ(memory[2], 7);
    platform::prefaultPages(nullptr, 100);
    platform::prefaultPages(memory.data(), 0);
}

} // namespace
