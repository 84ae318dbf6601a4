#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// Fresh heap memory costs one page fault per page on first touch. A growing
// scan makes several megabytes of new images per key frame, so without help
// the tracking thread pays those faults itself. A HeapReserve takes a block
// of the calling thread's heap (cheap: nothing is touched), has a background
// thread fault its pages in and free it again. The freed, already mapped
// space stays in that heap (see keepLargeBuffersInHeap) and serves the next
// allocations of the thread that took it.

namespace platform {

// Faults in the pages of [memory, memory + bytes) for writing: one
// MADV_POPULATE_WRITE call where the kernel has it, otherwise a write to
// every page.
void prefaultPages(void* memory, std::size_t bytes);

class HeapReserve {
public:
    explicit HeapReserve(std::size_t bytes);
    ~HeapReserve();
    HeapReserve(const HeapReserve&) = delete;
    HeapReserve& operator=(const HeapReserve&) = delete;

    // Takes a block from the calling thread's heap and queues it for the
    // background thread. Does nothing while an earlier block is still queued,
    // or when the heap cannot supply the block.
    void refill();
    // Returns once no block is queued or being prefaulted.
    void waitIdle();

    std::size_t bytes() const { return mBytes; }

private:
    void run();

    const std::size_t mBytes;
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    void* mPending = nullptr;
    bool mBusy = false;
    bool mStop = false;
    std::thread mThread;
};

} // namespace platform
