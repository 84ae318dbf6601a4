// The alignment picks on the real detection: scan planes and cylinders from
// the engine's detector on the builder's room, design planes and cylinders
// on a design mesh, the normal facing the picking view's camera.

#include "ui/design/workflow/PrimitivePickFitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <QObject>
#include <QVector3D>

#include "core/GSException.h"
#include "core/GuardedValue.h"
#include "imaging/pyramids/PyramidResources.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/design/SceneDesignData.h"

namespace {

using FitHandler = DesignCompareHandler;
using FitVec3 = TooN::Vector<3, double>;

double pickFitAngleDegrees(const FitVec3& a, const FitVec3& b)
{
    return std::acos(std::min(1.0, std::abs(TooN::unit(a) * TooN::unit(b)))) * 180 / M_PI;
}

// A scene-to-camera pose of a camera at `centre` looking along `forward`.
TooN::SE3<double> cameraLookingAlong(const FitVec3& centre, const FitVec3& forward)
{
    const FitVec3 z = TooN::unit(forward);
    const FitVec3 helper = std::abs(z[0]) < 0.9 ? TooN::makeVector(1.0, 0.0, 0.0) : TooN::makeVector(0.0, 1.0, 0.0);
    const FitVec3 x = TooN::unit(helper ^ z);
    const FitVec3 y = z ^ x;
    TooN::Matrix<3, 3, double> rows;
    rows[0] = x;
    rows[1] = y;
    rows[2] = z;
    const TooN::SO3<double> rotation(rows);
    return TooN::SE3<double>(rotation, -(rotation * centre));
}

// A closed box of 12 triangles, corners min and max (millimetres).
PrimitiveDetectionResult boxMesh(const FitVec3& min, const FitVec3& max)
{
    PrimitiveDetectionResult mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.insert(mesh.vertices.end(), {float((i & 1) ? max[0] : min[0]), float((i & 2) ? max[1] : min[1]),
                                                   float((i & 4) ? max[2] : min[2])});
    const std::uint32_t quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                       {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads)
        mesh.faceIndices.insert(mesh.faceIndices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    return mesh;
}

// A column of radius r about the z axis, `segments` facets around.
PrimitiveDetectionResult columnMesh(double radius, double height, int segments)
{
    PrimitiveDetectionResult mesh;
    for (int i = 0; i < segments; ++i) {
        const double t = 2 * M_PI * i / segments;
        for (const double z : {-height / 2, height / 2})
            mesh.vertices.insert(mesh.vertices.end(),
                                 {float(radius * std::cos(t)), float(radius * std::sin(t)), float(z)});
    }
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % segments), d = c + 1;
        mesh.faceIndices.insert(mesh.faceIndices.end(), {a, c, d, a, d, b});
    }
    return mesh;
}

QVector3D toQ(const FitVec3& p) { return QVector3D(float(p[0]), float(p[1]), float(p[2])); }

// The builder's room (millimetres, z up) as 20 key frames of 640 x 480 with
// the detector installed; the design mesh is set per test.
class PrimitivePickFitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrimitiveDetection::installPrimitiveDetector();
        engine_.reset(new TarnOperator());
    }
    void TearDown() override
    {
        engine_.reset();
        engine::installPrimitiveDetectorMaker(nullptr);
        PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.5f);
    }

    void buildRoom()
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 20;
        options.frameStep = 20;
        options.seed = 3;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(engine_->sceneModel(), options);
        PyramidResources work;
        for (Quince* keyFrame : engine_->sceneModel().mQuinces)
            engine::rederiveKeyFrameImages(*keyFrame, work, false, 0.955f);
    }
    void setDesignMesh(PrimitiveDetectionResult mesh)
    {
        GuardedValue<SceneDesignData>::WriteAccess design(engine_->sceneModel().mShared.designData);
        design->replaceDesignMesh(std::move(mesh));
    }

    // The detector behind the engine, prepared as the program prepares it.
    static PrimitiveDetection::PrimitiveDetector* preparedDetector(TarnOperator& op)
    {
        if (!op.primitiveDetector)
            op.primitiveDetector = engine::makePrimitiveDetector();
        auto* detector = dynamic_cast<PrimitiveDetection::PrimitiveDetector*>(
            std::static_pointer_cast<engine::PrimitiveDetector>(op.primitiveDetector).get());
        if (detector != nullptr && !detector->isPrepared()) {
            detector->prepare(op, true, false);
            PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(0.75f);
        }
        return detector;
    }

    // Hooks whose views are all seen by `camera_`, and whose engine thread is
    // a thread of its own (counted).
    designpick::PickFitterHooks hooks()
    {
        designpick::PickFitterHooks h;
        h.cameraPose = [this](QObject*) { return camera_; };
        h.preparedDetector = &PrimitivePickFitterTest::preparedDetector;
        h.onEngineThread = [this](const std::function<void()>& work) {
            ++engineThreadRuns_;
            std::thread([&] { work(); }).join();
        };
        return h;
    }

    boost::shared_ptr<TarnOperator> engine_;
    QObject view_;
    std::optional<TooN::SE3<double>> camera_;
    int engineThreadRuns_ = 0;
};

TEST_F(PrimitivePickFitterTest, ScanPicksFitTheRoomsTableAndPillarOnTheEngineThread)
{
    buildRoom();
    const FitHandler::PickFitter fitter = designpick::makePrimitivePickFitter(hooks());
    const FitVec3 onTheTable = TooN::makeVector(900.0, 200.0, 750.0);

    // Seen from above the top's normal points up, from the camera's side.
    camera_ = cameraLookingAlong(TooN::makeVector(900.0, 0.0, 2000.0), TooN::makeVector(0.0, 0.2, -1.0));
    const auto plane = fitter.fitPlane(&view_, *engine_, toQ(onTheTable), FitHandler::DC_PICKTARGET_SCAN);
    ASSERT_TRUE(plane.has_value());
    EXPECT_TRUE(plane->plane.valid);
    EXPECT_LT(pickFitAngleDegrees(plane->plane.normal, TooN::makeVector(0.0, 0.0, 1.0)), 1.0);
    EXPECT_GT(plane->plane.normal[2], 0.0);
    EXPECT_NEAR(plane->plane.point[2], 750.0, 2.0);
    EXPECT_FALSE(plane->inliers.empty());
    EXPECT_EQ(plane->inliers.size() % 3, 0u);

    // The pillar (radius 150 about (0, 1500), vertical) from the side that
    // faces the room.
    const FitVec3 towardsRoom = TooN::unit(TooN::makeVector(-600.0, -1300.0, 0.0));
    const FitVec3 onThePillar = TooN::makeVector(0.0, 1500.0, 1300.0) + 150.0 * towardsRoom;
    const auto pillar = fitter.fitCylinder(&view_, *engine_, toQ(onThePillar), FitHandler::DC_PICKTARGET_SCAN);
    ASSERT_TRUE(pillar.has_value());
    EXPECT_NEAR(pillar->cylinder.radius, 150.0, 5.0);
    EXPECT_LT(pickFitAngleDegrees(pillar->cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 1.0)), 1.0);
    EXPECT_FALSE(pillar->inliers.empty());
    EXPECT_EQ(engineThreadRuns_, 2);

    // A pick in the air fits nothing.
    EXPECT_FALSE(fitter.fitPlane(&view_, *engine_, QVector3D(0, 0, 1400), FitHandler::DC_PICKTARGET_SCAN));
}

TEST_F(PrimitivePickFitterTest, DesignPlanesFitTheTriangleUnderThePickFacingTheCamera)
{
    setDesignMesh(boxMesh(TooN::makeVector(-1000.0, -500.0, -250.0), TooN::makeVector(1000.0, 500.0, 250.0)));
    const FitHandler::PickFitter fitter = designpick::makePrimitivePickFitter(hooks());
    struct Case {
        const char* what;
        FitVec3 pick;
        FitVec3 cameraCentre;
        std::optional<FitVec3> normal; // none: no fit
        FitVec3 foot;
        std::size_t corners; // of the triangles under the pick
    };
    const Case cases[] = {
        {"top seen from above", TooN::makeVector(300.0, 100.0, 250.0), TooN::makeVector(0.0, 0.0, 3000.0),
         TooN::makeVector(0.0, 0.0, 1.0), TooN::makeVector(300.0, 100.0, 250.0), 3},
        // From inside a room-like design the same face turns its normal in.
        {"top seen from below", TooN::makeVector(300.0, 100.0, 250.0), TooN::makeVector(0.0, 0.0, 0.0),
         TooN::makeVector(0.0, 0.0, -1.0), TooN::makeVector(300.0, 100.0, 250.0), 3},
        // A pick read back from depth lies a little off the surface; this one
        // is on the diagonal of the side's two triangles.
        {"side, 3 mm off", TooN::makeVector(-1003.0, 0.0, 0.0), TooN::makeVector(-4000.0, 0.0, 0.0),
         TooN::makeVector(-1.0, 0.0, 0.0), TooN::makeVector(-1000.0, 0.0, 0.0), 4},
        {"in the air", TooN::makeVector(0.0, 0.0, 400.0), TooN::makeVector(0.0, 0.0, 3000.0), std::nullopt,
         TooN::Zeros, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera_ = cameraLookingAlong(c.cameraCentre, c.pick - c.cameraCentre);
        const auto fit = fitter.fitPlane(&view_, *engine_, toQ(c.pick), FitHandler::DC_PICKTARGET_DESIGN);
        ASSERT_EQ(fit.has_value(), c.normal.has_value());
        if (!fit)
            continue;
        EXPECT_TRUE(fit->plane.valid);
        EXPECT_NEAR(fit->plane.normal[0], (*c.normal)[0], 1e-5);
        EXPECT_NEAR(fit->plane.normal[1], (*c.normal)[1], 1e-5);
        EXPECT_NEAR(fit->plane.normal[2], (*c.normal)[2], 1e-5);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(fit->plane.point[i], c.foot[i], 1e-3);
        // The corners of the triangles under the pick are its highlighted
        // points.
        EXPECT_EQ(fit->inliers.size(), 3 * c.corners);
    }
    // A faceted design (as the design reader leaves it) repeats each corner
    // per triangle: the fit still sees each place once.
    PrimitiveDetectionResult faceted;
    {
        const PrimitiveDetectionResult box =
            boxMesh(TooN::makeVector(-1000.0, -500.0, -250.0), TooN::makeVector(1000.0, 500.0, 250.0));
        for (std::uint32_t index : box.faceIndices) {
            faceted.faceIndices.push_back(std::uint32_t(faceted.vertexCount()));
            faceted.vertices.insert(faceted.vertices.end(), box.vertices.begin() + 3 * index,
                                    box.vertices.begin() + 3 * index + 3);
        }
    }
    setDesignMesh(std::move(faceted));
    camera_ = cameraLookingAlong(TooN::makeVector(-4000.0, 0.0, 0.0), TooN::makeVector(1.0, 0.0, 0.0));
    const auto side = fitter.fitPlane(&view_, *engine_, QVector3D(-1000, 0, 0), FitHandler::DC_PICKTARGET_DESIGN);
    ASSERT_TRUE(side.has_value());
    EXPECT_EQ(side->inliers.size(), 12u);
    EXPECT_NEAR(side->plane.normal[0], -1.0, 1e-5);

    // The design is not the scan: no scan detection ran.
    EXPECT_EQ(engineThreadRuns_, 0);
}

TEST_F(PrimitivePickFitterTest, DesignCylindersFitTheMeshedColumn)
{
    setDesignMesh(columnMesh(150, 1200, 96));
    camera_ = cameraLookingAlong(TooN::makeVector(2000.0, 0.0, 0.0), TooN::makeVector(-1.0, 0.0, 0.0));
    const FitHandler::PickFitter fitter = designpick::makePrimitivePickFitter(hooks());
    const FitVec3 picked = TooN::makeVector(150 * std::cos(0.3), 150 * std::sin(0.3), 100.0);
    const auto fit = fitter.fitCylinder(&view_, *engine_, toQ(picked), FitHandler::DC_PICKTARGET_DESIGN);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->cylinder.radius, 150.0, 1.0);
    EXPECT_LT(pickFitAngleDegrees(fit->cylinder.axisDirection, TooN::makeVector(0.0, 0.0, 1.0)), 0.5);
    EXPECT_FALSE(fit->inliers.empty());
    // A flat design has no cylinder.
    setDesignMesh(boxMesh(TooN::makeVector(-1000.0, -500.0, -250.0), TooN::makeVector(1000.0, 500.0, 250.0)));
    EXPECT_FALSE(fitter.fitCylinder(&view_, *engine_, QVector3D(0, 0, 250), FitHandler::DC_PICKTARGET_DESIGN));
}

// A view that read back depth around the pick: the plane is the patch's, in
// either view, whatever the design mesh or the scan's key frames hold there;
// a view without a patch falls back to them.
TEST_F(PrimitivePickFitterTest, PlanesFitTheDepthPatchAroundThePick)
{
    setDesignMesh(boxMesh(TooN::makeVector(-1000.0, -500.0, -250.0), TooN::makeVector(1000.0, 500.0, 250.0)));
    // A 16 x 16 patch of a wall tilted 30 degrees about x through the pick,
    // 10 mm apart, with four stray points from something in front of it.
    const FitVec3 pick = TooN::makeVector(300.0, 100.0, 250.0);
    const FitVec3 wallNormal = TooN::makeVector(0.0, -std::sin(M_PI / 6), std::cos(M_PI / 6));
    const FitVec3 along = TooN::makeVector(1.0, 0.0, 0.0);
    const FitVec3 up = wallNormal ^ along;
    std::vector<TooN::Vector<3, float>> patch;
    for (int v = -8; v < 8; ++v)
        for (int u = -8; u < 8; ++u) {
            const FitVec3 p = pick + 10.0 * u * along + 10.0 * v * up;
            patch.push_back(TooN::makeVector<float>(float(p[0]), float(p[1]), float(p[2])));
        }
    for (int i = 0; i < 4; ++i)
        patch.push_back(TooN::makeVector<float>(float(pick[0] + 20 * i), float(pick[1]), float(pick[2] + 200.0)));

    designpick::PickFitterHooks h = hooks();
    std::vector<QObject*> asked;
    h.depthPatchPoints = [&](QObject* view) {
        asked.push_back(view);
        return patch;
    };
    const FitHandler::PickFitter fitter = designpick::makePrimitivePickFitter(h);
    camera_ = cameraLookingAlong(TooN::makeVector(300.0, 100.0, 3000.0), TooN::makeVector(0.0, 0.0, -1.0));
    for (const FitHandler::DCPickTarget target : {FitHandler::DC_PICKTARGET_DESIGN, FitHandler::DC_PICKTARGET_SCAN}) {
        SCOPED_TRACE(target == FitHandler::DC_PICKTARGET_DESIGN ? "design" : "scan");
        const auto fit = fitter.fitPlane(&view_, *engine_, toQ(pick), target);
        ASSERT_TRUE(fit.has_value());
        EXPECT_LT(pickFitAngleDegrees(fit->plane.normal, wallNormal), 1e-3);
        EXPECT_GT(fit->plane.normal[2], 0.0) << "facing the camera above";
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(fit->plane.point[i], pick[i], 1e-2);
        EXPECT_EQ(fit->inliers.size(), 3u * 256u) << "the stray points are no inliers";
    }
    EXPECT_EQ(asked, std::vector<QObject*>({&view_, &view_}));
    EXPECT_EQ(engineThreadRuns_, 0) << "the scan's key frames were not searched";

    // Too few points for a plane: no fit, and no other source is tried.
    const std::vector<TooN::Vector<3, float>> wall = patch;
    patch = {wall[136], wall[137]};
    EXPECT_FALSE(fitter.fitPlane(&view_, *engine_, toQ(pick), FitHandler::DC_PICKTARGET_DESIGN));

    // A view without a patch, or with one kept from a click elsewhere: the
    // design pick lies on the box's top.
    for (const FitVec3& shift : {TooN::makeVector(0.0, 0.0, 0.0), TooN::makeVector(400.0, 0.0, 0.0)}) {
        patch.clear();
        if (shift[0] != 0.0)
            for (const TooN::Vector<3, float>& p : wall)
                patch.push_back(TooN::makeVector<float>(p[0] + float(shift[0]), p[1], p[2]));
        const auto onMesh = fitter.fitPlane(&view_, *engine_, toQ(pick), FitHandler::DC_PICKTARGET_DESIGN);
        ASSERT_TRUE(onMesh.has_value());
        EXPECT_NEAR(onMesh->plane.normal[2], 1.0, 1e-5);
    }
}

// A wide patch seen from above: a table top pressed on, the larger floor
// around it 720 mm below. The plane is the table's, through the pick; a pick
// on neither surface fits nothing.
TEST_F(PrimitivePickFitterTest, APlaneFitHoldsThePickBesideALargerSurface)
{
    std::vector<TooN::Vector<3, float>> patch;
    for (int v = -20; v < 20; ++v)
        for (int u = -20; u < 20; ++u) {
            const bool onTable = std::abs(u) < 6 && std::abs(v) < 6;
            patch.push_back(TooN::makeVector<float>(20.0f * u, 20.0f * v, onTable ? 720.0f : 0.0f));
        }
    const TooN::SE3<double> above = cameraLookingAlong(TooN::makeVector(0.0, 0.0, 3000.0), TooN::makeVector(0.0, 0.0, -1.0));
    const FitVec3 pick = TooN::makeVector(30.0, -20.0, 720.0);
    const auto fit = designpick::fitPlaneOnPoints(patch, pick, above);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->plane.normal[2], 1.0, 1e-5);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fit->plane.point[i], pick[i], 1e-2);
    EXPECT_EQ(fit->inliers.size(), 3u * 121u) << "the floor's points are no inliers";

    EXPECT_FALSE(designpick::fitPlaneOnPoints(patch, TooN::makeVector(30.0, -20.0, 400.0), above));
}

// What the program may lack or break: a view without a camera, an engine
// without detection, a detection that throws on the engine thread, and a
// design whose indices run past its vertices.
TEST_F(PrimitivePickFitterTest, MissingPartsFitNothingAndFailuresReachTheCaller)
{
    PrimitiveDetectionResult box =
        boxMesh(TooN::makeVector(-1000.0, -500.0, -250.0), TooN::makeVector(1000.0, 500.0, 250.0));
    box.faceIndices.insert(box.faceIndices.end(), {0, 1, 4000000000u});
    setDesignMesh(box);
    const QVector3D onTop(300, 100, 250);

    designpick::PickFitterHooks h = hooks();
    camera_.reset();
    const FitHandler::PickFitter noCamera = designpick::makePrimitivePickFitter(h);
    EXPECT_FALSE(noCamera.fitPlane(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_DESIGN));
    EXPECT_FALSE(noCamera.fitPlane(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_SCAN));

    camera_ = cameraLookingAlong(TooN::makeVector(0.0, 0.0, 3000.0), TooN::makeVector(0.1, 0.0, -1.0));
    const FitHandler::PickFitter fine = designpick::makePrimitivePickFitter(h);
    EXPECT_TRUE(fine.fitPlane(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_DESIGN));

    h.preparedDetector = [](TarnOperator&) -> PrimitiveDetection::PrimitiveDetector* { return nullptr; };
    const FitHandler::PickFitter noDetector = designpick::makePrimitivePickFitter(h);
    EXPECT_FALSE(noDetector.fitPlane(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_SCAN));
    EXPECT_FALSE(noDetector.fitCylinder(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_SCAN));

    h.preparedDetector = [](TarnOperator&) -> PrimitiveDetection::PrimitiveDetector* {
        throw GSInternalException("no key frames");
    };
    const FitHandler::PickFitter throwing = designpick::makePrimitivePickFitter(h);
    EXPECT_THROW(throwing.fitPlane(&view_, *engine_, onTop, FitHandler::DC_PICKTARGET_SCAN), GSInternalException);
}

} // namespace
