// The scene view item without a window: the scan it holds, what a pick is
// for, and the journal replay when a scan has been loaded.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "tracking/engine/TarnOperator.h"

namespace {

class SceneViewItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
    }
    HvSceneViewItem item_;
};

TEST_F(SceneViewItemTest, MeasuringAndConnectingArePurposes)
{
    QSignalSpy changed(&item_, &HvSceneViewItem::interactionPurposeChanged);
    item_.setIsMeasuring(true);
    EXPECT_EQ(item_.interactionPurpose(), HvSceneViewItem::Measuring);
    EXPECT_FALSE(item_.isConnectingAnnotations());
    item_.setInteractionPurpose(HvSceneViewItem::ConnectingAnnotations);
    EXPECT_TRUE(item_.isConnectingAnnotations());
    item_.setIsMeasuring(false);
    EXPECT_EQ(item_.interactionPurpose(), HvSceneViewItem::NoInteraction);
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(SceneViewItemTest, WithoutScanTheCoordinateSystemIsAnError)
{
    EXPECT_THROW(item_.activeCoordSystemTransform(), GSInternalException);
    item_.makeDirtyUsePrerender();
    EXPECT_EQ(item_.pendingRedrawLevel(), 1);
}

TEST_F(SceneViewItemTest, LoadedScanResetsModelsAndStartsTheJournal)
{
    QTemporaryDir dir;
    SaveState journal;
    ASSERT_TRUE(journal.enable(dir.filePath("journal.bin")));
    item_.setSaveState(&journal);
    auto engine = boost::make_shared<TarnOperator>();
    engine->sceneModel().mName = "/scans/room.hv";

    QSignalSpy measurements(&item_, &HvSceneViewItem::informQtModelThatMeasurementsChanged);
    QSignalSpy annotations(&item_, &HvSceneViewItem::informQtModelThatAnnotationsChanged);
    QSignalSpy done(&item_, &HvSceneViewItem::sceneLoadingDone);
    item_.onFileLoaded(engine, SceneState{});

    ASSERT_EQ(measurements.size(), 1);
    EXPECT_TRUE(measurements.front().front().toBool());
    EXPECT_EQ(annotations.size(), 1);
    EXPECT_EQ(done.size(), 1);
    EXPECT_EQ(item_.scene().lock(), engine);
    // The identity system for the global code.
    const TooN::SE3<double> transform = item_.activeCoordSystemTransform();
    EXPECT_NEAR(norm(transform.ln()), 0.0, 1e-12);

    // The new journal names the scan, so a later run can reopen it.
    journal.pushDeleteMeasurement("uid");
    journal.disable();
    QFile file(dir.filePath("journal.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const SaveState::ParsedJournal parsed =
        SaveState::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_GE(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].type, SaveState::kScene);
    EXPECT_EQ(std::string(parsed.records[0].payload.begin(), parsed.records[0].payload.end()), "/scans/room.hv");
    EXPECT_EQ(parsed.records[1].type, SaveState::kDeleteMeasurement);
}

// A scan dropped by the engine thread before its announcement is handled:
// the view stops there; no model reset, no journal, no redraw, no save.
TEST_F(SceneViewItemTest, AScanGoneBeforeItsAnnouncementIsNotTakenOver)
{
    QTemporaryDir dir;
    SaveState journal;
    ASSERT_TRUE(journal.enable(dir.filePath("journal.bin")));
    item_.setSaveState(&journal);
    QSignalSpy done(&item_, &HvSceneViewItem::sceneLoadingDone);
    QSignalSpy measurements(&item_, &HvSceneViewItem::informQtModelThatMeasurementsChanged);
    QSignalSpy autoSave(&item_, &HvSceneViewItem::autoSaveStarted);
    boost::weak_ptr<TarnOperator> gone;
    {
        auto engine = boost::make_shared<TarnOperator>();
        engine->saveKind = 1;
        gone = engine;
    }
    item_.onFileLoaded(gone, SceneState{});
    EXPECT_FALSE(item_.sceneIsLoading());
    EXPECT_TRUE(done.isEmpty());
    EXPECT_TRUE(measurements.isEmpty());
    EXPECT_TRUE(autoSave.isEmpty());
    EXPECT_EQ(item_.pendingRedrawLevel(), 0);
    journal.disable();
    // A journal without records is not kept.
    QFile file(dir.filePath("journal.bin"));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(SaveState::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).records.empty())
            << "no scene recorded for a scan that is gone";
    }
}

// The announced scan turns the home view by the capture view's rotation and
// asks for a full render.
TEST_F(SceneViewItemTest, ALoadedScanSendsTheViewHomeAndRerenders)
{
    auto engine = boost::make_shared<TarnOperator>();
    engine->viewRotation = 90.0f;
    item_.viewInteractionHandler().camera().state().lockViewAxis = true;
    item_.onFileLoaded(engine, SceneState{});
    EXPECT_FALSE(item_.viewInteractionHandler().camera().state().lockViewAxis);
    EXPECT_NEAR(std::abs(item_.viewInteractionHandler().cameraPose().get_rotation().ln()[2]), 3.14159265 / 2, 1e-5);
    EXPECT_EQ(item_.pendingRedrawLevel(), 2);
}

// A run killed while the view was open left its journal: the next run's view
// replays the camera pose it had.
TEST_F(SceneViewItemTest, AKilledRunsJournalReplaysItsViewPose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.bin"), interrupted = dir.filePath("interrupted.bin");
    const TooN::SE3<float> pose(TooN::SO3<float>(TooN::makeVector(0.0f, 0.3f, 0.0f)),
                                TooN::makeVector(10.0f, 20.0f, 900.0f));
    {
        SaveState journal;
        ASSERT_TRUE(journal.enable(path));
        journal.pushScene("/scans/room.hv");
        journal.pushCamPoseAndZoom(pose, 900.0f);
        // What a kill leaves: everything flushed, no end marker.
        ASSERT_TRUE(QFile::copy(path, interrupted));
    }
    SaveState journal;
    ASSERT_TRUE(journal.enable(interrupted));
    ASSERT_EQ(journal.getSceneAndMovePlaybackPosition(), "/scans/room.hv");
    journal.clear();
    item_.setSaveState(&journal);
    item_.onFileLoaded(boost::make_shared<TarnOperator>(), SceneState{});

    EXPECT_FALSE(journal.requiresPlayback());
    EXPECT_NEAR(item_.viewInteractionHandler().viewScale(), 900.0, 1e-3);
    const TooN::SE3<double> shown = item_.viewInteractionHandler().cameraPose();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(shown.get_translation()[i], pose.get_translation()[i], 1e-3);
    EXPECT_NEAR(shown.get_rotation().ln()[1], 0.3, 1e-5);
    EXPECT_EQ(item_.pendingRedrawLevel(), 2);
}

} // namespace
