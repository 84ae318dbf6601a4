#include "ui/bridge/HvGeneralResources.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <gtest/gtest.h>

#include "shell/EngineGlContext.h"
#include "scene/QuinceGpuPasses.h"
#include "scene/TrackingHooks.h"
#include "shell/InvokeAndWait.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/EngineSeams.h"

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

    ASSERT_TRUE(invokeAndWait(resources, [resources] { resources->initialiseHv(); }));
    EXPECT_EQ(initialisedCount, 1);
    ASSERT_TRUE(isEngineInitialised());
    EngineContext* const first = engineContext();
    // The engine now makes the GL side's scene helpers, whose fused levels
    // come from the key-frame passes, and re-derives key frames itself.
    bool helpersChecked = false;
    invokeAndWait(resources, [&] {
        std::shared_ptr<engine::GLSceneHelpers> helpers = engine::makeSceneHelpers();
        EXPECT_EQ(dynamic_cast<FusedLevelBuilder*>(&helpers->depthFilterRenderer()),
                  &helpers->fusedLevelBuilder());
        EXPECT_NO_THROW(helpers->frustumSelectionRenderer());
        EXPECT_NO_THROW(scene_hooks::rederiveKeyFrameImages());
        helpers.reset();
        helpersChecked = true;
    });
    EXPECT_TRUE(helpersChecked);
    ASSERT_TRUE(invokeAndWait(resources, [resources] { resources->initialiseHv(); }));
    EXPECT_EQ(initialisedCount, 2);
    EXPECT_EQ(engineContext(), first) << "no second engine context";

    ASSERT_TRUE(invokeAndWait(resources, [resources] { resources->freeExcessGlResources(); }));
    ASSERT_TRUE(invokeAndWait(resources, [resources] { resources->shutDown(); }));
    EXPECT_EQ(resources->contextHolder(), nullptr);

    // onAppClosing returns only after what was queued before it has run.
    bool earlierRan = false;
    QMetaObject::invokeMethod(resources, [&] { QThread::msleep(50); earlierRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(invokeAndWait(resources, [resources] { resources->onAppClosing(); }));
    EXPECT_TRUE(earlierRan);

    invokeAndWait(resources, [&] { delete resources; delete surface; });
    engineThread.quit();
    engineThread.wait();
}

} // namespace
