// What the view's destruction asks of the engine thread, counted on the root
// item's engine object without running it: the calls queued there.

#include <QCoreApplication>
#include <QQuickWindow>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/sceneview/HvSceneViewItem.h"

namespace {

// Swallows and counts the queued calls that reach the engine object.
class QueuedCallRecorder : public QObject {
public:
    int calls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        ++calls;
        return true;
    }
};

TEST(SceneViewItemRelease, OnlyAPrimaryViewNotAppendingGivesItsScanBack)
{
    testsupport::requireDisplay();
    testsupport::guiApplication();
    QQuickWindow window;
    HvApiItem api;
    api.setParentItem(window.contentItem());
    ASSERT_NE(api.generalResources(), nullptr);
    HvSceneViewItem::setRootItemProvider([&] { return &api; });
    QueuedCallRecorder recorder;
    api.generalResources()->installEventFilter(&recorder);

    struct Case
    {
        bool secondary;
        bool goingToAppend;
        int expectedCalls;  // freeing GL objects, then dropping the scan
    };
    const auto engine = boost::make_shared<TarnOperator>();
    for (const Case& c : {Case{true, false, 0}, Case{false, true, 1}, Case{false, false, 2}}) {
        QCoreApplication::processEvents();
        recorder.calls = 0;
        {
            HvSceneViewItem item;
            ASSERT_TRUE(item.attachToApi());
            item.setProperty("isSecondaryScene", c.secondary);
            item.setProperty("isGoingToAppend", c.goingToAppend);
            item.onFileLoaded(engine, SceneState{});
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.calls, c.expectedCalls) << "secondary " << c.secondary << " append " << c.goingToAppend;
    }
    api.generalResources()->removeEventFilter(&recorder);
    HvSceneViewItem::setRootItemProvider(nullptr);
}

} // namespace
