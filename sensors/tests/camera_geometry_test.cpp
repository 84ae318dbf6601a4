// Geometry utilities, stand-alone lens models and intrinsics fitting.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/GSException.h"
#include "imaging/Image.h"
#include "sensors/CameraDistortionModel.h"
#include "sensors/CameraGeometry.h"
#include "sensors/IntrinsicsFitting.h"
#include "sensors/LinearCamera.h"
#include "sensors/TangentialCamera.h"
#include "sensors/TarnCamera.h"

namespace {

using Vec2f = TooN::Vector<2, float>;
using Vec3f = TooN::Vector<3, float>;

const CVD::ImageRef kVga(640, 480);
// A lens with barrel distortion and a slight decentring.
const CameraIntrinsics kLens(520.0f, 515.0f, 322.0f, 241.0f, -0.12f, 0.05f, -0.01f, 0.0008f, -0.0005f);

// ---------------------------------------------------------------------------
// Pyramid levels and simple geometry

TEST(CameraGeometryTest, PyramidLevelForSize)
{
    const struct {
        CVD::ImageRef size;
        CVD::ImageRef wanted;
        int level;
        int difference;
    } cases[] = {
        {kVga, CVD::ImageRef(320, 240), 1, 0},
        {kVga, CVD::ImageRef(100, 100), 3, 5200},
        {kVga, CVD::ImageRef(120, 100), 2, 7200}, // a tie: the lower level
        {kVga, CVD::ImageRef(0, 0), 9, 0},
        {CVD::ImageRef(4096, 4096), CVD::ImageRef(1, 1), 9, 63},
    };
    for (const auto& c : cases) {
        int difference = -1;
        EXPECT_EQ(pyramidLevelForSize(c.size, c.wanted, &difference), c.level);
        EXPECT_EQ(difference, c.difference);
    }
    EXPECT_EQ(closestPyramidLevel(CVD::ImageRef(1, 1), CVD::ImageRef(4096, 4096)), 12u);
    EXPECT_EQ(closestPyramidLevel(CVD::ImageRef(80, 60), kVga), 3u);
    EXPECT_EQ(closestPyramidLevel(CVD::ImageRef(80, 60), CVD::ImageRef(1280, 720)), 4u);
    EXPECT_EQ(closestPyramidLevel(CVD::ImageRef(80, 60), CVD::ImageRef(0, 480)), 0u);
}

TEST(CameraGeometryTest, IntrinsicMatrix)
{
    const TooN::Matrix<3, 3, double> k = makeIntrinsicMatrix(TooN::makeVector(500.0f, 510.0f, 319.5f, 239.5f));
    EXPECT_EQ(k(0, 0), 500.0);
    EXPECT_EQ(k(1, 1), 510.0);
    EXPECT_EQ(k(0, 2), 319.5);
    EXPECT_EQ(k(1, 2), 239.5);
    EXPECT_EQ(k(2, 2), 1.0);
    EXPECT_EQ(k(1, 0), 0.0);
    EXPECT_EQ(k(2, 0), 0.0);
}

TEST(CameraGeometryTest, LinearApproximation)
{
    LinearCamera linear(kVga, {500.0f, 505.0f, 319.5f, 239.5f});
    LinearCamera out;
    linear.makeLinearApproximation(out);
    EXPECT_EQ(out.fx, 500.0f);
    EXPECT_EQ(out.fy, 505.0f);
    EXPECT_EQ(out.cx, 319.5f);
    EXPECT_EQ(out.size, kVga);

    TarnCamera undistorted({500.0f, 505.0f, 319.5f, 239.5f, 0.0f, 0.0f, 0.0f}, kVga, 200, -1.0f);
    undistorted.makeLinearApproximation(out);
    EXPECT_NEAR(out.fx, 500.0f, 1e-3);
    EXPECT_NEAR(out.fy, 505.0f, 1e-3);
    EXPECT_NEAR(out.cx, 319.5f, 1e-3);
    EXPECT_NEAR(out.cy, 239.5f, 1e-3);

    // The camera and the bare record agree on the five-point fit.
    TangentialCamera distorted(kLens, kVga, 200, -1.0f, 4);
    distorted.makeLinearApproximation(out);
    TooN::Vector<4, float> fromRecord;
    linearIntrinsicsFromFivePoints(kLens, kVga, fromRecord);
    EXPECT_NEAR(out.fx, fromRecord[0], 0.05);
    EXPECT_NEAR(out.fy, fromRecord[1], 0.05);
    EXPECT_NEAR(out.cx, fromRecord[2], 0.05);
    EXPECT_NEAR(out.cy, fromRecord[3], 0.05);
    // Barrel distortion: the linear camera needs a shorter focal length to
    // keep the whole image.
    EXPECT_LT(out.fx, 520.0f);
}

TEST(CameraGeometryTest, FrustumParameters)
{
    LinearCamera camera(kVga, {500.0f, 500.0f, 250.0f, 250.0f});
    const FrustumParameters plain = camera.frustumParameters(kVga, 1.0, 100.0, 0.0);
    EXPECT_NEAR(plain.left, -0.5, 1e-4);
    EXPECT_NEAR(plain.right, 0.78, 1e-4);
    EXPECT_NEAR(plain.bottom, -0.46, 1e-4);
    EXPECT_NEAR(plain.top, 0.5, 1e-4);
    EXPECT_EQ(plain.nearPlane, 1.0);
    EXPECT_EQ(plain.farPlane, 100.0);

    // 16:9 on 640 x 480: 853 columns, from -106 to 746.
    const FrustumParameters wide = camera.frustumParameters(kVga, 2.0, 100.0, 16.0 / 9.0);
    EXPECT_NEAR(wide.left, 2.0 * (-106.0 - 250.0) / 500.0, 1e-4);
    EXPECT_NEAR(wide.right, 2.0 * (746.0 - 250.0) / 500.0, 1e-4);
    EXPECT_NEAR(wide.top, 1.0, 1e-4);
}

TEST(CameraGeometryTest, CornerRaysAndSidePlanes)
{
    LinearCamera camera(kVga, {500.0f, 500.0f, 250.0f, 250.0f});
    const std::array<Vec3f, 4> rays = camera.cornerRays();
    EXPECT_NEAR(rays[0][0], -0.5f, 1e-4);
    EXPECT_NEAR(rays[2][0], 0.78f, 1e-4);
    EXPECT_NEAR(rays[2][1], 0.46f, 1e-4);
    EXPECT_EQ(rays[3][2], 1.0f);

    const std::array<Vec3f, 4> planes = camera.frustumSidePlanes();
    const Vec3f inside = TooN::makeVector(0.1f, 0.0f, 1.0f);
    const Vec3f outside[4] = {TooN::makeVector(-0.6f, 0.0f, 1.0f), TooN::makeVector(0.0f, -0.6f, 1.0f),
                              TooN::makeVector(0.9f, 0.0f, 1.0f), TooN::makeVector(0.0f, 0.5f, 1.0f)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(TooN::norm(planes[i]), 1.0f, 1e-6);
        EXPECT_LE(planes[i] * inside, 0.0f) << i;
        EXPECT_GT(planes[i] * outside[i], 0.0f) << i; // left, top, right, bottom
    }
}

// ---------------------------------------------------------------------------
// Lens models

TEST(CameraDistortionModelTest, FamilyFollowsTheCoefficients)
{
    const struct {
        CameraIntrinsics intrinsics;
        bool radial;
        bool tangential;
    } cases[] = {
        {CameraIntrinsics(500, 500, 320, 240, 0.000003f, 0.000003f, 0.000003f, 0.000004f, 0.000004f), false, false},
        {CameraIntrinsics(500, 500, 320, 240, 0, 0, 0, 0, 0.001f), true, true},
        {CameraIntrinsics(500, 500, 320, 240, 0.1f), true, false},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(c.intrinsics);
        EXPECT_EQ(dynamic_cast<RadialCameraDistortionModel<3>*>(model.get()) != nullptr, c.radial);
        EXPECT_EQ(dynamic_cast<RadialTangentialCameraDistortionModel<3>*>(model.get()) != nullptr, c.tangential);
    }
    EmptyCameraDistortionModel identity;
    float x;
    float y;
    double residual = -1.0;
    identity.undistort(0.3f, -0.2f, x, y, &residual);
    EXPECT_EQ(x, 0.3f);
    EXPECT_EQ(y, -0.2f);
    EXPECT_EQ(residual, 0.0);
}

TEST(CameraDistortionModelTest, UndistortInvertsDistortWithinTheResidual)
{
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(kLens);
    for (const Vec2f& p : {TooN::makeVector(0.1f, 0.2f), TooN::makeVector(-0.6f, 0.45f), TooN::makeVector(0.0f, 0.0f)}) {
        float xd;
        float yd;
        model->distort(p[0], p[1], xd, yd);
        float x;
        float y;
        double residual = -1.0;
        model->undistort(xd, yd, x, y, &residual);
        EXPECT_NEAR(x, p[0], 1e-6);
        EXPECT_NEAR(y, p[1], 1e-6);
        EXPECT_LT(residual, 1e-12);
    }
}

TEST(CameraDistortionModelTest, ResidualIsSquared)
{
    // k1 = 1 at the distorted point (1, 0) converges slowly (rate about 0.64),
    // so 15 iterations leave a measurable residual.
    RadialCameraDistortionModel<3> model(1.0f, 0.0f, 0.0f);
    float x;
    float y;
    double residual = 0.0;
    model.undistort(1.0f, 0.0f, x, y, &residual);
    const double lastDistance = std::fabs(1.0 - x * model.radialFactor(static_cast<double>(x) * x));
    // The reported value belongs to the iterate before the last one: about
    // (distance / 0.64)^2, far from the distance itself.
    EXPECT_GT(residual, lastDistance * lastDistance);
    EXPECT_LT(residual, 10.0 * lastDistance * lastDistance);
    EXPECT_GT(residual, 0.0);
}

// ---------------------------------------------------------------------------
// Intrinsics records and fitting

TEST(IntrinsicsFittingTest, ProjectionKinds)
{
    CameraIntrinsics q(500.0f, 500.0f, 319.5f, 239.5f, 0.1f);
    const struct {
        int kind;
        float u;
        float v;
    } cases[] = {{0, 369.5f, 139.5f}, {1, 369.75f, 139.0f}};
    for (const auto& c : cases) {
        float u;
        float v;
        q.project(c.kind, 0.1f, -0.2f, u, v);
        EXPECT_NEAR(u, c.u, 1e-4);
        EXPECT_NEAR(v, c.v, 1e-4);
        FitParameters p;
        for (int i = 0; i < 9; ++i)
            p[i] = q[i];
        double ud;
        double vd;
        projectWithParameters(p, c.kind, 0.1, -0.2, ud, vd);
        // The coefficients are floats: 0.1f is not 0.1.
        EXPECT_NEAR(ud, c.u, 1e-6);
        EXPECT_NEAR(vd, c.v, 1e-6);
    }
    q.p1 = 0.01f;
    float u;
    float v;
    q.project(2, 0.1f, -0.2f, u, v);
    EXPECT_NEAR(u, 319.5f + 500.0f * (1.005f * 0.1f + 2.0f * 0.01f * 0.1f * -0.2f), 1e-3);
    float uBad = 5.0f;
    float vBad = 5.0f;
    EXPECT_THROW(q.project(3, 0.1f, 0.1f, uBad, vBad), GSInternalException);
    EXPECT_EQ(uBad, 0.0f);
    EXPECT_EQ(vBad, 0.0f);
}

TEST(IntrinsicsFittingTest, LinearIntrinsicsOfARecord)
{
    const CameraIntrinsics nearlyFree(500.0f, 501.0f, 319.0f, 240.0f, 5e-6f);
    TooN::Vector<4, float> out;
    const float own[4] = {500.0f, 501.0f, 319.0f, 240.0f};
    nearlyFree.linearIntrinsics(kVga, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], own[i]);
    linearIntrinsicsFromFivePoints(nearlyFree, kVga, out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], own[i]);

    // A centred radial lens: the corners are symmetric, so the fit keeps the
    // centre and scales the focal length to the undistorted corners.
    const CameraIntrinsics centred(500.0f, 500.0f, 320.0f, 240.0f, -0.1f, 0.02f);
    centred.linearIntrinsics(kVga, out);
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(centred);
    float x;
    float y;
    model->undistort(320.0f / 500.0f, -240.0f / 500.0f, x, y);
    EXPECT_NEAR(out[0], 320.0f / x, 1e-2);
    EXPECT_NEAR(out[1], 240.0f / -y, 1e-2);
    EXPECT_NEAR(out[2], 320.0f, 1e-3);
    EXPECT_NEAR(out[3], 240.0f, 1e-3);
}

TEST(IntrinsicsFittingTest, RadiusAndWidthOfARecord)
{
    const CameraIntrinsics plain(500.0f, 500.0f, 319.5f, 239.5f);
    EXPECT_NEAR(plain.focalLengthForWidth(kVga, 640.0), 500.0, 1e-4);
    EXPECT_NEAR(plain.maxRadiusSquared(kVga), LinearCamera(kVga, {500, 500, 319.5f, 239.5f}).maxRadiusSquared, 1e-6);
    TangentialCamera camera(kLens, kVga, 200, -1.0f, 4);
    EXPECT_NEAR(kLens.maxRadiusSquared(kVga), camera.maxRadiusSquared, 1e-5);
}

TEST(IntrinsicsFittingTest, UndistortedMapsAndTheirAspectCheck)
{
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(kLens);
    CVD::Image<Vec2f> map(CVD::ImageRef(320, 240));
    kLens.fillUndistortedMap(kVga, *model, map);
    // Map pixel (j, i) at half size is level-0 position 2j + 0.5.
    float x;
    float y;
    model->undistort((2.0f * 17.0f + 0.5f - kLens.cx) / kLens.fx, (2.0f * 9.0f + 0.5f - kLens.cy) / kLens.fy, x, y);
    EXPECT_NEAR(map[CVD::ImageRef(17, 9)][0], x, 1e-6);
    EXPECT_NEAR(map[CVD::ImageRef(17, 9)][1], y, 1e-6);

    CVD::Image<HVVector<2, float, float>> packed(CVD::ImageRef(320, 240));
    undistortedCoordinateImage(kLens, kVga, *model, packed);
    EXPECT_EQ(packed[CVD::ImageRef(17, 9)][0], map[CVD::ImageRef(17, 9)][0]);
    EXPECT_EQ(packed[CVD::ImageRef(17, 9)][1], map[CVD::ImageRef(17, 9)][1]);

    CVD::Image<Vec2f> wrong(CVD::ImageRef(320, 200), TooN::makeVector(7.0f, 7.0f));
    EXPECT_THROW(kLens.fillUndistortedMap(kVga, *model, wrong), GSInternalException);
    EXPECT_EQ(wrong[CVD::ImageRef(0, 0)][0], 7.0f);
}

TEST(IntrinsicsFittingTest, LinearFitRecoversADistortionFreeRecordAtAnyMapWidth)
{
    const struct {
        CVD::ImageRef size;
        CameraIntrinsics intrinsics;
    } cases[] = {
        {kVga, CameraIntrinsics(500.0f, 505.0f, 319.5f, 239.5f)},
        {CVD::ImageRef(480, 360), CameraIntrinsics(380.0f, 379.0f, 241.0f, 178.5f)},
        {CVD::ImageRef(100, 75), CameraIntrinsics(80.0f, 80.0f, 49.5f, 37.0f)},
    };
    for (const auto& c : cases) {
        EmptyCameraDistortionModel identity;
        CVD::Image<Vec2f> map(c.size);
        c.intrinsics.fillUndistortedMap(c.size, identity, map);
        const FitParameters p = fitCameraToCoordinateMap(map, 160, 0);
        EXPECT_NEAR(p[0], c.intrinsics.fx, 1e-3) << c.size.x;
        EXPECT_NEAR(p[1], c.intrinsics.fy, 1e-3);
        EXPECT_NEAR(p[2], c.intrinsics.cx, 1e-3);
        EXPECT_NEAR(p[3], c.intrinsics.cy, 1e-3);
        EXPECT_EQ(p[4], 0.0);
    }
    CVD::Image<Vec2f> empty;
    EXPECT_THROW(fitCameraToCoordinateMap(empty, 160, 0), GSInternalException);
}

TEST(IntrinsicsFittingTest, FitRecoversTheLensParameters)
{
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(kLens);

    CameraIntrinsics tangential;
    fitIntrinsicsToDistortionModel(kLens, kVga, *model, 2, tangential);
    const double tolerances[9] = {0.05, 0.05, 0.05, 0.05, 1e-3, 2e-3, 2e-3, 2e-5, 2e-5};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(tangential[i], kLens[i], tolerances[i]) << i;

    // The same lens on a sensor of twice the resolution: the map is made at
    // level 1 and the fit scaled back to level 0.
    const CameraIntrinsics radialLens(1040.0f, 1030.0f, 644.5f, 482.5f, -0.12f, 0.05f, -0.01f);
    const std::unique_ptr<CameraDistortionModel> radialModel = createCameraDistortionModel(radialLens);
    CameraIntrinsics radial(0, 0, 0, 0, 0, 0, 0, 9.0f, 9.0f);
    fitIntrinsicsToDistortionModel(radialLens, CVD::ImageRef(1280, 960), *radialModel, 1, radial);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(radial[i], radialLens[i], i < 4 ? 0.1 : 2e-3) << i;
    EXPECT_EQ(radial.p1, 9.0f); // beyond the kind's seven values: untouched

    CameraIntrinsics out;
    EXPECT_THROW(fitIntrinsicsToDistortionModel(kLens, kVga, *model, 3, out), GSInternalException);
}

} // namespace

TEST(PoseComparison, IdentityAndNearlyEqualUseTheirTolerances)
{
    Aff3<double> pose;
    EXPECT_TRUE(isIdentityPose(pose));
    pose.translation = TooN::makeVector(0.0009, 0.0, 0.0);
    EXPECT_TRUE(isIdentityPose(pose));
    pose.translation = TooN::makeVector(0.0, 0.0011, 0.0);
    EXPECT_FALSE(isIdentityPose(pose));
    pose = Aff3<double>();
    pose.rotation(0, 1) = 0.00005;
    pose.rotation(1, 0) = -0.00004;
    EXPECT_TRUE(isIdentityPose(pose)); // L1 of the difference 0.00009
    pose.rotation(2, 2) = 1.00002;
    EXPECT_FALSE(isIdentityPose(pose));
    Aff3<double> a;
    Aff3<double> b;
    b.translation = TooN::makeVector(3.0, 4.0, 0.0);
    EXPECT_TRUE(posesNearlyEqual(a, b, 0.0, 5.0));
    EXPECT_FALSE(posesNearlyEqual(a, b, 0.0, 4.99));
    b.translation[0] = std::nan("");
    EXPECT_FALSE(posesNearlyEqual(a, b, 1.0, 1e9));
}

TEST(RayMaps, RaysAreRescaledToTheMapAndNeedItsAspectRatio)
{
    const CameraIntrinsics pinhole(500.0f, 500.0f, 319.5f, 239.5f);
    EmptyCameraDistortionModel none;
    CVD::Image<HVVector<2, float, float>> map(CVD::ImageRef(320, 240));
    buildRayMap(pinhole, CVD::ImageRef(640, 480), none, map);
    // Half size: fx 250, cx (319.5 + 0.5) 0.5 - 0.5 = 159.5.
    EXPECT_NEAR(map[CVD::ImageRef(0, 0)][0], -159.5f / 250.0f, 1e-6f);
    EXPECT_NEAR(map[CVD::ImageRef(200, 100)][1], (100.0f - 119.5f) / 250.0f, 1e-6f);
    CVD::Image<HVVector<2, float, float>> squat(CVD::ImageRef(320, 200));
    EXPECT_THROW(buildRayMap(pinhole, CVD::ImageRef(640, 480), none, squat), GSInternalException);
    EXPECT_NEAR(maxUndistortedRadiusSquared(pinhole, CVD::ImageRef(640, 480)),
                1.02 * (320.5 * 320.5 + 240.5 * 240.5) / (500.0 * 500.0), 1e-6); // outer pixel corners
}
