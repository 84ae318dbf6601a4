#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

#include "core/ObjectPoolSet.h"
#include "core/OneTimeBarrier.h"

class FunctionalThread;
class GSFunctional;
class PerThreadStackBufferAllocator;

// Runs work items in parallel on a small set of reusable worker threads and
// lets the calling thread wait for a group of them. The usual pattern of a
// parallel operation: hand all stripes but the last to the pool, run the last
// on the calling thread, then wait for group 0 without a time limit.
//
// A pool belongs to the thread that constructs it (its owner) and is driven
// only from there; every operation that starts or waits for work checks it.
// Each of the two barrier groups holds at most 20 started items between two
// waits.
//
// An exception that escapes an item on a worker is rethrown on the owner by
// the group's waitForGroup, after every item of the group has finished (the
// item started first wins). A group wait never returns while an item of the
// group still runs, time-out or not: items usually refer to the caller's
// stack.
class ThreadPool {
public:
    static constexpr int kMaxThreads = 20;
    static constexpr int kBarrierGroups = 2;
    static constexpr int kSlotsPerGroup = 20;
    static constexpr std::uint8_t kOwnerSubPoolThreads = 4;

    // A count above 20 is an internal error.
    explicit ThreadPool(std::uint8_t threadCount);
    // Stops and joins every worker, which releases the items they still hold.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Returns on the owner thread; an internal error on any other.
    void checkOwnerThread() const;

    // Starts `item` in barrier group `group` (0 or 1). With `runHere` (or the
    // process-wide run-on-caller switch) the item runs at once on the calling
    // thread and claims no slot. `releaseToPool` means the item's memory came
    // from objectPoolSet() and goes back there after it ran. False only when
    // no worker could be had.
    bool run(GSFunctional* item, bool releaseToPool, bool runHere, bool giveSubPool, bool giveAllocator,
             std::uint8_t group);
    // Waits for every item started in the group since the last wait. 0, or 1
    // when a wait took longer than `timeoutMs` (the group is drained all the
    // same); a time-out of 0 or below waits without limit. Rethrows the first
    // failure of the group's items.
    int waitForGroup(int timeoutMs, std::uint8_t group);
    // Starts `item` on a worker that signals `barrier`, which the caller owns
    // and waits on. With `pools` the item's memory goes back there; without,
    // `releaseAfterRun` makes the worker delete it. With `runHere` the item
    // runs at once on the calling thread and the barrier is not signalled.
    bool runWithBarrier(GSFunctional* item, OneTimeBarrier* barrier, ObjectPoolSet* pools, bool giveSubPool,
                        bool giveAllocator, bool releaseAfterRun, bool clearFirst, bool waitForWorker, bool runHere);

    // An idle worker that has a nested pool / allocator where needed, a new
    // one while the set is below the thread limit, or (waitForWorker) an idle
    // worker that lacks them replaced by one with both what it had and what
    // is needed (so each worker is replaced at most twice), else the first to
    // turn idle, retried every 2 ms. The limit rises by one when no worker
    // could ever meet the need.
    FunctionalThread* acquireThread(bool waitForWorker, bool needSubPool, bool needAllocator);
    // Stops and deletes every idle or finished worker; busy ones stay.
    void stopIdleThreads();

    // On the owner: the owner's own allocator / 4-thread nested pool, made on
    // first use. On a worker of this pool: that worker's. Elsewhere: null.
    PerThreadStackBufferAllocator* currentBufferAllocator();
    ThreadPool* currentSubPool();
    FunctionalThread* workerOfCurrentThread();

    // Where the pool's work items come from and go back to.
    ObjectPoolSet& objectPoolSet() { return objectPools; }

    std::uint32_t ownerThread() const { return ownerThreadId; }
    std::uint8_t currentThreadLimit() const;
    std::size_t workerCount() const;
    int usedSlotCount(std::uint8_t group) const;

    // Makes every run() execute its item on the calling thread. Switched on at
    // engine start-up for devices that ask for single-threaded work.
    static void setRunEverythingOnCaller(bool on);
    static bool runEverythingOnCaller();

private:
    using Barriers = std::array<OneTimeBarrier, kSlotsPerGroup>;

    void checkGroup(std::uint8_t group) const;
    void checkItem(const GSFunctional* item) const;
    void runOnCallingThread(GSFunctional* item, ObjectPoolSet* releaseTo, bool giveSubPool, bool giveAllocator);
    void drainGroup(std::uint8_t group, int timeoutMs, int& result, std::exception_ptr& firstFailure);
    FunctionalThread* findWorkerOfThread(std::uint32_t threadId) const; // pool mutex held
    FunctionalThread* createWorker(bool needSubPool, bool needAllocator); // pool mutex held

    std::uint8_t threadLimit;
    std::set<FunctionalThread*> workers;
    std::array<std::int32_t, kBarrierGroups> usedSlots{};
    std::array<Barriers, kBarrierGroups> barriers;
    std::array<std::uint32_t, kBarrierGroups> slotMasks{};
    ObjectPoolSet objectPools;
    const std::uint32_t ownerThreadId;
    PerThreadStackBufferAllocator* ownerAllocator = nullptr;
    ThreadPool* ownerSubPool = nullptr;
    PerThreadStackBufferAllocator* poolAllocator = nullptr;
    mutable std::mutex mutex;

    static std::atomic<bool> runEverythingOnCallerFlag;
};
