// Plane picks while scanning as a user makes them: the program itself in this
// process, the playback camera recording the default room, the plane button
// held on the scanning page; then the scan on the 3D page, with the summary
// a stair-case scan ends with.

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QVariant>

#include <algorithm>
#include <numeric>

#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include "ShellTestSupport.h"
#include "app/tests/gui/ProgramOnGuiThread.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/Display.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/HvSceneViewItem.h"

// Helpers in a namespace of their own: the test files of this folder are
// compiled together.
namespace planepicks {

using programgui::Program;

// The scanning page, recording.
QObject* startRecording(const Program& program)
{
    if (!program.waitForAutomationReply("IsSensorRunning", "YES")) {
        ADD_FAILURE() << "the playback camera did not stream";
        return nullptr;
    }
    if (program.askAutomation("StartMapping") != "OK") {
        ADD_FAILURE() << "recording did not start";
        return nullptr;
    }
    QObject* tracker = program.find("scanTracker");
    // A few key frames first: the pick refines the plane in the key frame
    // the camera is tracked against.
    if (tracker == nullptr || !program.waitUntil([&] { return tracker->property("sceneSize").toInt() >= 2; }, 120000))
        ADD_FAILURE() << "the scan made no second key frame";
    return tracker;
}

// Holds the plane button (press and hold, release) until the page reports a
// successful pick; the picks that failed before it, or -1 when none of
// `tries` succeeded. A pick fails where the middle of the view is no flat
// surface or the camera moves too fast, so a few are tried.
int pickAPlane(const Program& program, QObject* tracker, int tries)
{
    QSignalSpy succeeded(tracker, SIGNAL(succeededPickPlane()));
    QSignalSpy failed(tracker, SIGNAL(failedPickPlane()));
    for (int i = 0; i < tries; ++i) {
        QQuickItem* button = program.item("planeButton");
        if (button == nullptr || !program.waitUntil([&] { return button->isVisible(); }, 30000)) {
            ADD_FAILURE() << "no plane button while recording";
            return -1;
        }
        const int answered = succeeded.count() + failed.count();
        program.hold(program.centreOf(button), 600);
        if (!program.waitUntil([&] { return succeeded.count() + failed.count() > answered; }, 30000)) {
            ADD_FAILURE() << "the pick was not answered";
            return -1;
        }
        if (!succeeded.isEmpty())
            return failed.count();
        program.settle(700);
    }
    return -1;
}

// What the shown scan holds of picked planes: the planes of all key frames
// and the clusters that hold any.
struct PickedPlanes {
    std::size_t keyFramePlanes = 0;
    long clusters = 0;
};

PickedPlanes pickedPlanesOf(const Program& program)
{
    PickedPlanes picked;
    auto* view = qobject_cast<HvSceneViewItem*>(program.sceneView());
    const boost::shared_ptr<TarnOperator> engine = view != nullptr ? view->scene().lock() : nullptr;
    if (!engine)
        return picked;
    const Scene& scene = engine->sceneModel();
    for (const Quince* keyFrame : scene.mQuinces)
        picked.keyFramePlanes += keyFrame->mPlanes.size();
    picked.clusters = std::count_if(scene.mPlaneClusters.begin(), scene.mPlaneClusters.end(),
                                    [](const auto& cluster) { return !cluster.empty(); });
    return picked;
}

class PlanePicksWhileScanning : public ::testing::Test {
protected:
    void SetUp() override { testsupport::requireDisplay(); }
    shelltest::ChannelTestLock channelLock_;
};

// A pick on the room's wall while recording succeeds (the engine's status 8):
// the scan shown on the 3D page keeps one plane in a key frame and one
// plane cluster.
TEST_F(PlanePicksWhileScanning, APickOnAWallIsKeptInTheKeyFrameAndItsCluster)
{
    const int status = programgui::runProgram([](Program& program) {
        ASSERT_EQ(program.askAutomation("StartNewScan"), "OK");
        QObject* tracker = startRecording(program);
        ASSERT_NE(tracker, nullptr);
        const int failures = pickAPlane(program, tracker, 8);
        ASSERT_GE(failures, 0) << "every pick failed";
        ASSERT_EQ(program.askAutomation("StopMapping"), "OK");
        ASSERT_NE(program.waitForShownScan(), nullptr);
        const PickedPlanes picked = pickedPlanesOf(program);
        EXPECT_EQ(picked.keyFramePlanes, 1u);
        EXPECT_EQ(picked.clusters, 1);
    });
    EXPECT_EQ(status, 0);
}

// A stair-case scan of two landings, one wall picked while recording: the 3D
// page shows its summary at once (the planes per cluster and the engine's
// verdict); with no floor picked the floors are incomplete, so neither the
// summary nor the page's Optimise leads on to the optimisation.
TEST_F(PlanePicksWhileScanning, AStairCaseScanEndsWithItsSummary)
{
    const int status = programgui::runProgram([](Program& program) {
        QObject* mainData = program.window()->property("mainData").value<QObject*>();
        QObject* settings = mainData->property("globalSettings").value<QObject*>();
        settings->setProperty("specialAppID", 1);
        ASSERT_TRUE(mainData->property("usingStairCapturing").toBool());
        ASSERT_EQ(program.askAutomation("StartNewScan"), "OK");

        // The scanning page asks for the landings first.
        QObject* landings = nullptr;
        ASSERT_TRUE(program.waitUntil([&] {
            landings = program.find("landingsDialog");
            QObject* popup = landings != nullptr ? landings->property("popup").value<QObject*>() : nullptr;
            return popup != nullptr && popup->property("opened").toBool();
        }, 60000)) << "no landings dialog";
        program.click(program.item("landingsPlus"));
        EXPECT_EQ(program.find("landingsValue")->property("text").toString(), "2");
        program.click(program.itemWithText("Apply"));
        QObject* tracker = program.find("scanTracker");
        ASSERT_NE(tracker, nullptr);
        ASSERT_TRUE(program.waitUntil([&] { return tracker->property("numStairCaseLandings").toInt() == 2; }, 10000));

        ASSERT_NE(startRecording(program), nullptr);
        ASSERT_GE(pickAPlane(program, tracker, 8), 0) << "every pick failed";
        ASSERT_EQ(program.askAutomation("StopMapping"), "OK");
        QObject* page = program.waitForShownScan();
        ASSERT_NE(page, nullptr);
        QObject* view = program.sceneView();
        ASSERT_EQ(view->property("targetNumLandings").toInt(), 2);

        QObject* summary = program.find("stairCaseSummaryDialog");
        ASSERT_NE(summary, nullptr);
        QObject* popup = summary->property("popup").value<QObject*>();
        ASSERT_TRUE(program.waitUntil([&] { return popup->property("opened").toBool(); }, 10000))
            << "the scan ended without its summary";
        const QVariantList counts = view->property("planeClusters").toList();
        ASSERT_EQ(counts.size(), 5);
        const char* captions[] = {"Floors: ", "Walls Side A: ", "Walls Side B: ", "Walls Side C: ", "Walls Side D: "};
        int planes = 0;
        for (int i = 0; i < 5; ++i) {
            const QString line = QString(captions[i]) + QString::number(counts[i].toInt());
            EXPECT_NE(program.itemWithText(line), nullptr) << "no line \"" << line.toStdString() << "\"";
            planes += counts[i].toInt();
        }
        EXPECT_EQ(planes, 1) << "the one picked plane";
        const QString verdict = view->property("stairCaseStatusString").toString();
        EXPECT_FALSE(verdict.isEmpty());
        EXPECT_EQ(summary->property("contentText").toString(), verdict);

        // Two landings, at most one floor: no optimisation from here.
        EXPECT_EQ(view->property("stairCaseLandingsStatus").toInt(), 0);
        QQuickItem* optimize = program.itemWithText("Optimize");
        ASSERT_NE(optimize, nullptr);
        EXPECT_FALSE(optimize->isEnabled());
        program.click(program.itemWithText("Close"));
        ASSERT_TRUE(program.waitUntil([&] { return !popup->property("visible").toBool(); }, 5000));
        program.click(program.item("optimiseIcon"));
        EXPECT_TRUE(program.waitUntil([&] { return popup->property("opened").toBool(); }, 5000))
            << "Optimise shows the summary of a stair-case scan";
        QObject* optimiseDialog = program.find("optimiseDialog");
        ASSERT_NE(optimiseDialog, nullptr);
        EXPECT_FALSE(optimiseDialog->property("popup").value<QObject*>()->property("visible").toBool());
    });
    EXPECT_EQ(status, 0);
}

} // namespace planepicks
