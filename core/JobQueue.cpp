#include "core/JobQueue.h"

#include <memory>
#include <utility>

#include "core/GSFunctional.h"
#include "core/InternalError.h"
#include "core/ObjectPoolSet.h"
#include "core/OneTimeBarrier.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"

JobQueue::JobQueue(ThreadPool* pool, std::size_t workerCount, bool needSubPool, bool needAllocator,
                   std::size_t capacity)
    : workerCount(workerCount), pool(pool), capacity(capacity)
{
    if (workerCount == 0)
        GS_RAISE_INTERNAL_ERROR("Job queue with no workers", 32);
    if (pool == nullptr)
        GS_RAISE_INTERNAL_ERROR("Job queue without a thread pool", 33);
    start(workerCount, capacity, needSubPool, needAllocator);
}

JobQueue::~JobQueue()
{
    stop();
}

void JobQueue::start(std::size_t workerCount, std::size_t capacity, bool needSubPool, bool needAllocator)
{
    if (started)
        return;
    {
        std::lock_guard lock(mutex);
        if (!pending.empty())
            GS_RAISE_INTERNAL_ERROR("Job queue started while jobs are pending", 64);
        this->workerCount = workerCount;
        pending.clear();
        finished.clear();
        stopping = false;
        this->capacity = capacity;
        running = 0;
        firstFailure = nullptr;
    }
    pool->checkOwnerThread();

    ObjectPoolSet& items = pool->objectPoolSet();
    try {
        for (std::size_t i = 0; i < workerCount; ++i)
            startWorker(items, needSubPool, needAllocator);
    } catch (...) {
        // The workers already running refer to this queue: they are stopped
        // and joined before the exception leaves, so none outlives it.
        stopWorkers();
        throw;
    }
    std::lock_guard lock(mutex);
    started = true;
}

void JobQueue::startWorker(ObjectPoolSet& items, bool needSubPool, bool needAllocator)
{
    // A barrier is kept only once its worker runs: stopping waits for every
    // kept barrier, and one whose worker never started would never be signalled.
    auto barrier = std::make_unique<OneTimeBarrier>();
    workerBarriers.reserve(workerBarriers.size() + 1);
    GSFunctional* loop = newPooledMemberDelegate(items, &JobQueue::workerLoop, this);
    try {
        // Waiting for a worker is requested, so this returns only with one.
        pool->runWithBarrier(loop, barrier.get(), &items, needSubPool, needAllocator, true, true, true, false);
    } catch (...) {
        destroyPooledItem(loop, items);
        throw;
    }
    workerBarriers.push_back(barrier.release());
}

bool JobQueue::push(GSFunctional* job)
{
    std::lock_guard lock(mutex);
    if (!started || pending.size() > capacity)
        return false;
    pending.push_back(job);
    workAvailable.notify_one();
    return true;
}

void JobQueue::workerLoop()
{
    for (;;) {
        GSFunctional* job = nullptr;
        {
            std::unique_lock lock(mutex);
            workAvailable.wait(lock, [this] { return stopping || !pending.empty(); });
            if (stopping)
                return;
            job = pending.front();
            pending.pop_front();
            // As seen from this worker: its own nested pool and allocator.
            if (job->wantsPool)
                job->pool = pool->currentSubPool();
            if (job->wantsAllocator)
                job->allocator = pool->currentBufferAllocator();
            ++running;
        }
        runJob(job);
        std::lock_guard lock(mutex);
        --running;
        finished.push_back(job);
        jobFinished.notify_one();
        if (pending.empty() && running == 0)
            idle.notify_all();
    }
}

void JobQueue::runJob(GSFunctional* job)
{
    try {
        job->run();
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        Tlog::line().markError() << "Job failed: " << describeFailure(failure) << std::endl;
        std::lock_guard lock(mutex);
        if (!firstFailure)
            firstFailure = failure;
    }
}

GSFunctional* JobQueue::popFinished()
{
    std::unique_lock lock(mutex);
    jobFinished.wait(lock, [this] { return !finished.empty(); });
    GSFunctional* job = finished.front();
    finished.pop_front();
    return job;
}

bool JobQueue::hasFinished()
{
    std::lock_guard lock(mutex);
    return !finished.empty();
}

void JobQueue::waitUntilIdle()
{
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return pending.empty() && running == 0; });
    if (firstFailure)
        std::rethrow_exception(std::exchange(firstFailure, nullptr));
}

void JobQueue::stop()
{
    {
        std::lock_guard lock(mutex);
        if (!started)
            return;
    }
    stopWorkers();
    std::lock_guard lock(mutex);
    started = false;
}

void JobQueue::stopWorkers()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        workAvailable.notify_all();
    }
    // A destructor must not throw: a foreign thread gets the report and then
    // waits as the starting thread would.
    const bool onStartingThread = workerBarriers.empty() || workerBarriers.front()->isCreatorThread();
    if (!onStartingThread)
        GS_WRITE_ERROR_REPORT("Job queue stopped on a thread that did not start it", 47);
    for (OneTimeBarrier* barrier : workerBarriers) {
        if (onStartingThread)
            barrier->waitInBarrier(-1);
        else
            barrier->waitUntilSignalled(-1);
        if (std::exception_ptr failure = barrier->takeFailure())
            Tlog::line().markError() << "Job queue worker failed: " << describeFailure(failure) << std::endl;
        delete barrier;
    }
    workerBarriers.clear();
}
