#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class GSCallback;
class GSFunctional;
class ObjectPoolSet;
class PerThreadStackBufferAllocator;
class ThreadPool;

// A reusable operating-system thread: it sleeps until woken, runs its work,
// signals the callbacks handed to it and sleeps again, until told to stop.
// It may own a nested thread pool and a scratch allocator, both made on its own
// thread (so that thread owns them), which it hands to the work it runs.
//
// An exception that escapes the work does not end the thread: it is caught and
// handed to the callbacks (GSCallback::signalFailure), whose waiter rethrows it.
// The thread limit of a worker's nested pool.
inline constexpr std::uint8_t kWorkerNestedPoolThreads = 16;

class WorkerThread {
public:
    enum State : std::int32_t { Running = 0, Idle = 2, Finished = 3, Created = 4 };

    // What a pool reads about a worker when it looks for one.
    struct Snapshot {
        State state;
        bool hasSubPool;
        bool hasAllocator;
    };

    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts one pass of work, or (stopRequest) asks the thread to end after
    // the current pass. From the worker's own thread, or waking a finished
    // worker for work, is an internal error.
    void wake(bool stopRequest);
    // Wakes with the stop request, then joins the thread.
    void stopAndJoin();
    // Blocks until the thread has left its loop.
    void waitUntilFinished();

    State state() const;
    Snapshot snapshot() const;
    ThreadPool* nestedPool() const;
    PerThreadStackBufferAllocator* nestedAllocator() const;
    std::uint32_t threadId() const;

protected:
    WorkerThread(bool needSubPool, bool needAllocator);
    // Starts the thread and returns once it is idle. Called by the most-derived
    // constructor, so the thread never sees a half-built object.
    void startAndWaitUntilIdle();
    // The work of one wake-up.
    virtual void runQueued() = 0;
    // Whether the caller is the worker's own thread, which must not drive it.
    bool onOwnThread() const;
    // Queues a callback for the next pass and hands the item this worker's
    // nested pool and allocator when it asks for them.
    void prepareItem(GSFunctional* item, GSCallback* callback);

private:
    void threadLoop();
    static void signalCallbacks(const std::vector<GSCallback*>& toSignal, const std::exception_ptr& failure);

    std::condition_variable stateChanged;
    std::condition_variable finishedCondition;
    ThreadPool* subPool = nullptr;
    PerThreadStackBufferAllocator* allocator = nullptr;
    // Held by the worker thread at all times except while it runs its work.
    std::mutex workMutex;
    mutable std::mutex stateMutex;
    State currentState = Created;
    std::vector<GSCallback*> callbacks;
    const bool needSubPool;
    const bool needAllocator;
    bool stop = false;
    bool go = false;
    std::condition_variable goCondition;
    std::thread thread;
    std::uint32_t workerThreadId = 0;
};

// The worker of ThreadPool: its work is a batch of items in three lists that
// differ in who frees an item. Items stay queued after they ran (so waking
// again runs them again) until the lists are next cleared: owned items are
// then deleted, pooled items destroyed in place and given back to their pool
// set, borrowed items left to their caller.
class FunctionalThread : public WorkerThread {
public:
    // Returns once the new thread is idle.
    FunctionalThread(bool needSubPool, bool needAllocator);
    ~FunctionalThread() override;

    // Queues an item (and, when not null, a callback to signal after the next
    // pass). `owned` makes the worker delete the item when its lists are cleared.
    void assign(GSFunctional* item, GSCallback* callback, bool clearFirst, bool owned);
    // Queues an item whose memory goes back to `pools` when the lists are cleared.
    void assignPooled(GSFunctional* item, ObjectPoolSet* pools, GSCallback* callback, bool clearFirst);
    void clearLists();

    std::size_t queuedItemCount() const;

protected:
    void runQueued() override;

private:
    mutable std::mutex listMutex;
    std::vector<GSFunctional*> ownedItems;
    std::vector<GSFunctional*> borrowedItems;
    std::vector<std::pair<GSFunctional*, ObjectPoolSet*>> pooledItems;
};
