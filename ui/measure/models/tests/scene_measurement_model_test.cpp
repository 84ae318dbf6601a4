// The measurement list model over a scene view item without a window and an
// engine holding a small builder scan: list edits, the journal, and the
// placement of points with their targets.

#include "ui/measure/models/SceneMeasurementModel.h"

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/MeasurementBody.h"
#include "scene/io/SaveState.h"
#include "testsupport/Display.h"
#include "testsupport/GuiApplication.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

using Role = SceneMeasurementModel::Roles;

std::vector<SaveState::Record> journalRecords(const QString& path)
{
    QFile file(path);
    // A journal that can't be opened gives an empty list, so the comparison in the calling test
    // fails instead of the helper.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return SaveState::parse(std::vector<std::uint8_t>(bytes.begin(), bytes.end())).records;
}

// Keeps the records' order, so a test can compare a whole run of edits in one expectation.
std::vector<std::uint16_t> typesOf(const std::vector<SaveState::Record>& records)
{
    std::vector<std::uint16_t> types;
    for (const auto& record : records)
        types.push_back(record.type);
    return types;
}

// Wires an engine, a view item and a model together as a loaded scan in measuring mode.
// Journalling is off until a test calls startJournal(), so edits made before that leave no record.
class MeasurementModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::requireDisplay();
        testsupport::guiApplication();
        // The fixture holds the owning reference; a test that resets it leaves the item and the
        // model with an expired engine.
        engine_ = boost::make_shared<TarnOperator>();
        testsupport::buildSyntheticScene(scene(), {2, 10, CVD::ImageRef(160, 120), 1});
        scene().mName = "/scans/room.hv";
        // The scene is built and named before the item hears of the engine, and the item has its
        // engine before the model is attached to it.
        item_.onFileLoaded(engine_, SceneState{});
        model_.setSceneVI(&item_);
        item_.setIsMeasuring(true);
    }

    // Goes through engine_, so it must not be called once a test has reset that pointer.
    Scene& scene() { return engine_->sceneModel(); }

    void startJournal()
    {
        ASSERT_TRUE(journal_.enable(journalPath()));
        // The scene record goes in before the model gets the journal, so it precedes every edit;
        // recovery reads the scan's name back from it.
        journal_.pushScene(scene().mName);
        model_.setSaveStateRef(&journal_);
    }
    QString journalPath() const { return dir_.filePath("journal.bin"); }

    // Plays the part of the view reporting a sampled point. Point index 0 is the start and 1 the
    // end, key frame -1 means that the pick came from no key frame, and moving is set to place
    // again a point that is already there.
    void pick(const std::array<double, 3>& p, int pointIndex, int purpose = HvSceneViewItem::Measuring,
              int keyFrame = -1, QPointF norm = {}, bool moving = false)
    {
        model_.onReceivedSamplePosition(Vector3(p[0], p[1], p[2]), Aff3d::Identity(), norm, keyFrame, pointIndex,
                                        purpose, moving);
    }
    // A complete measurement from a to b, left selected.
    void measure(const std::array<double, 3>& a, const std::array<double, 3>& b)
    {
        // While a measurement is current, addNewMeasurement() starts no other, so the selection
        // has to be cleared first.
        model_.selectMeasurement(-1);
        model_.addNewMeasurement();
        pick(a, 0);
        pick(b, 1);
    }
    QVariant role(int row, int r) const { return model_.data(model_.index(row), r); }

    // Puts the annotation straight into the scene's shared set, past the model. The write access
    // lasts only for this call, so the model can take the set again afterwards.
    void addAnnotation(std::shared_ptr<SceneAnnotation> annotation)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene().mShared.annotations);
        set->annotations.push_back(std::move(annotation));
    }
    std::shared_ptr<SceneAnnotation> pointAnnotation(const TooN::Vector<3, double>& at, const wchar_t* caption)
    {
        auto annotation = std::make_shared<SceneAnnotation>(at);
        annotation->applyDefaultClass();  // the caption is the text of the first field
        annotation->setCaption(caption);
        return annotation;
    }
    // Returns a copy made under the read access, so the result stays valid after later edits. With
    // an index of -1 the cast gives a huge position and at() throws, which fails the test rather
    // than reading outside the list.
    SceneMeasurementPointToPoint selected()
    {
        GuardedValue<SceneMeasurementSet>::ReadAccess set(scene().mShared.measurements);
        return *set->measurements.at(static_cast<std::size_t>(set->selectedIndex));
    }

    // Declared first and so destroyed last: the directory outlives the journal that writes into
    // it.
    QTemporaryDir dir_;
    boost::shared_ptr<TarnOperator> engine_;
    HvSceneViewItem item_;
    SceneMeasurementModel model_;
    SaveState journal_;
};

TEST_F(MeasurementModelTest, RowsCaptionsAndDeletion)
{
    // Attached before the first edit, so it checks the model's signals and indexes through every
    // insertion and removal below; a broken model rule aborts the run.
    QAbstractItemModelTester tester(&model_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model_.addNewMeasurement();
    ASSERT_EQ(model_.rowCount(), 1);
    EXPECT_EQ(role(0, Role::CaptionRole).toString(), "Measuring...");
    // A start point that has not been placed yet counts as occluded.
    EXPECT_TRUE(role(0, Role::StartPointOccludedRole).toBool());
    EXPECT_FALSE(role(0, Role::IsCompleteRole).toBool());
    // A measurement is current: no second one starts.
    model_.addNewMeasurement();
    EXPECT_EQ(model_.rowCount(), 1);

    pick({0, 0, 0}, 0);
    // The completing pick tells views that the row is complete: a list that
    // shows lengths of complete rows only shows this one's at once.
    QSignalSpy changes(&model_, &QAbstractItemModel::dataChanged);
    pick({1000, 0, 0}, 1);
    // The arguments of dataChanged are the first index, the last index and the changed roles. The
    // role has to be named: an empty role list, which Qt reads as "everything changed", would not
    // pass here.
    const bool completionAnnounced = std::any_of(changes.begin(), changes.end(), [](const QList<QVariant>& change) {
        return change[0].toModelIndex().row() == 0 && change[2].value<QVector<int>>().contains(Role::IsCompleteRole);
    });
    EXPECT_TRUE(completionAnnounced);
    EXPECT_TRUE(role(0, Role::IsCompleteRole).toBool());
    measure({0, 0, 0}, {0, 1000, 0});
    measure({0, 0, 0}, {0, 0, 1000});
    ASSERT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(role(2, Role::CaptionRole).toString(), "Measurement 3");
    EXPECT_EQ(role(2, Role::EndPoint3DRole).value<QVector3D>(), QVector3D(0, 0, 1000));
    model_.deleteMeasurement(0);
    // Automatic captions follow the row and are not stored: the measurement that was "Measurement
    // 3" in row 2 is now in row 1 and reads "Measurement 2".
    EXPECT_EQ(role(1, Role::CaptionRole).toString(), "Measurement 2");

    model_.setMeasurementCaption(1, "Door, left");
    EXPECT_EQ(role(1, Role::CaptionRole).toString(), "Door, left");
    EXPECT_TRUE(role(1, Role::IsCustomCaptionRole).toBool());
    // An empty text removes the custom caption, and the automatic one for the row comes back.
    model_.setMeasurementCaption(1, "");
    EXPECT_FALSE(role(1, Role::IsCustomCaptionRole).toBool());
    EXPECT_EQ(model_.get(1).value("caption").toString(), "Measurement 2");
}

TEST_F(MeasurementModelTest, DeletingARowAboveTheSelectionKeepsTheSelectedMeasurement)
{
    measure({0, 0, 0}, {1000, 0, 0});
    measure({0, 0, 0}, {0, 1000, 0});
    measure({0, 0, 0}, {0, 0, 1000});
    model_.selectMeasurement(2);
    // Rows shift on deletion, so only the uid can show that the selection still means the same
    // measurement: index 2 becomes 1, the uid stays.
    const std::string uid = selected().uid;
    model_.deleteMeasurement(0);
    EXPECT_EQ(model_.getSelectedIndex(), 1);
    EXPECT_EQ(selected().uid, uid);
    // An edit through the selection reaches the measurement the user chose.
    EXPECT_EQ(model_.getSelectedEndPoint(), QVector3D(0, 0, 1000));
}

TEST_F(MeasurementModelTest, DuplicateAndAbandonAreJournalled)
{
    startJournal();
    measure({0, 0, 0}, {1000, 0, 0});
    measure({0, 0, 0}, {0, 1000, 0});
    measure({0, 0, 0}, {0, 0, 1000});
    model_.selectMeasurement(1);
    const std::string original = selected().uid;
    // The copy goes in directly below its original and becomes the selection: original in row 1,
    // copy in row 2, and the former row 2 moves to row 3. It has the same points but a uid of its
    // own.
    model_.duplicateSelectedMeasure();
    ASSERT_EQ(model_.rowCount(), 4);
    EXPECT_EQ(model_.getSelectedIndex(), 2);
    EXPECT_NE(selected().uid, original);
    EXPECT_EQ(model_.getSelectedEndPoint(), QVector3D(0, 1000, 0));
    EXPECT_EQ(role(3, Role::EndPoint3DRole).value<QVector3D>(), QVector3D(0, 0, 1000));

    // One point, then leaving the measurement: it goes, and so does measuring.
    model_.selectMeasurement(-1);
    model_.addNewMeasurement();
    pick({5, 5, 5}, 0);
    ASSERT_EQ(model_.rowCount(), 5);
    model_.selectMeasurement(-1);
    EXPECT_EQ(model_.rowCount(), 4);
    EXPECT_EQ(item_.interactionPurpose(), HvSceneViewItem::NoInteraction);
    journal_.disable();
    // The whole sequence is compared, so a surplus or misplaced record fails just as a missing one
    // does.
    EXPECT_EQ(typesOf(journalRecords(journalPath())),
              (std::vector<std::uint16_t>{SaveState::kScene, 15, 15, 15, 15, 16}));
}

TEST_F(MeasurementModelTest, ExpiredEngineReadsNothingAndRefusesEdits)
{
    measure({0, 0, 0}, {1000, 0, 0});
    // Drops the last owning reference. From here on reads answer with empty values, list edits
    // throw, and the export reports failure by its return value.
    engine_.reset();
    EXPECT_EQ(model_.rowCount(), 0);
    EXPECT_FALSE(role(0, Role::CaptionRole).isValid());
    EXPECT_EQ(model_.getSelectedStartPoint(), QVector3D());
    EXPECT_THROW(model_.addNewMeasurement(), GSInternalException);
    EXPECT_THROW(model_.deleteMeasurement(0), GSInternalException);
    EXPECT_FALSE(model_.exportToFile(dir_.filePath("m.json"), 1.0, "mm"));
}

TEST_F(MeasurementModelTest, EndPointBeforeStartIsReportedAndChangesNothing)
{
    model_.addNewMeasurement();
    // Capturing starts after the measurement is added, so the log holds only what the pick writes.
    testsupport::ProcessLogCapture log;
    // The end is placed while there is no start. The exception is caught and logged inside the
    // slot, so this call returns normally and the log is the only sign of it.
    pick({1, 2, 3}, 1);
    EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT "));
    EXPECT_EQ(model_.getSelectedNumberOfPoints(), 0);
}

TEST_F(MeasurementModelTest, CaptionEditSurvivesJournalRecovery)
{
    startJournal();
    measure({0, 0, 0}, {1000, 0, 0});
    model_.setMeasurementCaption(0, "Hall");
    model_.setMeasurementVisibility(0, false);
    // The run dies here: the journal stays open. The next run replays it
    // into the reopened scan.
    SaveState recovery;
    // Opening an existing journal must keep its records, as the replay depends on them.
    ASSERT_TRUE(recovery.enable(journalPath()));
    EXPECT_EQ(recovery.getSceneAndMovePlaybackPosition(), "/scans/room.hv");
    // The edits outlast this call: the load further down still replays them.
    recovery.clear();

    auto reopened = boost::make_shared<TarnOperator>();
    HvSceneViewItem item;
    // The journal and the model are attached before the load, because onFileLoaded() is what
    // triggers the replay.
    item.setSaveState(&recovery);
    SceneMeasurementModel model;
    model.setSceneVI(&item);
    model.setSaveStateRef(&recovery);
    item.onFileLoaded(reopened, SceneState{});
    // The reopened engine starts without measurements, so this row can only come from the journal.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), Role::CaptionRole).toString(), "Hall");
    EXPECT_FALSE(model.data(model.index(0), Role::IsVisibleRole).toBool());
    // Replayed edits are not in the scan file yet, so the scene must count as modified.
    EXPECT_TRUE(reopened->isSceneModified());
}

TEST_F(MeasurementModelTest, ControlTargetsOfferedWithin100mm)
{
    // Targets are stored in their own coordinates; this shift puts the one at the origin at x =
    // 1000 in the scene.
    scene().mControlTargetTransform.get_translation() = TooN::makeVector(1000.0, 0.0, 0.0);
    ControlTarget target;
    target.position = {0.0, 0.0, 0.0};
    engine_->controlTargets.targets = {target};
    model_.addNewMeasurement();
    // 1099 is 99 mm from the target and within reach; 1101 below is 101 mm away, and the earlier
    // offer must be withdrawn.
    pick({1099, 0, 0}, 0);
    EXPECT_EQ(model_.measTargetChoiceControlTarget(), 0);
    pick({1101, 0, 0}, 0, HvSceneViewItem::Measuring, -1, {}, true);
    EXPECT_EQ(model_.measTargetChoiceControlTarget(), -1);
    pick({1050, 0, 0}, 0, HvSceneViewItem::Measuring, -1, {}, true);
    // Choosing snaps the start from x = 1050 to the target's place in the scene, not to its stored
    // position of 0.
    model_.chooseMeasurementTarget(MeasurementTargetTypeQML::CONTROLTARGET, 0);
    EXPECT_EQ(model_.getSelectedStartPoint(), QVector3D(1000, 0, 0));
}

TEST_F(MeasurementModelTest, KeyFramePickOffersNearCornerAndTag)
{
    Quince& keyFrame = *scene().mQuinces[0];
    const CVD::ImageRef size = keyFrame.mColor.size();
    // The pick is at the image centre in pixels; norm gives the same spot as fractions of the
    // width and height, here 0.5 and 0.5.
    const float x = size.x / 2.0f, y = size.y / 2.0f;
    const QPointF norm(x / size.x, y / size.y);
    // Puts one corner above the pick and one tag to its right, at the given pixel distances, then
    // picks again. Returns the offered corner index and tag id, with -1 for a kind that is not
    // offered.
    const auto offersAt = [&](float cornerDistance, float tagDistance) {
        keyFrame.chessCorners() = {ChessCorner(x, y - cornerDistance, 1.0f, 0, 0, 0, 1)};
        AprilTag2DDetection tag;
        tag.tagID = 7;
        tag.center = TooN::makeVector(x + tagDistance, y, 0.0f);
        keyFrame.mAprilTags2D = {{7, tag}};
        pick({0, 0, 0}, 0, HvSceneViewItem::Measuring, 0, norm, true);
        return std::pair{model_.measTargetChoiceChessCornerIndex(), model_.measTargetChoiceAprilTagID()};
    };
    model_.addNewMeasurement();
    // Places the start once, since the picks inside offersAt() are moves of an existing point.
    pick({0, 0, 0}, 0);
    EXPECT_EQ(offersAt(15.0f, 10.0f), (std::pair{0, 7}));
    EXPECT_EQ(model_.measTargetChoiceQuince(), 0);
    EXPECT_EQ(offersAt(10.0f, 15.0f), (std::pair{0, -1})); // the tag lies beyond the corner
    // A corner at 15 pixels was offered and one at 25 is not, so the reach ends somewhere between
    // them.
    EXPECT_EQ(offersAt(25.0f, 25.0f), (std::pair{-1, -1}));

    // The chosen corner moves the point onto the surface under it.
    offersAt(15.0f, 10.0f);
    model_.chooseMeasurementTarget(MeasurementTargetTypeQML::CHESSCORNER, 0);
    TooN::Vector<3, float> expected;
    // The expected point is worked out separately from the corner's own pixel, 15 above the pick,
    // while the pick itself reported the origin.
    ASSERT_TRUE(scene().unprojectQuincePixel(0, x, y - 15.0f, expected));
    EXPECT_EQ(model_.getSelectedStartPoint(), QVector3D(expected[0], expected[1], expected[2]));
    EXPECT_EQ(selected().primitives[0].kind, MeasurementTargetType::CHESSCORNER);

    // Without depth under the tag the point cannot move: no target recorded.
    offersAt(15.0f, 10.0f);
    // Zero depth in every pixel leaves nothing to unproject. The pick just before put the start
    // back at the origin, so a point that stays there shows that the choice moved nothing.
    std::fill_n(keyFrame.mDepth.data(), keyFrame.mDepth.size().x * keyFrame.mDepth.size().y, 0);
    model_.chooseMeasurementTarget(MeasurementTargetTypeQML::APRILTAG, 0);
    EXPECT_EQ(model_.getSelectedStartPoint(), QVector3D(0, 0, 0));
    // The corner chosen earlier must not linger as the target either.
    EXPECT_EQ(selected().primitives[0].kind, MeasurementTargetType::NONE);
}

TEST_F(MeasurementModelTest, ConnectingTwoAnnotationsNamesTheMeasurement)
{
    addAnnotation(pointAnnotation(TooN::makeVector(0.0, 0.0, 0.0), L"A"));
    addAnnotation(pointAnnotation(TooN::makeVector(1000.0, 0.0, 0.0), L"B"));
    startJournal();
    // The purpose is set before the measurement is added, so that it is a connection from the
    // start.
    item_.setInteractionPurpose(HvSceneViewItem::ConnectingAnnotations);
    model_.addNewMeasurement();
    // The picks lie 10 mm from A and about 11 mm from B. When connecting, the near annotation is
    // taken without a choice by the user, and the ends land exactly on 0 and 1000.
    pick({10, 0, 0}, 0, HvSceneViewItem::ConnectingAnnotations);
    pick({990, 5, 0}, 1, HvSceneViewItem::ConnectingAnnotations);
    // At least one, not exactly one, because completing a connection already starts the next
    // measurement.
    ASSERT_GE(model_.rowCount(), 1);
    EXPECT_EQ(role(0, Role::CaptionRole).toString(), "A -> B");
    EXPECT_EQ(role(0, Role::EndPoint3DRole).value<QVector3D>(), QVector3D(1000, 0, 0));
    // The journal's new measurement is the connected one, caption and all.
    std::optional<SceneMeasurementPointToPoint> journalled;
    // Later records overwrite earlier ones, so the last new measurement in the journal is the one
    // checked.
    for (const auto& record : journalRecords(journalPath()))
        if (record.type == SaveState::kNewMeasurement)
            journalled = scanfile::decodeMeasurementBody(record.payload);
    ASSERT_TRUE(journalled);
    EXPECT_EQ(journalled->caption, "A -> B");
    EXPECT_EQ(journalled->end, (std::array<float, 3>{1000, 0, 0}));

    // Chosen from the popup by row: a completed connection starts the next.
    model_.selectMeasurement(-1);
    model_.addNewMeasurement();
    // The first argument is the point, the second the annotation's row: start on row 1 (B), end on
    // row 0 (A), hence "B -> A".
    model_.chooseMeasurementTargetByIndex(0, 1);
    model_.chooseMeasurementTargetByIndex(1, 0);
    EXPECT_EQ(role(1, Role::CaptionRole).toString(), "B -> A");
    // The two connections and the one that the second started by itself, which is also the
    // selected row.
    EXPECT_EQ(model_.rowCount(), 3);
    EXPECT_EQ(model_.getSelectedIndex(), 2);
}

TEST_F(MeasurementModelTest, StartOnAPlaneShowsTheFootOfTheFreeEnd)
{
    DetectedPlane plane;
    plane.valid = true;
    plane.normal = TooN::makeVector(0.0, 0.0, 1.0);
    // Covered over 10 m x 10 m around the origin.
    const CVD::Image<unsigned char> covered(CVD::ImageRef(1, 1), 1);
    // A single covered cell stretched from -5000 over 10000 in both directions, so the points used
    // below project onto covered ground.
    plane.coveredCells.buildFromImage(covered, -5000.0, -5000.0, 10000.0, 10000.0, false, false);
    addAnnotation(std::make_shared<ScenePrimitivePlane>(4, plane, TooN::makeVector(0.0, 0.0, 0.0)));
    model_.addNewMeasurement();
    QSignalSpy popup(&model_, &SceneMeasurementModel::userMustChooseTarget);
    // 50 mm above the plane, near enough for the plane to be offered; the popup signal must come
    // exactly once.
    pick({10, 20, 50}, 0);
    ASSERT_EQ(popup.size(), 1);
    EXPECT_TRUE(model_.property("measTargetChoiceAvailablePlane").toBool());
    model_.chooseMeasurementTarget(MeasurementTargetTypeQML::PLANE, 0);
    pick({100, 0, 300}, 1);
    EXPECT_TRUE(model_.getSelectedShowAuxPoints());
    // With the start on a plane, the shown start is the foot of the perpendicular from the free
    // end: (100, 0, 300) drops along z to (100, 0, 0), wherever on the plane the start was picked.
    const QVector3D shown = model_.getSelectedStartPointToShow();
    EXPECT_NEAR(shown.x(), 100.0f, 1e-3f);
    EXPECT_NEAR(shown.y(), 0.0f, 1e-3f);
    EXPECT_NEAR(shown.z(), 0.0f, 1e-3f);
    EXPECT_EQ(model_.getSelectedEndPointToShow(), QVector3D(100, 0, 300));
    EXPECT_EQ(selected().primitives[0].id, 4);
    // The plane is marked as the start target of a measurement.
    GuardedValue<SceneAnnotationSet>::ReadAccess annotations(scene().mShared.annotations);
    EXPECT_EQ(annotations->annotations[0]->measurementTargetChoices, 1);
    EXPECT_EQ(annotations->annotations[0]->measurementTargetOptions, 0);
}

TEST_F(MeasurementModelTest, ExportUsesTheActiveCoordinateSystem)
{
    measure({0, 0, 0}, {1000, 0, 0});
    // The extension is matched without regard to case. The factor divides lengths: 1000 mm / 1000
    // = 1.0.
    ASSERT_TRUE(model_.exportToFile(dir_.filePath("m.JSON"), 1000.0, "metres"));
    QFile file(dir_.filePath("m.JSON"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\"Distance\": 1.0"));
    // An unsupported extension has to be refused before any file is created.
    EXPECT_FALSE(model_.exportToFile(dir_.filePath("m.txt"), 1000.0, "metres"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("m.txt")));
}

} // namespace
