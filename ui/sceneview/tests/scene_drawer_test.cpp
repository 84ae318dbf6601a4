// The scene view item with its drawer on an offscreen GL context, frames
// driven by hand the way Qt's render loop drives them: synchronise, render.

#include "ui/sceneview/HvSceneDrawer.h"

#include <QCoreApplication>
#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/sceneview/HvSceneViewItem.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

// Puts one item and its drawer through synchronise and render, and checks the state they share:
// the handler's camera, the pending redraw level and the scan's busy state. The fixture's set-up
// has already made a 64 by 48 framebuffer object but rendered nothing. A redraw request stays on
// the item until a frame is drawn, and renderingFinished shows whether one was. The last test
// leaves the fixture and lets a real window run these steps.
class SceneDrawerTest : public sceneviewtest::ItemWithDrawerTest {
protected:
    // Unlike drawFullFrames it requests no redraw itself, so render meets just the level the test
    // has set.
    void frame()
    {
        drawer_->synchronize(item_.get());
        drawer_->render();
        QCoreApplication::processEvents();
    }

};

TEST_F(SceneDrawerTest, TheFirstFrameSizesTheViewCameraOfTheHandler)
{
    // Holds before any frame: making the framebuffer object in SetUp gave the camera its width of
    // 64.
    EXPECT_TRUE(item_->viewInteractionHandler().camera().hasViewCamera());
    EXPECT_EQ(item_->viewInteractionHandler().camera().parameters().viewportWidth, 64);
    EXPECT_TRUE(drawer_->needsFullRender());
    QSignalSpy finished(item_.get(), &HvSceneViewItem::renderingFinished);
    frame();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(drawer_->needsFullRender());
}

TEST_F(SceneDrawerTest, RedrawLevelsDecideTheSceneWorkUntilAFrameIsDrawn)
{
    frame();
    item_->makeDirtyUsePrerender();
    item_->makeDirtyForceRerender();
    // Read without drawing in between, so both requests are still pending.
    SceneViewFrameSettings settings = item_->renderSettings();
    EXPECT_TRUE(settings.render.savePrerendered) << "level 2 wins within a frame";
    EXPECT_FALSE(settings.render.usePrerendered);
    frame();
    EXPECT_EQ(item_->pendingRedrawLevel(), 0);

    item_->makeDirty();
    settings = item_->renderSettings();
    EXPECT_FALSE(settings.render.savePrerendered) << "an unchanged view is not re-rendered";
    EXPECT_FALSE(settings.render.usePrerendered);

    // No forced redraw is pending here; the moved camera alone brings the save back.
    item_->viewInteractionHandler().camera().wheel(-120.0);
    settings = item_->renderSettings();
    EXPECT_TRUE(settings.render.savePrerendered) << "a changed view is";
    EXPECT_TRUE(settings.render.depthReadBackWanted);

    item_->makeDirtyUsePrerender();
    settings = item_->renderSettings();
    EXPECT_TRUE(settings.render.usePrerendered);
    EXPECT_FALSE(settings.render.savePrerendered);
}

TEST_F(SceneDrawerTest, AScanHeldByTheEngineSkipsTheFrameAndLeavesItsBusyStateAlone)
{
    int busyReports = 0;
    // Also counts the test's own calls: the final 0 means that acquire, release and the flag
    // changes below reported nothing either.
    engine_->busyState().setCallback([&](bool) { ++busyReports; });
    QSignalSpy finished(item_.get(), &HvSceneViewItem::renderingFinished);

    engine_->busyState().acquire();
    item_->makeDirtyForceRerender();
    frame();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_EQ(item_->pendingRedrawLevel(), 2) << "the request waits for a drawn frame";
    EXPECT_TRUE(engine_->busyState().isHeld()) << "the engine's hold is not released by the drawer";
    engine_->busyState().release();

    engine_->busyState().setBusyFlag(true, true);
    frame();
    EXPECT_TRUE(finished.isEmpty()) << "the busy flag alone skips the frame too";
    engine_->busyState().setBusyFlag(false, true);

    // No new request is made: the level 2 set before the first skipped frame has lasted through
    // both and is used up here.
    frame();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(item_->pendingRedrawLevel(), 0);
    EXPECT_FALSE(engine_->busyState().isHeld());
    EXPECT_FALSE(engine_->busyState().isBusy());
    EXPECT_EQ(busyReports, 0) << "the render pass's hold reports nothing";
}

TEST_F(SceneDrawerTest, AnItemDestroyedAfterTheSynchroniseStepIsNotReachedByTheDrawer)
{
    drawer_->synchronize(item_.get());
    // The item goes between the two steps, so neither render nor the new framebuffer object's size
    // report may rely on it. The engine lives on through the fixture's own pointer.
    item_.reset();
    drawer_->render();
    fbo_.reset(drawer_->createFramebufferObject(QSize(32, 32)));
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine_->busyState().isHeld());
}

} // namespace

namespace {

// Shown in a window, the item gets its drawer from Qt's render loop, which
// sizes the view camera of its handler.
TEST(SceneViewItemInAWindow, TheRenderLoopMakesTheDrawerAndSizesTheCamera)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    sceneviewtest::ensureRenderThreadPool();
    // GL entry points, as the program's engine thread sets them up at start.
    testsupport::OffscreenGlContext entryPoints;
    entryPoints.doneCurrent();
    QQuickWindow window;
    window.resize(320, 200);
    // Declared after the window, so it is destroyed first, while its parent item still exists.
    HvSceneViewItem item;
    item.setParentItem(window.contentItem());
    item.setSize(QSizeF(320, 200));
    window.show();
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    // Waits at most 50 times 50 ms, about 2.5 s, with events running; on a timeout the check below
    // fails instead of hanging.
    for (int i = 0; i < 50 && !item.viewInteractionHandler().camera().hasViewCamera(); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(item.viewInteractionHandler().camera().hasViewCamera());
    EXPECT_EQ(item.viewInteractionHandler().camera().parameters().viewportWidth, 320);
    window.close();
}

} // namespace
