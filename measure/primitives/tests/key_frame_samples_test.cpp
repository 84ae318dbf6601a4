/*
 * Checks how samples are gathered from a key frame around a pick: where they lie, how they are
 * weighted and thinned, and when a key frame is left out. The gather helper runs the default
 * parameters on a single view and returns a wide outer list and a narrow inner one. The last test
 * calls the function directly to change the parameters.
 */
#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "measure/primitives/KeyFrameSamples.h"
#include "measure/primitives/tests/PlaneKeyFrameView.h"

namespace {

using namespace PrimitiveDetection;
using primitive_samples::PlaneView;
using Vec3 = TooN::Vector<3, double>;

struct Gathered {
    SampleList inner;
    SampleList outer;
};

Gathered gather(PlaneView& view, const Vec3& picked, const FacingFilter& filter = {})
{
    Gathered g;
    gatherKeyFrameSamples(picked, primitiveDetectionParameters, {&view.q}, filter, true, g.inner, g.outer);
    return g;
}

TEST(KeyFrameSamples, SamplesLieOnTheSeenSurfaceFacingTheCameraOnePerVoxel)
{
    PlaneView view;
    const Vec3 picked = view.centre();
    const Gathered g = gather(view, picked);
    // The loops below would pass on empty lists, so the sizes are asserted first.
    ASSERT_GT(g.outer.size(), 1000u);
    ASSERT_GT(g.inner.size(), 50u);
    std::set<std::tuple<int, long, long, long>> voxels;
    for (const PrimitiveSample& s : g.outer) {
        ASSERT_NEAR(s.point * view.normal, view.offset, 3.0);
        // Seen from the camera: the normal points back towards it.
        ASSERT_GT(s.normal * -view.normal, std::cos(5 * M_PI / 180));
        const double d2 = (s.point - picked) * (s.point - picked);
        ASSERT_LE(d2, 600.0 * 600.0 * 1.0001);
        // A Gaussian with sigma 200, cut off at 600: the weight is 1 at the pick and exp(-4.5),
        // about 0.011, at the rim.
        ASSERT_NEAR(s.weight, std::exp(-d2 / (2 * 200.0 * 200.0)), 1e-4);
        const int octant = (s.point[0] > picked[0]) + 2 * (s.point[1] > picked[1]) + 4 * (s.point[2] > picked[2]);
        std::tuple<int, long, long, long> voxel{octant, 0, 0, 0};
        const auto cell = [&](int axis) {
            // Cells count from the octant's own lower corner. A point 12 above the pick falls in
            // cell 2, and so does one 588 below it, (600 - 588) / 5 = 2.4, so the octant has to be
            // part of the key.
            const double origin = (octant >> axis) & 1 ? picked[axis] : picked[axis] - 600.0;
            return static_cast<long>((s.point[axis] - origin) / 5.0);
        };
        voxel = {octant, cell(0), cell(1), cell(2)};
        ASSERT_TRUE(voxels.insert(voxel).second) << "two samples in one voxel";
    }
    // Coordinates are compared exactly: each inner sample must repeat an outer point unchanged,
    // just with its own weight.
    std::set<std::tuple<double, double, double>> outerPoints;
    for (const PrimitiveSample& s : g.outer)
        outerPoints.emplace(s.point[0], s.point[1], s.point[2]);
    for (const PrimitiveSample& s : g.inner) {
        const double d2 = (s.point - picked) * (s.point - picked);
        ASSERT_LT(d2, 150.0 * 150.0);
        ASSERT_NEAR(s.weight, std::exp(-d2 / (2 * 50.0 * 50.0)), 1e-4);
        ASSERT_TRUE(outerPoints.count({s.point[0], s.point[1], s.point[2]}));
    }
}

TEST(KeyFrameSamples, FilterAndFrustumLeaveKeyFramesOut)
{
    PlaneView view;
    const Vec3 picked = view.centre();
    const FacingFilter lookingAlongTheCamera{true, TooN::makeVector(0.0, 0.0, 1.0)};
    const FacingFilter lookingBack{true, TooN::makeVector(0.0, 0.0, -1.0)};
    EXPECT_EQ(gather(view, picked, lookingAlongTheCamera).outer.size(), gather(view, picked).outer.size());
    EXPECT_TRUE(gather(view, picked, lookingBack).outer.empty());
    // Behind the camera: the cube around the pick is outside the frustum.
    const Gathered behind = gather(view, TooN::makeVector(0.0, 0.0, -2000.0));
    EXPECT_TRUE(behind.outer.empty());
    EXPECT_TRUE(behind.inner.empty());
}

TEST(KeyFrameSamples, InnerRadiusBeyondTheOuterIsAnInternalError)
{
    PlaneView view;
    PrimitiveDetectionParameters parameters = primitiveDetectionParameters;
    // The defaults cut off at three sigma (50 to 150, 200 to 600), so 300 would need an inner
    // radius of 900, beyond the outer 600.
    parameters.innerSamples.sigma = 300;
    SampleList inner, outer;
    EXPECT_THROW(gatherKeyFrameSamples(view.centre(), parameters, {&view.q}, FacingFilter{}, true, inner, outer),
                 GSInternalException);
    // With the inner list switched off, the same parameters are accepted.
    gatherKeyFrameSamples(view.centre(), parameters, {&view.q}, FacingFilter{}, false, inner, outer);
    EXPECT_FALSE(outer.empty());
}

} // namespace
