#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "core/GSFunctional.h"
#include "core/JobQueue.h"
#include "core/ThreadPool.h"
#include "platform/ThreadId.h"
#include "testsupport/LogReader.h"
#include "WorkTestSupport.h"

using work_tests::CountingItem;
using work_tests::expectInternalError;
using work_tests::Gate;
using work_tests::GatedItem;

namespace {

constexpr std::size_t kUnbounded = 999999;

// Notes what the queue handed it and on which thread it ran.
class ProbeJob : public GSFunctional {
public:
    void run() override
    {
        seenPool = pool;
        seenAllocator = allocator;
        runner = platform::currentThreadId();
    }
    ThreadPool* seenPool = nullptr;
    BufferAllocator* seenAllocator = nullptr;
    std::uint32_t runner = 0;
};

class FailingJob : public GSFunctional {
public:
    void run() override { throw std::runtime_error("key frame failed"); }
};

} // namespace

TEST(JobQueue, RunsEveryPushedJobAndHandsThemBack)
{
    std::atomic<int> runs = 0;
    std::vector<std::unique_ptr<CountingItem>> jobs;
    for (int i = 0; i < 50; ++i)
        jobs.push_back(std::make_unique<CountingItem>(runs));
    ThreadPool pool(3);
    JobQueue queue(&pool, 3, false, false, kUnbounded);
    queue.waitUntilIdle(); // a fresh queue is idle
    for (auto& job : jobs)
        ASSERT_TRUE(queue.push(job.get()));
    queue.waitUntilIdle();
    EXPECT_EQ(runs, 50);
    std::set<GSFunctional*> returned;
    while (queue.hasFinished())
        returned.insert(queue.popFinished());
    EXPECT_EQ(returned.size(), 50u);
}

TEST(JobQueue, FinishedJobsComeBackInTheOrderTheyFinished)
{
    Gate slowGate;
    std::atomic<int> runs = 0;
    GatedItem slow(slowGate, runs);
    CountingItem fast(runs);
    ThreadPool pool(2);
    JobQueue queue(&pool, 2, false, false, kUnbounded);
    ASSERT_TRUE(queue.push(&slow));
    slowGate.waitForWaiters(1);
    ASSERT_TRUE(queue.push(&fast));
    EXPECT_EQ(queue.popFinished(), &fast);
    slowGate.open();
    EXPECT_EQ(queue.popFinished(), &slow);
    EXPECT_FALSE(queue.hasFinished());
}

TEST(JobQueue, CapacityBoundsTheWaitingJobs)
{
    Gate gate;
    std::atomic<int> runs = 0;
    GatedItem blocker(gate, runs);
    CountingItem first(runs);
    CountingItem second(runs);
    ThreadPool pool(1);
    JobQueue queue(&pool, 1, false, false, 0);
    ASSERT_TRUE(queue.push(&blocker));
    gate.waitForWaiters(1); // the only worker is busy
    EXPECT_TRUE(queue.push(&first)) << "accepted while no job waits";
    EXPECT_FALSE(queue.push(&second)) << "refused while one waits with capacity 0";
    gate.open();
    queue.waitUntilIdle();
    EXPECT_EQ(runs, 2);
}

TEST(JobQueue, StoppingLeavesPendingJobsUnrunAndTheCallers)
{
    Gate gate;
    std::atomic<int> runs = 0;
    std::atomic<int> destroyed = 0;
    GatedItem running(gate, runs);
    CountingItem pending(runs, &destroyed);
    ThreadPool pool(1);
    std::thread opener;
    {
        JobQueue queue(&pool, 1, false, false, kUnbounded);
        ASSERT_TRUE(queue.push(&running));
        gate.waitForWaiters(1);
        ASSERT_TRUE(queue.push(&pending));
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.open();
        });
    } // returns once the running job has ended
    opener.join();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(destroyed, 0);
    // The pool's worker is free again for other work.
    pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0);
    pool.waitForGroup(-1, 0);
    EXPECT_EQ(runs, 2);
}

TEST(JobQueue, TakesEveryWorkerOfAPoolOfItsSize)
{
    ThreadPool pool(2);
    JobQueue queue(&pool, 2, false, false, kUnbounded);
    EXPECT_EQ(pool.workerCount(), 2u);
    EXPECT_EQ(pool.acquireThread(false, false, false), nullptr) << "the pool can run nothing else";
}

TEST(JobQueue, JobsGetTheNestedPoolOfTheWorkerThatRunsThem)
{
    ProbeJob withNested;
    ProbeJob declining;
    declining.wantsPool = false;
    declining.wantsAllocator = false;
    ProbeJob withoutNested;
    {
        ThreadPool pool(2);
        JobQueue queue(&pool, 2, true, true, kUnbounded);
        queue.push(&withNested);
        queue.push(&declining);
        queue.waitUntilIdle();
    }
    ASSERT_NE(withNested.seenPool, nullptr);
    EXPECT_NE(withNested.seenAllocator, nullptr);
    EXPECT_EQ(declining.seenPool, nullptr);
    EXPECT_EQ(declining.seenAllocator, nullptr);
    {
        ThreadPool pool(1);
        JobQueue queue(&pool, 1, false, false, kUnbounded);
        queue.push(&withoutNested);
        queue.waitUntilIdle();
    }
    EXPECT_EQ(withoutNested.seenPool, nullptr);
    EXPECT_EQ(withoutNested.seenAllocator, nullptr);
    EXPECT_NE(withoutNested.runner, platform::currentThreadId());
}

TEST(JobQueue, NestedPoolHandedToAJobBelongsToItsWorker)
{
    std::uint32_t nestedOwner = 0;
    ProbeJob job;
    ThreadPool pool(1);
    JobQueue queue(&pool, 1, true, false, kUnbounded);
    queue.push(&job);
    queue.waitUntilIdle();
    ASSERT_NE(job.seenPool, nullptr);
    nestedOwner = job.seenPool->ownerThread();
    EXPECT_EQ(nestedOwner, job.runner);
}

TEST(JobQueue, MisuseIsReported)
{
    ThreadPool pool(1);
    expectInternalError(32, [&] { JobQueue queue(&pool, 0, false, false, kUnbounded); });
    std::thread foreign([&] { expectInternalError(429, [&] { JobQueue queue(&pool, 1, false, false, kUnbounded); }); });
    foreign.join();
}

TEST(JobQueue, FailingJobsAreHandedBackAndRethrownOnceIdle)
{
    std::atomic<int> runs = 0;
    FailingJob failing;
    CountingItem fine(runs);
    ThreadPool pool(2);
    JobQueue queue(&pool, 2, false, false, kUnbounded);
    queue.push(&failing);
    queue.push(&fine);
    EXPECT_THROW(queue.waitUntilIdle(), std::runtime_error);
    std::set<GSFunctional*> returned{queue.popFinished(), queue.popFinished()};
    EXPECT_EQ(returned, (std::set<GSFunctional*>{&failing, &fine}));
    queue.waitUntilIdle(); // reported once
    queue.push(&fine);
    queue.waitUntilIdle();
    EXPECT_EQ(runs, 2) << "the queue goes on after a failed job";
}

TEST(JobQueue, DestroyedOnAForeignThreadLogsTheMisuseAndStillStops)
{
    std::atomic<int> runs = 0;
    CountingItem job(runs);
    ThreadPool pool(1);
    auto queue = std::make_unique<JobQueue>(&pool, 1, false, false, kUnbounded);
    queue->push(&job);
    queue->waitUntilIdle();
    testsupport::ProcessLogCapture capture;
    std::thread foreign([&] { queue.reset(); });
    foreign.join();
    EXPECT_TRUE(capture.contains("Line: 47"));
    EXPECT_EQ(pool.workerCount(), 1u);
    EXPECT_NE(pool.acquireThread(true, false, false), nullptr) << "the queue's worker was given back";
}

namespace {

// Makes every thread started while it lives fail to start: new threads ask
// for a stack larger than any machine can map.
class ThreadCreationFails {
public:
    ThreadCreationFails()
    {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t impossible;
        pthread_getattr_default_np(&impossible);
        pthread_attr_setstacksize(&impossible, std::size_t{1} << 46);
        pthread_setattr_default_np(&impossible);
        pthread_attr_destroy(&impossible);
    }
    ~ThreadCreationFails()
    {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

} // namespace

// A start that fails part way (here the pool cannot create the second worker)
// stops and joins the workers it already started before the error leaves:
// none is left running the loop of a queue that no longer exists.
TEST(JobQueue, AStartThatFailsPartWayStopsTheWorkersItStarted)
{
    ThreadPool pool(2);
    std::atomic<int> runs = 0;
    ASSERT_TRUE(pool.run(newPooledItem<CountingItem>(pool.objectPoolSet(), runs), true, false, false, false, 0));
    pool.waitForGroup(-1, 0);
    ASSERT_EQ(pool.workerCount(), 1u); // idle, ready for the queue's first worker

    {
        ThreadCreationFails noNewThreads;
        EXPECT_THROW(JobQueue(&pool, 2, false, false, 10), std::system_error);
    }
    // The stopped worker turns idle right after it signalled its end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        pool.stopIdleThreads();
    } while (pool.workerCount() != 0 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(pool.workerCount(), 0u) << "a queue worker still runs after the failed start";

    // The pool serves a new queue as before.
    JobQueue queue(&pool, 2, false, false, 10);
    CountingItem job(runs);
    ASSERT_TRUE(queue.push(&job));
    queue.waitUntilIdle();
    EXPECT_EQ(runs.load(), 2);
}
