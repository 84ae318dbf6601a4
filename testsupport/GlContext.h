#pragma once

#include <functional>
#include <memory>

namespace testsupport {

// Initialises GLEW on the context current on the calling thread (for tests
// that make their own context); clears the GL error GLEW may leave behind.
bool initialiseGlewOnCurrentContext();

// An offscreen OpenGL context for GL tests: compatibility profile (fixed
// function matrices, client arrays and GL_LUMINANCE stay available), made
// current on the calling thread with GLEW initialised on it. It fails the
// running test loudly when no display or context can be had.
//
// The header includes no GL or Qt header, so tests may include GLEW freely.
class OffscreenGlContext {
public:
    OffscreenGlContext();
    ~OffscreenGlContext();
    OffscreenGlContext(const OffscreenGlContext&) = delete;
    OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

    // False when the context could not be made (the test has then failed).
    bool valid() const;
    void makeCurrent();
    void doneCurrent();

    struct Impl;

private:
    friend class SharingGlThread;
    std::unique_ptr<Impl> impl_;
};

// A second thread with its own context that shares the objects of an
// OffscreenGlContext, as the engine thread shares the window's. Work handed
// to run() executes on that thread with its context current; run() waits for
// it and throws again on the calling thread whatever the work threw, so
// EXPECT_THROW works across the thread boundary.
// The thread and its context live until destruction, so framebuffers and other
// per-context state persist between runs.
class SharingGlThread {
public:
    explicit SharingGlThread(OffscreenGlContext& shareWith);
    ~SharingGlThread();
    SharingGlThread(const SharingGlThread&) = delete;
    SharingGlThread& operator=(const SharingGlThread&) = delete;

    bool valid() const;
    void run(const std::function<void()>& work);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace testsupport
