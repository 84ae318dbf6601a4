#include "gl/PerContextFramebuffer.h"

#include <GL/glew.h>

#include <map>
#include <vector>

#include "core/InternalError.h"
#include "gl/GLObjectRegistry.h"
#include "platform/ThreadId.h"

namespace {

std::mutex framebufferQueueLock;
std::map<std::uint32_t, std::vector<unsigned int>>& framebufferQueues()
{
    static auto* queues = new std::map<std::uint32_t, std::vector<unsigned int>>();
    return *queues;
}

} // namespace

void queueFramebufferDeletion(std::uint32_t ownerThread, unsigned int name)
{
    std::lock_guard<std::mutex> hold(framebufferQueueLock);
    framebufferQueues()[ownerThread].push_back(name);
}

void flushQueuedFramebufferDeletions()
{
    std::vector<unsigned int> names;
    {
        std::lock_guard<std::mutex> hold(framebufferQueueLock);
        auto found = framebufferQueues().find(platform::currentThreadId());
        if (found == framebufferQueues().end())
            return;
        names.swap(found->second);
        framebufferQueues().erase(found);
    }
    if (!names.empty())
        GLObjectRegistry::deleteFramebuffers(static_cast<int>(names.size()), names.data());
}

PerContextFramebuffer::~PerContextFramebuffer()
{
    release();
}

void PerContextFramebuffer::bind(const char* label, unsigned int target)
{
    std::lock_guard<std::mutex> hold(mutex_);
    const std::uint32_t self = platform::currentThreadId();
    Slot* candidate = nullptr;
    for (Slot& slot : slots_) {
        if (slot.fbo == kNoName) {
            candidate = &slot;
        } else if (slot.ownerThread == self) {
            glBindFramebuffer(target, slot.fbo);
            return;
        }
    }
    if (candidate == nullptr)
        GS_RAISE_INTERNAL_ERROR_DETAIL("A third thread binds a two-thread framebuffer", __LINE__,
                                       label != nullptr ? label : "");
    GLObjectRegistry::genFramebuffers(1, &candidate->fbo, label);
    candidate->ownerThread = self;
    glBindFramebuffer(target, candidate->fbo);
}

void PerContextFramebuffer::release()
{
    std::lock_guard<std::mutex> hold(mutex_);
    const std::uint32_t self = platform::currentThreadId();
    for (Slot& slot : slots_) {
        if (slot.fbo == kNoName)
            continue;
        if (slot.ownerThread == self)
            GLObjectRegistry::deleteFramebuffers(1, &slot.fbo);
        else
            queueFramebufferDeletion(slot.ownerThread, slot.fbo);
        slot.fbo = kNoName;
        slot.ownerThread = 0;
    }
}

PerContextFramebuffer::Slot PerContextFramebuffer::slot(int index) const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return slots_[index & 1];
}
