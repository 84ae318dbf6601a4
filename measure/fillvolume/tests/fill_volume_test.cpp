// The fill volume over an orthographic view from above: a floor at depth
// 1000 mm, 2 mm pixels, a 200 mm square pit 100 mm deeper, outlined by a
// 400 mm square on the floor.

#include "measure/fillvolume/FillVolumeMeasurement.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "core/GSException.h"

namespace fillvolume {
namespace {

constexpr int kPixels = 400; // 800 mm across
const ViewBounds kBounds = {-400.0, 400.0, -400.0, 400.0, 0.0, 5000.0};

// View coordinates equal scene coordinates: x, y across, z the depth.
CVD::Image<unsigned short> floorWithPit(unsigned short floor = 1000, unsigned short pit = 1100)
{
    CVD::Image<unsigned short> depth(CVD::ImageRef(kPixels, kPixels), floor);
    for (int y = 150; y < 250; ++y) // x, y in [-100, 100)
        for (int x = 150; x < 250; ++x)
            depth[CVD::ImageRef(x, y)] = pit;
    return depth;
}

std::vector<Point> square(float half, float depth = 1000.0f)
{
    return {{-half, -half, depth}, {half, -half, depth}, {half, half, depth}, {-half, half, depth}};
}

Point toPoint(const TooN::Vector<3, double>& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

void measure(FillVolume& volume, const CVD::Image<unsigned short>& depth, const std::vector<Point>& outline)
{
    findPlaneAndTriangulate(volume, outline, TooN::SE3<double>(), kBounds, CVD::ImageRef(kPixels, kPixels), depth);
}

// One row of pixels along the outline's edge (the mask includes both edges).
constexpr double kRowArea = 201 * 4.0;

TEST(FillVolume, PitVolumeAndRaisedPlane)
{
    FillVolume volume;
    measure(volume, floorWithPit(), square(200.0f));
    EXPECT_NEAR(volume.volumeMm3, 4.0e6, 1.0);
    EXPECT_NEAR(volume.topAreaMm2, 40000.0, 1.0);
    EXPECT_EQ(volume.triangleVertices.size(), 6u);
    // The normal faces the viewer: a positive height raises the plane.
    EXPECT_NEAR(volume.planeNormal[2], -1.0, 1e-9);

    changeHeight(volume, 50.0f);
    EXPECT_NEAR(volume.topAreaMm2, 160000.0, 2 * kRowArea + 1.0);
    EXPECT_NEAR(volume.volumeMm3, 4.0e6 + 50.0 * volume.topAreaMm2, 1.0);
    EXPECT_NEAR(volume.volumeMm3, 1.2e7, 50.0 * 2 * kRowArea + 1.0);

    changeHeight(volume, 0.0f);
    changeRotation(volume, 0.0f, 0.0f);
    const TooN::Matrix<3, 3, double> difference =
        volume.planeFrame.get_rotation().get_matrix() - volume.basePlaneFrame.get_rotation().get_matrix();
    EXPECT_NEAR(TooN::norm_fro(difference), 0.0, 1e-9);
    EXPECT_NEAR(TooN::norm(volume.planeFrame.get_translation() - volume.basePlaneFrame.get_translation()), 0.0, 1e-9);
    EXPECT_NEAR(volume.volumeMm3, 4.0e6, 1.0);
}

// Seen from the other side (the view turned half a turn about x, the scene
// mirrored with it), a positive height still raises the plane towards the
// viewer, whatever sign the plane fit returns.
TEST(FillVolume, HeightRaisesThePlaneTowardsTheViewerFromEitherSide)
{
    for (const double turn : {0.0, M_PI}) {
        SCOPED_TRACE(turn);
        // Turned, the scene origin lies beyond the plane (scene z 500 at
        // view depth 1000), so a normal towards the origin faces away.
        const TooN::SE3<double> viewPose(TooN::SO3<double>(TooN::makeVector(turn, 0.0, 0.0)),
                                         TooN::makeVector(0.0, 0.0, turn == 0.0 ? 0.0 : 1500.0));
        std::vector<Point> outline;
        for (const Point& p : square(200.0f))
            outline.push_back(toPoint(viewPose.inverse() * TooN::makeVector<double>(p[0], p[1], p[2])));
        FillVolume volume;
        findPlaneAndTriangulate(volume, outline, viewPose, kBounds, CVD::ImageRef(kPixels, kPixels), floorWithPit());
        EXPECT_NEAR(volume.volumeMm3, 4.0e6, 1.0);
        changeHeight(volume, 50.0f);
        EXPECT_NEAR(volume.volumeMm3, 1.2e7, 50.0 * 2 * kRowArea + 1.0);
    }
}

// The fill view looks from the saved view's camera at the outline, also when
// the outline lies straight along that camera's up axis.
TEST(FillVolume, TheFillViewLooksAtTheOutlineFromTheSavedCamera)
{
    // Unturned saved cameras: in front of the outline's centre (0, 0, 1000),
    // and below it, where the centre lies on the camera's up axis.
    const std::vector<TooN::Vector<3, double>> cameras = {TooN::makeVector(0.0, 0.0, 0.0),
                                                          TooN::makeVector(0.0, -1000.0, 1000.0)};
    for (const TooN::Vector<3, double>& camera : cameras) {
        SCOPED_TRACE(camera);
        FillVolume volume;
        volume.savedViewPose = TooN::SE3<double>(TooN::SO3<double>(), -camera);
        measure(volume, floorWithPit(), square(200.0f));
        const TooN::Vector<3, double> centre = volume.fillViewPose * TooN::makeVector(0.0, 0.0, 1000.0);
        EXPECT_NEAR(volume.fillViewDistance, 1000.0, 1e-6);
        EXPECT_NEAR(centre[0], 0.0, 1e-6);
        EXPECT_NEAR(centre[1], 0.0, 1e-6);
        EXPECT_NEAR(centre[2], 1000.0, 1e-6);
    }
}

// The outline's two triangles meet on a diagonal across the pit, whose
// pixel corners lie a hair off it: wherever the outline lies in the scene
// (its plane axes turn with that), however it is turned and however the
// view's edges fall on the pixel grid, every pit pixel counts, and the
// result is exact.
TEST(FillVolume, PitPixelsAlongTheSharedDiagonalAllCount)
{
    struct Case {
        double viewShift; // mm; the live view's edges are a fraction of a pixel off centre
        double centreX, centreY, turnDeg;
    };
    const Case cases[] = {
        {0.99329577187842, 1000, -500, 0}, {0.99329577187842, -2500, 0, 0}, {0.99329577187842, 37.5, 1200, 90},
        {0.99329577187842, 300, -500, 90}, {0.1, -2500, 1200, 0},          {0.0, 1000, 700, 90},
        {0.0, 300, 700, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.viewShift << " at " << c.centreX << ", " << c.centreY << " turned "
                                        << c.turnDeg);
        const double turn = c.turnDeg * M_PI / 180.0;
        std::vector<Point> outline;
        for (const Point& p : square(200.0f)) {
            const double x = std::cos(turn) * p[0] - std::sin(turn) * p[1];
            const double y = std::sin(turn) * p[0] + std::cos(turn) * p[1];
            outline.push_back(toPoint(TooN::makeVector(x + c.centreX, y + c.centreY, 0.0)));
        }
        const TooN::SE3<double> viewPose(TooN::SO3<double>(), TooN::makeVector(-c.centreX, -c.centreY, 1000.0));
        const double s = c.viewShift;
        const ViewBounds bounds = {-400.0 + s, 400.0 + s, -400.0 - s, 400.0 - s, 0.0, 5000.0};
        FillVolume volume;
        findPlaneAndTriangulate(volume, outline, viewPose, bounds, CVD::ImageRef(kPixels, kPixels), floorWithPit());
        EXPECT_EQ(volume.topAreaMm2, 40000.0);
        EXPECT_EQ(volume.volumeMm3, 4.0e6);
    }
}

TEST(FillVolume, SurfaceAboveThePlaneGivesNothing)
{
    FillVolume volume;
    measure(volume, floorWithPit(900, 950), square(200.0f));
    EXPECT_EQ(volume.volumeMm3, 0.0);
    EXPECT_EQ(volume.topAreaMm2, 0.0);
}

TEST(FillVolume, HolesInThePitChangeNothing)
{
    CVD::Image<unsigned short> depth = floorWithPit();
    for (const CVD::ImageRef hole : {CVD::ImageRef(180, 180), CVD::ImageRef(181, 180), CVD::ImageRef(220, 230)})
        depth[hole] = 0;
    FillVolume volume;
    measure(volume, depth, square(200.0f));
    EXPECT_NEAR(volume.volumeMm3, 4.0e6, 1.0);
    EXPECT_NEAR(volume.topAreaMm2, 40000.0, 1.0);
}

TEST(FillVolume, ClearKeepsTheAreaAndDropsTheRest)
{
    FillVolume volume;
    measure(volume, floorWithPit(), square(200.0f));
    changeHeight(volume, 20.0f);
    const double area = volume.topAreaMm2;
    clear(volume);
    EXPECT_EQ(volume.topAreaMm2, area);
    EXPECT_EQ(volume.volumeMm3, 0.0);
    EXPECT_TRUE(volume.triangleVertices.empty());
    EXPECT_EQ(volume.heightMm, 0.0f);
    EXPECT_EQ(volume.planeNormal, TooN::makeVector(0.0, 0.0, 0.0));
}

TEST(FillVolume, StartsEmptyAndIdentity)
{
    const FillVolume volume;
    EXPECT_EQ(volume.heightMm, 0.0f);
    EXPECT_EQ(volume.tiltX, 0.0f);
    EXPECT_EQ(volume.tiltY, 0.0f);
    EXPECT_TRUE(volume.outline.empty());
    EXPECT_TRUE(volume.triangleVertices.empty());
    EXPECT_EQ(volume.depthRegion.size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(volume.mask.size(), CVD::ImageRef(0, 0));
    EXPECT_EQ(volume.planeFrame.get_scale(), 1.0);
    EXPECT_EQ(TooN::norm(volume.planeFrame.get_translation()), 0.0);
    const TooN::Matrix<3, 3, double> identity = TooN::Identity;
    EXPECT_EQ(TooN::norm_fro(volume.basePlaneFrame.get_rotation().get_matrix() - identity), 0.0);
    EXPECT_EQ(volume.volumeMm3, 0.0);
    EXPECT_EQ(volume.savedViewDistance, 0.0);
}

// Refused outlines leave the last measurement whole.
TEST(FillVolume, RefusedOutlinesChangeNothing)
{
    FillVolume volume;
    measure(volume, floorWithPit(), square(200.0f));
    const std::vector<Point> triangles = volume.triangleVertices;

    struct Case {
        const char* name;
        std::vector<Point> outline;
        CVD::ImageRef depthSize;
    };
    const std::vector<Case> cases = {
        {"past the right", {{100, -100, 1000}, {450, -100, 1000}, {450, 100, 1000}, {100, 100, 1000}}, {kPixels, kPixels}},
        {"past the top", {{-100, 100, 1000}, {100, 100, 1000}, {100, 450, 1000}, {-100, 450, 1000}}, {kPixels, kPixels}},
        {"past the left", {{-450, -100, 1000}, {0, -100, 1000}, {0, 100, 1000}, {-450, 100, 1000}}, {kPixels, kPixels}},
        {"bow-tie", {{-100, -100, 1000}, {100, 100, 1000}, {100, -100, 1000}, {-100, 100, 1000}}, {kPixels, kPixels}},
        {"edge-on", {{-100, 0, 900}, {100, 0, 900}, {100, 0, 1100}, {-100, 0, 1100}}, {kPixels, kPixels}},
        {"zero area", {{-100, 0, 1000}, {100, 0, 1000}, {0, 0, 1000}, {-50, 0, 1000}}, {kPixels, kPixels}},
        {"depth of another size", square(100.0f), {kPixels / 2, kPixels}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CVD::Image<unsigned short> depth(c.depthSize, 1000);
        EXPECT_THROW(findPlaneAndTriangulate(volume, c.outline, TooN::SE3<double>(), kBounds,
                                             CVD::ImageRef(kPixels, kPixels), depth),
                     GSInternalException);
        EXPECT_NEAR(volume.volumeMm3, 4.0e6, 1.0);
        EXPECT_EQ(volume.triangleVertices, triangles);
        EXPECT_EQ(volume.topOutline, square(200.0f));
        EXPECT_NEAR(volume.planeNormal[2], -1.0, 1e-9);
    }
}

TEST(FillVolume, SelfIntersectionOfTheMovedPointsEdges)
{
    // Bow-tie: the edge (1, 2) crosses the closing edge (3, 0).
    const std::vector<Point> bowTie = {{0, 0, 1000}, {100, 100, 1000}, {100, 0, 1000}, {0, 100, 1000}};
    EXPECT_TRUE(checkSelfIntersection(bowTie, 1));
    EXPECT_TRUE(checkSelfIntersection(bowTie, 0)); // through the closing edge
    EXPECT_FALSE(checkSelfIntersection(square(100.0f), 2)); // edges that only share an end
    EXPECT_FALSE(checkSelfIntersection({{0, 0, 1000}, {100, 0, 1000}, {0, 100, 1000}}, 1)); // three points
    // Crossing edges parallel to the plane's axes count as well.
    const std::vector<Point> cross = {{0, 50, 1000}, {100, 50, 1000}, {100, 100, 1000}, {50, 100, 1000}, {50, 0, 1000}};
    EXPECT_TRUE(checkSelfIntersection(cross, 4));
}

TEST(FillVolume, ConcaveOutlineIsTriangledInsideOnly)
{
    FillVolume volume;
    // An L: its triangles cover 3 of the 4 quarters of the 200 mm square, with
    // a repeated point dropped.
    const std::vector<Point> outline = {{-100, -100, 1000}, {100, -100, 1000}, {100, 0, 1000},   {100, 0, 1000},
                                        {0, 0, 1000},       {0, 100, 1000},    {-100, 100, 1000}};
    const std::vector<Point> triangles = triangulatePolygon(volume, outline);
    ASSERT_EQ(triangles.size() % 3, 0u);
    double area = 0.0;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const Point& a = triangles[t];
        const Point& b = triangles[t + 1];
        const Point& c = triangles[t + 2];
        area += 0.5 * std::abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    }
    EXPECT_NEAR(area, 30000.0, 1e-3);
    EXPECT_EQ(triangles.size(), 12u); // six distinct corners: four triangles
}

} // namespace
} // namespace fillvolume
