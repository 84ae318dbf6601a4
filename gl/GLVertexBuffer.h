#pragma once

#include <cstdint>

// One GL buffer object with its target, usage hint and allocated size. The
// name is created through the buffer registry, so the holder may be dropped
// on any thread: its destructor only queues the name for its creator.
class GLVertexBuffer {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;

    GLVertexBuffer(unsigned int target, unsigned int usage, bool createNow, const char* label);
    ~GLVertexBuffer();
    GLVertexBuffer(const GLVertexBuffer&) = delete;
    GLVertexBuffer& operator=(const GLVertexBuffer&) = delete;

    // Generates a new name (an earlier one is released first), then gives it
    // `size` bytes when size > 0.
    void create(std::int64_t size);
    // Exactly `size` bytes of uninitialised storage; no GL call when size <= 0
    // or unchanged. Leaves no buffer bound to the target.
    void resize(std::int64_t size);
    // At least `size` bytes; storage never shrinks. Leaves no buffer bound.
    void reserve(std::int64_t size);
    // Uploads into the buffer the caller has bound. A holder without a name
    // first creates one and binds it, so the data never lands in a buffer that
    // happens to be bound.
    void setData(std::int64_t size, const void* data);
    // Raises an internal error on a holder without a name.
    void bind() const;
    void unbind() const;
    // Queues the name for deletion by its creating thread and empties the holder.
    void release();

    bool hasName() const { return name != kNoName; }

    unsigned int target;
    unsigned int usage;
    unsigned int name = kNoName;
    std::int64_t allocatedSize = 0;
    const char* label;

private:
    void generateName();
    const char* labelOrDefault() const;
};
