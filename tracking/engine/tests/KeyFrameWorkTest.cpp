#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/ThreadPool.h"
#include "tracking/engine/KeyFrameWork.h"

namespace {

// Every item runs once, on a slot below the thread count; the calling thread
// reports a count that never goes back and ends with all of them.
TEST(KeyFrameWork, RunsEveryItemOnceAndReportsUpToTheCount)
{
    for (const int threads : {1, 2, 4}) {
        SCOPED_TRACE(threads);
        constexpr std::size_t kItems = 37;
        std::vector<std::atomic<int>> runs(kItems);
        std::atomic<bool> slotInRange{true};
        std::vector<std::size_t> reports;
        const std::thread::id caller = std::this_thread::get_id();
        bool reportedElsewhere = false;
        EXPECT_TRUE(engine::runKeyFrameWork(
            kItems, threads,
            [&](std::size_t i, int slot) {
                ++runs[i];
                if (slot < 0 || slot >= threads)
                    slotInRange = false;
            },
            [&](std::size_t done) {
                reportedElsewhere = reportedElsewhere || std::this_thread::get_id() != caller;
                reports.push_back(done);
                return true;
            }));
        for (std::size_t i = 0; i < kItems; ++i)
            EXPECT_EQ(runs[i].load(), 1) << i;
        EXPECT_TRUE(slotInRange);
        EXPECT_FALSE(reportedElsewhere);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_EQ(reports.back(), kItems);
    }
}

// A report of false stops handing out items: the result is false and far
// fewer items ran; an item's failure on any thread reaches the caller once
// all threads stopped.
TEST(KeyFrameWork, AStopOrAFailureEndsTheWork)
{
    // Items that take a while, so that the helpers cannot race through all.
    const auto slow = [] { std::this_thread::sleep_for(std::chrono::microseconds(500)); };
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        std::atomic<int> ran{0};
        EXPECT_FALSE(engine::runKeyFrameWork(
            200, threads,
            [&](std::size_t, int) {
                slow();
                ++ran;
            },
            [](std::size_t done) { return done < 2; }));
        EXPECT_LT(ran.load(), 50);

        std::atomic<int> late{0};
        EXPECT_THROW(engine::runKeyFrameWork(
                         200, threads,
                         [&](std::size_t i, int) {
                             slow();
                             if (i == 5)
                                 throw std::runtime_error("refused");
                             late += i > 100 ? 1 : 0;
                         },
                         [](std::size_t) { return true; }),
                     std::runtime_error);
        EXPECT_EQ(late.load(), 0);
    }
}

TEST(KeyFrameWork, OneThreadWhereSingleThreadedWorkIsAsked)
{
    ThreadPool::setRunEverythingOnCaller(true);
    EXPECT_EQ(engine::keyFrameWorkThreads(50), 1);
    ThreadPool::setRunEverythingOnCaller(false);
    EXPECT_EQ(engine::keyFrameWorkThreads(0), 1);
    EXPECT_EQ(engine::keyFrameWorkThreads(1), 1);
    EXPECT_LE(engine::keyFrameWorkThreads(50), 4);
    EXPECT_GE(engine::keyFrameWorkThreads(50), 1);
}

} // namespace
