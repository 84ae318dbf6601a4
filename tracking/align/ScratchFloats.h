#pragma once

#include <cstddef>
#include <typeinfo>

#include "core/BufferAllocator.h"

namespace rgbdAlign::detail {

// A float buffer taken from a scratch allocator under a keyed slot and given
// back when it goes out of scope, so that stack-ordered allocators see their
// buffers return in reverse order. Not cleared: its users write before they
// read. A null allocator or a zero count holds nothing.
class ScratchFloats {
public:
    ScratchFloats(BufferAllocator* allocator, std::size_t count, int slot) : allocator(allocator), slot(slot)
    {
        if (allocator != nullptr && count > 0)
            buffer = static_cast<float*>(allocator->allocate(count, sizeof(float), 16, typeid(float), slot));
    }
    ScratchFloats(const ScratchFloats&) = delete;
    ScratchFloats& operator=(const ScratchFloats&) = delete;
    ~ScratchFloats()
    {
        if (buffer != nullptr && allocator->canRelease(buffer))
            allocator->release(buffer, slot);
    }

    float* data() const { return buffer; }

private:
    BufferAllocator* allocator;
    float* buffer = nullptr;
    int slot;
};

} // namespace rgbdAlign::detail
