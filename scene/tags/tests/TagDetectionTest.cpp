/*
 * Runs the plane-fit tag localisation on synthetic depth images whose plane is known, so placed
 * points can be checked by formula. PlaneScene renders the depth and the ray map, tagAt makes a
 * square observation, and localiseTagsByPlaneFit fills a list with one entry per observation. The
 * cases cover placement, refusal (border, steep plane, sparse depth) and a corner off the map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/tags/TagDetection.h"

namespace {

using CVD::ImageRef;

// Rays of a pinhole camera (f = 262.5, centred) over a w x h image, and a
// plane depth = d / (a u + b v + c) with (a, b, c) a unit vector.
struct PlaneScene {
    CVD::Image<TooN::Vector<2, float>> map;
    CVD::Image<unsigned short> depth;

    PlaneScene(ImageRef size, TooN::Vector<3, double> n, double d) : map(size), depth(size)
    {
        // With a unit normal, d is the plane's distance from the camera. Each ray needs a positive
        // denominator and a depth that fits 16 bits: the steep plane below gives about 0.58 - 0.81
        // * 0.61 = 0.085 at the left edge, a depth near 9400.
        n /= std::sqrt(n * n);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const float u = (x - (size.x - 1) / 2.0f) / 262.5f;
                const float v = (y - (size.y - 1) / 2.0f) / 262.5f;
                map[ImageRef(x, y)] = TooN::makeVector(u, v);
                depth[ImageRef(x, y)] = static_cast<unsigned short>(std::lround(d / (n[0] * u + n[1] * v + n[2])));
            }
    }
};

TagObservation tagAt(float cx, float cy, ImageRef imageSize)
{
    TagObservation o;
    o.tagId = 3;
    o.imageSize = imageSize;
    o.centre = TooN::makeVector(cx, cy, 0.0f);
    // Bit 0 of k picks the side in x and bit 1 the side in y, so the corners run row by row, not
    // around the outline.
    for (int k = 0; k < 4; ++k)
        o.corners[k] = TooN::makeVector(cx + (k % 2 ? 5.0f : -5.0f), cy + (k / 2 ? 5.0f : -5.0f), 0.0f);
    return o;
}

TEST(TagPlaneFit, PlacesCornersOnTheFittedPlane)
{
    PlaneScene scene(ImageRef(320, 240), TooN::makeVector(0.3, 0.0, 1.0), 1000.0);
    std::vector<LocalisedTag> tags;
    const std::vector<TagObservation> observations{tagAt(160, 120, ImageRef(320, 240)),
                                                   tagAt(2, 120, ImageRef(320, 240)),
                                                   tagAt(160, 237, ImageRef(320, 240)),
                                                   tagAt(318.5f, 100, ImageRef(320, 240))};
    localiseTagsByPlaneFit(scene.depth, scene.map, observations, 0.59f, true, tags);
    ASSERT_EQ(tags.size(), 4u);
    ASSERT_TRUE(tags[0].localised);
    const TooN::Vector<3, double> n = TooN::makeVector(0.3, 0.0, 1.0) / std::sqrt(1.09);
    for (const auto& p : tags[0].points) {
        // A point on a ray is depth * (u, v, 1), so its product with the unit normal gives d again
        // for whichever pixel it came from.
        const double onPlane = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
        EXPECT_NEAR(onPlane, 1000.0, 1.5);
    }
    // Centres within three pixels of the border are never placed.
    EXPECT_FALSE(tags[1].localised);
    EXPECT_FALSE(tags[2].localised);
    EXPECT_FALSE(tags[3].localised);
    EXPECT_EQ(tags[1].points[4][2], 0.0f);
}

TEST(TagPlaneFit, RefusesPlanesFacingAwayAndSparseDepth)
{
    // c = 0.58 after normalisation is below the facing limit 0.59.
    const double c = 0.58;
    PlaneScene steep(ImageRef(320, 240), TooN::makeVector(std::sqrt(1 - c * c), 0.0, c), 800.0);
    std::vector<LocalisedTag> tags;
    localiseTagsByPlaneFit(steep.depth, steep.map, {tagAt(160, 120, ImageRef(320, 240))}, 0.59f, true, tags);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_FALSE(tags[0].localised);
    // Entry 0 turning true shows that a call replaces the list instead of appending to it.
    localiseTagsByPlaneFit(steep.depth, steep.map, {tagAt(160, 120, ImageRef(320, 240))}, 0.57f, true, tags);
    EXPECT_TRUE(tags[0].localised);

    // 160 wide: F = 4, a 9 x 9 window. 20 depth pixels are too few, 21 enough
    // (spread over the window so that no hole is too large).
    for (const int valid : {20, 21}) {
        PlaneScene flat(ImageRef(160, 120), TooN::makeVector(0.0, 0.0, 1.0), 1000.0);
        int kept = 0;
        for (int y = 56; y <= 64; ++y)
            for (int x = 56; x <= 64; ++x) {
                // Three pixels per row qualify, taken from the top: 21 fill rows 56 to 62 exactly,
                // 20 leave one out. Depth outside the window stays valid, so the refusal holds
                // only if the fit reads no further.
                const bool keep = ((x + y) % 3 == 0) && kept < valid;
                kept += keep;
                if (!keep)
                    flat.depth[ImageRef(x, y)] = 0;
            }
        ASSERT_EQ(kept, valid);
        localiseTagsByPlaneFit(flat.depth, flat.map, {tagAt(60, 60, ImageRef(160, 120))}, 0.59f, false, tags);
        EXPECT_EQ(tags[0].localised, valid == 21) << valid;
    }
}

TEST(TagPlaneFit, CornerOutsideTheMapGivesAZeroPoint)
{
    PlaneScene scene(ImageRef(320, 240), TooN::makeVector(0.0, 0.0, 1.0), 1000.0);
    TagObservation o = tagAt(160, 120, ImageRef(320, 240));
    // The last map column is 319, so this corner lies beyond it while the tag's centre stays well
    // inside.
    o.corners[2] = TooN::makeVector(319.5f, 120.0f, 0.0f);
    std::vector<LocalisedTag> tags;
    localiseTagsByPlaneFit(scene.depth, scene.map, {o}, 0.59f, true, tags);
    ASSERT_TRUE(tags[0].localised);
    EXPECT_EQ(tags[0].points[2][2], 0.0f);
    EXPECT_NEAR(tags[0].points[0][2], 1000.0f, 0.5f);
}

} // namespace
