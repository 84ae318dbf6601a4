// Plane and cylinder annotations through the engine-thread resources: the
// detector behind the engine, the annotation list and the busy state around
// a detection, and what a failure leaves.

#include "ui/bridge/HvGeneralResources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GSException.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/GlContext.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

using PrimitiveDetection::PrimitiveType;

// The room's table top (mm, z up), and the side of its pillar that faces
// the middle of the room.
const Vector3f kOnTheTable(900.0f, 200.0f, 750.0f);
const Vector3f kOnThePillar(-63.0f, 1364.0f, 1300.0f);

class GeneralResourcesPrimitives : public ::testing::Test {
protected:
    void SetUp() override
    {
        gl_ = std::make_unique<testsupport::OffscreenGlContext>();
        ASSERT_TRUE(gl_->valid());
        GpuCapabilities::instance().probe();
        PrimitiveDetection::installPrimitiveDetector();
        op_ = new TarnOperator();
        op_->busyState().setCallback([this](bool busy) { busyChanges_.push_back(busy); });
        resources_.setOperator(op_);
    }
    void TearDown() override
    {
        op_->busyState().setCallback({});
        resources_.discardPrincipalScene();
        engine::installPrimitiveDetectorMaker(nullptr);
        PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.5f);
        GSGlobals::instance().flushGlDeletionsB();
    }

    void buildRoom(int keyFrames)
    {
        Scene& scene = op_->sceneModel();
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = keyFrames;
        // A path that sees the table top and, in its second half, the pillar.
        options.frameStep = 20;
        options.seed = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene, options);
        PyramidResources work;
        for (Quince* keyFrame : scene.mQuinces)
            engine::rederiveKeyFrameImages(*keyFrame, work, false, 0.955f);
    }

    AnnotationList annotations()
    {
        GuardedValue<SceneAnnotationSet>::ReadAccess set(op_->sceneModel().mShared.annotations);
        return set->annotations;
    }
    void setAnnotations(const AnnotationList& list)
    {
        GuardedValue<SceneAnnotationSet>::WriteAccess set(op_->sceneModel().mShared.annotations);
        set->annotations = list;
    }
    std::vector<std::string> captions()
    {
        std::vector<std::string> out;
        for (const auto& a : annotations())
            if (const auto* p = dynamic_cast<const ScenePrimitiveBase*>(a.get()))
                out.push_back(makePrimitiveCaption(p->kind(), p->id));
        return out;
    }
    void detect(int type, const Vector3f& at)
    {
        // Looking down onto the table.
        const TooN::SE3<double> view(TooN::SO3<double>(TooN::makeVector(M_PI, 0.0, 0.0)),
                                     TooN::makeVector(0.0, 0.0, 2000.0));
        resources_.detectPrimitive(static_cast<PrimitiveType>(type), at, view, 1500.0f);
    }

    std::unique_ptr<testsupport::OffscreenGlContext> gl_;
    HvGeneralResources resources_;
    TarnOperator* op_ = nullptr;
    std::vector<bool> busyChanges_;
};

TEST_F(GeneralResourcesPrimitives, PreparingMakesTheEnginesDetectorOnce)
{
    buildRoom(3);
    QSignalSpy prepared(&resources_, &HvGeneralResources::primitiveDetectionPrepared);
    resources_.preparePrimitiveDetectionInBackend(false);
    ASSERT_EQ(prepared.size(), 1);
    auto* detector = dynamic_cast<PrimitiveDetection::PrimitiveDetector*>(
        std::static_pointer_cast<engine::PrimitiveDetector>(op_->primitiveDetector).get());
    ASSERT_NE(detector, nullptr);
    EXPECT_TRUE(detector->isPrepared());
    EXPECT_FALSE(detector->neighbourListsReady());
    EXPECT_EQ(detector->keyFrames().size(), 3u);
    // Asking for the neighbourhood prepares the same detector again.
    resources_.preparePrimitiveDetectionInBackend(true);
    EXPECT_EQ(std::static_pointer_cast<engine::PrimitiveDetector>(op_->primitiveDetector).get(), detector);
    EXPECT_TRUE(detector->neighbourListsReady());
    EXPECT_EQ(prepared.size(), 2);
    EXPECT_EQ(busyChanges_, (std::vector<bool>{true, false, true, false}));

    // The engine drops its detector with the scene; the detector says so.
    testsupport::ProcessLogCapture capture;
    resources_.discardPrincipalScene();
    EXPECT_TRUE(capture.contains("PrimitiveDetector Dtor."));
    op_ = new TarnOperator();
    resources_.setOperator(op_);
}

TEST_F(GeneralResourcesPrimitives, DetectionsAddNumberedAnnotationsOnlyWhenTheyFit)
{
    buildRoom(20);
    resources_.preparePrimitiveDetectionInBackend(true);
    busyChanges_.clear();

    // By name, as the annotation model calls it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&resources_, "detectPrimitive", Qt::DirectConnection,
                                          Q_ARG(PrimitiveDetection::PrimitiveType, static_cast<PrimitiveType>(1)),
                                          Q_ARG(Vector3f, kOnTheTable), Q_ARG(TooN::SE3<double>, TooN::SE3<double>()),
                                          Q_ARG(float, 1500.0f)));
    EXPECT_TRUE(annotations().empty()) << "a point is no primitive";
    EXPECT_EQ(busyChanges_, (std::vector<bool>{true, false}));

    detect(PrimitiveDetection::Plane, kOnTheTable);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Plane 0"}));
    const auto plane = std::dynamic_pointer_cast<ScenePrimitivePlane>(annotations()[0]);
    ASSERT_TRUE(plane);
    EXPECT_TRUE(plane->plane.valid);
    EXPECT_NEAR(plane->plane.point[2], 750.0, 2.0);
    EXPECT_TRUE(plane->hasPendingMesh());
    EXPECT_FALSE(plane->pendingMesh.faceIndices.empty());
    EXPECT_EQ(plane->vertexBuffer, ScenePrimitiveBase::kNoBuffer) << "buffers wait for the first draw";

    // A cylinder on the flat top finds nothing and leaves the list as it was;
    // so does a plane in the air.
    detect(PrimitiveDetection::Cylinder, kOnTheTable);
    detect(PrimitiveDetection::Plane, Vector3f(0.0f, 0.0f, 1400.0f));
    EXPECT_EQ(captions(), (std::vector<std::string>{"Plane 0"}));

    // Numbers are shared by both kinds: the pillar becomes the next one,
    // with its length along the axis from its covered cells.
    detect(PrimitiveDetection::Cylinder, kOnThePillar);
    ASSERT_EQ(captions(), (std::vector<std::string>{"Plane 0", "Cylinder 1"}));
    const auto pillar = std::dynamic_pointer_cast<ScenePrimitiveCylinder>(annotations()[1]);
    ASSERT_TRUE(pillar);
    EXPECT_NEAR(pillar->cylinder.radius, 150.0, 5.0);
    EXPECT_GT(pillar->length, 500.0f);
    EXPECT_LT(pillar->length, 2700.0f);
    EXPECT_FALSE(op_->busyState().isBusy());
}

TEST_F(GeneralResourcesPrimitives, ADuplicateNumberThrowsAndChangesNothing)
{
    buildRoom(20);
    resources_.preparePrimitiveDetectionInBackend(false);
    const TooN::Vector<3, double> origin = TooN::Zeros;
    setAnnotations({std::make_shared<ScenePrimitivePlane>(0, origin), std::make_shared<ScenePrimitivePlane>(0, origin)});
    EXPECT_THROW(detect(PrimitiveDetection::Plane, kOnTheTable), GSInternalException);
    EXPECT_EQ(annotations().size(), 2u);
    EXPECT_FALSE(op_->busyState().isBusy()) << "the busy state is released on the way out";
    // The list is free again.
    setAnnotations({std::make_shared<ScenePrimitivePlane>(0, origin), std::make_shared<ScenePrimitivePlane>(1, origin),
                    std::make_shared<ScenePrimitiveCylinder>(3, origin)});
    detect(PrimitiveDetection::Plane, kOnTheTable);
    const auto added = std::dynamic_pointer_cast<ScenePrimitiveBase>(annotations().back());
    ASSERT_TRUE(added);
    EXPECT_EQ(added->id, 2);
}

} // namespace
