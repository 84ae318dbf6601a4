// The box dimensioning: parameters, the selection threshold, the empty
// filter, reset, and the box on the table of the table-top scene.

#include "measure/dimensioning/BoxDimensioning.h"

#include <cmath>

#include <gtest/gtest.h>

#include "scene/Quince.h"
#include "scene/Scene.h"
#include "core/GSException.h"
#include "scene/QuinceDepthRays.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"

namespace dimensioning {
namespace {

using Vec3f = TooN::Vector<3, float>;

TEST(DimensioningParameters, DeriveFromAccuracyAndStrength)
{
    DimensioningEngine engine;
    engine.setParameters(25.0f, 0.85f, true, 3);
    // The expected distance is the voxel edge times the square root of two: 25 * 1.41421 = 35.355.
    EXPECT_NEAR(engine.floorDistance, 35.355f, 1e-3f);
    EXPECT_FLOAT_EQ(engine.denseFraction, 0.7875f);
    EXPECT_FLOAT_EQ(engine.voxelSize, 25.0f);
    EXPECT_EQ(engine.sparseNeighbourMin, 6u);
    EXPECT_EQ(engine.denseNeighbourMin, 4u);
    EXPECT_EQ(engine.candidateLevel, 4);
    EXPECT_EQ(engine.floorLevel, 3);

    // The expected limits fit five times the strength, held to 0..1 and rounded: 0.85 gives 4.25
    // and so 4 above, 0.9 gives 4.5 and so 5, 2.0 counts as 1 and -1.0 as 0. The sparse limit
    // stays two higher.
    struct Case {
        float strength;
        std::uint64_t denseMin;
    };
    for (const Case& c : {Case{0.9f, 5}, Case{2.0f, 5}, Case{-1.0f, 0}}) {
        SCOPED_TRACE(c.strength);
        engine.setParameters(25.0f, c.strength, false, 3);
        EXPECT_EQ(engine.denseNeighbourMin, c.denseMin);
        EXPECT_EQ(engine.sparseNeighbourMin, c.denseMin + 2);
    }
    EXPECT_EQ(engine.minSelectionPoints, 1000u);
}

// A usable floor z = 0 with axes x and y, and `count` other points filling a
// 200 x 100 x 50 block standing on it.
void prepareFloorAndBlock(DimensioningEngine& engine, int count)
{
    // The members are filled directly instead of by a floor fit, so the mutex is held from the
    // reset on. The guard ends with this function, before the tests run a selection.
    std::lock_guard<std::mutex> hold(engine.mutex());
    engine.reset();
    for (int i = 0; i < 300; ++i)
        engine.floorInliers.push_back({float(i % 20) * 50.0f, float(i / 20) * 50.0f, 0.0f, 0.0f});
    engine.floorNormal = TooN::makeVector(0.0f, 0.0f, 1.0f);
    engine.floorOffset = 0.0f;
    engine.floorAxis1 = TooN::makeVector(1.0, 0.0, 0.0);
    engine.floorAxis2 = TooN::makeVector(0.0, 1.0, 0.0);
    // Layers of 20 x 10 points stack up from z 10 in steps of 10. A count of 1000 fills five
    // layers up to z 50; 999 lacks just the last point, (290, 190, 50).
    for (int i = 0; i < count; ++i) {
        const float x = 100.0f + float(i % 20) * 10.0f;
        const float y = 100.0f + float((i / 20) % 10) * 10.0f;
        const float z = 10.0f + float(i / 200) * 10.0f;
        engine.floorOutliers.push_back({x, y, z, 0.0f});
    }
}

// Four vertical planes around x 50..350, y 50..250.
std::array<SelectionPlane, 4> selectionAroundBlock()
{
    // The normals point inwards, so a point is inside where n * p + d is positive for all four
    // planes: x = 100 gives 50 against the first and 250 against the second.
    return {TooN::makeVector(1.0f, 0.0f, 0.0f, -50.0f), TooN::makeVector(-1.0f, 0.0f, 0.0f, 350.0f),
            TooN::makeVector(0.0f, 1.0f, 0.0f, -50.0f), TooN::makeVector(0.0f, -1.0f, 0.0f, 250.0f)};
}

TEST(DimensioningSelection, NeedsAThousandPointsAndStandsOnTheFloor)
{
    DimensioningEngine engine;
    engine.voxelSize = 10.0f;
    prepareFloorAndBlock(engine, 999);
    // One point short of the limit. The prism also holds floor inliers, at least the 15 at x
    // 100..300 and y 100..200, so this result shows that they do not count towards the thousand.
    EXPECT_EQ(planeFrustumSelection(engine, selectionAroundBlock()), kTooFewSelected);
    EXPECT_FALSE(engine.boxFitted());
    EXPECT_TRUE(engine.selection.empty());

    prepareFloorAndBlock(engine, 1000);
    ASSERT_EQ(planeFrustumSelection(engine, selectionAroundBlock()), kBoxFitted);
    const DimensioningEngine::Snapshot box = engine.snapshot();
    EXPECT_TRUE(box.hasBox);
    // The box spans the point positions: x runs from 100 to 290 and y from 100 to 190, hence 190 x
    // 90.
    EXPECT_NEAR(box.dimX, 190.0f, 0.5f);
    EXPECT_NEAR(box.dimY, 90.0f, 0.5f);
    EXPECT_NEAR(box.dimZ, 50.0f, 0.5f); // from the floor (z 0) to the top (z 50)
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box.corners[static_cast<std::size_t>(i)][2], 0.0f, 1e-3f);
    for (int i = 4; i < 8; ++i)
        EXPECT_NEAR(box.corners[static_cast<std::size_t>(i)][2], 50.0f, 1e-3f);

    std::lock_guard<std::mutex> hold(engine.mutex());
    engine.reset();
    EXPECT_FALSE(engine.hasBox);
    EXPECT_FALSE(engine.checkHasBox());
    for (const auto& corner : engine.corners)
        EXPECT_EQ(corner, (DimensioningEngine::Corner{0.0f, 0.0f, 0.0f}));
}

TEST(DimensioningSelection, NoBoxWhenTheNoiseFilterKeepsNothing)
{
    DimensioningEngine engine;
    engine.voxelSize = 10.0f;
    // A voxel needs strictly more dense cells than the limit, so even a full neighbourhood fails
    // 27 > 27. The limits are set before prepareFloorAndBlock calls reset(), so the test counts on
    // reset() leaving them alone.
    engine.denseNeighbourMin = 27; // more than any neighbourhood holds
    engine.sparseNeighbourMin = 27;
    // 1200 points clear the threshold of 1000, so the refusal comes from the filter and not from
    // the selection count.
    prepareFloorAndBlock(engine, 1200);
    EXPECT_EQ(planeFrustumSelection(engine, selectionAroundBlock()), kTooFewSelected);
    const DimensioningEngine::Snapshot box = engine.snapshot();
    EXPECT_FALSE(box.hasBox);
    EXPECT_EQ(box.dimX, 0.0f);
}

TEST(DimensioningSelection, WithoutAFloorNothingIsSelected)
{
    // This engine has neither a floor nor points. Expecting kFloorUnusable rather than
    // kTooFewSelected pins the order of the checks: the floor comes first.
    DimensioningEngine engine;
    EXPECT_EQ(planeFrustumSelection(engine, selectionAroundBlock()), kFloorUnusable);
}

// The table-top scene: a 250 x 250 x 200 mm box on a table top at 720 mm.
class TableTopDimensioning : public ::testing::TestWithParam<synthetic::NoiseLevel> {
protected:
    void SetUp() override
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 16;
        options.frameStep = 20;
        options.cameraSize = CVD::ImageRef(640, 480);
        options.noise = GetParam();
        // The principal point is the centre of the pixel grid: (640 - 1) / 2 = 319.5 and (480 - 1)
        // / 2 = 239.5.
        const float f = 525.0f;
        testsupport::buildSyntheticScene(scene_, options, CameraIntrinsics(f, f, 319.5f, 239.5f),
                                         synthetic::SceneKind::TableTop);
        const std::shared_ptr<BasicCameraHelper> helper = scene_.mQuinces.front()->mSourceCameraHelper;
        helpers_.cameras.push_back(helper->camera);
        helpers_.helpers.push_back(helper);
    }

    // A patch of the table top around (450, -300), as the depth under a pick
    // would give it.
    static std::vector<Vec3f> tablePatch()
    {
        // 49 points over x 420..480 and y -330..-270, well clear of the box. Their height is
        // exactly 720 at both noise levels, so the seed itself carries no noise.
        std::vector<Vec3f> patch;
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                patch.push_back(TooN::makeVector(450.0f + 10.0f * i, -300.0f + 10.0f * j, 720.0f));
        return patch;
    }

    Scene scene_;
    CameraHelperCache helpers_;
};

TEST_P(TableTopDimensioning, BoxOnTheTableMeasuresItsSize)
{
    DimensioningEngine engine;
    engine.setParameters(25.0f, 0.85f, true, 3);
    ASSERT_EQ(pickFloorPlane(engine, tablePatch(), scene_.mQuinces, helpers_, TooN::makeVector(450.0f, -300.0f, 720.0f)),
              kFloorFitted);
    ASSERT_TRUE(engine.isFloorValid());
    EXPECT_GT(engine.floorNormal[2], 0.99f); // up, towards the cameras

    // A vertical prism around the box (x -300..-50, y -200..50).
    const std::array<SelectionPlane, 4> planes = {
        TooN::makeVector(1.0f, 0.0f, 0.0f, 340.0f), TooN::makeVector(-1.0f, 0.0f, 0.0f, -10.0f),
        TooN::makeVector(0.0f, 1.0f, 0.0f, 240.0f), TooN::makeVector(0.0f, -1.0f, 0.0f, 90.0f)};
    // The prism spans x -340..-10 and y -240..90, which leaves 40 mm around the box for noisy
    // edges. No plane bounds it in height, so keeping the table top out of the box depends on the
    // floor picked before.
    ASSERT_EQ(planeFrustumSelection(engine, planes), kBoxFitted);
    const DimensioningEngine::Snapshot box = engine.snapshot();
    const float tolerance = GetParam() == synthetic::NoiseLevel::None ? 10.0f : 25.0f;
    EXPECT_NEAR(box.dimX, 250.0f, tolerance);
    EXPECT_NEAR(box.dimY, 250.0f, tolerance);
    EXPECT_NEAR(box.dimZ, 200.0f, tolerance);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box.corners[static_cast<std::size_t>(i)][2], 720.0f, tolerance);

    const TooN::SE3<double> view = engine.birdsEyeViewPose();
    const TooN::Vector<3, double> centroid = view * TooN::Vector<3, double>(engine.floorCentroid);
    EXPECT_NEAR(TooN::norm(centroid), 0.0, 1e-3);
}

// Key-frame depth sampling keeps a level of at least 0 for narrow images and
// refuses levels above 5.
TEST(DimensioningSampling, NarrowDepthUsesLevelZeroAndHighLevelsAreRefused)
{
    Scene scene;
    testsupport::buildSyntheticScene(scene, {1, 10, CVD::ImageRef(32, 24), 1}); // depth 16 x 12
    const Quince& keyFrame = *scene.mQuinces.front();
    // Level 3 is requested, but level 0 with the full 16 x 12 depth must come back. The ray image
    // has to match it in size so that one pixel index serves both.
    const QuinceDepthAndRays sample = depthAndRaysAtLevel(keyFrame, *keyFrame.mSourceCameraHelper, 3, 40);
    EXPECT_EQ(sample.level, 0);
    EXPECT_EQ(sample.depth.size(), CVD::ImageRef(16, 12));
    EXPECT_EQ(sample.rays.size(), CVD::ImageRef(16, 12));
    EXPECT_THROW(depthAndRaysAtLevel(keyFrame, *keyFrame.mSourceCameraHelper, 6, 40), GSInternalException);
}

// Runs the fixture's test once per noise level; GetParam() passes the level to SetUp and to the
// choice of tolerance.
INSTANTIATE_TEST_SUITE_P(Noise, TableTopDimensioning,
                         ::testing::Values(synthetic::NoiseLevel::None, synthetic::NoiseLevel::Realistic));

} // namespace
} // namespace dimensioning
