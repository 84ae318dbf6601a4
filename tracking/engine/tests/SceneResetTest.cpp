/*
 * Checks how the engine empties its state on reset, how a failed load leaves it, how it gathers
 * neighbouring key frames ring by ring, and which scanning tags it keeps. Every test makes its own
 * engine over a fake scene and sets or reads the fields directly. The history stream and the
 * installed scene reader are shared by the whole process, so the tests that touch them end with
 * both empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/globals/CurrentScan.h"
#include "sensors/LinearCamera.h"
#include "testsupport/TempDir.h"
#include "tracking/engine/tests/EngineFakes.h"

using namespace enginetest;

namespace {

// The values differ from those expected after a reset, so a field that is left out shows up. The
// number of control targets is the exception: it is meant to survive.
void dirtyEngine(TarnOperator& e, FakeScene& scene)
{
    scene.add();
    e.currentPose = TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 2.0);
    e.modeWord = ModeAndRequest{1, 0};
    e.trackingStatus = 1;
    e.trackingQuality = 0.1f;
    e.graphDistance = 7;
    e.resumePrepared = true;
    // This and the tracking list point into the scene, so a reset that removed the key frames but
    // kept the pointers would leave them dangling.
    e.referenceQuince = &scene.quinceAt(0);
    e.scratchQuince = std::make_unique<Quince>(TooN::SIM3<double>());
    e.trackingQuinces.push_back(&scene.quinceAt(0));
    e.poseGraphRecords.resize(3);
    e.controlTargets.targets.resize(2);
    e.controlTargets.targets[0].matchedQuince = 4;
    e.controlTargets.targets[0].excludedQuinces = {1, 2};
    e.setSceneModified(true);
    sceneHistoryStream << "history line\n";
}

TEST(SceneReset, TwiceGivesTheSameEmptyState)
{
    EngineUnderTest t;
    TarnOperator& e = *t.engine;
    dirtyEngine(e, *t.scene);
    // The second round resets an engine that is already empty, which must give the same state and
    // still clear the scene and the relocaliser once more.
    for (int round = 0; round < 2; ++round) {
        e.resetScene(false);
        EXPECT_EQ(e.numQuinces(), 0);
        EXPECT_EQ(e.modeWord.mode, 0);
        EXPECT_EQ(e.trackingStatus, 0);
        EXPECT_DOUBLE_EQ(e.currentPose.get_scale(), 1.0);
        EXPECT_DOUBLE_EQ(TooN::norm(e.currentPose.get_translation()), 0.0);
        EXPECT_FLOAT_EQ(e.trackingQuality, 0.5f);
        EXPECT_FLOAT_EQ(e.frameScale, -1.0f);
        EXPECT_EQ(e.graphDistance, 0);
        EXPECT_FALSE(e.resumePrepared);
        EXPECT_EQ(e.referenceQuince, nullptr);
        EXPECT_EQ(e.scratchQuince, nullptr);
        EXPECT_TRUE(e.trackingQuinces.empty());
        EXPECT_TRUE(e.poseGraphRecords.empty());
        EXPECT_FALSE(e.isSceneModified());
        // The targets themselves stay; only what was matched to or excluded from them is wiped.
        EXPECT_EQ(e.controlTargets.targets.size(), 2u);
        EXPECT_EQ(e.controlTargets.targets[0].matchedQuince, -1);
        EXPECT_TRUE(e.controlTargets.targets[0].excludedQuinces.empty());
        EXPECT_FALSE(t.scene->transformSet);
        EXPECT_TRUE(sceneHistoryStream.str().empty());
    }
    EXPECT_EQ(t.scene->clears, 2);
    EXPECT_EQ(std::count(t.parts->calls.begin(), t.parts->calls.end(), "clearRelocalizer"), 2);
}

TEST(SceneReset, DesignCacheIsClearedOnResetAndInvalidationOnly)
{
    EngineUnderTest t;
    // Sharing ownership of the counter keeps it readable after the engine has been destroyed.
    const std::shared_ptr<int> clears = t.scene->designCacheClears;
    t.engine->resetScene(false);
    EXPECT_EQ(*clears, 1);
    t.engine->invalidateGeometryCaches();
    EXPECT_EQ(*clears, 2);
    // Destroying an engine keeps an unchanged scan's cache.
    t.engine.reset();
    EXPECT_EQ(*clears, 2);
}

TEST(SceneLoading, WithoutOrWithARejectingReaderLoadFails)
{
    EngineUnderTest t;
    std::istringstream in("not a scan");
    // With no reader installed, loading has to fail rather than call an empty function.
    installSceneDeserializer(nullptr);
    EXPECT_FALSE(t.engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, -1));

    installSceneDeserializer([](std::istream&, engine::EngineScene& scene, CameraHelperCache&, BufferAllocator*,
                                HVCalibration*, float*, bool* flag, ProgressHandler*, void*, int option) {
        static_cast<FakeScene&>(scene).add();
        *flag = option == 7;
        // Rejects the scan after already adding a key frame, so the test can see what a failed
        // load leaves behind.
        return false;
    });
    t.scene->add();
    t.scene->add();
    EXPECT_FALSE(t.engine->loadScene(in, nullptr, nullptr, nullptr, nullptr, 7));
    // The two key frames added before are gone: the scene is cleared before the reader runs,
    // otherwise there would be three.
    EXPECT_EQ(t.engine->numQuinces(), 1);  // only what the reader added
    EXPECT_EQ(t.engine->sceneDisplayState, 0);
    installSceneDeserializer(nullptr);
}

TEST(NeighbourRings, EachKeyFrameOnceAndMarksCleared)
{
    EngineUnderTest t;
    // A diamond: 0 - 1, 0 - 2, 1 - 3, 2 - 3.
    for (int i = 0; i < 4; ++i)
        t.scene->add();
    // Links are entered on both sides, so the search can walk them either way and has to avoid
    // turning back.
    auto link = [&](int a, int b) {
        t.scene->quinceAt(a).optimizationState().neighbours.push_back({&t.scene->quinceAt(b), 1.0f});
        t.scene->quinceAt(b).optimizationState().neighbours.push_back({&t.scene->quinceAt(a), 1.0f});
    };
    link(0, 1);
    link(0, 2);
    link(1, 3);
    link(2, 3);
    // The entry put in beforehand must vanish, which shows that the result replaces the list
    // instead of extending it.
    std::vector<std::pair<int, Quince*>> rings{{9, nullptr}};
    // The start counts as a ring of its own, numbered 0, so a limit of 1 returns it alone.
    t.engine->collectNeighbourKeyFrames(&t.scene->quinceAt(0), 1, rings);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0], std::make_pair(0, &t.scene->quinceAt(0)));

    // The diamond has only three rings, so a limit of 5 ends when nothing new is found. Key frame
    // 3 is reached through both 1 and 2 but listed once, in ring 2.
    t.engine->collectNeighbourKeyFrames(&t.scene->quinceAt(0), 5, rings);
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings[1].first, 1);
    EXPECT_EQ(rings[2].first, 1);
    EXPECT_EQ(rings[3], std::make_pair(2, &t.scene->quinceAt(3)));
    // A mark left set would make the next search skip that key frame; the second search above
    // already relied on this.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(t.scene->quinceAt(i).mVisited);
}

// A key frame 64 x 48 at the origin whose depth reads 800 everywhere.
Quince& keyFrameWithDepth(FakeScene& scene, const TooN::SIM3<double>& pose = TooN::SIM3<double>())
{
    Quince& q = scene.add(pose);
    q.mSourceCamera = std::make_shared<LinearCamera>(CVD::ImageRef(64, 48), std::vector<float>{50, 50, 31.5f, 23.5f});
    q.mDepth = CVD::Image<unsigned short>(CVD::ImageRef(64, 48), 800);
    return q;
}

// A square 100 wide, centred on the viewing axis. With the focal length of 50 used here, a corner
// at depth 805 lies about 50 * 50 / 805 = 3 pixels from the image centre, well inside the 64 x 48
// depth image.
ScanningAprilTag tagAt(int id, float z)
{
    ScanningAprilTag tag;
    tag.tagID = id;
    tag.corners = {{{-50, -50, z}, {50, -50, z}, {50, 50, z}, {-50, 50, z}}};
    tag.center = {0, 0, z};
    return tag;
}

TEST(ScanningTags, DepthAgreementOrConfirmationKeepsATag)
{
    EngineUnderTest t;
    Quince& first = keyFrameWithDepth(*t.scene);
    // The depth reads 800, so this tag is 5 off while those at 1200 are 400 off.
    first.setScanningAprilTag(tagAt(1, 805.0f));   // agrees with the depth
    first.setScanningAprilTag(tagAt(2, 1200.0f));  // disagrees, seen nowhere else
    first.setScanningAprilTag(tagAt(3, 1200.0f));  // disagrees, but a second key frame sees it in place
    ScanningAprilTag invalid = tagAt(4, 1500.0f);
    invalid.valid = false;                          // untested, kept
    first.setScanningAprilTag(invalid);
    Quince& second = keyFrameWithDepth(*t.scene);
    // Both key frames have the same pose, so the two sightings of tag 3 lie 10 apart, close enough
    // to confirm each other.
    second.setScanningAprilTag(tagAt(3, 1210.0f));
    // Zero means no depth, so the second key frame has no reading that could agree with its tag.
    second.mDepth = CVD::Image<unsigned short>(CVD::ImageRef(64, 48), 0);

    t.engine->processScanningAprilTags();
    EXPECT_EQ(first.mScanningAprilTags.count(1), 1u);
    EXPECT_EQ(first.mScanningAprilTags.count(2), 0u);
    EXPECT_EQ(first.mScanningAprilTags.count(3), 1u);
    EXPECT_EQ(first.mScanningAprilTags.count(4), 1u);
    EXPECT_EQ(second.mScanningAprilTags.count(3), 1u);
}

} // namespace
