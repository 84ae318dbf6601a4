/*
 * Runs a numbered set of independent items on the calling thread and a few short-lived helpers.
 * The threads draw their next index from one shared atomic counter, so a slow item holds up only
 * its own thread. Moving that counter to the end is how work stops early, after a failure as after
 * a refused report.
 */
#include "tracking/engine/KeyFrameWork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "platform/UsableCores.h"

namespace engine {
namespace {

constexpr std::size_t kMostKeyFrameThreads = 4;

} // namespace

int keyFrameWorkThreads(std::size_t items)
{
    if (ThreadPool::runEverythingOnCaller() || GSGlobals::instance().mSingleThreaded)
        return 1;
    const std::size_t most = std::min<std::size_t>(platform::usableCoreCount(), kMostKeyFrameThreads);
    return static_cast<int>(std::clamp<std::size_t>(items, 1, most));
}

bool runKeyFrameWork(std::size_t count, int threads, const std::function<void(std::size_t, int)>& work,
                     const std::function<bool(std::size_t)>& report)
{
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto fail = [&] {
        const std::lock_guard lock(failureMutex);
        if (!failure)
            failure = std::current_exception();
        // Each later next++ then yields count or more, so every loop ends after the item it is
        // running.
        next = count;
    };
    const auto helper = [&](int slot) {
        try {
            for (std::size_t i = next++; i < count; i = next++) {
                work(i, slot);
                ++finished;
            }
        } catch (...) {
            fail();
        }
        // The thread's scratch allocator goes with the thread.
        GSGlobals::instance().releaseThreadBufferAllocators();
    };
    std::vector<std::thread> helpers;
    try {
        for (int t = 1; t < threads; ++t)
            helpers.emplace_back(helper, t);
    } catch (const std::system_error&) {
        // No further thread to be had: the ones started share the work.
    }
    bool going = true;
    std::size_t reported = 0;
    try {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i, 0);
            reported = ++finished;
            if (!report(reported)) {
                going = false;
                next = count;
                break;
            }
        }
    } catch (...) {
        fail();
    }
    // The helpers hold references to this function's locals, so none may outlive it; after the
    // joins, failure can be read without its lock.
    for (std::thread& h : helpers)
        h.join();
    if (failure)
        std::rethrow_exception(failure);
    // Helpers may finish after the calling thread's last report: with 10 items and a last report
    // of 8, report(10) follows here. With no items, report is not called.
    if (going && reported < count)
        going = report(count);
    return going;
}

} // namespace engine
