#pragma once

// The largest single request to operator new (plain and aligned) while a
// test watches. Replaces the global allocation functions: include it in one
// source file of a test program only. The replacements pair malloc with free,
// which the compiler cannot see through inlined standard containers.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace allocation_watch {

inline std::atomic<bool> watching{false};
inline std::atomic<std::size_t> largestRequest{0};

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
    Scope()
    {
        largestRequest = 0;
        watching = true;
    }
    ~Scope() { watching = false; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    std::size_t largest() const { return largestRequest.load(); }
};

} // namespace allocation_watch

void* operator new(std::size_t bytes)
{
    allocation_watch::note(bytes);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    allocation_watch::note(bytes);
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = ((bytes == 0 ? 1 : bytes) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
