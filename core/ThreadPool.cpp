#include "core/ThreadPool.h"

#include <limits>
#include <memory>

#include <thread>
#include <vector>

#include "core/FunctionalThread.h"
#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/TimeUtil.h"
#include "core/Tlog.h"
#include "platform/ThreadId.h"

namespace {

constexpr std::uint32_t kAcquireRetryMicroseconds = 2000;
// A worker signals its barrier a moment before it turns idle, so right after a
// group wait every worker may still look busy. A few rescans that yield the
// processor let such workers get there before the pool falls back to 2 ms
// sleeps, which would otherwise dominate a short dispatch round trip on a
// machine with few cores.
constexpr int kYieldingRescans = 64;

// Gives an item that ran on the calling thread back: into its pool set, or,
// for an item made on the heap, to the heap.
void releaseItem(GSFunctional* item, ObjectPoolSet* pools, bool deleteWhenNoPools)
{
    if (pools != nullptr)
        destroyPooledItem(item, *pools);
    else if (deleteWhenNoPools)
        delete item;
}

// Runs an item and releases it afterwards, also when its run threw.
void runAndRelease(GSFunctional* item, ObjectPoolSet* pools, bool deleteWhenNoPools)
{
    try {
        item->run();
    } catch (...) {
        releaseItem(item, pools, deleteWhenNoPools);
        throw;
    }
    releaseItem(item, pools, deleteWhenNoPools);
}

} // namespace

std::atomic<bool> ThreadPool::runEverythingOnCallerFlag{false};

void ThreadPool::setRunEverythingOnCaller(bool on)
{
    runEverythingOnCallerFlag.store(on);
}

bool ThreadPool::runEverythingOnCaller()
{
    return runEverythingOnCallerFlag.load(std::memory_order_relaxed);
}

ThreadPool::ThreadPool(std::uint8_t threadCount) : threadLimit(threadCount), ownerThreadId(platform::currentThreadId())
{
    if (threadCount > kMaxThreads)
        GS_RAISE_INTERNAL_ERROR("Thread pool asked for more than 20 threads", 260);
    poolAllocator = new PerThreadStackBufferAllocator();
}

ThreadPool::~ThreadPool()
{
    delete poolAllocator;
    // The set is walked without the pool mutex: an item on its last pass may
    // still ask the pool for its worker's nested pool or allocator. Only the
    // owner changes the set, and nothing else runs on the owner now.
    for (FunctionalThread* worker : workers) {
        worker->wake(true);
        worker->waitUntilFinished();
    }
    std::set<FunctionalThread*> stopped;
    {
        std::lock_guard lock(mutex);
        stopped.swap(workers);
    }
    for (FunctionalThread* worker : stopped)
        delete worker;
    delete ownerSubPool;
    delete ownerAllocator;
    objectPools.clear();
}

void ThreadPool::checkOwnerThread() const
{
    if (platform::currentThreadId() != ownerThreadId)
        GS_RAISE_INTERNAL_ERROR("Thread pool used from a thread that does not own it", 429);
}

void ThreadPool::checkGroup(std::uint8_t group) const
{
    if (group >= kBarrierGroups)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Thread pool has no such barrier group", 450, std::to_string(group));
}

void ThreadPool::checkItem(const GSFunctional* item) const
{
    if (item == nullptr)
        GS_RAISE_INTERNAL_ERROR("Null work item handed to a thread pool", 451);
}

void ThreadPool::runOnCallingThread(GSFunctional* item, ObjectPoolSet* releaseTo, bool giveSubPool,
                                    bool giveAllocator)
{
    item->pool = giveSubPool ? this : nullptr;
    item->allocator = giveAllocator ? poolAllocator : nullptr;
    runAndRelease(item, releaseTo, false);
}

bool ThreadPool::run(GSFunctional* item, bool releaseToPool, bool runHere, bool giveSubPool, bool giveAllocator,
                     std::uint8_t group)
{
    checkOwnerThread();
    checkGroup(group);
    checkItem(item);
    if (runHere || runEverythingOnCaller()) {
        try {
            runOnCallingThread(item, releaseToPool ? &objectPools : nullptr, giveSubPool, giveAllocator);
        } catch (...) {
            // The items already started in the group usually work on the
            // caller's stack, which the exception is about to unwind: let them
            // finish first. Their own failures only reach the log.
            int ignoredResult = 0;
            std::exception_ptr theirFailure;
            drainGroup(group, -1, ignoredResult, theirFailure);
            if (theirFailure)
                Tlog::line().markError() << "Work item failed: " << describeFailure(theirFailure) << std::endl;
            throw;
        }
        return true;
    }

    FunctionalThread* worker = acquireThread(true, giveSubPool, giveAllocator);
    if (worker == nullptr)
        return false;
    const int slot = usedSlots[group];
    if (slot >= kSlotsPerGroup)
        GS_RAISE_INTERNAL_ERROR("More than 20 items started in a barrier group without a wait", 464);
    OneTimeBarrier& barrier = barriers[group][slot];
    barrier.claimForCallingThread();
    if (releaseToPool)
        worker->assignPooled(item, &objectPools, &barrier, true);
    else
        worker->assign(item, &barrier, true, false);
    slotMasks[group] |= 1u << slot;
    worker->wake(false);
    ++usedSlots[group];
    return true;
}

void ThreadPool::drainGroup(std::uint8_t group, int timeoutMs, int& result, std::exception_ptr& firstFailure)
{
    for (int slot = 0; slot < usedSlots[group]; ++slot) {
        const std::uint32_t bit = 1u << slot;
        if ((slotMasks[group] & bit) == 0)
            continue;
        OneTimeBarrier& barrier = barriers[group][slot];
        if (barrier.waitInBarrier(timeoutMs) != 0) {
            result = 1;
            // The item still runs and may write into the caller's frame:
            // returning now would let it outlive what it works on.
            barrier.waitInBarrier(-1);
        }
        if (std::exception_ptr failure = barrier.takeFailure()) {
            if (firstFailure)
                Tlog::line().markError() << "Work item failed: " << describeFailure(failure) << std::endl;
            else
                firstFailure = failure;
        }
        barrier.recycle();
        slotMasks[group] &= ~bit;
    }
    usedSlots[group] = 0;
}

int ThreadPool::waitForGroup(int timeoutMs, std::uint8_t group)
{
    checkOwnerThread();
    checkGroup(group);
    int result = 0;
    std::exception_ptr firstFailure;
    drainGroup(group, timeoutMs, result, firstFailure);
    if (firstFailure)
        std::rethrow_exception(firstFailure);
    return result;
}

bool ThreadPool::runWithBarrier(GSFunctional* item, OneTimeBarrier* barrier, ObjectPoolSet* pools, bool giveSubPool,
                                bool giveAllocator, bool releaseAfterRun, bool clearFirst, bool waitForWorker,
                                bool runHere)
{
    checkOwnerThread();
    checkItem(item);
    if (runHere) {
        // An item without a pool set was made on the heap: releasing it means
        // deleting it, as a worker would.
        item->pool = giveSubPool ? this : nullptr;
        item->allocator = giveAllocator ? poolAllocator : nullptr;
        runAndRelease(item, releaseAfterRun ? pools : nullptr, releaseAfterRun);
        return true;
    }
    FunctionalThread* worker = acquireThread(waitForWorker, giveSubPool, giveAllocator);
    if (worker == nullptr)
        return false;
    if (pools != nullptr)
        worker->assignPooled(item, pools, barrier, clearFirst);
    else
        worker->assign(item, barrier, clearFirst, releaseAfterRun);
    worker->wake(false);
    return true;
}

FunctionalThread* ThreadPool::createWorker(bool needSubPool, bool needAllocator)
{
    auto* worker = new FunctionalThread(needSubPool, needAllocator);
    workers.insert(worker);
    return worker;
}

FunctionalThread* ThreadPool::acquireThread(bool waitForWorker, bool needSubPool, bool needAllocator)
{
    checkOwnerThread();
    // An idle worker taken out of the set for a replacement is stopped once
    // the pool mutex is let go (see stopIdleThreads).
    std::unique_ptr<FunctionalThread> replaced;
    std::lock_guard lock(mutex);
    std::vector<FunctionalThread*> finished;
    int yieldingRescans = 0;
    for (;;) {
        FunctionalThread* chosen = nullptr;
        FunctionalThread* idleLacking = nullptr;
        WorkerThread::Snapshot idleLackingSeen{};
        std::size_t lackingSubPool = 0;
        std::size_t lackingAllocator = 0;
        for (FunctionalThread* worker : workers) {
            const WorkerThread::Snapshot seen = worker->snapshot();
            const bool fitsSubPool = seen.hasSubPool || !needSubPool;
            const bool fitsAllocator = seen.hasAllocator || !needAllocator;
            lackingSubPool += fitsSubPool ? 0 : 1;
            lackingAllocator += fitsAllocator ? 0 : 1;
            if (seen.state == WorkerThread::Finished)
                finished.push_back(worker);
            else if (seen.state == WorkerThread::Idle && fitsSubPool && fitsAllocator) {
                chosen = worker;
                break;
            } else if (seen.state == WorkerThread::Idle && idleLacking == nullptr) {
                idleLacking = worker;
                idleLackingSeen = seen;
            }
        }
        for (FunctionalThread* worker : finished) {
            workers.erase(worker);
            delete worker;
        }
        finished.clear();
        if (chosen != nullptr)
            return chosen;

        const std::size_t size = workers.size();
        if (size < threadLimit)
            return createWorker(needSubPool, needAllocator);
        // No existing worker could ever serve this need: waiting would be
        // forever, so the pool grows by one. The limit saturates: wrapping
        // to 0 would stop the pool from ever creating a worker again.
        if ((needSubPool && lackingSubPool >= size) || (needAllocator && lackingAllocator >= size)) {
            if (threadLimit < std::numeric_limits<std::uint8_t>::max())
                ++threadLimit;
            return createWorker(needSubPool, needAllocator);
        }
        if (!waitForWorker)
            return nullptr;
        // The workers that could take the item are busy while one that lacks
        // its nested pool or allocator idles (made earlier for items without
        // that need): waiting would leave that one idle and run this item
        // only after a busy one's, so the idle worker makes way for one that
        // has both what it had and what the item needs.
        if (idleLacking != nullptr) {
            workers.erase(idleLacking);
            replaced.reset(idleLacking);
            return createWorker(needSubPool || idleLackingSeen.hasSubPool,
                                needAllocator || idleLackingSeen.hasAllocator);
        }
        if (yieldingRescans < kYieldingRescans) {
            ++yieldingRescans;
            std::this_thread::yield();
            continue;
        }
        TimeUtil::sleepMicroseconds(kAcquireRetryMicroseconds);
    }
}

void ThreadPool::stopIdleThreads()
{
    checkOwnerThread();
    std::vector<FunctionalThread*> stopping;
    {
        std::lock_guard lock(mutex);
        for (FunctionalThread* worker : workers) {
            const WorkerThread::State state = worker->state();
            if (state == WorkerThread::Idle || state == WorkerThread::Finished)
                stopping.push_back(worker);
        }
        for (FunctionalThread* worker : stopping)
            workers.erase(worker);
    }
    // Stopped and deleted without the pool mutex, as in the destructor: a
    // worker takes its item-list lock before an item asks the pool for its
    // nested pool, so holding the pool mutex while a worker's lists are
    // cleared would invert that order. Only the owner hands out workers, so
    // an idle one taken out of the set stays idle.
    for (FunctionalThread* worker : stopping) {
        worker->wake(true);
        worker->waitUntilFinished();
        delete worker;
    }
}

PerThreadStackBufferAllocator* ThreadPool::currentBufferAllocator()
{
    std::lock_guard lock(mutex);
    const std::uint32_t caller = platform::currentThreadId();
    if (caller == ownerThreadId) {
        if (ownerAllocator == nullptr)
            ownerAllocator = new PerThreadStackBufferAllocator();
        return ownerAllocator;
    }
    FunctionalThread* worker = findWorkerOfThread(caller);
    return worker != nullptr ? worker->nestedAllocator() : nullptr;
}

ThreadPool* ThreadPool::currentSubPool()
{
    std::lock_guard lock(mutex);
    const std::uint32_t caller = platform::currentThreadId();
    if (caller == ownerThreadId) {
        if (ownerSubPool == nullptr)
            ownerSubPool = new ThreadPool(kOwnerSubPoolThreads);
        return ownerSubPool;
    }
    FunctionalThread* worker = findWorkerOfThread(caller);
    return worker != nullptr ? worker->nestedPool() : nullptr;
}

FunctionalThread* ThreadPool::workerOfCurrentThread()
{
    std::lock_guard lock(mutex);
    return findWorkerOfThread(platform::currentThreadId());
}

FunctionalThread* ThreadPool::findWorkerOfThread(std::uint32_t threadId) const
{
    for (FunctionalThread* worker : workers)
        if (worker->threadId() == threadId)
            return worker;
    return nullptr;
}

std::uint8_t ThreadPool::currentThreadLimit() const
{
    std::lock_guard lock(mutex);
    return threadLimit;
}

std::size_t ThreadPool::workerCount() const
{
    std::lock_guard lock(mutex);
    return workers.size();
}

int ThreadPool::usedSlotCount(std::uint8_t group) const
{
    checkGroup(group);
    return usedSlots[group];
}
