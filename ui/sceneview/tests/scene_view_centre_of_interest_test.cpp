// The crosshair mode of the scene view: the renderer's pick of the surface
// point under the view centre reaches the item's projected centre of interest
// through the GUI thread's event queue, never written on the render thread.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QOpenGLFramebufferObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "scene/Scene.h"
#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

// Drives the view item with a hand-written pick in the engine's shared record and checks what
// reaches the item's properties. The settings are taken from the item, renderDone hands the frame
// back with them, and the result shows only once the event loop has run. The tests of the pick
// therefore keep to one order: write the record, finish a frame, process events, then read. The
// last test needs no engine or drawer and looks at the property setters alone.
class CentreOfInterestTest : public sceneviewtest::ItemWithDrawerTest {
protected:
    void setEnginePick(bool valid, double x, double y, double z)
    {
        GuardedValue<SceneCentreOfInterest>::WriteAccess centre(engine_->sceneModel().mShared.centreOfInterest);
        centre->valid = valid;
        centre->point = {x, y, z};
    }
    // The render thread's half of a frame, as the drawer calls it.
    void renderDoneAfterSynchronise()
    {
        const SceneViewFrameSettings settings = item_->renderSettings();
        item_->renderDone(settings);
    }

};

TEST_F(CentreOfInterestTest, CrosshairModeAsksForThePickAndRedrawsOnlyTheOverlays)
{
    EXPECT_FALSE(item_->renderSettings().render.centreOfInterestPick);
    QSignalSpy mode(item_.get(), &HvSceneViewItem::crosshairModeActiveChanged);
    // Finishes a frame first, so that the redraw level read below comes from the mode switch and
    // not from the item's fresh state.
    item_->renderDone(item_->renderSettings());
    item_->setCrosshairModeActive(true);
    item_->setCrosshairModeActive(true);
    EXPECT_EQ(mode.size(), 1);
    EXPECT_EQ(item_->pendingRedrawLevel(), 1);
    EXPECT_TRUE(item_->renderSettings().render.centreOfInterestPick);
}

TEST_F(CentreOfInterestTest, ThePickReachesTheItemOnlyThroughTheGuiThreadsQueue)
{
    item_->setCrosshairModeActive(true);
    QSignalSpy validity(item_.get(), &HvSceneViewItem::projectedCOIValidChanged);
    QSignalSpy centre(item_.get(), &HvSceneViewItem::projectedCOIChanged);

    setEnginePick(true, 10.0, -20.0, 1500.0);
    renderDoneAfterSynchronise();
    EXPECT_FALSE(item_->projectedCOIValid()) << "written on the render thread";
    EXPECT_TRUE(validity.isEmpty());
    // The test's own thread plays both parts: the calls above stand for the render thread, and
    // this one lets the GUI thread's queue run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(item_->projectedCOIValid());
    EXPECT_EQ(item_->projectedCOI(), QVector3D(10.0f, -20.0f, 1500.0f));
    EXPECT_EQ(validity.size(), 1);
    EXPECT_EQ(centre.size(), 1);

    // Each settled frame reports its pick; validity is announced on change.
    renderDoneAfterSynchronise();
    QCoreApplication::processEvents();
    EXPECT_EQ(validity.size(), 1);
    EXPECT_EQ(centre.size(), 2);

    setEnginePick(false, 0.0, 0.0, 0.0);
    renderDoneAfterSynchronise();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item_->projectedCOIValid());
    EXPECT_EQ(validity.size(), 2);
    EXPECT_EQ(item_->projectedCOI(), QVector3D(10.0f, -20.0f, 1500.0f)) << "the last point stays";

    // Out of crosshair mode the engine's record is not read.
    item_->setCrosshairModeActive(false);
    // The item is already invalid at this point, so the record must be valid for the check to mean
    // something: a pick that was read would turn the flag true.
    setEnginePick(true, 1.0, 2.0, 3.0);
    renderDoneAfterSynchronise();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item_->projectedCOIValid());
}

TEST_F(CentreOfInterestTest, ADrawnFrameOfAnEmptyViewFindsNoCentre)
{
    item_->setCrosshairModeActive(true);
    // Starting from a valid pick means that the false read back at the end must have been written
    // by the drawn frame.
    setEnginePick(true, 1.0, 2.0, 3.0);
    item_->makeDirtyForceRerender();
    // synchronize takes over the item's state before render draws with it, the order in which Qt
    // Quick calls them.
    drawer_->synchronize(item_.get());
    drawer_->render();
    QCoreApplication::processEvents();
    EXPECT_FALSE(item_->projectedCOIValid()) << "nothing drawn under the centre";
    GuardedValue<SceneCentreOfInterest>::ReadAccess pick(engine_->sceneModel().mShared.centreOfInterest);
    EXPECT_FALSE(pick->valid);
}

TEST_F(CentreOfInterestTest, AQueuedPickForAnItemThatWentIsDropped)
{
    item_->setCrosshairModeActive(true);
    setEnginePick(true, 1.0, 2.0, 3.0);
    QSignalSpy validity(item_.get(), &HvSceneViewItem::projectedCOIValidChanged);
    renderDoneAfterSynchronise();
    EXPECT_EQ(validity.count(), 0) << "the pick waits in the GUI thread's queue";
    // Destroys the receiver while its pick is still queued. The spy outlives the item and keeps
    // its count, so it can still be asked after the events have run.
    item_.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(validity.count(), 0);
    // The engine's record is left for the next view; only the queued copy went.
    GuardedValue<SceneCentreOfInterest>::ReadAccess pick(engine_->sceneModel().mShared.centreOfInterest);
    EXPECT_TRUE(pick->valid);
}

TEST(CentreOfInterestProperties, WritesAnnounceOnlyChangesWithNaNAlwaysAChange)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    HvSceneViewItem item;
    QSignalSpy validity(&item, &HvSceneViewItem::projectedCOIValidChanged);
    QSignalSpy centre(&item, &HvSceneViewItem::projectedCOIChanged);
    // These are the values a new item starts with, so neither write is a change.
    item.setProjectedCOIValid(false);
    item.setProjectedCOI(QVector3D());
    EXPECT_TRUE(validity.isEmpty());
    EXPECT_TRUE(centre.isEmpty());
    item.setProjectedCOIValid(true);
    item.setProjectedCOI(QVector3D(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(validity.size(), 1);
    EXPECT_EQ(centre.size(), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal even to itself, so the second, identical write counts as a change too: one
    // signal from the real point and two from these make 3.
    item.setProjectedCOI(QVector3D(0.0f, nan, 1.0f));
    item.setProjectedCOI(QVector3D(0.0f, nan, 1.0f));
    EXPECT_EQ(centre.size(), 3);
}

} // namespace
