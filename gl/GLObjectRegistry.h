#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Every buffer, renderbuffer, texture, sampler, shader and program name is
// recorded with the thread that created it. A GL object must be deleted on a
// thread whose context owns it, but its owner is often dropped on another
// thread: releasing a name therefore only queues it for its creator, and each
// GL-owning thread deletes its own queue at its next flushGlObjectDeletions()
// while its context is current.
//
// Framebuffers are per context and never registered: genFramebuffers and
// deleteFramebuffers call GL directly.
class GLObjectRegistry {
public:
    enum Kind : std::int32_t {
        BufferKind = 0,
        RenderBufferKind = 1,
        TextureKind = 2,
        SamplerKind = 3,
        ShaderKind = 4,
        ProgramKind = 5,
    };
    static constexpr int kKindCount = 6;

    explicit GLObjectRegistry(std::int32_t kind);
    GLObjectRegistry(const GLObjectRegistry&) = delete;
    GLObjectRegistry& operator=(const GLObjectRegistry&) = delete;

    // Creation: on a thread with a current context. The label names the
    // object's role for diagnostics; it may be null and is not kept.
    static unsigned int createProgram(const char* label);
    static unsigned int createShader(unsigned int shaderType, const char* label);
    static void genBuffers(int count, unsigned int* names, const char* label);
    static void genTextures(int count, unsigned int* names, const char* label);
    static void genRenderbuffers(int count, unsigned int* names, const char* label);
    static void genFramebuffers(int count, unsigned int* names, const char* label);

    // Release: from any thread; the names are deleted by their creator's next flush.
    static void deleteBuffer(unsigned int name);
    static void deleteBuffers(int count, const unsigned int* names);
    static void deleteTextures(int count, const unsigned int* names);
    static void deleteRenderbuffers(int count, const unsigned int* names);
    static void deleteSamplers(int count, const unsigned int* names);
    static void deleteShader(unsigned int name);
    static void deleteProgram(unsigned int name);
    // Deletes at once on the calling thread's context.
    static void deleteFramebuffers(int count, const unsigned int* names);

    // Records the names as created by the calling thread. A name GL hands out
    // again after its deletion is simply re-recorded with its new creator.
    void registerNames(int count, const unsigned int* names, const char* label);
    // Moves each name to its creator's queue; a name this registry does not
    // hold is reported in the log and otherwise ignored.
    void queueForDeletion(int count, const unsigned int* names);
    // Deletes the calling thread's queue, in ascending name order.
    // Returns how many names it deleted.
    std::size_t flushThreadDeletions();

    std::int32_t kind() const { return kind_; }

    // Diagnostics: the creator recorded for a live name, and a thread's queue
    // (none when the thread has never flushed nor had anything queued).
    std::optional<std::uint32_t> creatorOf(unsigned int name) const;
    std::optional<std::vector<unsigned int>> queuedFor(std::uint32_t threadId) const;

private:
    void deleteOne(unsigned int name) const;

    std::map<std::uint32_t, std::uint32_t> creatorByName_;
    std::map<std::uint32_t, std::set<std::uint32_t>> pendingByThread_;
    mutable std::mutex namesLock_;  // guards creatorByName_
    mutable std::mutex queuesLock_; // guards pendingByThread_; taken before namesLock_
    std::int32_t kind_;
};

// The word of each kind, indexed by kind code, for the log.
extern const std::array<std::string, GLObjectRegistry::kKindCount> glObjectKindNames;

extern GLObjectRegistry bufferRegistry;
extern GLObjectRegistry renderBufferRegistry;
extern GLObjectRegistry textureRegistry;
extern GLObjectRegistry samplerRegistry;
extern GLObjectRegistry shaderRegistry;
extern GLObjectRegistry programRegistry;

// Deletes everything queued for the calling thread, kind by kind (buffers,
// renderbuffers, textures, samplers, shaders, programs, then the framebuffers
// other threads queued for it). Needs the thread's
// context current. Returns how many registry names it deleted.
std::size_t flushGlObjectDeletions();
