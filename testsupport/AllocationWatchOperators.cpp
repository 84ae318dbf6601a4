// The global allocation functions of the test programs that watch their
// allocations (AllocationWatch.h). They pair malloc with free, which the
// compiler cannot see through inlined standard containers.
#include <cstdlib>
#include <new>

#include "testsupport/AllocationWatch.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The request is noted before the allocation, so one that fails still counts towards the largest.
// Held bytes grow only after success, by the usable size of the block.
void* operator new(std::size_t bytes)
{
    allocation_watch::note(bytes);
    // malloc(0) may return null, which would be taken for a failure here, while operator new owes
    // a non-null pointer even for zero bytes.
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) {
        allocation_watch::took(p);
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    // Must come before free(): it asks the allocator for the size of the block, which has to be
    // still allocated.
    allocation_watch::gave(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    allocation_watch::gave(p);
    std::free(p);
}

void* operator new(std::size_t bytes, std::align_val_t alignment)
{
    allocation_watch::note(bytes);
    const std::size_t align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 become 163 / 64
    // * 64 = 128, and 0 bytes become 64.
    const std::size_t rounded = ((bytes == 0 ? 1 : bytes) + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded)) {
        allocation_watch::took(p);
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        // The throwing form does the counting, so nothing is counted here a second time.
        return ::operator new(bytes, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, std::align_val_t) noexcept
{
    allocation_watch::gave(p);
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    allocation_watch::gave(p);
    std::free(p);
}
