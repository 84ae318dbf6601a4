#pragma once

// The largest single request to operator new (plain and aligned) while a
// test watches, and how far the bytes held through it rose above where they
// stood when the watch began. A test program that uses it links
// orbex_testsupport_allocation_watch (AllocationWatchOperators.cpp), which
// replaces the global allocation functions.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace allocation_watch {

inline std::atomic<bool> watching{false};
inline std::atomic<std::size_t> largestRequest{0};
// Bytes held through operator new, counted always (a block may be freed
// while watched that was taken before), and the highest count while watched.
inline std::atomic<long long> heldBytes{0};
inline std::atomic<long long> peakHeldBytes{0};

inline void took(void* p)
{
    const long long now = heldBytes.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                          static_cast<long long>(malloc_usable_size(p));
    if (!watching.load(std::memory_order_relaxed))
        return;
    long long peak = peakHeldBytes.load(std::memory_order_relaxed);
    while (now > peak && !peakHeldBytes.compare_exchange_weak(peak, now)) {
    }
}

inline void gave(void* p)
{
    if (p)
        heldBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

inline void note(std::size_t bytes)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    std::size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (bytes > seen && !largestRequest.compare_exchange_weak(seen, bytes)) {
    }
}

// Watches from construction to destruction, starting from zero.
class Scope {
public:
    Scope() : start_(heldBytes.load())
    {
        largestRequest = 0;
        peakHeldBytes = start_;
        watching = true;
    }
    ~Scope() { watching = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::size_t largest() const { return largestRequest.load(); }
    // How far the held bytes rose above their count at the start.
    std::size_t peakGrowth() const { return static_cast<std::size_t>(std::max(0LL, peakHeldBytes.load() - start_)); }

private:
    long long start_;
};

} // namespace allocation_watch
