/*
 * Checks the helpers that give an engine thread its own OpenGL context, sharing with the window's.
 * The first test covers the small predicates and the connection flag. The second follows one life
 * cycle: surface and context are created here and handed to the engine thread, then made current,
 * released and deleted over there.
 */
#include "shell/EngineGlContext.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "shell/InvokeAndWait.h"

namespace {

TEST(EngineGlContext, SmallTests)
{
    shelltest::application();
    EXPECT_EQ(withUniqueConnection(Qt::QueuedConnection), Qt::QueuedConnection | Qt::UniqueConnection);
    // AutoConnection is 0, so only the unique flag, 0x80, is left.
    EXPECT_EQ(static_cast<int>(withUniqueConnection(Qt::AutoConnection)), 0x80);
    const QOpenGLContext* none = nullptr;
    EXPECT_TRUE(isNullPointer(none));
    EXPECT_FALSE(isEngineContextValid(nullptr));
    QObject here;
    EXPECT_TRUE(isOwnThread(&here));
    QThread other;
    here.moveToThread(&other);
    EXPECT_FALSE(isOwnThread(&here));
}

TEST(EngineGlContext, SharedContextOnAnOffscreenSurface)
{
    shelltest::application();
    QOpenGLContext window;
    ASSERT_TRUE(window.create());
    QOffscreenSurface windowSurface;
    windowSurface.setFormat(window.format());
    windowSurface.create();
    // Current before the helpers run, so that the null check on the current context below shows a
    // release.
    ASSERT_TRUE(window.makeCurrent(&windowSurface));

    QThread engineThread;
    QOffscreenSurface* surface = nullptr;
    QOpenGLContext* context = nullptr;
    createEngineSurface(surface, &window, &engineThread);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->thread(), &engineThread);
    createSharedEngineContext(context, &window, &engineThread);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(QOpenGLContext::currentContext(), nullptr) << "the window's context was released";
    EXPECT_TRUE(isEngineContextValid(context));
    EXPECT_TRUE(QOpenGLContext::areSharing(context, &window));
    EXPECT_EQ(context->format().swapBehavior(), QSurfaceFormat::SingleBuffer);
    EXPECT_EQ(context->thread(), &engineThread);

    // The engine thread makes it current and releases it at shutdown.
    QObject engineSide;
    // A context can be made current only in the thread it belongs to, so the lambda runs through
    // an object living there.
    engineSide.moveToThread(&engineThread);
    engineThread.start();
    bool wasCurrent = false;
    bool releasedAndGone = false;
    invokeAndWait(&engineSide, [&] {
        makeEngineContextCurrent(context, surface);
        wasCurrent = QOpenGLContext::currentContext() == context;
        releaseEngineContext(context, surface);
        releasedAndGone = context == nullptr && QOpenGLContext::currentContext() == nullptr;
        delete surface;
    });
    // The thread must have ended before its QThread and the object living in it are destroyed.
    engineThread.quit();
    engineThread.wait();
    EXPECT_TRUE(wasCurrent);
    EXPECT_TRUE(releasedAndGone);
}

} // namespace
