#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/FunctionalThread.h"
#include "core/GSFunctional.h"
#include "core/OneTimeBarrier.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "platform/ThreadId.h"
#include "WorkTestSupport.h"

using work_tests::CountingItem;
using work_tests::expectInternalError;
using work_tests::Gate;
using work_tests::GatedItem;
using work_tests::newLambdaItem;

namespace {

// Starts `count` gated items in group 0 and returns once all stand at the gate.
void occupyWorkers(ThreadPool& pool, Gate& gate, std::atomic<int>& runs, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(pool.run(newPooledItem<GatedItem>(pool.objectPoolSet(), gate, runs), true, false, false, false, 0));
    gate.waitForWaiters(count);
}

// Runs `action` on a thread other than the pool's owner.
template <class Action>
void onOtherThread(Action action)
{
    std::thread other(action);
    other.join();
}

// Switches the process-wide run-on-caller mode on for one test.
class RunEverythingOnCaller {
public:
    RunEverythingOnCaller() { ThreadPool::setRunEverythingOnCaller(true); }
    ~RunEverythingOnCaller() { ThreadPool::setRunEverythingOnCaller(false); }
};

} // namespace

TEST(ThreadPool, AcceptsUpToTwentyThreads)
{
    ThreadPool largest(20);
    EXPECT_EQ(largest.currentThreadLimit(), 20);
    EXPECT_EQ(largest.workerCount(), 0u) << "workers are made on demand";
    expectInternalError(260, [] { ThreadPool tooLarge(21); });
}

TEST(ThreadPool, StripesRunOnWorkersAndTheCallerThenTheGroupWaitJoinsThem)
{
    ThreadPool pool(4);
    std::vector<int> stripes(8, 0);
    std::vector<std::uint32_t> runners(8, 0);
    auto fill = [](std::vector<int>& out, std::vector<std::uint32_t>& who, int index) {
        out[index] = index + 1;
        who[index] = platform::currentThreadId();
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 8; ++i) {
            GSFunctional* item = newPooledItem<DelegateFunctor<std::vector<int>&, std::vector<std::uint32_t>&, int>>(
                pool.objectPoolSet(), +fill, stripes, runners, i);
            ASSERT_TRUE(pool.run(item, true, i == 7, false, false, 0));
        }
        EXPECT_EQ(pool.waitForGroup(-1, 0), 0);
        EXPECT_EQ(pool.usedSlotCount(0), 0);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stripes[i], i + 1);
    EXPECT_EQ(runners[7], platform::currentThreadId()) << "the last stripe runs on the caller";
    EXPECT_LE(pool.workerCount(), 4u);
}

TEST(ThreadPool, TwentySlotsPerGroupBetweenWaits)
{
    std::atomic<int> runs = 0;
    ThreadPool pool(4);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0));
        EXPECT_EQ(pool.usedSlotCount(0), 20);
        if (round == 0) {
            GSFunctional* extra = newPooledItem<CountingItem>(pool.objectPoolSet(), runs);
            expectInternalError(464, [&] { pool.run(extra, true, false, false, false, 0); });
            destroyPooledItem(extra, pool.objectPoolSet());
            // The other group has its own slots.
            ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 1));
            EXPECT_EQ(pool.waitForGroup(-1, 1), 0);
        }
        EXPECT_EQ(pool.waitForGroup(-1, 0), 0);
    }
    EXPECT_EQ(runs, 41);
    EXPECT_EQ(pool.waitForGroup(-1, 0), 0) << "a wait on an empty group returns at once";
    EXPECT_EQ(pool.usedSlotCount(0), 0);
}

TEST(ThreadPool, ItemsGoBackToThePoolSetOnTheCallerAtOnceAndOnWorkersAtTheirNextItem)
{
    std::atomic<int> runs = 0;
    std::atomic<int> destroyed = 0;
    ThreadPool pool(1);
    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs, &destroyed), true, true, false, false, 0));
    EXPECT_EQ(destroyed, 1) << "released before run returned";

    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs, &destroyed), true, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(destroyed, 1) << "still held by the worker after the wait";
    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs, &destroyed), true, false, false, false, 0));
    EXPECT_EQ(destroyed, 2) << "released when the worker took its next item";
    pool.waitForGroup(-1, 0);

    CountingItem callersOwn(runs, &destroyed);
    ASSERT_TRUE(pool.run(&callersOwn, false, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(runs, 4);
}

TEST(ThreadPool, RunOnCallerModeRunsEverythingAtOnceAndClaimsNoSlot)
{
    RunEverythingOnCaller mode;
    ThreadPool pool(4);
    std::uint32_t runner = 0;
    ThreadPool* handedPool = nullptr;
    bool hadAllocator = false;
    for (int i = 0; i < 25; ++i) {
        auto item = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional& self) {
            runner = platform::currentThreadId();
            handedPool = self.pool;
            hadAllocator = self.allocator != nullptr;
        });
        ASSERT_TRUE(pool.run(item, true, false, i % 2 == 0, i % 2 == 0, 0));
        EXPECT_EQ(runner, platform::currentThreadId());
        EXPECT_EQ(handedPool, i % 2 == 0 ? &pool : nullptr);
        EXPECT_EQ(hadAllocator, i % 2 == 0);
    }
    EXPECT_EQ(pool.usedSlotCount(0), 0);
    EXPECT_EQ(pool.workerCount(), 0u);
    EXPECT_EQ(pool.waitForGroup(-1, 0), 0);
}

TEST(ThreadPool, OwnerOperationsFromOtherThreadsAreInternalErrors)
{
    std::atomic<int> runs = 0;
    ThreadPool pool(2);
    CountingItem item(runs);
    OneTimeBarrier barrier;
    testsupport::ProcessLogCapture capture;
    std::vector<bool> refused;
    auto expectRefused = [&](auto action) {
        try {
            action();
            refused.push_back(false);
        } catch (const GSInternalException&) {
            refused.push_back(true);
        }
    };
    onOtherThread([&] {
        expectRefused([&] { pool.run(&item, false, true, false, false, 0); });
        expectRefused([&] { pool.waitForGroup(-1, 0); });
        expectRefused([&] { pool.runWithBarrier(&item, &barrier, nullptr, false, false, false, true, true, false); });
        expectRefused([&] { pool.acquireThread(false, false, false); });
        expectRefused([&] { pool.stopIdleThreads(); });
    });
    // And from an item on one of the pool's own workers.
    auto nested = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional&) {
        expectRefused([&] { pool.run(&item, false, true, false, false, 0); });
    });
    ASSERT_TRUE(pool.run(nested, true, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(refused, std::vector<bool>(6, true));
    EXPECT_TRUE(capture.contains("Line: 429"));
    EXPECT_EQ(runs, 0);
}

TEST(ThreadPool, NullItemsAndUnknownGroupsAreRefused)
{
    ThreadPool pool(1);
    OneTimeBarrier barrier;
    expectInternalError(451, [&] { pool.run(nullptr, true, true, false, false, 0); });
    expectInternalError(451, [&] { pool.runWithBarrier(nullptr, &barrier, nullptr, false, false, true, true, true, false); });
    std::atomic<int> runs = 0;
    CountingItem item(runs);
    expectInternalError(450, [&] { pool.run(&item, false, false, false, false, 2); });
    expectInternalError(450, [&] { pool.waitForGroup(-1, 2); });
    EXPECT_EQ(runs, 0);
}

TEST(ThreadPool, AcquireReturnsNullWhenAllAreBusyOrWaitsForOneToTurnIdle)
{
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(2);
    occupyWorkers(pool, gate, runs, 2);
    EXPECT_EQ(pool.acquireThread(false, false, false), nullptr);
    OneTimeBarrier barrier;
    auto* refused = new CountingItem(runs);
    EXPECT_FALSE(pool.runWithBarrier(refused, &barrier, nullptr, false, false, true, true, false, false));
    delete refused; // not taken: still the caller's

    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gate.open();
    });
    FunctionalThread* worker = pool.acquireThread(true, false, false);
    opener.join();
    EXPECT_NE(worker, nullptr);
    EXPECT_EQ(pool.workerCount(), 2u);
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(runs, 2);
}

TEST(ThreadPool, NestedPoolNeedThatNoWorkerCanMeetRaisesTheLimit)
{
    std::atomic<int> runs = 0;
    ThreadPool pool(1);
    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    ASSERT_EQ(pool.workerCount(), 1u);

    ThreadPool* handed = nullptr;
    std::uint32_t runner = 0;
    auto item = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional& self) {
        handed = self.pool;
        runner = platform::currentThreadId();
    });
    ASSERT_TRUE(pool.run(item, true, false, true, false, 0));
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(pool.currentThreadLimit(), 2);
    EXPECT_EQ(pool.workerCount(), 2u);
    ASSERT_NE(handed, nullptr);
    EXPECT_NE(handed, &pool);
    EXPECT_EQ(handed->ownerThread(), runner);
    EXPECT_EQ(handed->currentThreadLimit(), 16);
}

// A worker made for items without needs idles while the only worker with a
// nested pool is busy: an item that needs one takes the idle worker's place
// at once, with the pool at its limit, instead of waiting behind the busy one.
TEST(ThreadPool, IdleWorkerWithoutTheNestedPoolMakesWayForOneWithIt)
{
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(2);
    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    ASSERT_TRUE(pool.run(newPooledItem<GatedItem>(pool.objectPoolSet(), gate, runs), true, false, true, false, 0));
    gate.waitForWaiters(1);
    ASSERT_EQ(pool.workerCount(), 2u);

    std::atomic<bool> gateOpened = false;
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gateOpened = true;
        gate.open();
    });
    bool ranBesideTheBusyWorker = false;
    ThreadPool* handed = nullptr;
    auto item = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional& self) {
        ranBesideTheBusyWorker = !gateOpened;
        handed = self.pool;
    });
    ASSERT_TRUE(pool.run(item, true, false, true, false, 1));
    pool.waitForGroup(-1, 1);
    opener.join();
    pool.waitForGroup(-1, 0);
    EXPECT_TRUE(ranBesideTheBusyWorker);
    EXPECT_NE(handed, nullptr);
    EXPECT_EQ(pool.currentThreadLimit(), 2);
    EXPECT_EQ(pool.workerCount(), 2u);
    EXPECT_EQ(runs, 2);
}

// Each need that no worker can meet raises the 8-bit limit by one: it stops at
// 255 instead of wrapping to 0, which would keep the pool from ever starting
// a worker again. Every round leaves all workers busy and without a nested
// pool, so that the next nested-pool request must raise the limit again.
TEST(ThreadPool, RaisingTheLimitSaturatesAt255)
{
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(1);
    occupyWorkers(pool, gate, runs, 1);
    std::vector<std::unique_ptr<OneTimeBarrier>> barriers;
    for (int limit = 2; limit <= 256; ++limit) {
        ASSERT_NE(pool.acquireThread(false, true, false), nullptr);
        ASSERT_EQ(pool.currentThreadLimit(), std::min(limit, 255));
        pool.stopIdleThreads(); // drops the new worker with its nested pool
        if (limit == 256)
            break;
        barriers.push_back(std::make_unique<OneTimeBarrier>());
        ObjectPoolSet& items = pool.objectPoolSet();
        ASSERT_TRUE(pool.runWithBarrier(newPooledItem<GatedItem>(items, gate, runs), barriers.back().get(), &items,
                                        false, false, true, true, false, false));
    }
    gate.open();
    for (const auto& barrier : barriers)
        EXPECT_EQ(barrier->waitInBarrier(-1), 0);
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(runs.load(), 255);
}

TEST(ThreadPool, ItemsCanRunNestedWorkOnTheirWorkersPool)
{
    std::atomic<int> innerRuns = 0;
    std::atomic<int> outerDone = 0;
    ThreadPool pool(2);
    for (int outer = 0; outer < 2; ++outer) {
        auto item = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional& self) {
            ThreadPool& nested = *self.pool;
            for (int i = 0; i < 4; ++i)
                nested.run(newPooledItem<CountingItem>(nested.objectPoolSet(), innerRuns), true, i == 3, false, false, 0);
            nested.waitForGroup(-1, 0);
            ++outerDone;
        });
        ASSERT_TRUE(pool.run(item, true, false, true, false, 0));
    }
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(outerDone, 2);
    EXPECT_EQ(innerRuns, 8);
}

TEST(ThreadPool, CurrentAllocatorAndSubPoolDependOnTheCallingThread)
{
    ThreadPool pool(2);
    PerThreadStackBufferAllocator* ownerAllocator = pool.currentBufferAllocator();
    ThreadPool* ownerSubPool = pool.currentSubPool();
    ASSERT_NE(ownerAllocator, nullptr);
    ASSERT_NE(ownerSubPool, nullptr);
    EXPECT_EQ(pool.currentBufferAllocator(), ownerAllocator) << "made once";
    EXPECT_EQ(pool.currentSubPool(), ownerSubPool);
    EXPECT_EQ(ownerSubPool->currentThreadLimit(), 4);
    EXPECT_EQ(ownerSubPool->ownerThread(), platform::currentThreadId());

    onOtherThread([&] {
        EXPECT_EQ(pool.currentBufferAllocator(), nullptr);
        EXPECT_EQ(pool.currentSubPool(), nullptr);
        EXPECT_EQ(pool.workerOfCurrentThread(), nullptr);
    });

    FunctionalThread* seenWorker = nullptr;
    ThreadPool* seenSubPool = nullptr;
    PerThreadStackBufferAllocator* seenAllocator = nullptr;
    auto item = newLambdaItem(pool.objectPoolSet(), [&](GSFunctional&) {
        seenWorker = pool.workerOfCurrentThread();
        seenSubPool = pool.currentSubPool();
        seenAllocator = pool.currentBufferAllocator();
    });
    ASSERT_TRUE(pool.run(item, true, false, true, true, 0));
    pool.waitForGroup(-1, 0);
    ASSERT_NE(seenWorker, nullptr);
    EXPECT_EQ(seenSubPool, seenWorker->nestedPool());
    EXPECT_EQ(seenAllocator, seenWorker->nestedAllocator());
    EXPECT_NE(seenSubPool, nullptr);
    EXPECT_NE(seenAllocator, nullptr);
}

TEST(ThreadPool, StopIdleThreadsLeavesBusyWorkersAlone)
{
    std::atomic<int> runs = 0;
    Gate firstRound;
    Gate secondRound;
    ThreadPool pool(3);
    occupyWorkers(pool, firstRound, runs, 3);
    firstRound.open();
    pool.waitForGroup(-1, 0);
    occupyWorkers(pool, secondRound, runs, 1);
    EXPECT_EQ(pool.workerCount(), 3u);
    // Workers of the first round turn idle just after they signalled, so a
    // call may still find one of them busy; the gated worker is never idle.
    for (int attempt = 0; attempt < 1000 && pool.workerCount() > 1; ++attempt) {
        pool.stopIdleThreads();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pool.workerCount(), 1u);
    secondRound.open();
    pool.waitForGroup(-1, 0);
    pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0);
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(runs, 5);
}

TEST(ThreadPool, FailuresOnWorkersAreRethrownAfterTheWholeGroupFinished)
{
    std::atomic<int> slowRuns = 0;
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(3);
    auto fail = [](const char* text) {
        return [text](GSFunctional&) { throw std::runtime_error(text); };
    };
    pool.run(newLambdaItem(pool.objectPoolSet(), fail("first")), true, false, false, false, 0);
    pool.run(newPooledItem<GatedItem>(pool.objectPoolSet(), gate, slowRuns), true, false, false, false, 0);
    pool.run(newLambdaItem(pool.objectPoolSet(), fail("second")), true, false, false, false, 0);
    gate.waitForWaiters(1);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gate.open();
    });
    try {
        pool.waitForGroup(-1, 0);
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "first");
        EXPECT_EQ(slowRuns, 1) << "rethrown before the slow item had finished";
    }
    opener.join();
    EXPECT_EQ(pool.usedSlotCount(0), 0);
    pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0);
    EXPECT_EQ(pool.waitForGroup(-1, 0), 0) << "the next group starts clean";
    EXPECT_EQ(runs, 1);
}

TEST(ThreadPool, FailureOfTheCallersStripeWaitsForTheStartedStripes)
{
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(2);
    occupyWorkers(pool, gate, runs, 2);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        gate.open();
    });
    auto failing = newLambdaItem(pool.objectPoolSet(), [](GSFunctional&) { throw std::runtime_error("last stripe"); });
    EXPECT_THROW(pool.run(failing, true, true, false, false, 0), std::runtime_error);
    EXPECT_EQ(runs, 2) << "the started stripes ended before the failure left run";
    EXPECT_EQ(pool.usedSlotCount(0), 0);
    opener.join();
}

TEST(ThreadPool, TimedGroupWaitReportsTheTimeOutButDrainsTheGroup)
{
    std::atomic<int> runs = 0;
    Gate gate;
    ThreadPool pool(1);
    occupyWorkers(pool, gate, runs, 1);
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        gate.open();
    });
    EXPECT_EQ(pool.waitForGroup(5, 0), 1);
    EXPECT_EQ(runs, 1) << "returned while the item still ran";
    opener.join();
    EXPECT_EQ(pool.usedSlotCount(0), 0);
}

TEST(ThreadPool, RunWithBarrierSignalsTheCallersBarrierAndReleasesAsAsked)
{
    std::atomic<int> runs = 0;
    std::atomic<int> destroyed = 0;
    ThreadPool pool(2);
    OneTimeBarrier barrier;
    ASSERT_TRUE(pool.runWithBarrier(new CountingItem(runs, &destroyed), &barrier, nullptr, false, false, true, true,
                                    true, false));
    EXPECT_EQ(barrier.waitInBarrier(-1), 0);
    EXPECT_EQ(destroyed, 0) << "the worker deletes its owned item at its next clear";
    barrier.recycle();

    CountingItem kept(runs, &destroyed);
    ASSERT_TRUE(pool.runWithBarrier(&kept, &barrier, nullptr, false, false, false, true, true, false));
    barrier.waitInBarrier(-1);
    barrier.recycle();

    // Run here: no barrier signal, the item released at once.
    const int destroyedBefore = destroyed;
    ASSERT_TRUE(pool.runWithBarrier(newPooledItem<CountingItem>(pool.objectPoolSet(), runs, &destroyed), &barrier,
                                    &pool.objectPoolSet(), false, false, true, true, true, true));
    ASSERT_TRUE(pool.runWithBarrier(new CountingItem(runs, &destroyed), &barrier, nullptr, false, false, true, true,
                                    true, true));
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(destroyed, destroyedBefore + 2);
    EXPECT_EQ(barrier.waitInBarrier(1), 1) << "the run-here path signals nothing";
}

TEST(OneTimeBarrier, StaysDoneUntilRecycledOrRearmed)
{
    OneTimeBarrier barrier;
    onOtherThread([&] { barrier.signal(); });
    EXPECT_EQ(barrier.waitInBarrier(-1), 0);
    EXPECT_EQ(barrier.waitInBarrier(0), 0) << "a second wait returns at once";
    barrier.rearm();
    EXPECT_EQ(barrier.waitInBarrier(1), 1);
    onOtherThread([&] { barrier.signal(); });
    barrier.recycle();
    EXPECT_EQ(barrier.waitInBarrier(1), 1) << "recycling forgets the signal";
}

TEST(OneTimeBarrier, TimeOutOfZeroOrBelowWaitsWithoutLimit)
{
    for (int timeout : {0, -1, -500}) {
        OneTimeBarrier barrier;
        std::thread signaller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            barrier.signal();
        });
        EXPECT_EQ(barrier.waitInBarrier(timeout), 0) << "time-out " << timeout;
        signaller.join();
    }
}

TEST(OneTimeBarrier, ThreadRulesAreEnforced)
{
    OneTimeBarrier barrier;
    expectInternalError(34, [&] { barrier.signal(); });
    onOtherThread([&] {
        expectInternalError(47, [&] { barrier.waitInBarrier(1); });
        expectInternalError(79, [&] { barrier.recycle(); });
        barrier.rearm();
        EXPECT_EQ(barrier.waitUntilSignalled(1), 1) << "the plain wait has no thread check";
    });
}
