/*
 * Covers what a scene gathers from its key frames about targets and planes: chess corners are
 * clustered by scene position, tag corners are checked against depth, and planes are grouped by
 * direction. Results are written back into the key frames' own observations or into the scene's
 * plane clusters, where the tests read them. Order matters, because the first corners and planes
 * found the clusters that later ones join. The tag tests rely on the fixture's depth of 1000 mm.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "core/ProgressHandler.h"
#include "scene/tests/SceneTestSupport.h"

namespace {

// X, Y and Z are in the coordinates of the camera that holds the corner, not of the scene.
TargetObservation cornerAt(float X, float Y, float Z)
{
    return TargetObservation(0.0f, 0.0f, 1.0f, X, Y, Z, 1);
}

TEST(SceneTargets, ChessCornersClusterWithinThirtyFiveMillimetres)
{
    SceneFixture f;
    Quince* a = f.add();
    Quince* b = f.add(SceneFixture::poseAt(1000.0)); // camera x = scene x - 1000
    // The third corner is 30 mm from the second, which is under the limit of 35. It stays apart
    // because distance is taken to the cluster's centre at 15, not to its nearest member.
    a->mChessCorners = {cornerAt(0, 0, 1000), cornerAt(30, 0, 1000)};
    b->mChessCorners = {cornerAt(60 - 1000, 0, 1000)};
    a->mTargetObservations = {cornerAt(0, 0, 0)};
    a->mTargetObservations[0].cornerIndex = 4;

    f.scene.clusterChessCorners(1);
    // Clustering also clears the index left on an earlier target observation.
    EXPECT_EQ(a->mTargetObservations[0].cornerIndex, -1);
    // 0 and 30 share the first cluster (centre 15); 60 is 45 from it.
    EXPECT_EQ(a->mChessCorners[0].linkA, 0);
    EXPECT_EQ(a->mChessCorners[1].linkA, 0);
    EXPECT_EQ(b->mChessCorners[0].linkA, 1);
    EXPECT_EQ(b->mChessCorners[0].linkB, 1); // key-frame index
    // Positions ordered by size, then first key frame.
    EXPECT_EQ(a->mChessCorners[0].cornerIndex, 0);
    EXPECT_EQ(b->mChessCorners[0].cornerIndex, 1);

    // Cleared by hand so that the indices read below can come from the next call alone.
    for (Quince* q : {a, b})
        for (TargetObservation& c : q->mChessCorners)
            c.cornerIndex = -1;
    f.scene.clusterChessCorners(2); // the single-corner cluster is dropped
    EXPECT_EQ(a->mChessCorners[1].cornerIndex, 0);
    EXPECT_EQ(b->mChessCorners[0].cornerIndex, -1);
    f.scene.clusterChessCorners(3); // none is kept
    EXPECT_EQ(b->mChessCorners[0].cornerIndex, -1);
}

TEST(SceneTargets, CornerNearTwoClustersJoinsTheLaterOne)
{
    SceneFixture f;
    Quince* a = f.add();
    // 0 and 50 are more than 35 apart and start two clusters. 25 is within reach of both at equal
    // distance, and the later cluster takes it.
    a->mChessCorners = {cornerAt(0, 0, 1000), cornerAt(50, 0, 1000), cornerAt(25, 0, 1000)};
    f.scene.clusterChessCorners(1);
    EXPECT_EQ(a->mChessCorners[2].linkA, 1);
}

TEST(SceneTargets, AddChessCornerChecksTheIndex)
{
    SceneFixture f;
    f.add();
    EXPECT_TRUE(f.scene.addChessCorner(100.0f, 100.0f, 0));
    // A pixel outside the image is an ordinary refusal, while a key-frame index out of range
    // throws. Neither adds a corner, as the final count of 1 shows.
    EXPECT_FALSE(f.scene.addChessCorner(-5.0f, 100.0f, 0));
    EXPECT_THROW(f.scene.addChessCorner(100.0f, 100.0f, 1), GSInternalException);
    EXPECT_EQ(f.scene.mQuinces[0]->mChessCorners.size(), 1u);
}

TEST(SceneTargets, DetectionPassesReportProgressAndSetTheFlags)
{
    struct Recorder : ProgressCallback {
        std::vector<float> values;
        void report(float v) override { values.push_back(v); }
    } progress;
    SceneFixture f;
    // Even with no key frames the pass sets its flag and reports 1.0 exactly once, so a progress
    // display still finishes.
    EXPECT_EQ(f.scene.detectChessCorners(true, &progress), 0);
    EXPECT_EQ(f.scene.mChessCornersDetected, 1);
    EXPECT_EQ(progress.values, (std::vector<float>{1.0f}));
}

// A tag 1000 mm in front of the camera whose stored points are off by
// `error` mm in depth; the key frame's depth says 1000.
struct TagFixture : SceneFixture {
    // The base class is constructed before this member, so the scene and camera that add() uses
    // already exist.
    Quince* q = add();
    void setTag(float storedZ)
    {
        ScanningAprilTag tag;
        tag.tagID = 5;
        // Corners run row by row: (-50, -50), (50, -50), (-50, 50), (50, 50). Replacing the whole
        // tag also resets its flags between the steps of a test.
        for (int i = 0; i < 4; ++i)
            tag.corners[i] = {i % 2 ? 50.0f : -50.0f, i < 2 ? -50.0f : 50.0f, storedZ};
        q->mScanningAprilTags[5] = tag;
    }
};

TEST(SceneTargets, TagPointsTakeTheDepthWhenPlausible)
{
    TagFixture f;
    f.setTag(1100.0f); // 100 mm off: refined
    f.scene.findAprilTagCorner();
    const ScanningAprilTag& tag = f.q->mScanningAprilTags[5];
    EXPECT_TRUE(tag.valid);
    EXPECT_NEAR(tag.corners[0][2], 1000.0f, 1e-3f);
    // The corner slides along its viewing ray, so x shrinks with the depth: -50 * 1000 / 1100 =
    // -45.5. Changing z alone would move it to another pixel.
    EXPECT_NEAR(tag.corners[0][0], -50.0f * 1000.0f / 1100.0f, 1e-3f);
    EXPECT_NEAR(tag.center[2], 1000.0f, 1e-3f);

    // The accepted 100 mm and the refused 121 mm enclose the limit for a plausible depth.
    f.setTag(1121.0f); // every point 121 mm and more away: stored values kept, tag invalid
    f.scene.findAprilTagCorner();
    EXPECT_FALSE(f.q->mScanningAprilTags[5].valid);
    EXPECT_EQ(f.q->mScanningAprilTags[5].corners[0][2], 1121.0f);
}

TEST(SceneTargets, TagPointsWithoutDepthTryTheNeighbours)
{
    TagFixture f;
    f.setTag(1000.0f);
    // Zero means no depth, so the key frame cannot check its own tag and the neighbours have to be
    // asked.
    f.q->mDepth = CVD::Image<unsigned short>(CVD::ImageRef(320, 240), 0);
    f.scene.findAprilTagCorner(); // no neighbour: nothing changes, the tag stays valid
    EXPECT_TRUE(f.q->mScanningAprilTags[5].valid);
    EXPECT_EQ(f.q->mScanningAprilTags[5].corners[0][2], 1000.0f);

    Quince* n = f.add(SceneFixture::poseAt(0.0, 0.0, -20.0)); // 20 mm further back, wall at 1020 for it
    SceneFixture::link(f.q, n);
    f.setTag(990.0f);
    f.scene.findAprilTagCorner();
    // The neighbour sees the wall at 1000 mm from it, the point at 1010: agrees.
    EXPECT_TRUE(f.q->mScanningAprilTags[5].valid);
    // The neighbour's reading of 1000 mm is carried back into this camera's coordinates: 1000 - 20
    // = 980.
    EXPECT_NEAR(f.q->mScanningAprilTags[5].corners[0][2], 980.0f, 0.5f);

    TooN::SIM3<double> wrong = SceneFixture::poseAt(0.0, 0.0, -400.0);
    n->setPose(wrong);
    n->setInversePose(wrong.inverse());
    f.setTag(990.0f);
    f.scene.findAprilTagCorner(); // depth 1000 against 1390 expected: no agreement
    EXPECT_EQ(f.q->mScanningAprilTags[5].corners[0][2], 990.0f);
    // A neighbour that disagrees does not invalidate the tag, unlike the key frame's own depth in
    // the test above.
    EXPECT_TRUE(f.q->mScanningAprilTags[5].valid);
}

TEST(SceneTargets, TagBehindTheCameraIsInvalid)
{
    TagFixture f;
    f.setTag(-10.0f);
    f.scene.findAprilTagCorner();
    EXPECT_FALSE(f.q->mScanningAprilTags[5].valid);
}

// --- stair-case planes (gravity along +y in these tests: "up" faces +y)

CameraPlane planeFacing(float x, float y, float z, float distance)
{
    return CameraPlane{TooN::makeVector(x, y, z), distance};
}

const TooN::Vector<3, float> kGravity = TooN::makeVector(0.0f, 1.0f, 0.0f);

TEST(ScenePlanes, FloorAndWallStartTheirClusters)
{
    SceneFixture f;
    f.scene.addPlaneObservation(planeFacing(0, 1, 0, 1500), TooN::SIM3<double>(), kGravity);
    ASSERT_EQ(f.scene.mPlaneClusters.size(), 1u);
    // A cluster opens with a summary entry followed by its members, so one plane makes two
    // entries.
    ASSERT_EQ(f.scene.mPlaneClusters[0].size(), 2u);
    EXPECT_FLOAT_EQ(f.scene.mPlaneClusters[0][0].offset, 1500.0f);

    SceneFixture g;
    g.scene.addPlaneObservation(planeFacing(0, 0, -1, 2000), TooN::SIM3<double>(), kGravity);
    // Index 0 is kept for horizontal planes and stays empty when a wall comes first; walls start
    // at index 1.
    ASSERT_EQ(g.scene.mPlaneClusters.size(), 2u);
    EXPECT_TRUE(g.scene.mPlaneClusters[0].empty());
    EXPECT_EQ(g.scene.mPlaneClusters[1].size(), 2u);
}

TEST(ScenePlanes, SameStepIsCoveredAHigherTreadJoins)
{
    SceneFixture f;
    f.scene.addPlaneObservation(planeFacing(0, 1, 0, 1500), TooN::SIM3<double>(), kGravity);
    // 20 mm from the known plane counts as the same step. The sideways move of the camera runs
    // along the floor and does not change the offset.
    f.scene.addPlaneObservation(planeFacing(0, 1, 0, 1520), SceneFixture::poseAt(100.0), kGravity);
    EXPECT_EQ(f.scene.mPlaneClusters[0].size(), 2u); // covered
    f.scene.addPlaneObservation(planeFacing(0, 1, 0, 1300), TooN::SIM3<double>(), kGravity);
    ASSERT_EQ(f.scene.mPlaneClusters[0].size(), 3u); // 200 mm higher: a new member
    // The summary entry holds the mean of its members: (1500 + 1300) / 2 = 1400.
    EXPECT_FLOAT_EQ(f.scene.mPlaneClusters[0][0].offset, 1400.0f);
    EXPECT_EQ(f.scene.mPlaneClusters.size(), 1u);
}

TEST(ScenePlanes, AtMostFiveClusters)
{
    SceneFixture f;
    // Walls facing 0, 40, 80, 120, 160 and 200 degrees around the vertical.
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * 40.0f * static_cast<float>(M_PI) / 180.0f;
        f.scene.addPlaneObservation(planeFacing(std::sin(a), 0, std::cos(a), 2000), TooN::SIM3<double>(), kGravity);
    }
    // The limit includes the empty horizontal cluster at index 0, which leaves room for four
    // walls.
    EXPECT_EQ(f.scene.mPlaneClusters.size(), 5u);
    const float a = 200.0f * static_cast<float>(M_PI) / 180.0f;
    // The sixth wall must not have slipped into an existing cluster. Its neighbour at 160 degrees
    // gives cos 40 = 0.77, so a value near 1 could come from the 200-degree wall itself.
    for (const auto& cluster : f.scene.mPlaneClusters)
        for (const PlaneObservation& o : cluster)
            EXPECT_LT(o.normal[0] * std::sin(a) + o.normal[2] * std::cos(a), 0.99f);
}

TEST(ScenePlanes, ZeroGravityMeansUpAlongY)
{
    SceneFixture f;
    // A zero vector has no direction to normalise. Were the floor then taken for a wall, there
    // would be two clusters with the first one empty.
    f.scene.addPlaneObservation(planeFacing(0, 1, 0, 1500), TooN::SIM3<double>(), TooN::makeVector(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(f.scene.mPlaneClusters.size(), 1u);
    EXPECT_EQ(f.scene.mPlaneClusters[0].size(), 2u);
}

} // namespace
