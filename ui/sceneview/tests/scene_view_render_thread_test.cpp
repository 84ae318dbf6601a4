// What the end of a frame on the render thread shares with the GUI thread:
// the record of the view last drawn, which decides whether the next settled
// frame is drawn in full.

#include "ui/sceneview/HvSceneViewItem.h"

#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "ui/sceneview/tests/ItemWithDrawerFixture.h"

namespace {

using LastDrawnViewTest = sceneviewtest::ItemWithDrawerTest;

// The view takes another scan while a frame of the scan before is drawn:
// the frame ends after that and must not put its view back, so the next
// settled frame draws the new scan in full (and keeps it for the overlays'
// redraws). Frames end on the render thread while the GUI thread goes on;
// the thread checker watches the record they share.
TEST_F(LastDrawnViewTest, AFrameEndingAfterTheViewTookAnotherScanLeavesItToBeDrawnInFull)
{
    HvSceneViewItem scanView;
    scanView.onFileLoaded(engine_, SceneState{});
    QCoreApplication::processEvents();

    const SceneViewFrameSettings inFlight = item_->renderSettings();
    item_->showSceneOf(&scanView);
    item_->renderDone(inFlight);
    const SceneViewFrameSettings next = item_->renderSettings();
    EXPECT_TRUE(next.render.savePrerendered) << "the scan taken over is not drawn in full";
    item_->renderDone(next);
    EXPECT_FALSE(item_->renderSettings().render.savePrerendered) << "the settled view is drawn in full again";

    std::thread renderThread([&] {
        for (int frame = 0; frame < 200; ++frame)
            item_->renderDone(next);
    });
    for (int change = 0; change < 200; ++change)
        item_->showSceneOf(&scanView);
    renderThread.join();
    QCoreApplication::processEvents();
}

} // namespace
