/*
 * Gives tests an OpenGL context that needs no window, and a second thread with a context of its
 * own that shares with the first. The first must be valid before the second is built from it;
 * setup failures are recorded as test failures and leave valid() false. Work for the second thread
 * passes through a queue under one mutex, and the caller blocks until that work has run.
 */
#include "testsupport/GlContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"

namespace testsupport {

namespace {

QSurfaceFormat compatibilityFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return format;
}

} // namespace

struct OffscreenGlContext::Impl {
    QOpenGLContext context;
    QOffscreenSurface surface;
    bool valid = false;
};

OffscreenGlContext::OffscreenGlContext() : impl_(nullptr)
{
    requireDisplay();
    // FAIL() inside requireDisplay() returns only from that function, so its outcome is asked for
    // here. A fatal failure earlier in the same test stops the setup as well. impl_ then stays
    // null, which valid() allows for.
    if (::testing::Test::HasFatalFailure())
        return;
    // Qt needs one application object for its platform plug-in; a test
    // program may have made its own.
    if (QCoreApplication::instance() == nullptr)
        guiApplication();
    impl_ = std::make_unique<Impl>();
    impl_->context.setFormat(compatibilityFormat());
    if (!impl_->context.create()) {
        ADD_FAILURE() << "Could not create an OpenGL context";
        return;
    }
    // The format the context really got can differ from the one requested, and the surface has to
    // be compatible with it to be made current.
    impl_->surface.setFormat(impl_->context.format());
    impl_->surface.create();
    if (!impl_->context.makeCurrent(&impl_->surface)) {
        ADD_FAILURE() << "Could not make the OpenGL context current";
        return;
    }
    if (!initialiseGlewOnCurrentContext()) {
        ADD_FAILURE() << "GLEW could not be initialised";
        return;
    }
    impl_->valid = true;
}

OffscreenGlContext::~OffscreenGlContext()
{
    // Released before the members are destroyed: the surface is declared after the context and so
    // goes first.
    if (impl_ && impl_->valid)
        impl_->context.doneCurrent();
}

bool OffscreenGlContext::valid() const
{
    return impl_ && impl_->valid;
}

void OffscreenGlContext::makeCurrent()
{
    if (valid())
        impl_->context.makeCurrent(&impl_->surface);
}

void OffscreenGlContext::doneCurrent()
{
    if (valid())
        impl_->context.doneCurrent();
}

struct SharingGlThread::Impl {
    QOffscreenSurface surface;
    std::mutex mutex;
    // Serves two waits: the constructor's for started, and the loop's for work or stop.
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stop = false;
    bool started = false;
    bool valid = false;
    std::thread thread;

    void loop(QOpenGLContext* share)
    {
        // The context is made on this thread, so it belongs to it from the start.
        QOpenGLContext context;
        context.setFormat(share->format());
        context.setShareContext(share);
        const bool ok = context.create() && context.makeCurrent(&surface);
        {
            // Both flags change under one lock, so a constructor that sees started also sees the
            // final result. The loop is entered even when the context failed, so the destructor
            // ends the thread the same way in either case.
            std::lock_guard<std::mutex> lock(mutex);
            valid = ok;
            started = true;
        }
        wake.notify_all();
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return stop || !queue.empty(); });
                // Leaves only when the queue is empty, so work queued before stop was set still
                // runs.
                if (queue.empty())
                    break;
                work = std::move(queue.front());
                queue.pop_front();
            }
            // Runs without the lock, so more work can be queued meanwhile. An exception leaving
            // this call would end the process; the wrapper made in run() catches what the work
            // throws.
            work();
        }
        if (ok)
            context.doneCurrent();
    }
};

SharingGlThread::SharingGlThread(OffscreenGlContext& shareWith) : impl_(std::make_unique<Impl>())
{
    if (!shareWith.valid()) {
        ADD_FAILURE() << "The context to share with is not valid";
        return;
    }
    QOpenGLContext* share = &shareWith.impl_->context;
    // The surface is made here and not in loop(), because on some platforms Qt allows offscreen
    // surfaces to be created only on the GUI thread.
    impl_->surface.setFormat(share->format());
    impl_->surface.create();
    // A context is shared while the one it shares with is not current, as the
    // application does for its engine thread.
    shareWith.doneCurrent();
    impl_->thread = std::thread([this, share] { impl_->loop(share); });
    {
        std::unique_lock<std::mutex> lock(impl_->mutex);
        impl_->wake.wait(lock, [this] { return impl_->started; });
    }
    shareWith.makeCurrent();
    if (!impl_->valid)
        ADD_FAILURE() << "Could not make the sharing OpenGL context current";
}

SharingGlThread::~SharingGlThread()
{
    // No thread was started when the constructor found the context to share with invalid.
    if (!impl_->thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stop = true;
    }
    impl_->wake.notify_all();
    impl_->thread.join();
}

bool SharingGlThread::valid() const
{
    return impl_->valid;
}

// Must not be called from work already running on the sharing thread: the loop could not take the
// new entry while that work waits for it, and both would block forever.
void SharingGlThread::run(const std::function<void()>& work)
{
    if (!valid()) {
        ADD_FAILURE() << "The sharing GL thread has no context";
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // Capturing by reference works because this function does not return before the entry has
        // set done.
        impl_->queue.push_back([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard<std::mutex> doneLock(doneMutex);
            done = true;
            // Notified with the lock held: the mutex and condition variable are locals of the
            // waiting caller, which could otherwise wake, return and destroy them before the
            // notification is made.
            doneWake.notify_all();
        });
    }
    impl_->wake.notify_all();
    std::unique_lock<std::mutex> lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace testsupport
