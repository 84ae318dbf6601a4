#include "platform/HeapReserve.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

void prefaultPages(void* memory, std::size_t bytes)
{
    if (memory == nullptr || bytes == 0)
        return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t alignedFirst = (first + page - 1) / page * page;
    const std::uintptr_t end = first + bytes;
#ifdef MADV_POPULATE_WRITE
    // madvise wants whole pages; the partial pages at either end are touched
    // below like the rest on older kernels.
    if (end > alignedFirst && (end - alignedFirst) / page > 0) {
        const std::size_t whole = (end - alignedFirst) / page * page;
        if (::madvise(reinterpret_cast<void*>(alignedFirst), whole, MADV_POPULATE_WRITE) == 0) {
            static_cast<volatile unsigned char*>(memory)[0] = 0;
            static_cast<volatile unsigned char*>(memory)[bytes - 1] = 0;
            return;
        }
    }
#endif
    // The block is free memory to be handed back: writing zeros changes
    // nothing anyone relies on.
    auto* bytesOf = static_cast<volatile unsigned char*>(memory);
    for (std::uintptr_t at = first; at < end; at = (at / page + 1) * page)
        bytesOf[at - first] = 0;
    bytesOf[bytes - 1] = 0;
}

HeapReserve::HeapReserve(std::size_t bytes) : mBytes(bytes) {}

HeapReserve::~HeapReserve()
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
    // A block queued but never prefaulted still goes back to its heap.
    std::free(mPending);
}

void HeapReserve::refill()
{
    if (mBytes == 0)
        return;
    std::unique_lock<std::mutex> hold(mMutex);
    if (mPending != nullptr || mStop)
        return;
    // malloc on this thread, so that the block comes from this thread's arena.
    void* block = std::malloc(mBytes);
    if (block == nullptr)
        return;
    mPending = block;
    if (!mThread.joinable())
        mThread = std::thread([this] { run(); });
    hold.unlock();
    mWake.notify_one();
}

void HeapReserve::waitIdle()
{
    std::unique_lock<std::mutex> hold(mMutex);
    mIdle.wait(hold, [this] { return mPending == nullptr && !mBusy; });
}

void HeapReserve::run()
{
    std::unique_lock<std::mutex> hold(mMutex);
    for (;;) {
        mWake.wait(hold, [this] { return mStop || mPending != nullptr; });
        if (mStop)
            return;
        void* block = mPending;
        mPending = nullptr;
        mBusy = true;
        hold.unlock();
        prefaultPages(block, mBytes);
        // free() returns the block to the arena it came from, whichever
        // thread calls it.
        std::free(block);
        hold.lock();
        mBusy = false;
        mIdle.notify_all();
    }
}

} // namespace platform
