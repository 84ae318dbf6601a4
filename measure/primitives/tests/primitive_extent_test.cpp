#include <cmath>

#include <gtest/gtest.h>

#include "measure/primitives/PrimitiveExtent.h"
#include "measure/primitives/tests/PlaneKeyFrameView.h"

namespace {

using namespace PrimitiveDetection;
using primitive_samples::ColumnView;
using primitive_samples::PlaneView;
using Vec3 = TooN::Vector<3, double>;

CellImageGrid emptyGrid()
{
    return CellImageGrid(1, 1, 20, 20, 5, 5, 0, 0, false, false);
}

// Whether the flattened raster covers the surface coordinates.
bool coversSurface(const CellImageGrid& grid, const TooN::Vector<2, double>& uv)
{
    const int x = static_cast<int>(std::floor((uv[0] - grid.flattenedOriginX) / grid.pixelSizeX));
    const int y = static_cast<int>(std::floor((uv[1] - grid.flattenedOriginY) / grid.pixelSizeY));
    if (x < 0 || y < 0 || x >= grid.flattened.size().x || y >= grid.flattened.size().y)
        return false;
    return grid.flattened[CVD::ImageRef(x, y)] == 1;
}

bool covers(const CellImageGrid& grid, const PlaneFrame& frame, const Vec3& world)
{
    return coversSurface(grid, frame.toPlane(world));
}

double coveredArea(const CellImageGrid& grid)
{
    double count = 0;
    for (int y = 0; y < grid.flattened.size().y; ++y)
        for (int x = 0; x < grid.flattened.size().x; ++x)
            count += grid.flattened[CVD::ImageRef(x, y)] == 1;
    return count * grid.pixelSizeX * grid.pixelSizeY;
}

// The world point of the plane seen at a pixel of the full-size image.
Vec3 seenAt(const PlaneView& view, double u, double v)
{
    const Vec3 ray = TooN::makeVector((u - 319.5) / 525.0, (v - 239.5) / 525.0, 1.0);
    return view.position + ray * (view.offset / (view.normal * ray));
}

TEST(PrimitiveExtent, OneKeyFrameCoversWhatItSees)
{
    PlaneView view;
    const PlaneParameters plane = view.seenPlane();
    CellImageGrid grid = emptyGrid();
    std::vector<SpanMask> masks;
    computePlaneExtent(plane, view.centre(), {&view.q}, {{}}, grid, masks);
    ASSERT_EQ(masks.size(), 1u);
    ASSERT_EQ(masks[0].regions.size(), 1u);
    EXPECT_TRUE(masks[0].regions[0].reached);
    EXPECT_EQ(grid.pixelSizeX, 5.0);
    EXPECT_FALSE(grid.wrapX);

    const PlaneFrame frame(plane);
    EXPECT_TRUE(covers(grid, frame, view.centre()));
    EXPECT_TRUE(covers(grid, frame, seenAt(view, 40, 40)));
    EXPECT_TRUE(covers(grid, frame, seenAt(view, 600, 440)));
    EXPECT_FALSE(covers(grid, frame, seenAt(view, -200, 240)));
    EXPECT_FALSE(covers(grid, frame, seenAt(view, 320, 700)));
    // The image's footprint on the plane, a quadrilateral.
    const Vec3 a = seenAt(view, -0.5, -0.5), b = seenAt(view, 639.5, -0.5);
    const Vec3 c = seenAt(view, 639.5, 479.5), d = seenAt(view, -0.5, 479.5);
    const Vec3 cross = ((c - a) ^ (d - b));
    const double seenArea = 0.5 * std::sqrt(cross * cross);
    EXPECT_NEAR(coveredArea(grid), seenArea, 0.05 * seenArea);
}

// On a steep plane a far pixel covers more surface than the footprint of the
// image centre that painting uses: the gaps between its squares are filled
// where the key frame sees the surface.
TEST(PrimitiveExtent, GrowthFillsGapsTheKeyFrameSees)
{
    PlaneView view(TooN::Zeros, 60);
    const PlaneParameters plane = view.seenPlane();
    CellImageGrid grid = emptyGrid();
    std::vector<SpanMask> masks;
    computePlaneExtent(plane, view.centre(), {&view.q}, {{}}, grid, masks);
    const PlaneFrame frame(plane);
    int uncovered = 0;
    for (double u = 340; u < 600; u += 3)
        for (double v = 100; v < 380; v += 7)
            uncovered += !covers(grid, frame, seenAt(view, u, v));
    EXPECT_EQ(uncovered, 0);
}

TEST(PrimitiveExtent, APickInNoRegionLeavesTheGridWithoutCells)
{
    PlaneView view;
    CellImageGrid grid = emptyGrid();
    std::vector<SpanMask> masks;
    // Beside the image: the plane is there, no key frame saw it.
    computePlaneExtent(view.seenPlane(), seenAt(view, -400, 240), {&view.q}, {{}}, grid, masks);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_TRUE(masks[0].regions.empty());
    EXPECT_EQ(masks[0].unreachedCount, 1);
    EXPECT_EQ(grid.ownedCellCount, 0);
    EXPECT_EQ(grid.flattened.size(), CVD::ImageRef(0, 0));
}

// Two views of the plane, 800 mm apart: the second view's part joins the
// extent only when the two are neighbours.
TEST(PrimitiveExtent, NeighboursCarryTheExtentIntoOtherKeyFrames)
{
    PlaneView left;
    PlaneView right(TooN::makeVector(800.0, 0.0, 0.0));
    const PlaneParameters plane = left.seenPlane();
    const PlaneFrame frame(plane);
    const Vec3 onlyRight = seenAt(right, 600, 240);
    // Seen by the left view only: the pick seeds no region of the right one.
    const Vec3 picked = seenAt(left, 40, 240);
    {
        CellImageGrid alone = emptyGrid();
        std::vector<SpanMask> masks;
        computePlaneExtent(plane, picked, {&left.q}, {{}}, alone, masks);
        ASSERT_FALSE(covers(alone, frame, onlyRight));
    }

    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked);
        CellImageGrid grid = emptyGrid();
        std::vector<SpanMask> masks;
        const KeyFrameNeighbourLists neighbours = linked ? KeyFrameNeighbourLists{{1}, {0}}
                                                         : KeyFrameNeighbourLists{{}, {}};
        computePlaneExtent(plane, picked, {&left.q, &right.q}, neighbours, grid, masks);
        ASSERT_EQ(masks.size(), 2u);
        EXPECT_EQ(masks[1].regions.size(), linked ? 1u : 0u);
        EXPECT_TRUE(covers(grid, frame, left.centre()));
        EXPECT_EQ(covers(grid, frame, onlyRight), linked);
    }
}

// A point behind the camera divides into a mirrored image position; it must
// not count as seen.
TEST(PrimitiveExtent, PointsBehindTheCameraDoNotProject)
{
    PlaneView view;
    const CVD::ImageRef size(160, 120);
    CVD::ImageRef pixel;
    double depth = 0;
    ASSERT_TRUE(projectIntoKeyFrame(view.q, view.centre(), size, pixel, depth));
    EXPECT_EQ(pixel, CVD::ImageRef(80, 60));
    EXPECT_NEAR(depth, view.centre()[2], 1e-9);
    EXPECT_FALSE(projectIntoKeyFrame(view.q, -view.centre(), size, pixel, depth));
    EXPECT_FALSE(projectIntoKeyFrame(view.q, TooN::makeVector(0.0, 0.0, 0.0), size, pixel, depth));
    EXPECT_FALSE(projectIntoKeyFrame(view.q, TooN::makeVector(5000.0, 0.0, 100.0), size, pixel, depth));
}

TEST(PrimitiveExtent, ColumnCoversItsSeenSideWithinAWrappingRaster)
{
    ColumnView view;
    const CylinderParameters cylinder = view.cylinder(false);
    CellImageGrid grid = emptyGrid();
    std::vector<SpanMask> masks;
    computeCylinderExtent(cylinder, view.onSurface(0, 0), {&view.q}, {{}}, grid, masks);
    ASSERT_EQ(masks[0].regions.size(), 1u);
    EXPECT_TRUE(grid.wrapX);
    // The circumference is a whole number of 20-pixel cells.
    const double cells = 2 * M_PI * 300 / (grid.pixelSizeX * 20);
    EXPECT_NEAR(cells, std::round(cells), 1e-3);
    const CylinderFrame frame(cylinder);
    for (const double degrees : {0.0, 30.0, -45.0})
        EXPECT_TRUE(coversSurface(grid, frame.toCylinder(view.onSurface(degrees, 150)))) << degrees;
    EXPECT_FALSE(coversSurface(grid, frame.toCylinder(view.onSurface(180, 0))));
    EXPECT_FALSE(coversSurface(grid, frame.toCylinder(view.onSurface(0, 1500))));

    CellImageGrid pipe = emptyGrid();
    computeCylinderExtent(view.cylinder(true), view.onSurface(0, 0), {&view.q}, {{}}, pipe, masks);
    EXPECT_EQ(pipe.ownedCellCount, 0);
    EXPECT_TRUE(masks[0].regions.empty());
}

// Towards the column's silhouette a pixel covers ever more of the surface
// than the footprint painting uses at the pick: growth fills the gaps there
// as it does on a steep plane, over the seen side up to where the measured
// normals leave the extent's cone (about 59 degrees round from the camera).
TEST(PrimitiveExtent, GrowthFillsGapsOnTheColumnsSteepSides)
{
    ColumnView view;
    const CylinderParameters cylinder = view.cylinder(false);
    CellImageGrid grid = emptyGrid();
    std::vector<SpanMask> masks;
    computeCylinderExtent(cylinder, view.onSurface(0, 0), {&view.q}, {{}}, grid, masks);
    const CylinderFrame frame(cylinder);
    int uncovered = 0;
    int probes = 0;
    for (double degrees = -56; degrees <= 56; degrees += 1.3)
        for (double height = -300; height <= 300; height += 11) {
            ++probes;
            uncovered += !coversSurface(grid, frame.toCylinder(view.onSurface(degrees, height)));
        }
    EXPECT_EQ(uncovered, 0) << "of " << probes;
}

} // namespace
