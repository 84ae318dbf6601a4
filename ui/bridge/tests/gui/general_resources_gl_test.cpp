#include "ui/bridge/HvGeneralResources.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <gtest/gtest.h>

#include "shell/EngineGlContext.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/EngineContext.h"

namespace {


// The engine initialises once per process; a second initialiseHv keeps the
// engine context and still tells the user interface it is ready. Shutdown
// deletes the engine GL context.
TEST(GeneralResourcesGl, InitialiseTwiceOnTheEngineThread)
{
    testsupport::guiApplication();
    QOpenGLContext window;
    ASSERT_TRUE(window.create());
    QOffscreenSurface windowSurface;
    windowSurface.setFormat(window.format());
    windowSurface.create();
    ASSERT_TRUE(window.makeCurrent(&windowSurface));

    QThread engineThread;
    QOffscreenSurface* surface = nullptr;
    QOpenGLContext* context = nullptr;
    createEngineSurface(surface, &window, &engineThread);
    createSharedEngineContext(context, &window, &engineThread);

    auto* resources = new HvGeneralResources();
    resources->setSurface(surface);
    resources->setContext(context);
    EXPECT_ANY_THROW(resources->setSurface(surface));
    int initialisedCount = 0;
    QObject::connect(resources, &HvGeneralResources::initialised, [&] { ++initialisedCount; });
    resources->moveToThread(&engineThread);
    engineThread.start();

    ASSERT_TRUE(QMetaObject::invokeMethod(resources, "initialiseHv", Qt::BlockingQueuedConnection));
    EXPECT_EQ(initialisedCount, 1);
    ASSERT_TRUE(isEngineInitialised());
    EngineContext* const first = engineContext();
    ASSERT_TRUE(QMetaObject::invokeMethod(resources, "initialiseHv", Qt::BlockingQueuedConnection));
    EXPECT_EQ(initialisedCount, 2);
    EXPECT_EQ(engineContext(), first) << "no second engine context";

    ASSERT_TRUE(QMetaObject::invokeMethod(resources, "freeExcessGlResources", Qt::BlockingQueuedConnection));
    ASSERT_TRUE(QMetaObject::invokeMethod(resources, "shutDown", Qt::BlockingQueuedConnection));
    EXPECT_EQ(resources->contextHolder(), nullptr);

    // onAppClosing returns only after what was queued before it has run.
    bool earlierRan = false;
    QMetaObject::invokeMethod(resources, [&] { QThread::msleep(50); earlierRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QMetaObject::invokeMethod(resources, "onAppClosing", Qt::BlockingQueuedConnection));
    EXPECT_TRUE(earlierRan);

    QMetaObject::invokeMethod(resources, [&] { delete resources; delete surface; }, Qt::BlockingQueuedConnection);
    engineThread.quit();
    engineThread.wait();
}

} // namespace
