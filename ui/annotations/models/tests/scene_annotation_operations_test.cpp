// Adding and deleting annotations through the real engine-thread resources
// over the synthetic room: points, a plane parked until the detector is
// ready, deletions and what they leave of the measurements, and the journal
// records that replay all of it into a fresh scan.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

#include <boost/make_shared.hpp>

#include <fstream>
#include <iterator>

#include "gl/GpuCapabilities.h"
#include "imaging/pyramids/PyramidResources.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/AnnotationBody.h"
#include "scene/io/SaveState.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "scene/annotations/AnnotationQueries.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/AnnotationClassListModel.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/annotations/models/tests/AnnotationModelTestSupport.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/measure/MeasurementTargets.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

using annotation_ops_test::CameraSceneView;
using annotation_ops_test::SlotExceptionCatcher;

// The room's table top (mm, z up).
const QVector3D kTableTop(900.0f, 200.0f, 750.0f);

// Reads the file as raw bytes, so whitespace and line ends survive; a file that cannot be opened
// gives an empty vector. The tests call this while the journal is still enabled, so their counts
// also require that a record has reached the file by the time the model call returns.
std::vector<std::uint8_t> journalBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the whole journal afresh on each call, so a count covers everything recorded since SetUp,
// not just the latest step.
long recordsOfType(const std::string& path, std::uint16_t type)
{
    const auto records = SaveState::parse(journalBytes(path)).records;
    return std::count_if(records.begin(), records.end(), [&](const auto& r) { return r.type == type; });
}

// Every signal a view could see of the annotation model.
struct ModelSignals {
    // The spies connect on construction and count from zero. Each check therefore builds its own
    // instance just before the step it watches, and earlier signals stay out of the count.
    explicit ModelSignals(SceneAnnotationModel& model)
        : inserted(&model, &QAbstractItemModel::rowsInserted), removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved),
          removed(&model, &QAbstractItemModel::rowsRemoved), changed(&model, &QAbstractItemModel::dataChanged),
          count(&model, &SceneAnnotationModel::numberOfAnnotationsChanged),
          placed(&model, &SceneAnnotationModel::newAnnotationPlaced)
    {
    }
    // Zero here means that none of the six signals fired, which is how the tests state that a step
    // was silent.
    int total() const { return inserted.size() + removing.size() + removed.size() + changed.size() + count.size() + placed.size(); }

    QSignalSpy inserted, removing, removed, changed, count, placed;
};

// Each test gets a newly built room, a model attached to it and an enabled journal in a temporary
// folder. The model finds its resources and class fields through static providers, which SetUp
// points at this fixture and TearDown must empty again.
class AnnotationOperationsOnTheRoom : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so it
        // has to cope with a half-built fixture.
        ASSERT_TRUE(gl_->valid());
        GpuCapabilities::instance().probe();
        PrimitiveDetection::installPrimitiveDetector();
        op_ = new TarnOperator();
        testsupport::SyntheticSceneOptions options;
        // Twenty key frames are more than the tests need: they name key frames by index, the
        // highest being 4.
        options.keyFrames = 20;
        options.frameStep = 20;
        options.seed = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(op_->sceneModel(), options);
        PyramidResources work;
        for (Quince* keyFrame : op_->sceneModel().mQuinces)
            engine::rederiveKeyFrameImages(*keyFrame, work, false, 0.955f);
        resources_.setOperator(op_);

        fields_.setAnnotationClassListModel(&classes_);
        SceneAnnotationModel::setResourcesProvider([this] { return &resources_; });
        SceneAnnotationModel::setClassFieldsProvider([this] { return &fields_; });
        // The view gets the same operator that op_ points to, so changes made through the model
        // can be checked on op_ directly. The pose below is a half turn about x with a shift of
        // 2000 and is its own inverse: the table top at z 750 lands at -750 + 2000 = 1250 mm in
        // front of the camera.
        view_.engine = resources_.getOperatorForScene(QString());
        // Looking down onto the table.
        view_.pose = TooN::SE3<double>(TooN::SO3<double>(TooN::makeVector(M_PI, 0.0, 0.0)),
                                       TooN::makeVector(0.0, 0.0, 2000.0));
        model_.setSceneVI(&view_);
        // The journal is enabled and told its scene before the model receives it, so the scene
        // entry precedes every annotation record. The path is only a label, as the room comes from
        // the builder and not from a file.
        journal_.enable(QString::fromStdString(journalPath_));
        journal_.pushScene("/scans/room.hv");
        model_.setSaveStateRef(&journal_);
    }
    void TearDown() override
    {
        // Both providers capture this fixture and are static. Left in place, they would let a
        // later test reach into a destroyed object.
        SceneAnnotationModel::setResourcesProvider({});
        SceneAnnotationModel::setClassFieldsProvider({});
        // Frees the scene that op_ points to, so op_ must not be used after this line.
        resources_.discardPrincipalScene();
        // The detector maker and the detection tolerance are process-wide as well; resetting them
        // keeps one test from influencing the next.
        engine::installPrimitiveDetectorMaker(nullptr);
        PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.5f);
    }

    // Copies the list under a short read lock. The copy holds shared pointers, so the annotations
    // stay usable after the lock is gone, and no lock is held while the model changes the set.
    AnnotationList annotations()
    {
        GuardedValue<SceneAnnotationSet>::ReadAccess set(op_->sceneModel().mShared.annotations);
        return set->annotations;
    }
    // Goes around the model: the row exists afterwards, but no signal is sent and no journal
    // record is written.
    void append(const std::shared_ptr<SceneAnnotation>& annotation)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(op_->sceneModel().mShared.annotations);
        set->annotations.push_back(annotation);
    }

    // Members are destroyed in reverse order, so the context declared first outlives the resources
    // and the model.
    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;  // owned by the resources
    AnnotationClassListModel classes_;
    AnnotationClassFieldsModel fields_;
    CameraSceneView view_;
    SceneAnnotationModel model_;
    testsupport::TempDir dir_;
    // The initialiser calls dir_, so dir_ must stay declared above it. The journal below is then
    // destroyed before its folder is.
    std::string journalPath_ = dir_.file("journal");
    SaveState journal_;
};

// Follows the two ways an add can return -1: a plane that is still waiting sends no signal at all,
// while a fit that found nothing sends newAnnotationPlaced with row -1.
TEST_F(AnnotationOperationsOnTheRoom, PointsAreAddedAtOncePlanesOnceTheDetectorIsReady)
{
    {
        ModelSignals seen(model_);
        const int row = model_.addNewAnnotation("ignored", QVector3D(1.f, 2.f, 3.f), QPointF(0.25, 0.5), 4, 0,
                                                AnnotationType::Point);
        EXPECT_EQ(row, 0);
        EXPECT_EQ(model_.rowCount(), 1);
        ASSERT_EQ(seen.inserted.size(), 1);
        // The arguments of rowsInserted are parent, first and last, so index 1 is the first new
        // row.
        EXPECT_EQ(seen.inserted[0][1].toInt(), 0);
        ASSERT_EQ(seen.placed.size(), 1);
        EXPECT_EQ(seen.placed[0][0].toInt(), 0);
        EXPECT_EQ(seen.placed[0][1].toPointF(), QPointF(0.25, 0.5));
        EXPECT_EQ(seen.placed[0][2].toInt(), 4);
        EXPECT_EQ(seen.placed[0][3].value<AnnotationType::AnnotationTypeEnum>(), AnnotationType::Point);
        EXPECT_EQ(recordsOfType(journalPath_, SaveState::kNewAnnotation), 1);
    }
    const auto point = annotations().at(0);
    // The class name comes from the annotation type; the text "ignored" passed above leaves no
    // trace in it.
    EXPECT_EQ(point->className, L"Point");
    // The fourth argument of the add, 4, is the index of the key frame whose identifier the
    // annotation stores.
    EXPECT_EQ(point->quinceUid, op_->sceneModel().mQuinces[4]->mUuid);
    EXPECT_TRUE(op_->isSceneModified());

    // Without a prepared detector the plane waits: no row, no signal.
    {
        ModelSignals seen(model_);
        EXPECT_EQ(model_.addNewAnnotation("", kTableTop, QPointF(0.5, 0.5), 2, 1, AnnotationType::Plane), -1);
        EXPECT_EQ(seen.total(), 0);
        EXPECT_EQ(model_.rowCount(), 1);

        // The preparation was queued; once it is done the plane is fitted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(model_.rowCount(), 2);
        ASSERT_EQ(seen.placed.size(), 1);
        // The point holds row 0, so the delayed plane arrives as row 1, reported by the signal
        // because the original call has long returned -1.
        EXPECT_EQ(seen.placed[0][0].toInt(), 1);
        EXPECT_EQ(seen.placed[0][3].value<AnnotationType::AnnotationTypeEnum>(), AnnotationType::Plane);
        EXPECT_EQ(recordsOfType(journalPath_, SaveState::kNewAnnotation), 2);
    }
    const auto plane = std::dynamic_pointer_cast<ScenePrimitivePlane>(annotations().at(1));
    ASSERT_TRUE(plane);
    // The table top is level, so the height of any point on the fitted plane can be compared with
    // 750; 2 mm is left for the fit.
    EXPECT_NEAR(plane->plane.point[2], 750.0, 2.0);

    // Once prepared, a plane is fitted at once; one in the air finds nothing
    // and still tells the views so.
    ModelSignals seen(model_);
    // The point floats 1400 - 750 = 650 mm above the table top, where there is no surface to fit.
    EXPECT_EQ(model_.addNewAnnotation("", QVector3D(0.f, 0.f, 1400.f), QPointF(), 0, 1, AnnotationType::Plane), -1);
    ASSERT_EQ(seen.placed.size(), 1);
    EXPECT_EQ(seen.placed[0][0].toInt(), -1);
    EXPECT_EQ(seen.inserted.size(), 0);
    EXPECT_EQ(model_.rowCount(), 2);
    // A further preparation signal does not reach the model any more.
    resources_.preparePrimitiveDetectionInBackend(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(model_.rowCount(), 2);
    // This call refuses the photo type; photos enter through addNewPhotoAnnotation, which also
    // takes the picture's path.
    EXPECT_EQ(model_.addNewAnnotation("", kTableTop, QPointF(), 0, 0, AnnotationType::Photo), -1);
    EXPECT_EQ(model_.rowCount(), 2);
}

// Measurements name a plane by its number, not by its row. The test deletes a plane from the
// middle of the list, so that rows shift while the numbers of the remaining planes must not.
TEST_F(AnnotationOperationsOnTheRoom, DeletingAPlaneDetachesEveryEndOnItAndKeepsTheOthers)
{
    // Rows: 0 point, 1 plane number 0, 2 point, 3 plane number 1.
    model_.addNewAnnotation("", QVector3D(1.f, 2.f, 3.f), QPointF(), 0, 0, AnnotationType::Point);
    // Planes are placed directly, which gives them known numbers and needs no detector.
    auto doomed = std::make_shared<ScenePrimitivePlane>(0, TooN::makeVector(0.0, 0.0, 750.0));
    append(doomed);
    model_.addNewAnnotation("", QVector3D(4.f, 5.f, 6.f), QPointF(), 0, 0, AnnotationType::Point);
    auto kept = std::make_shared<ScenePrimitivePlane>(1, TooN::makeVector(0.0, 0.0, 0.0));
    append(kept);
    // One measurement has both ends on the doomed plane and the other only one, so detaching is
    // checked per end and not per measurement.
    auto both = std::make_shared<SceneMeasurementPointToPoint>();
    both->setTarget(0, MeasurementTargetType::PLANE, 0);
    both->setTarget(1, MeasurementTargetType::PLANE, 0);
    auto mixed = std::make_shared<SceneMeasurementPointToPoint>();
    mixed->setTarget(0, MeasurementTargetType::PLANE, 0);
    mixed->setTarget(1, MeasurementTargetType::PLANE, 1);
    {
        // The write lock ends with this block; deleteAnnotation has to change the same
        // measurements later.
        GuardedValue<SceneMeasurementSet>::WriteAccess set(op_->sceneModel().mShared.measurements);
        set->measurements = {both, mixed};
    }

    // A row that does not exist: the slot's report, no row signal.
    {
        SlotExceptionCatcher catcher;
        testsupport::ProcessLogCapture log;
        ModelSignals seen(model_);
        // The exception does not leave the slot: the catcher and the log receive it, and the call
        // returns normally with all four rows intact.
        model_.deleteAnnotation(-1);
        EXPECT_EQ(catcher.messages, std::vector<QString>{"Exception in slot"});
        EXPECT_TRUE(log.contains("[EXCEPTION IN QTSLOT SceneAnnotationModel::deleteAnnotation"));
        EXPECT_EQ(seen.total(), 0);
        EXPECT_EQ(model_.rowCount(), 4);
    }

    ModelSignals seen(model_);
    model_.deleteAnnotation(1);
    ASSERT_EQ(model_.rowCount(), 3);
    ASSERT_EQ(seen.removed.size(), 1);
    // Index 1 of rowsRemoved is the first removed row, as with rowsInserted.
    EXPECT_EQ(seen.removed[0][1].toInt(), 1);
    // Rows 1 and 2 moved up and are announced.
    ASSERT_EQ(seen.changed.size(), 1);
    EXPECT_EQ(seen.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(seen.changed[0][1].toModelIndex().row(), 2);
    EXPECT_EQ(recordsOfType(journalPath_, SaveState::kDeleteAnnotation), 1);

    // A detached end loses both its kind and its number; an end that kept number 0 could still
    // look like a reference to a plane.
    for (int end = 0; end < 2; ++end) {
        EXPECT_EQ(both->primitives[std::size_t(end)].kind, MeasurementTargetType::NONE);
        EXPECT_EQ(both->primitives[std::size_t(end)].id, -1);
    }
    EXPECT_FALSE(both->usesAuxiliaryPoints);
    EXPECT_EQ(mixed->primitives[0].kind, MeasurementTargetType::NONE);
    // The other end still names the plane that is now in row 2.
    EXPECT_EQ(mixed->primitives[1].kind, MeasurementTargetType::PLANE);
    // This read lock lasts to the end of the test, so no call that changes the annotations may
    // follow it.
    GuardedValue<SceneAnnotationSet>::ReadAccess set(op_->sceneModel().mShared.annotations);
    EXPECT_EQ(set->annotations[2], kept);
    // The lookup goes by number: the kept plane has number 1 but now sits in row 2, and the end
    // still finds it.
    EXPECT_EQ(measurement_targets::findPrimitive(*set, MeasurementTargetType::PLANE, mixed->primitives[1].id), kept);
}

// Records refer to annotations by their row at the time, so they only make sense when replayed in
// order. The test mixes adds, a deletion and a caption so that a wrong order would show.
TEST_F(AnnotationOperationsOnTheRoom, TheJournalReplaysAddsDeletionAndCaptionIntoAFreshScan)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString photoPath = QString::fromStdString(dir_.file("door.png"));
    ASSERT_TRUE(picture.save(photoPath));
    // A rotation the stored form keeps bit for bit (stored rotations are
    // made orthonormal again when read).
    view_.pose = TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(10.0, -20.0, 2000.0));
    ASSERT_EQ(model_.addNewAnnotation("", QVector3D(1.f, 2.f, 3.f), QPointF(), 0, 0, AnnotationType::Point), 0);
    ASSERT_EQ(model_.addNewPhotoAnnotation("Door", QVector3D(4.f, 5.f, 6.f), QPointF(), 1, 3, photoPath), 1);
    ASSERT_EQ(model_.addNewAnnotation("", QVector3D(7.f, 8.f, 9.f), QPointF(), 2, 0, AnnotationType::Point), 2);
    // The photo moves from row 1 to row 0, which is why the caption goes to row 0. Replayed before
    // the deletion, that caption would land on the first point instead.
    model_.deleteAnnotation(0);
    model_.setAnnotationCaption(0, QString::fromUtf8("Front door \xE2\x86\x92"));
    ASSERT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(recordsOfType(journalPath_, SaveState::kChangeAnnotationCaption), 1);

    // The run dies here: its journal has no end marker.
    const std::string leftBehind = dir_.file("left-behind");
    {
        std::ofstream out(leftBehind, std::ios::binary);
        const auto bytes = journalBytes(journalPath_);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The new operator starts without the room's key frames and without annotations, so whatever
    // appears in it comes from the journal.
    auto fresh = boost::make_shared<TarnOperator>();
    CameraSceneView freshView;
    freshView.engine = fresh;
    SceneAnnotationModel replayed;
    replayed.setSceneVI(&freshView);
    SaveState nextRun;
    ASSERT_TRUE(nextRun.enable(QString::fromStdString(leftBehind)));
    ASSERT_TRUE(nextRun.requiresPlayback());
    EXPECT_EQ(nextRun.getSceneAndMovePlaybackPosition(), "/scans/room.hv");
    // The records must still be waiting after this call, since the loop below plays them.
    nextRun.clear();
    // The model has to be attached before playback starts, because the records act through it.
    replayed.setSaveStateRef(&nextRun);
    // Five model changes were recorded. The bound of 100 only stops a playback that never advances
    // from hanging the test.
    for (int guard = 0; guard < 100 && nextRun.requiresPlayback(); ++guard)
        nextRun.playbackOne();

    ASSERT_EQ(replayed.rowCount(), 2);
    GuardedValue<SceneAnnotationSet>::ReadAccess replayedSet(fresh->sceneModel().mShared.annotations);
    EXPECT_EQ(replayedSet->annotations[0]->getCaption(), L"Front door \u2192");
    // Comparing the encoded blocks covers every stored field at once, so a value lost in replay
    // shows up without being named here.
    EXPECT_EQ(scanfile::encodeAnnotationBlock(replayedSet->annotations), scanfile::encodeAnnotationBlock(annotations()));
}

} // namespace
