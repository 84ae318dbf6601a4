// The radial and the radial-and-tangential camera models: tables, maps,
// undistortion, the radius limit, and the all-or-nothing parameter setters.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/GSException.h"
#include "imaging/Image.h"
#include "sensors/FixedPoint.h"
#include "sensors/LinearCamera.h"
#include "sensors/TangentialCamera.h"
#include "sensors/TarnCamera.h"

namespace {

using Vec2f = BasicCamera::Vec2f;
using Vec2i = BasicCamera::Vec2i;
using Vec3f = BasicCamera::Vec3f;

const CVD::ImageRef kVga(640, 480);
const std::vector<float> kRadial = {525.0f, 520.0f, 321.0f, 238.0f, 0.08f, -0.15f, 0.05f};
const std::vector<float> kTangential = {525.0f, 520.0f, 321.0f, 238.0f, 0.08f, -0.15f, 0.05f, 0.002f, -0.0015f};

Vec2f v2(float x, float y)
{
    return TooN::makeVector(x, y);
}

// Everything the tables and the derived data decide, to compare a camera
// before and after a refused change.
struct CameraSnapshot {
    std::vector<float> values;

    explicit CameraSnapshot(const TarnCamera& c)
    {
        values = {c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.k3, static_cast<float>(c.tableSize),
                  c.tableMaxRadiusSquared, static_cast<float>(c.maxRadiusSquared), static_cast<float>(c.size.x)};
        values.insert(values.end(), c.undistortionTable.begin(), c.undistortionTable.end());
        for (std::int32_t fixed : c.undistortionTableFixed)
            values.push_back(static_cast<float>(fixed));
        const Vec2f fast = c.unproject(v2(600.0f, 20.0f));
        values.push_back(fast[0]);
        values.push_back(fast[1]);
    }
};

bool operator==(const CameraSnapshot& a, const CameraSnapshot& b)
{
    return a.values == b.values;
}

TEST(TarnCameraTest, DistortionFreeCameraMatchesLinearCamera)
{
    TarnCamera radial({500.0f, 500.0f, 250.0f, 250.0f, 0.0f, 0.0f, 0.0f}, kVga, 200, -1.0f);
    LinearCamera linear(kVga, {500.0f, 500.0f, 250.0f, 250.0f});
    EXPECT_TRUE(radial.isDistortionFree());
    EXPECT_EQ(radial.modelType(), 1);
    for (float entry : radial.undistortionTable)
        EXPECT_NEAR(entry, 1.0f, 1e-6);
    for (const Vec2f& n : {v2(0.0f, 0.0f), v2(0.3f, -0.2f), v2(-0.5f, 0.4f)}) {
        const Vec2f a = radial.project(n);
        const Vec2f b = linear.project(n);
        EXPECT_EQ(a[0], b[0]);
        EXPECT_EQ(a[1], b[1]);
    }
}

TEST(TarnCameraTest, FourParametersGiveATableOfOnes)
{
    TarnCamera camera({500.0f, 500.0f, 319.5f, 239.5f}, kVga, 50, -1.0f);
    EXPECT_EQ(camera.k1, 0.0f);
    EXPECT_EQ(camera.k2, 0.0f);
    EXPECT_EQ(camera.k3, 0.0f);
    ASSERT_EQ(camera.undistortionTable.size(), 50u);
    for (std::size_t i = 0; i < camera.undistortionTable.size(); ++i) {
        EXPECT_EQ(camera.undistortionTable[i], 1.0f);
        EXPECT_EQ(camera.undistortionTableFixed[i], 65536);
    }
}

TEST(TarnCameraTest, AutomaticRadiusCoversTheFarthestCorner)
{
    TarnCamera camera({500.0f, 500.0f, 319.5f, 239.5f, 0.1f}, kVga, 200, -1.0f);
    // The corner (640, 480) lies at radius 0.80140; the table reaches 1.1 times that.
    EXPECT_NEAR(std::sqrt(camera.tableMaxRadiusSquared), 1.1 * 0.80140, 1e-4);
    EXPECT_EQ(camera.tableSize, 200);
    EXPECT_EQ(camera.tableLastIndex, 199.0f);
    EXPECT_EQ(camera.tableLastIndexFixed, 199 * 65536);
    EXPECT_EQ(camera.tableMaxRadiusSquaredFixed, toFixed16(camera.tableMaxRadiusSquared));
}

TEST(TarnCameraTest, TableSizeIsClamped)
{
    const struct {
        int requested;
        int used;
    } cases[] = {{1, 2}, {-5, 2}, {2, 2}, {20000, 10000}, {10000, 10000}};
    for (const auto& c : cases) {
        TarnCamera camera(kRadial, kVga, c.requested, -1.0f);
        EXPECT_EQ(camera.tableSize, c.used) << c.requested;
        EXPECT_EQ(camera.undistortionTable.size(), static_cast<std::size_t>(c.used));
    }
}

// The undistorted radius of a distorted one for kRadial, found by bisection
// in double precision: an independent inverse of r (1 + k1 r^2 + k2 r^4 + k3 r^6).
double undistortedRadiusOfKRadial(double distorted)
{
    const auto radial = [](double r) {
        const double r2 = r * r;
        return r * (1.0 + 0.08 * r2 - 0.15 * r2 * r2 + 0.05 * r2 * r2 * r2);
    };
    double low = 0.0;
    double high = 2.0 * distorted + 1e-9;
    for (int i = 0; i < 200; ++i) {
        const double middle = 0.5 * (low + high);
        (radial(middle) < distorted ? low : high) = middle;
    }
    return 0.5 * (low + high);
}

TEST(TarnCameraTest, TableHoldsTheInverseOfTheRadialModel)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    const double step = static_cast<double>(camera.tableMaxRadiusSquared / 199.0f);
    EXPECT_EQ(camera.undistortionTable[0], 1.0f);
    for (int i : {1, 50, 120, 199}) {
        const double rd = std::sqrt(step * i);
        const auto entry = static_cast<std::size_t>(i);
        EXPECT_NEAR(camera.undistortionTable[entry], undistortedRadiusOfKRadial(rd) / rd, 2e-6) << i;
        EXPECT_EQ(camera.undistortionTableFixed[entry], toFixed16(camera.undistortionTable[entry]));
    }
}

TEST(TarnCameraTest, UndistortionAtTheCentreAndBeyondTheTable)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    for (const Vec2f& u : {camera.undistortFast(v2(0.0f, 0.0f)), camera.undistortAccurate(v2(0.0f, 0.0f))}) {
        EXPECT_EQ(u[0], 0.0f);
        EXPECT_EQ(u[1], 0.0f);
    }
    // Far beyond R the fast form scales by the last table entry.
    const Vec2f far = v2(3.0f, 4.0f);
    const Vec2f undistorted = camera.undistortFast(far);
    const float last = camera.undistortionTable.back();
    EXPECT_NEAR(undistorted[0], 3.0f * last, 1e-4);
    EXPECT_NEAR(undistorted[1], 4.0f * last, 1e-4);
    const Vec2i fixed = camera.unprojectFixed(TooN::makeVector(toFixed16(50000.0f), toFixed16(-30000.0f)));
    EXPECT_LT(std::abs(fixed[0]), 2000 * 65536);
    EXPECT_LT(std::abs(fixed[1]), 2000 * 65536);
}

TEST(TarnCameraTest, AccurateUndistortionInvertsDistortion)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    for (const Vec2f& n : {v2(0.1f, 0.05f), v2(-0.55f, 0.4f), v2(0.6f, -0.45f)}) {
        const Vec2f back = camera.undistortAccurate(camera.distort(n));
        EXPECT_NEAR(back[0], n[0], 1e-5);
        EXPECT_NEAR(back[1], n[1], 1e-5);
        const Vec2f fast = camera.undistortFast(camera.distort(n));
        EXPECT_NEAR(fast[0], n[0], 2e-5);
        EXPECT_NEAR(fast[1], n[1], 2e-5);
    }
}

TEST(TarnCameraTest, AccurateUndistortionStopsWhenAnIterateGetsWorse)
{
    // A strong negative k1 makes the fixed-point iteration diverge: the
    // result is the last iterate that improved, never a runaway value.
    TarnCamera camera({500.0f, 500.0f, 319.5f, 239.5f, -0.9f}, kVga, 200, 2.0f);
    // From (0.9, 0): f = 0.271 sends the next iterate to 3.32, whose
    // residual is far worse, so the start is returned.
    const Vec2f result = camera.undistortAccurate(v2(0.9f, 0.0f));
    EXPECT_EQ(result[0], 0.9f);
    EXPECT_EQ(result[1], 0.0f);
}

TEST(TarnCameraTest, PointsBeyondTheRadiusLimitProjectToMinusOne)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    CVD::Image<Vec3f> points(CVD::ImageRef(2, 1));
    points[CVD::ImageRef(0, 0)] = TooN::makeVector(2.0f, 2.0f, 1.0f); // r^2 = 8
    points[CVD::ImageRef(1, 0)] = TooN::makeVector(0.2f, 0.1f, 1.0f);
    CVD::Image<Vec3f> pixels(points.size());
    camera.projectPointImage(0, points, pixels, nullptr);
    EXPECT_EQ(pixels[CVD::ImageRef(0, 0)][0], -1.0f);
    EXPECT_EQ(pixels[CVD::ImageRef(0, 0)][1], -1.0f);
    const Vec2f inside = camera.project(v2(0.2f, 0.1f));
    EXPECT_NEAR(pixels[CVD::ImageRef(1, 0)][0], inside[0], 1e-3);
}

// The fixed-point projection against the radial model worked out by hand:
// f = 1 + k1 r^2 + k2 r^4 + k3 r^6, u = fx f x + cx, v = fy f y + cy. The
// truncating shifts may cost a few hundredths of a pixel, no more.
TEST(TarnCameraTest, FixedPointProjectionMatchesTheRadialModel)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    const struct {
        float x, y;
        double u, v;
    } cases[] = {
        {0.3f, -0.2f, 479.756039, 133.170616},  // f = 1.00797485
        {-0.5f, 0.35f, 55.462639, 422.105903},  // f = 1.01157090
        {0.0f, 0.0f, 321.0, 238.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const Vec2i u = camera.projectFixed(TooN::makeVector(toFixed16(c.x), toFixed16(c.y)));
        EXPECT_NEAR(u[0] / 65536.0, c.u, 0.02);
        EXPECT_NEAR(u[1] / 65536.0, c.v, 0.02);
        const Vec2f floating = camera.project(v2(c.x, c.y));
        EXPECT_NEAR(floating[0], c.u, 1e-3);
        EXPECT_NEAR(floating[1], c.v, 1e-3);
    }
}

// ---------------------------------------------------------------------------
// Refused and table-less settings

TEST(TarnCameraTest, TooFewParametersKeepTheOldTables)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    const CameraSnapshot before(camera);
    EXPECT_THROW(camera.setParameters({400.0f, 400.0f, 300.0f}, CVD::ImageRef(320, 240), 100, -1.0f),
                 GSInternalException);
    EXPECT_TRUE(CameraSnapshot(camera) == before);
}

TEST(TarnCameraTest, WithoutATableTheFastUnprojectionsRefuse)
{
    TarnCamera camera(kRadial, kVga, 0, -1.0f);
    EXPECT_TRUE(camera.undistortionTable.empty());
    const Vec2f pixel = v2(100.0f, 100.0f);
    const std::vector<std::pair<std::string, std::function<void()>>> refused = {
        {"undistortFast", [&] { camera.undistortFast(v2(0.1f, 0.1f)); }},
        {"unproject", [&] { camera.unproject(pixel); }},
        {"unprojectAtLevel", [&] { camera.unprojectAtLevel(pixel, 1); }},
        {"unprojectXYAtLevel",
         [&] {
             float x;
             float y;
             camera.unprojectXYAtLevel(1.0f, 2.0f, 0, x, y);
         }},
        {"unprojectForSize", [&] { camera.unprojectForSize(pixel, CVD::ImageRef(320, 240)); }},
        {"unprojectFixed", [&] { camera.unprojectFixed(TooN::makeVector(65536, 65536)); }},
        {"unprojectPixel", [&] { camera.unprojectPixel(CVD::ImageRef(3, 4)); }},
    };
    for (const auto& [name, call] : refused)
        EXPECT_THROW(call(), GSInternalException) << name;
    // The accurate forms and the projections need no table.
    const Vec2f n = camera.unprojectAccurate(pixel);
    const Vec2f back = camera.project(n);
    EXPECT_NEAR(back[0], 100.0f, 2e-3);
    EXPECT_GT(camera.maxRadiusSquared, 0.0);

    // Setting a table again brings the fast forms back.
    camera.setParameters(kRadial, kVga, 200, -1.0f);
    EXPECT_NEAR(camera.unproject(pixel)[0], n[0], 2e-5);
}

TEST(TarnCameraTest, TableRadiusMustBeUsable)
{
    TarnCamera camera(kRadial, kVga, 200, -1.0f);
    const CameraSnapshot before(camera);
    // A zero-sized image centred on its principal point leaves no radius.
    EXPECT_THROW(camera.setParameters({500.0f, 500.0f, 0.0f, 0.0f, 0.1f}, CVD::ImageRef(0, 0), 200, -1.0f),
                 GSInternalException);
    EXPECT_TRUE(CameraSnapshot(camera) == before);
}

// ---------------------------------------------------------------------------
// TangentialCamera

TEST(TangentialCameraTest, ZeroTangentialTermsBehaveAsTheRadialModel)
{
    std::vector<float> params = kRadial;
    params.push_back(0.0f);
    params.push_back(0.0f);
    TangentialCamera tangential(params, kVga, 200, -1.0f, 4);
    TarnCamera radial(kRadial, kVga, 200, -1.0f);
    EXPECT_EQ(tangential.modelType(), 2);
    EXPECT_FALSE(tangential.hasTangentialDistortion());
    for (int j = 0; j < tangential.tangentialMap.size().y; ++j)
        for (int i = 0; i < tangential.tangentialMap.size().x; ++i)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(tangential.tangentialMap[CVD::ImageRef(i, j)][c], 0.0f);
    for (const Vec2f& pixel : {v2(0.0f, 0.0f), v2(320.0f, 240.0f), v2(600.0f, 400.0f)}) {
        const Vec2f a = tangential.unproject(pixel);
        const Vec2f b = radial.unproject(pixel);
        EXPECT_NEAR(a[0], b[0], 1e-7);
        EXPECT_NEAR(a[1], b[1], 1e-7);
        const Vec2f pa = tangential.project(a);
        const Vec2f pb = radial.project(a);
        EXPECT_NEAR(pa[0], pb[0], 1e-4);
        EXPECT_NEAR(pa[1], pb[1], 1e-4);
    }
}

TEST(TangentialCameraTest, PresenceOfTheTerms)
{
    const struct {
        std::vector<float> params;
        bool distortionFree;
        bool tangential;
    } cases[] = {
        {{500, 500, 319.5f, 239.5f, 0, 0, 0, 0, 0.001f}, false, true},
        {{500, 500, 319.5f, 239.5f, 0, 0, 0, 0.001f, 0}, false, true},
        {{500, 500, 319.5f, 239.5f, 0, 0, 0, 0, 0}, true, false},
        {{500, 500, 319.5f, 239.5f, 0.1f, 0, 0, 0, 0}, false, false},
    };
    for (const auto& c : cases) {
        TangentialCamera camera(c.params, kVga, 200, -1.0f, 4);
        EXPECT_EQ(camera.isDistortionFree(), c.distortionFree);
        EXPECT_EQ(camera.hasTangentialDistortion(), c.tangential);
        EXPECT_EQ(camera.distortionCoefficients()[3], c.params[7]);
        EXPECT_EQ(camera.levelIntrinsics[2].p2, c.params[8]);
    }
}

TEST(TangentialCameraTest, CorrectionMapSizeAndLevelLimit)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    EXPECT_EQ(camera.tangentialMap.size(), CVD::ImageRef(40, 30));
    EXPECT_EQ(camera.mapScale, 0.0625f);
    EXPECT_THROW(TangentialCamera(kTangential, kVga, 200, -1.0f, 6), GSInternalException);
}

TEST(TangentialCameraTest, MapCellsRemoveTheTangentialDistortion)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    const CVD::ImageRef cell(7, 22);
    const double u = (cell.x + 0.5) / 0.0625 - 0.5;
    const double v = (cell.y + 0.5) / 0.0625 - 0.5;
    const double dx = (u - camera.cx) * camera.invFx;
    const double dy = (v - camera.cy) * camera.invFy;
    const Vec2f correction = camera.tangentialMap[cell];
    const double qx = dx + correction[0];
    const double qy = dy + correction[1];
    const double r2 = qx * qx + qy * qy;
    const double tx = qx + (2 * qx * qx + r2) * camera.p2 + 2 * camera.p1 * qx * qy;
    const double ty = qy + (2 * qy * qy + r2) * camera.p1 + 2 * camera.p2 * qx * qy;
    EXPECT_NEAR(tx, dx, 1e-7);
    EXPECT_NEAR(ty, dy, 1e-7);
}

TEST(TangentialCameraTest, MapLookupOutsideTheImageUsesTheBorderCells)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    const Vec2f point = v2(0.0f, 0.0f);
    const Vec2f farLeftTop = camera.applyTangentialMap(v2(-500.0f, -500.0f), point);
    const Vec2f cornerCell = camera.applyTangentialMap(v2(0.0f, 0.0f), point);
    const Vec2f& c00 = camera.tangentialMap[CVD::ImageRef(0, 0)];
    const Vec2f& c10 = camera.tangentialMap[CVD::ImageRef(1, 0)];
    const Vec2f& c01 = camera.tangentialMap[CVD::ImageRef(0, 1)];
    const Vec2f& c11 = camera.tangentialMap[CVD::ImageRef(1, 1)];
    // Clamped map coordinates (0.01, 0.01).
    const Vec2f expected = (c00 * 0.99f + c10 * 0.01f) * 0.99f + (c01 * 0.99f + c11 * 0.01f) * 0.01f;
    EXPECT_NEAR(farLeftTop[0], expected[0], 1e-7);
    EXPECT_NEAR(farLeftTop[1], expected[1], 1e-7);
    EXPECT_NEAR(cornerCell[0], expected[0], 1e-7);
    const Vec2f farRightBottom = camera.applyTangentialMap(v2(5000.0f, 5000.0f), point);
    const Vec2f& last = camera.tangentialMap[CVD::ImageRef(39, 29)];
    EXPECT_NEAR(farRightBottom[0], last[0], 1e-5);
    EXPECT_NEAR(farRightBottom[1], last[1], 1e-5);
}

TEST(TangentialCameraTest, AccurateUndistortionInvertsDistortion)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    for (const Vec2f& n : {v2(0.1f, 0.05f), v2(-0.55f, 0.4f), v2(0.6f, -0.45f), v2(0.0f, 0.0f)}) {
        const Vec2f back = camera.undistortAccurate(camera.distort(n));
        EXPECT_NEAR(back[0], n[0], 1e-5);
        EXPECT_NEAR(back[1], n[1], 1e-5);
        const BasicCamera::Vec2d d = camera.distortDouble(TooN::makeVector<double>(n[0], n[1]));
        EXPECT_NEAR(d[0], camera.distort(n)[0], 1e-6);
    }
}

TEST(TangentialCameraTest, FixedPointFormsRoundToNearest)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    const Vec2i n = TooN::makeVector(toFixed16(0.2f), toFixed16(-0.1f));
    const Vec2f pixel = camera.project(v2(fixedpoint::fromFixed16(n[0]), fixedpoint::fromFixed16(n[1])));
    const Vec2i projected = camera.projectFixed(n);
    EXPECT_EQ(projected[0], toFixed16(pixel[0]));
    EXPECT_EQ(projected[1], toFixed16(pixel[1]));
    const Vec2i p = TooN::makeVector(toFixed16(100.25f), toFixed16(-3.5f));
    const Vec2f normalised = camera.unproject(v2(100.25f, -3.5f));
    const Vec2i unprojected = camera.unprojectFixed(p);
    EXPECT_EQ(unprojected[0], toFixed16(normalised[0]));
    EXPECT_EQ(unprojected[1], toFixed16(normalised[1]));
}

TEST(TangentialCameraTest, RadialSetterRefusesWhileTangentialTermsArePresent)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    const CameraSnapshot before(camera);
    try {
        camera.setParameters(kRadial, kVga, 200, -1.0f);
        FAIL() << "no exception";
    } catch (const GSInternalException& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot re-set TarnCamera parameters with tangential parameters present."),
                  std::string::npos);
    }
    EXPECT_TRUE(CameraSnapshot(camera) == before);
    EXPECT_TRUE(camera.hasTangentialDistortion());
}

TEST(TangentialCameraTest, RefusedSettingsLeaveTheCameraAsItWas)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, 4);
    const CameraSnapshot before(camera);
    const float p1 = camera.p1;
    EXPECT_THROW(camera.setParameters({1.0f, 2.0f, 3.0f}, kVga, 200, -1.0f, 4), GSInternalException);
    EXPECT_THROW(camera.setParameters({400.0f, 400.0f, 300.0f, 200.0f, 0, 0, 0, 0.01f, 0}, kVga, 200, -1.0f, 6),
                 GSInternalException);
    EXPECT_THROW(camera.setParameters({500.0f, 500.0f, 0.0f, 0.0f, 0.1f, 0, 0, 0.01f, 0}, CVD::ImageRef(0, 0), 200,
                                      -1.0f, 4),
                 GSInternalException);
    EXPECT_TRUE(CameraSnapshot(camera) == before);
    EXPECT_EQ(camera.p1, p1);
    EXPECT_EQ(camera.tangentialMap.size(), CVD::ImageRef(40, 30));
}

TEST(TangentialCameraTest, WithoutACorrectionMapTheFastUnprojectionsRefuse)
{
    TangentialCamera camera(kTangential, kVga, 200, -1.0f, -1);
    const Vec2f pixel = v2(100.0f, 100.0f);
    EXPECT_THROW(camera.undistortFast(v2(0.1f, 0.1f)), GSInternalException);
    EXPECT_THROW(camera.unproject(pixel), GSInternalException);
    EXPECT_THROW(camera.unprojectAtLevel(pixel, 2), GSInternalException);
    EXPECT_THROW(camera.unprojectFixed(TooN::makeVector(65536, 65536)), GSInternalException);
    EXPECT_THROW(camera.unprojectPixel(CVD::ImageRef(1, 1)), GSInternalException);
    const Vec2f n = camera.unprojectAccurate(pixel);
    EXPECT_NEAR(camera.project(n)[0], 100.0f, 2e-3);

    // A map built for earlier intrinsics is not kept for new ones.
    TangentialCamera rebuilt(kTangential, kVga, 200, -1.0f, 4);
    rebuilt.setParameters({500.0f, 500.0f, 300.0f, 200.0f, 0.0f, 0.0f, 0.0f, 0.01f, 0.0f}, kVga, 200, -1.0f, -1);
    EXPECT_THROW(rebuilt.unproject(pixel), GSInternalException);
}

TEST(TangentialCameraTest, SmallImagesKeepMapLookupsInside)
{
    // 20 pixels at level 4 give a map one cell wide.
    TangentialCamera camera(kTangential, CVD::ImageRef(20, 20), 200, -1.0f, 4);
    ASSERT_EQ(camera.tangentialMap.size(), CVD::ImageRef(1, 1));
    const Vec2f n = camera.unproject(v2(10.0f, 10.0f));
    EXPECT_TRUE(std::isfinite(n[0]));
    EXPECT_NEAR(n[0], camera.unprojectAccurate(v2(10.0f, 10.0f))[0], 1e-4);
}

} // namespace
