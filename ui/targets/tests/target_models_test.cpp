// The target list models against the real engine-thread resources, with the
// scene's targets, corners and tags set directly; every model runs under the
// item-model tester.

#include <QAbstractItemModelTester>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QVector2D>
#include <QVector3D>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/GSException.h"
#include "tracking/engine/TargetingDataLock.h"
#include "ui/targets/ControlTargetModels.h"
#include "ui/targets/HvTargetingItem.h"
#include "ui/targets/KeyFrameTargetModels.h"
#include "ui/targets/QuinceListSortFilterModel.h"
#include "ui/targets/SceneTrackingAprilTagsModel.h"
#include "ui/targets/tests/TargetsEngineFixture.h"

namespace {

using Tester = QAbstractItemModelTester;

// Only name, survey state and position are set; the position defaults to the origin for tests that
// look at names and indices alone.
ControlTarget target(const std::string& name, bool isReal, double x = 0, double y = 0, double z = 0)
{
    ControlTarget t;
    t.name = name;
    t.isReal = isReal;
    t.position = {x, y, z};
    return t;
}

// The centre is given in pixels of an image of detectionSize, which is stored with the tag because
// the models divide by it. A targetIndex of -1 means the tag is tied to no target.
AprilTag2DDetection tagAt(int id, float cx, float cy, CVD::ImageRef detectionSize, int targetIndex = -1)
{
    AprilTag2DDetection tag;
    tag.tagID = id;
    tag.center = TooN::makeVector(cx, cy, 0.0f);
    // All corners share one point, ten pixels left of and above the centre, so the outline has no
    // area. The tests here read only the centre.
    for (auto& corner : tag.corners)
        corner = TooN::makeVector(cx - 10.0f, cy - 10.0f, 0.0f);
    tag.imageSize = detectionSize;
    tag.targetIndex = targetIndex;
    tag.isActive = true;
    return tag;
}

// Each test gets a running engine and a scene of five key frames. A test writes its data straight
// into that scene first and then calls announceScene, which makes the models read it.
class TargetModels : public targets_test::EngineFixture {
protected:
    void SetUp() override { startEngine(5, CVD::ImageRef(64, 48)); }
    // Empties the corners, 2D tags and scanning tags of every key frame, so that the counts a test
    // expects come from its own data. It has to run before the test adds detections and announces
    // the scene.
    void clearDetections()
    {
        for (Quince* q : scene().mQuinces) {
            q->mChessCorners.clear();
            q->mAprilTags2D.clear();
            q->mScanningAprilTags.clear();
        }
    }
};

TEST_F(TargetModels, UnsurveyedRowsFollowTheTargetList)
{
    // Both models exist before the announcement, so they start empty and are filled by it.
    SceneControlTargetsModel all;
    SceneUnSurveyedControlTargetsModel unsurveyed;
    Tester checkAll(&all, Tester::FailureReportingMode::Fatal);
    Tester checkUnsurveyed(&unsurveyed, Tester::FailureReportingMode::Fatal);
    EXPECT_EQ(unsurveyed.count(), 0) << "no scene yet";

    // Only A is surveyed, so the unsurveyed model shows B and C as rows 0 and 1, which stand for
    // indices 1 and 2 of the full list.
    op_->controlTargets.targets = {target("A", true, 1.5, -2, 3), target("B", false), target("C", false)};
    announceScene();
    EXPECT_EQ(all.count(), 3);
    // Role 262 gives the whole position as a float vector, while role 259 gives x alone in double
    // precision.
    EXPECT_EQ(all.data(all.index(0), 262).value<QVector3D>(), QVector3D(1.5f, -2.0f, 3.0f));
    EXPECT_EQ(all.data(all.index(0), 259).toDouble(), 1.5);
    EXPECT_EQ(all.controlTargetNames(), (QStringList{"A", "B", "C"}));
    ASSERT_EQ(unsurveyed.rowCount(), 2);
    // Translates a row of the filtered list to an index in the full list. Row 2 is past the end
    // and gives -1.
    EXPECT_EQ(unsurveyed.getControlTargetIndex(0), 1);
    EXPECT_EQ(unsurveyed.getControlTargetIndex(1), 2);
    EXPECT_EQ(unsurveyed.getControlTargetIndex(2), -1);
    EXPECT_EQ(unsurveyed.unSurveyedControlTargetNames(), (QStringList{"B", "C"}));
    EXPECT_EQ(unsurveyed.data(unsurveyed.index(1), 263).toInt(), 2);

    // Copies handed to QML belong to the JavaScript side.
    const QList<QObject*> copies = all.controlTargetData();
    ASSERT_EQ(copies.size(), 3);
    EXPECT_EQ(QQmlEngine::objectOwnership(copies[0]), QQmlEngine::JavaScriptOwnership);
    // No QML engine runs in this test to collect the copies, so they are deleted by hand.
    qDeleteAll(copies);

    // Surveying B through the engine takes it out of the list.
    HvTargetingItem item;
    // The call returns the index of the changed target, which stays 1 because the name and the
    // place in the list are kept.
    ASSERT_EQ(item.changeControlTarget("B", "B", 1, 2, 3, true), 1);
    // The models hear of engine changes through queued events, so rows are compared only after
    // these have been delivered. C alone remains, still at index 2 of the full list.
    settle();
    EXPECT_EQ(unsurveyed.rowCount(), 1);
    EXPECT_EQ(unsurveyed.getControlTargetIndex(0), 2);
}

TEST_F(TargetModels, DistancesAreFoundInEitherOrderAndAssociatedAcrossKeyFrames)
{
    clearDetections();
    op_->controlTargets.targets = {target("0", true), target("1", true), target("2", true), target("3", true),
                                   target("4", true), target("5", true)};
    // Each entry holds two target indices and a length. A search for (5, 2) must find the entry
    // stored as (2, 5).
    op_->controlTargets.distances = {{2, 5, 1000.0f}, {0, 3, 500.0f}};
    // Target 2 is seen as a corner in key frame 1, target 5 as a scanning
    // tag in key frame 4; target 3 nowhere.
    ChessCorner corner;
    // The corner refers to its target by index: 2 is the first end of distance 0.
    corner.cornerIndex = 2;
    keyFrame(1).mChessCorners = {corner};
    ScanningAprilTag tag;
    tag.tagID = 5;
    tag.targetIndex = 5;
    keyFrame(4).mScanningAprilTags[5] = tag;
    // Target 0 is seen, but its partner 3 is not, so distance 1 has one visible end and must not
    // count as associated.
    keyFrame(0).mAprilTags2D[9] = tagAt(9, 1, 1, CVD::ImageRef(32, 24), 0);

    SceneControlTargetDistancesModel distances;
    Tester check(&distances, Tester::FailureReportingMode::Fatal);
    announceScene();
    EXPECT_EQ(distances.count(), 2);
    EXPECT_EQ(distances.findDistanceIndex(5, 2), 0);
    EXPECT_EQ(distances.findDistanceIndex(3, 0), 1);
    EXPECT_EQ(distances.findDistanceIndex(1, 2), -1);
    // Role 263 needs both ends to be seen, but not in the same key frame or by the same kind of
    // detection: here a corner in key frame 1 and a scanning tag in key frame 4.
    EXPECT_TRUE(distances.data(distances.index(0), 263).toBool());
    EXPECT_FALSE(distances.data(distances.index(1), 263).toBool()) << "target 3 is seen nowhere";
    EXPECT_EQ(distances.numAssociated(), 1);
    EXPECT_EQ(distances.data(distances.index(0), 261).toString(), "5");
    // Two distances exist, so row 2 is one past the end; rows out of range answer -1 instead of
    // failing.
    EXPECT_EQ(distances.getDistance(2), -1.0f);
    EXPECT_EQ(distances.getIndex1(-1), -1);
}

TEST_F(TargetModels, CornersScaleByTheColourImageAndAssociationsCountPerKeyFrame)
{
    clearDetections();
    const CVD::ImageRef colour = keyFrame(0).mColor.size();
    ASSERT_GT(colour.x, 0);
    op_->controlTargets.targets = {target("S", true), target("U", false)};
    ChessCorner c;
    // Half the width and a quarter of the height, so the scaled position must be (0.5, 0.25)
    // whatever size the colour image has.
    c.x = colour.x / 2.0f;
    c.y = colour.y / 4.0f;
    c.cornerIndex = 0;
    c.targetId = 0;
    // The same association appears twice in key frame 0 but must count once there.
    keyFrame(0).mChessCorners = {c, c};
    c.targetId = 2;
    keyFrame(2).mChessCorners = {c};
    // Key frame 3 sees only U, which is not surveyed. It adds nothing to the unique associations
    // (2) but does count as a key frame with corners (3).
    c.cornerIndex = 1;
    keyFrame(3).mChessCorners = {c};

    SceneChessCornersManager corners;
    QSignalSpy withCorners(&corners, &SceneChessCornersManager::numQuincesWithChessCornersChanged);
    announceScene();
    EXPECT_EQ(withCorners.count(), 0) << "a new scene does not announce the key-frame count";
    // There is one model per key frame, including key frames 1 and 4, which have no corners.
    ASSERT_EQ(corners.getQuinceChessCornersModelCount(), 5);
    QuinceChessCornersModel* first = corners.getQuinceChessCornersModel(0);
    Tester check(first, Tester::FailureReportingMode::Fatal);
    ASSERT_EQ(first->rowCount(), 2);
    EXPECT_EQ(first->data(first->index(0), 258).value<QVector2D>(), QVector2D(0.5f, 0.25f));
    EXPECT_EQ(corners.numUniqueAssociations(), 2) << "the surveyed target in key frames 0 and 2";
    EXPECT_EQ(corners.numQuincesWithChessCorners(), 3);
    EXPECT_EQ(corners.getQuinceChessCornersModel(5), nullptr);
    // The arguments are key frame and row. Key frame 0 has rows 0 and 1, so row 2 gives an invalid
    // variant.
    EXPECT_FALSE(corners.getChessCorner(0, 2).isValid());
    QObject* copy = corners.getChessCorner(0, 1).value<QObject*>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(QQmlEngine::objectOwnership(copy), QQmlEngine::JavaScriptOwnership);
    delete copy;
}

// A tag keeps its place on screen when one tag changes: rebuilds and single
// changes scale by the same image.
TEST_F(TargetModels, AToggledTagKeepsItsPosition)
{
    clearDetections();
    op_->controlTargets.targets = {target("7", true)};
    // 320 of 640 and 120 of 480 give (0.5, 0.25), the position expected both before and after the
    // toggle.
    keyFrame(1).mAprilTags2D[7] = tagAt(7, 320.0f, 120.0f, CVD::ImageRef(640, 480), 0);
    keyFrame(1).mAprilTags2D[3] = tagAt(3, 64.0f, 48.0f, CVD::ImageRef(640, 480));
    keyFrame(2).mAprilTags2D[7] = tagAt(7, 1, 1, CVD::ImageRef(640, 480), 0);
    ScanningAprilTag seen;
    seen.tagID = 11;
    keyFrame(4).mScanningAprilTags[11] = seen;

    SceneAprilTags2DManager tags;
    SceneAprilTags2DModel ids;
    Tester checkIds(&ids, Tester::FailureReportingMode::Fatal);
    announceScene();
    ASSERT_EQ(tags.getQuinceAprilTagsModelCount(), 5);
    QuinceAprilTagsModel* model = tags.getQuinceAprilTagsModel(1);
    Tester check(model, Tester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->data(model->index(0), 263).toInt(), 3) << "rows in ascending tag id";
    EXPECT_EQ(model->data(model->index(1), 258).value<QVector2D>(), QVector2D(0.5f, 0.25f));
    // Tag 7 is tied to target 0 in key frames 1 and 2: two associations, but one distinct target.
    // Tags 3 and 11 have no target.
    EXPECT_EQ(tags.numActiveAssociations(), 2);
    EXPECT_EQ(tags.numUniqueActiveAssociations(), 1);
    // The id list merges both kinds of tag over all key frames without duplicates: 3, 7 and 11.
    EXPECT_EQ(ids.count(), 3);
    EXPECT_EQ(ids.data(ids.index(2), 257).toInt(), 11);

    HvTargetingItem item;
    ASSERT_TRUE(item.toggleAprilTagForTargeting(1, 7));
    settle();
    // The manager must update the existing model rather than replace it, since the pointer and the
    // tester above still refer to that object.
    ASSERT_EQ(model, tags.getQuinceAprilTagsModel(1));
    EXPECT_EQ(model->data(model->index(1), 258).value<QVector2D>(), QVector2D(0.5f, 0.25f));
    EXPECT_EQ(model->data(model->index(1), 264).toInt(), -1) << "the toggle reached the row";
    // The second argument is the tag id, not the row: this key frame has only two rows.
    const QVariant copy = tags.getAprilTag2D(1, 7);
    ASSERT_TRUE(copy.isValid());
    EXPECT_EQ(copy.value<QObject*>()->property("center").value<QVector2D>(), QVector2D(0.5f, 0.25f));
    delete copy.value<QObject*>();
}

TEST_F(TargetModels, TheKeyFrameFilterByModeAndDetections)
{
    clearDetections();
    keyFrame(3).mAprilTags2D[1] = tagAt(1, 1, 1, CVD::ImageRef(32, 24));
    keyFrame(1).mAprilTags2D[2] = tagAt(2, 1, 1, CVD::ImageRef(32, 24));
    // Key frames 0, 2 and 4 pass the score mode. Key frame 3 sits exactly on the limit of 4900 and
    // is left out, so the comparison is strict.
    const float scores[] = {100.0f, 6000.0f, 4000.0f, 4900.0f, 1.0f};
    for (int i = 0; i < 5; ++i)
        keyFrame(i).mScore.score = scores[i];
    SceneAprilTags2DManager tags;
    announceScene();

    QuinceListSortFilterModel filter;
    Tester check(&filter, Tester::FailureReportingMode::Fatal);
    // Row n of the string list stands for key frame n; the filter looks up scores and tags by that
    // number.
    filter.setModel({"k0", "k1", "k2", "k3", "k4"});
    const auto rows = [&] {
        QStringList shown;
        for (int r = 0; r < filter.rowCount(); ++r)
            shown.push_back(filter.data(filter.index(r, 0)).toString());
        return shown;
    };
    EXPECT_EQ(rows(), (QStringList{"k0", "k1", "k2", "k3", "k4"}));
    filter.setSortMode(3);
    EXPECT_EQ(rows(), (QStringList{"k0", "k2", "k4"})) << "scores below 4900 only";
    // The spy starts after mode 3 is set, so it sees two changes: from three rows to none in mode
    // 2, then from none to two when the manager arrives.
    QSignalSpy count(&filter, &QuinceListSortFilterModel::countChanged);
    filter.setSortMode(2);
    EXPECT_TRUE(rows().isEmpty()) << "no AprilTag manager yet";
    filter.setAprilTagsManager(&tags);
    EXPECT_EQ(rows(), (QStringList{"k1", "k3"}));
    EXPECT_EQ(count.count(), 2);
    filter.setSortMode(5);
    EXPECT_TRUE(rows().isEmpty());
}

TEST(TrackedAprilTagPoints, KindsZeroToFourAndNoOther)
{
    TrackedAprilTag tag;
    // A quarter turn about z and a shift of 10 along x. Point 1 is (1, 0) on the tag, which turns
    // to (0, 1) and lands at (10, 1); the centre (0.5, 0.5) turns to (-0.5, 0.5) and lands at
    // (9.5, 0.5).
    tag.pose = TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)), TooN::makeVector(10.0, 0.0, 0.0),
                                  1.0);
    tag.height = 0.0;
    const TooN::Vector<3, double> one = tag.getPoint(1);
    EXPECT_NEAR(one[0], 10.0, 1e-9);
    EXPECT_NEAR(one[1], 1.0, 1e-9);
    const TooN::Vector<3, double> centre = tag.getPoint(4);
    EXPECT_NEAR(centre[0], 9.5, 1e-9);
    EXPECT_NEAR(centre[1], 0.5, 1e-9);
    EXPECT_THROW(tag.getPoint(5), GSInternalException);
    EXPECT_THROW(tag.getPoint(-1), GSInternalException);
}

TEST_F(TargetModels, TrackedTagsAreListedAtCreationAndEmptyWithoutAScene)
{
    SceneTrackingAprilTagsModel tracked;
    Tester check(&tracked, Tester::FailureReportingMode::Fatal);
    EXPECT_GE(tracked.count(), 0);
    // An unknown role, like an invalid index, yields an empty string rather than an invalid
    // variant.
    EXPECT_EQ(tracked.data(tracked.index(0), 300), QVariant(QString()));
    EXPECT_EQ(tracked.data(QModelIndex(), 257), QVariant(QString()));

    QSignalSpy counted(&tracked, &SceneTrackingAprilTagsModel::countChanged);
    // The scene is dropped on the engine thread while this thread waits; settle then delivers the
    // news to the model.
    invokeAndWait(resources_, [this] { resources_->discardPrincipalScene(); });
    settle();
    EXPECT_EQ(tracked.count(), 0);
    EXPECT_GE(counted.count(), 1);
}

} // namespace

namespace {

// The engine edits targets, corners and tags through its slots while the
// models and the item read them on the GUI thread (run under the thread
// sanitizer, it shows any unguarded read; without it, a read of a list being
// reallocated shows as garbage or a crash).
TEST_F(TargetModels, ModelsReadWhileTheEngineEdits)
{
    SceneControlTargetsModel all;
    SceneControlTargetDistancesModel distances;
    SceneChessCornersManager corners;
    SceneAprilTags2DManager tags;
    HvTargetingItem item;
    announceScene();

    // The edits start once the models have been read once, so that reading
    // and editing overlap however fast either side is.
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    // The queued call returns at once and the edits run on the engine thread. They refer to the
    // two local flags, so the test must not leave before done is set.
    QMetaObject::invokeMethod(
        resources_,
        [this, &reading, &done] {
            while (!reading)
                std::this_thread::yield();
            // Names repeat every seven rounds, so additions also meet names already in the list.
            // The last clearing falls in round 198, which leaves only what round 199 adds.
            for (int round = 0; round < 200; ++round) {
                const QString name = QString::number(round % 7);
                resources_->addControlTarget(name, round, 0, 0, round % 2 == 0);
                resources_->addControlTarget(name + "b", 0, round, 0, true);
                resources_->addControlTargetDistance(0, 1, round);
                resources_->manuallyAddChessCorner(10.0f + round % 5, 10.0f, static_cast<size_t>(round % 5));
                resources_->deleteChessCorner(round % 5, 0);
                resources_->toggleAprilTagForTargeting(round % 5, 3);
                // Deleting the first target shifts the indices of all later ones while distances
                // and corners refer to targets by index.
                if (round % 3 == 0)
                    resources_->deleteControlTarget(0);
                if (round % 11 == 0)
                    resources_->clearAllControlTargetsAndAssociations();
            }
            done = true;
        },
        Qt::QueuedConnection);
    int reads = 0;
    while (!done) {
        for (int r = 0; r < all.count(); ++r)
            all.data(all.index(r), 258).toString();
        distances.numAssociated();
        corners.numUniqueAssociations();
        tags.numActiveAssociations();
        item.totalNumberChessCorners();
        item.findControlTarget("3");
        ++reads;
        // Set only after a full pass, so every reader has run at least once before the first edit.
        reading = true;
        // Delivers the engine's queued announcements, so the models also rebuild while edits go
        // on.
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_GT(reads, 0);
    // The engine has finished its edits by now, so the list can be read directly and must match
    // the model.
    EXPECT_EQ(all.count(), static_cast<int>(op_->controlTargets.targets.size()));
}

} // namespace
