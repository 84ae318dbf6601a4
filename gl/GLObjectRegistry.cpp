/*
 * Creates GL names, records which thread made each one, and deletes a released name later on that
 * same thread; framebuffers bypass this. The static methods pass to six global registries, one per
 * kind: registerNames() records a name, queueForDeletion() moves it to its creator's queue, and
 * flushThreadDeletions() empties that queue through deleteOne(). The two maps have a mutex each,
 * and code that needs both takes the queue lock first. Names released for a thread that no longer
 * flushes stay queued.
 */
#include "gl/GLObjectRegistry.h"

#include <ostream>

#include "core/Tlog.h"
#include "gl/GlObjectCalls.h"
#include "gl/PerContextFramebuffer.h"
#include "platform/ThreadId.h"

// Built before main in this order: the kind words first, then the registries
// in kind order, so that at exit the registries go before the words they report with.
const std::array<std::string, GLObjectRegistry::kKindCount> glObjectKindNames = {
    "Buffer", "RenderBuffer", "Texture", "Sampler", "Shader", "Program",
};

GLObjectRegistry bufferRegistry(GLObjectRegistry::BufferKind);
GLObjectRegistry renderBufferRegistry(GLObjectRegistry::RenderBufferKind);
GLObjectRegistry textureRegistry(GLObjectRegistry::TextureKind);
GLObjectRegistry samplerRegistry(GLObjectRegistry::SamplerKind);
GLObjectRegistry shaderRegistry(GLObjectRegistry::ShaderKind);
GLObjectRegistry programRegistry(GLObjectRegistry::ProgramKind);

GLObjectRegistry::GLObjectRegistry(std::int32_t kind) : kind_(kind) {}

unsigned int GLObjectRegistry::createProgram(const char* label)
{
    const unsigned int name = glObjectCalls().createProgram();
    programRegistry.registerNames(1, &name, label);
    return name;
}

unsigned int GLObjectRegistry::createShader(unsigned int shaderType, const char* label)
{
    // 0 means GL failed; it is recorded like any name and the caller checks it.
    const unsigned int name = glObjectCalls().createShader(shaderType);
    shaderRegistry.registerNames(1, &name, label);
    return name;
}

void GLObjectRegistry::genBuffers(int count, unsigned int* names, const char* label)
{
    glObjectCalls().genBuffers(count, names);
    bufferRegistry.registerNames(count, names, label);
}

void GLObjectRegistry::genTextures(int count, unsigned int* names, const char* label)
{
    glObjectCalls().genTextures(count, names);
    textureRegistry.registerNames(count, names, label);
}

void GLObjectRegistry::genRenderbuffers(int count, unsigned int* names, const char* label)
{
    glObjectCalls().genRenderbuffers(count, names);
    renderBufferRegistry.registerNames(count, names, label);
}

void GLObjectRegistry::genFramebuffers(int count, unsigned int* names, const char* /*label*/)
{
    glObjectCalls().genFramebuffers(count, names);
}

void GLObjectRegistry::deleteBuffer(unsigned int name)
{
    bufferRegistry.queueForDeletion(1, &name);
}

void GLObjectRegistry::deleteBuffers(int count, const unsigned int* names)
{
    bufferRegistry.queueForDeletion(count, names);
}

void GLObjectRegistry::deleteTextures(int count, const unsigned int* names)
{
    textureRegistry.queueForDeletion(count, names);
}

void GLObjectRegistry::deleteRenderbuffers(int count, const unsigned int* names)
{
    renderBufferRegistry.queueForDeletion(count, names);
}

void GLObjectRegistry::deleteSamplers(int count, const unsigned int* names)
{
    // No creation helper here makes samplers, so their names must have been passed to
    // samplerRegistry.registerNames() by the thread that made them; otherwise the release is only
    // logged.
    samplerRegistry.queueForDeletion(count, names);
}

void GLObjectRegistry::deleteShader(unsigned int name)
{
    shaderRegistry.queueForDeletion(1, &name);
}

void GLObjectRegistry::deleteProgram(unsigned int name)
{
    programRegistry.queueForDeletion(1, &name);
}

void GLObjectRegistry::deleteFramebuffers(int count, const unsigned int* names)
{
    glObjectCalls().deleteFramebuffers(count, names);
}

// Assignment through operator[] replaces an older creator, so the last thread to register a name
// owns it. Must run on the thread that made the names, as the calling thread's id is what gets
// stored.
void GLObjectRegistry::registerNames(int count, const unsigned int* names, const char* /*label*/)
{
    const std::uint32_t creator = platform::currentThreadId();
    std::lock_guard<std::mutex> holdNames(namesLock_);
    for (int i = 0; i < count; ++i)
        creatorByName_[names[i]] = creator;
}

void GLObjectRegistry::queueForDeletion(int count, const unsigned int* names)
{
    // Both locks stay held for the whole batch, so no other thread can look in while a name is
    // only half moved between the maps.
    std::lock_guard<std::mutex> holdQueues(queuesLock_);
    std::lock_guard<std::mutex> holdNames(namesLock_);
    for (int i = 0; i < count; ++i) {
        const auto found = creatorByName_.find(names[i]);
        if (found == creatorByName_.end()) {
            Tlog::line().markError() << glObjectKindNames[static_cast<std::size_t>(kind_)] << " " << names[i]
                                     << " was not registered!" << std::endl;
            // One unknown name does not stop the rest of the batch. A name released twice ends up
            // here too, as the first release erased its entry.
            continue;
        }
        // Name 7 made by thread 3 and released by thread 5 goes into thread 3's queue. The insert
        // must come before the erase, which invalidates found.
        pendingByThread_[found->second].insert(names[i]);
        // Erased now and not at the flush: once GL has deleted the name it may hand it out again,
        // and a later erase could remove the new creator's entry.
        creatorByName_.erase(found);
    }
}

std::size_t GLObjectRegistry::flushThreadDeletions()
{
    const std::uint32_t self = platform::currentThreadId();
    // The lock is held across the GL calls, so releases on other threads wait until this queue is
    // empty; what they add then is left for the next flush.
    std::lock_guard<std::mutex> holdQueues(queuesLock_);
    // operator[] adds an empty queue on a thread's first flush, which is why queuedFor() then
    // returns an empty list and not nullopt.
    std::set<std::uint32_t>& queue = pendingByThread_[self];
    for (const std::uint32_t name : queue)
        deleteOne(name);
    const std::size_t deleted = queue.size();
    queue.clear();
    return deleted;
}

void GLObjectRegistry::deleteOne(unsigned int name) const
{
    const GlObjectCalls& calls = glObjectCalls();
    switch (kind_) {
    case BufferKind:
        calls.deleteBuffers(1, &name);
        break;
    case RenderBufferKind:
        calls.deleteRenderbuffers(1, &name);
        break;
    case TextureKind:
        calls.deleteTextures(1, &name);
        break;
    case SamplerKind:
        calls.deleteSamplers(1, &name);
        break;
    case ShaderKind:
        calls.deleteShader(name);
        break;
    case ProgramKind:
        calls.deleteProgram(name);
        break;
    default:
        break;
    }
}

std::optional<std::uint32_t> GLObjectRegistry::creatorOf(unsigned int name) const
{
    std::lock_guard<std::mutex> holdNames(namesLock_);
    const auto found = creatorByName_.find(name);
    // A released name that still waits for its deletion in GL has no entry either.
    if (found == creatorByName_.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::vector<unsigned int>> GLObjectRegistry::queuedFor(std::uint32_t threadId) const
{
    std::lock_guard<std::mutex> holdQueues(queuesLock_);
    const auto found = pendingByThread_.find(threadId);
    if (found == pendingByThread_.end())
        return std::nullopt;
    return std::vector<unsigned int>(found->second.begin(), found->second.end());
}

std::size_t flushGlObjectDeletions()
{
    std::size_t deleted = bufferRegistry.flushThreadDeletions();
    deleted += renderBufferRegistry.flushThreadDeletions();
    deleted += textureRegistry.flushThreadDeletions();
    deleted += samplerRegistry.flushThreadDeletions();
    deleted += shaderRegistry.flushThreadDeletions();
    deleted += programRegistry.flushThreadDeletions();
    flushQueuedFramebufferDeletions();
    return deleted;
}
