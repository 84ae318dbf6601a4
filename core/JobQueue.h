#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

class GSFunctional;
class ObjectPoolSet;
class OneTimeBarrier;
class ThreadPool;

// Runs a stream of work items on a fixed number of long-lived workers taken
// from a ThreadPool, in the order they are pushed, and hands finished items
// back in the order they finish. The queue never owns the jobs.
//
// The queue's workers stay busy for the queue's whole life, so the pool must
// be able to hand out that many workers and must outlive the queue.
//
// A job whose run throws still counts as finished (it is handed back by
// popFinished as usual); its failure is logged, and the first one is rethrown
// by waitUntilIdle once the queue is idle.
class JobQueue {
public:
    // Starts the queue; must run on the pool's owner thread. A worker count of
    // 0 is an internal error.
    JobQueue(ThreadPool* pool, std::size_t workerCount, bool needSubPool, bool needAllocator, std::size_t capacity);
    // Stops the workers (pending jobs are left unrun and stay the caller's)
    // and waits for them. Meant for the thread that started the queue; on any
    // other it logs the misuse and stops the queue all the same.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Does nothing when already started.
    void start(std::size_t workerCount, std::size_t capacity, bool needSubPool, bool needAllocator);
    // Any thread. False before the queue started or when more than `capacity`
    // jobs are waiting; the job then stays the caller's.
    bool push(GSFunctional* job);
    // Blocks until a job has finished and returns the earliest one. Any thread.
    GSFunctional* popFinished();
    bool hasFinished();
    // Blocks until no job is pending or running, then rethrows the first
    // failure of a job since the last call. Any thread.
    void waitUntilIdle();

    // The loop each queue worker runs until the queue stops.
    void workerLoop();

private:
    void stop();
    // Stops and joins every worker started so far.
    void stopWorkers();
    void startWorker(ObjectPoolSet& items, bool needSubPool, bool needAllocator);
    void runJob(GSFunctional* job);

    std::size_t workerCount;
    std::mutex mutex;
    ThreadPool* pool;
    std::vector<OneTimeBarrier*> workerBarriers;
    std::condition_variable workAvailable;
    std::condition_variable jobFinished;
    std::condition_variable idle;
    bool started = false;
    bool stopping = false;
    std::size_t capacity;
    std::int32_t running = 0;
    std::deque<GSFunctional*> pending;
    std::deque<GSFunctional*> finished;
    std::exception_ptr firstFailure;
};
