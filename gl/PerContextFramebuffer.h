#pragma once

#include <cstdint>
#include <mutex>

// Framebuffer objects belong to one context and cannot be shared, yet many
// renderer objects are used from the render thread and the engine thread.
// This holder gives each of at most two threads its own framebuffer under one
// member. A framebuffer is deleted only on its own thread: release() deletes
// the caller's at once and queues another thread's for that thread's next
// flushGlObjectDeletions().
class PerContextFramebuffer {
public:
    static constexpr unsigned int kNoName = 0xdeadbeef;

    PerContextFramebuffer() = default;
    ~PerContextFramebuffer();
    PerContextFramebuffer(const PerContextFramebuffer&) = delete;
    PerContextFramebuffer& operator=(const PerContextFramebuffer&) = delete;

    // Binds the calling thread's framebuffer to `target`, creating it on the
    // thread's first call (the free slot 1 is taken before slot 0). A third
    // thread raises an internal error and nothing is bound, so that it never
    // attaches its images to an unrelated framebuffer.
    void bind(const char* label, unsigned int target);
    void release();

    struct Slot {
        unsigned int fbo = kNoName;
        std::uint32_t ownerThread = 0;
    };
    // Diagnostics: a copy of a slot (0 or 1).
    Slot slot(int index) const;

private:
    Slot slots_[2];
    mutable std::mutex mutex_;
};

// Queues a framebuffer for deletion by the thread whose context owns it.
void queueFramebufferDeletion(std::uint32_t ownerThread, unsigned int name);
// Deletes the calling thread's queued framebuffers; flushGlObjectDeletions()
// calls it with the thread's context current.
void flushQueuedFramebufferDeletions();
