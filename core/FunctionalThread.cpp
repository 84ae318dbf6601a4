#include "core/FunctionalThread.h"

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/OneTimeBarrier.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "platform/ThreadId.h"

namespace {

// A worker's nested pool: work nested inside its items runs on threads of
// the worker's own.
constexpr std::uint8_t kNestedPoolThreads = kWorkerNestedPoolThreads;
// The usual pass has one item and one callback: room for a few up front
// keeps a pass from allocating.
constexpr std::size_t kReservedEntries = 4;

void logFailure(const std::exception_ptr& failure)
{
    Tlog::line().markError() << "Work item failed: " << describeFailure(failure) << std::endl;
}

} // namespace

// ---------------------------------------------------------------- WorkerThread

WorkerThread::WorkerThread(bool needSubPool, bool needAllocator)
    : needSubPool(needSubPool), needAllocator(needAllocator)
{
}

WorkerThread::~WorkerThread()
{
    if (thread.joinable())
        stopAndJoin();
    delete subPool; // stops and joins the nested pool's own workers
    delete allocator;
}

void WorkerThread::startAndWaitUntilIdle()
{
    thread = std::thread(&WorkerThread::threadLoop, this);
    std::unique_lock lock(stateMutex);
    stateChanged.wait(lock, [this] { return currentState == Idle; });
}

void WorkerThread::threadLoop()
{
    bool stopRequested = false;
    {
        std::lock_guard lock(stateMutex);
        workerThreadId = platform::currentThreadId();
        stopRequested = stop;
        // Made here so that this thread owns them.
        if (needSubPool)
            subPool = new ThreadPool(kNestedPoolThreads);
        if (needAllocator)
            allocator = new PerThreadStackBufferAllocator();
    }

    std::unique_lock work(workMutex);
    std::vector<GSCallback*> toSignal;
    toSignal.reserve(kReservedEntries);
    while (!stopRequested) {
        {
            std::lock_guard lock(stateMutex);
            currentState = Idle;
            stateChanged.notify_all();
        }
        goCondition.wait(work, [this] { return go; });
        {
            std::lock_guard lock(stateMutex);
            stopRequested = stop;
            currentState = Running;
        }
        go = false;
        if (stopRequested)
            break;

        work.unlock();
        std::exception_ptr failure;
        try {
            runQueued();
        } catch (...) {
            failure = std::current_exception();
        }
        work.lock();

        {
            std::lock_guard lock(stateMutex);
            toSignal = callbacks;
            stopRequested = stop;
        }
        signalCallbacks(toSignal, failure);
        {
            std::lock_guard lock(stateMutex);
            callbacks.clear();
        }
    }
    work.unlock();

    std::lock_guard lock(stateMutex);
    currentState = Finished;
    finishedCondition.notify_all();
}

void WorkerThread::signalCallbacks(const std::vector<GSCallback*>& toSignal, const std::exception_ptr& failure)
{
    if (failure && toSignal.empty())
        logFailure(failure); // nobody waits for this pass: the log is the only trace
    for (GSCallback* callback : toSignal) {
        // A callback that refuses the signal (a barrier signalled from its own
        // waiter's thread) has already written its report; the worker goes on.
        try {
            if (failure)
                callback->signalFailure(failure);
            else
                callback->signal();
        } catch (...) {
            logFailure(std::current_exception());
        }
    }
}

bool WorkerThread::onOwnThread() const
{
    return threadId() == platform::currentThreadId();
}

void WorkerThread::wake(bool stopRequest)
{
    if (onOwnThread())
        GS_RAISE_INTERNAL_ERROR("Worker thread woken from its own thread", 185);
    {
        std::unique_lock lock(stateMutex);
        if (currentState == Finished) {
            if (stopRequest)
                return;
            lock.unlock();
            GS_RAISE_INTERNAL_ERROR("Finished worker thread woken for work", 194);
        }
        stop = stopRequest;
        currentState = Running;
    }
    std::lock_guard work(workMutex);
    go = true;
    goCondition.notify_one();
}

void WorkerThread::stopAndJoin()
{
    wake(true);
    if (thread.joinable())
        thread.join();
}

void WorkerThread::waitUntilFinished()
{
    std::unique_lock lock(stateMutex);
    finishedCondition.wait(lock, [this] { return currentState == Finished; });
}

WorkerThread::State WorkerThread::state() const
{
    std::lock_guard lock(stateMutex);
    return currentState;
}

WorkerThread::Snapshot WorkerThread::snapshot() const
{
    std::lock_guard lock(stateMutex);
    return {currentState, subPool != nullptr, allocator != nullptr};
}

ThreadPool* WorkerThread::nestedPool() const
{
    std::lock_guard lock(stateMutex);
    return subPool;
}

PerThreadStackBufferAllocator* WorkerThread::nestedAllocator() const
{
    std::lock_guard lock(stateMutex);
    return allocator;
}

std::uint32_t WorkerThread::threadId() const
{
    std::lock_guard lock(stateMutex);
    return workerThreadId;
}

void WorkerThread::prepareItem(GSFunctional* item, GSCallback* callback)
{
    std::lock_guard lock(stateMutex);
    if (item->wantsPool)
        item->pool = subPool;
    if (item->wantsAllocator)
        item->allocator = allocator;
    if (callback != nullptr)
        callbacks.push_back(callback);
}

// ------------------------------------------------------------ FunctionalThread

FunctionalThread::FunctionalThread(bool needSubPool, bool needAllocator) : WorkerThread(needSubPool, needAllocator)
{
    ownedItems.reserve(kReservedEntries);
    borrowedItems.reserve(kReservedEntries);
    pooledItems.reserve(kReservedEntries);
    startAndWaitUntilIdle();
}

FunctionalThread::~FunctionalThread()
{
    stopAndJoin();
    clearLists();
}

void FunctionalThread::assign(GSFunctional* item, GSCallback* callback, bool clearFirst, bool owned)
{
    if (onOwnThread())
        GS_RAISE_INTERNAL_ERROR("Work assigned to a worker thread from its own thread", 193);
    if (item == nullptr)
        GS_RAISE_INTERNAL_ERROR("Null work item assigned to a worker thread", 197);
    if (clearFirst)
        clearLists();
    prepareItem(item, callback);
    std::lock_guard lock(listMutex);
    (owned ? ownedItems : borrowedItems).push_back(item);
}

void FunctionalThread::assignPooled(GSFunctional* item, ObjectPoolSet* pools, GSCallback* callback, bool clearFirst)
{
    if (onOwnThread())
        GS_RAISE_INTERNAL_ERROR("Pooled work assigned to a worker thread from its own thread", 227);
    if (item == nullptr)
        GS_RAISE_INTERNAL_ERROR("Null pooled work item assigned to a worker thread", 231);
    if (pools == nullptr)
        GS_RAISE_INTERNAL_ERROR("Pooled work item assigned without its pool set", 235);
    if (clearFirst)
        clearLists();
    prepareItem(item, callback);
    std::lock_guard lock(listMutex);
    pooledItems.emplace_back(item, pools);
}

void FunctionalThread::clearLists()
{
    std::lock_guard lock(listMutex);
    for (GSFunctional* item : ownedItems)
        delete item;
    for (auto& [item, pools] : pooledItems)
        destroyPooledItem(item, *pools);
    ownedItems.clear();
    borrowedItems.clear();
    pooledItems.clear();
}

std::size_t FunctionalThread::queuedItemCount() const
{
    std::lock_guard lock(listMutex);
    return ownedItems.size() + borrowedItems.size() + pooledItems.size();
}

void FunctionalThread::runQueued()
{
    std::lock_guard lock(listMutex);
    // Every item of the pass runs even when one fails; the first failure goes
    // to the callbacks, later ones only to the log.
    std::exception_ptr firstFailure;
    auto runOne = [&firstFailure](GSFunctional* item) {
        try {
            item->run();
        } catch (...) {
            if (firstFailure)
                logFailure(std::current_exception());
            else
                firstFailure = std::current_exception();
        }
    };
    for (GSFunctional* item : ownedItems)
        runOne(item);
    for (GSFunctional* item : borrowedItems)
        runOne(item);
    for (auto& entry : pooledItems)
        runOne(entry.first);
    if (firstFailure)
        std::rethrow_exception(firstFailure);
}
