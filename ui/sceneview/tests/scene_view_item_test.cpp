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

} // namespace
