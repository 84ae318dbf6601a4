#include <gtest/gtest.h>

#include "measure/primitives/SpanMasks.h"
#include "measure/primitives/tests/PlaneKeyFrameView.h"

namespace {

using namespace PrimitiveDetection;
using primitive_samples::PlaneView;
using Vec3 = TooN::Vector<3, double>;

std::size_t pixelCount(const SpanRegion& region)
{
    std::size_t count = 0;
    for (const RowSpan& span : region.spans)
        count += static_cast<std::size_t>(span.xEnd - span.xBegin);
    return count;
}

void expectOrderedSpans(const SpanRegion& region)
{
    for (std::size_t i = 1; i < region.spans.size(); ++i) {
        const RowSpan& before = region.spans[i - 1];
        const RowSpan& span = region.spans[i];
        ASSERT_TRUE(before.row < span.row || (before.row == span.row && before.xEnd < span.xBegin));
    }
}

TEST(SpanMasks, TheSeenPlaneIsOneRegionAndAShiftedPlaneNone)
{
    PlaneView view;
    std::vector<SpanRegion> regions;
    collectPlaneSpanMask(view.seenPlane(), view.q, regions);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_FALSE(regions[0].reached);
    expectOrderedSpans(regions[0]);
    // Nearly all of the 160 x 120 pixels (the border has no normals).
    EXPECT_GT(pixelCount(regions[0]), 150u * 110u);
    SpanMask mask;
    mask.regions = regions;
    EXPECT_TRUE(mask.contains(80, 60));

    std::vector<SpanRegion> none;
    collectPlaneSpanMask(view.seenPlane(40), view.q, none);
    EXPECT_TRUE(none.empty());
    PlaneParameters turned = view.seenPlane();
    turned.normal = -turned.normal;   // normals must agree, not only distances
    collectPlaneSpanMask(turned, view.q, none);
    EXPECT_TRUE(none.empty());
}

// A cylinder of 100 m radius touches the plane at its centre: it agrees with
// the plane's measured surface from outside, and not as the inside of a pipe.
TEST(SpanMasks, CylinderSideDecidesTheRegions)
{
    PlaneView view;
    CylinderParameters cylinder;
    cylinder.valid = true;
    cylinder.radius = 100000;
    cylinder.axisPoint = view.centre() + cylinder.radius * view.normal;
    cylinder.axisDirection = TooN::makeVector(0.0, 1.0, 0.0);
    std::vector<SpanRegion> outside;
    collectCylinderSpanMask(cylinder, view.q, outside);
    ASSERT_EQ(outside.size(), 1u);
    EXPECT_GT(pixelCount(outside[0]), 150u * 110u);
    cylinder.inward = true;
    std::vector<SpanRegion> inside;
    collectCylinderSpanMask(cylinder, view.q, inside);
    EXPECT_TRUE(inside.empty());
}

// Blocks of valid depth on an otherwise empty level: 25 pixels make a
// region, 24 do not; depth below 20 mm and short normals take pixels out;
// blocks touching only at a corner are separate regions.
TEST(SpanMasks, SmallRegionsShallowDepthAndShortNormalsAreLeftOut)
{
    PlaneView view;
    CVD::Image<unsigned short>& depth = view.q.depthImageAtLevel(2);
    CVD::Image<TooN::Vector<3, signed char>>& normals = view.q.normalImageAtLevel(2);
    const CVD::Image<unsigned short> full = view.planeDepth(2);
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x)
            depth[CVD::ImageRef(x, y)] = 0;
    const auto block = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                depth[CVD::ImageRef(x, y)] = full[CVD::ImageRef(x, y)];
    };
    block(10, 10, 5, 5);                              // 25: kept
    block(30, 10, 4, 6);                              // 24: dropped
    block(50, 10, 5, 5);                              // one pixel too shallow: dropped
    depth[CVD::ImageRef(52, 12)] = 19;
    block(70, 10, 5, 5);                              // one normal too short: dropped
    normals[CVD::ImageRef(72, 12)] = TooN::makeVector<signed char>(5, 5, 0);
    block(90, 10, 5, 3);                              // two blocks meeting at a corner
    block(95, 13, 5, 3);
    block(110, 10, 5, 3);                             // two blocks sharing an edge: 30
    block(110, 13, 5, 3);
    block(130, 10, 6, 6);                             // a hole does not split a region
    depth[CVD::ImageRef(132, 12)] = 0;

    std::vector<SpanRegion> regions;
    collectPlaneSpanMask(view.seenPlane(), view.q, regions);
    ASSERT_EQ(regions.size(), 3u);
    SpanMask mask;
    mask.regions = regions;
    for (const SpanRegion& region : regions)
        expectOrderedSpans(region);
    EXPECT_TRUE(mask.contains(10, 10));
    EXPECT_TRUE(mask.contains(14, 14));
    EXPECT_FALSE(mask.contains(15, 14));
    EXPECT_FALSE(mask.contains(31, 11));
    EXPECT_FALSE(mask.contains(52, 11));
    EXPECT_FALSE(mask.contains(72, 11));
    EXPECT_FALSE(mask.contains(92, 11));
    EXPECT_TRUE(mask.contains(112, 14));
    EXPECT_TRUE(mask.contains(133, 12));
    EXPECT_FALSE(mask.contains(132, 12));
    EXPECT_EQ(pixelCount(regions[0]) + pixelCount(regions[1]) + pixelCount(regions[2]), 25u + 30u + 35u);
}

TEST(SpanMask, ContainsStopsAtTheFirstSpanOfALaterRow)
{
    SpanMask mask;
    mask.regions.push_back({{{2, 0, 5}, {0, 1, 2}, {4, 1, 7}}, false});
    mask.regions.push_back({{{10, 3, 12}}, true});
    EXPECT_TRUE(mask.contains(2, 0));
    EXPECT_FALSE(mask.contains(5, 0));
    EXPECT_TRUE(mask.contains(6, 1));
    EXPECT_FALSE(mask.contains(3, 1));   // the gap between two spans
    EXPECT_TRUE(mask.contains(11, 3));
    EXPECT_FALSE(mask.contains(11, 2));
    EXPECT_FALSE(SpanMask{}.contains(0, 0));
}

} // namespace
