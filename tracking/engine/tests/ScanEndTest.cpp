/*
 * Drives three engine steps over the key frames of a fake scene: packing fused depth textures,
 * making weight textures and resolving external poses. Each test adds key frames, sets what the
 * fake scene claims to hold for them, runs a step and compares what was recorded. There are two
 * records: the fixture's own list shows the render passes opened and closed, the scene's list
 * shows the work done on single key frames.
 */
#include <gtest/gtest.h>

#include "core/GSException.h"
#include "sensors/LinearCamera.h"
#include "testsupport/LogReader.h"
#include "tracking/engine/tests/EngineTestSupport.h"

using namespace enginetest;

namespace {

class ScanEndTest : public EngineStateTest {
protected:
    // The reference must stay valid while more key frames are added, as the last test uses its
    // first one after adding a second.
    Quince& keyFrame(CVD::ImageRef size)
    {
        Quince& q = t.scene->add();
        q.mSourceCamera = std::make_shared<LinearCamera>(size, std::vector<float>{500, 500, size.x / 2.0f, size.y / 2.0f});
        return q;
    }

    EngineUnderTest t;
    std::vector<std::string> calls;
    FakeHelpers helpers{&calls};
};

TEST_F(ScanEndTest, EmptySceneOpensOnlyTheDepthPass)
{
    // The depth pass is opened and closed even with no key frames, while the weight step returns
    // before opening one.
    EXPECT_EQ(t.engine->packFusedDepthTextures(&helpers, true), 0);
    EXPECT_EQ(t.engine->ensureWeightTextures(&helpers), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"beginDepth", "end"}));
}

TEST_F(ScanEndTest, PendingTexturesArePackedAndMarked)
{
    keyFrame(CVD::ImageRef(64, 48));
    keyFrame(CVD::ImageRef(64, 48));
    // Key frame 0 has nothing pending, so it must be neither packed nor marked for redraw.
    t.scene->pending[1] = true;
    t.engine->packFusedDepthTextures(&helpers, true);
    EXPECT_EQ(t.scene->calls, std::vector<std::string>{"pack 1"});
    EXPECT_FALSE(t.scene->quinceAt(0).mNeedsRedraw);
    EXPECT_TRUE(t.scene->quinceAt(1).mNeedsRedraw);
}

TEST_F(ScanEndTest, WeightTexturesFromGpuHalfOrFullImages)
{
    keyFrame(CVD::ImageRef(641, 481));  // only a full-resolution weight image
    keyFrame(CVD::ImageRef(64, 48));    // fused depth and fusion weights on the GPU
    keyFrame(CVD::ImageRef(64, 48));    // a half-resolution weight image
    keyFrame(CVD::ImageRef(64, 48));    // already has its weight texture
    t.scene->fullWeights[0] = CVD::Image<unsigned char>(CVD::ImageRef(641, 481), 200);
    t.scene->fused[1] = t.scene->fusionWeights[1] = true;
    t.scene->halfWeights[2] = CVD::Image<unsigned char>(CVD::ImageRef(32, 24), 100);
    t.scene->weightTexture[3] = true;
    t.engine->ensureWeightTextures(&helpers);
    // Halving in whole numbers drops the odd row and column: 641 x 481 becomes 320 x 240. The
    // half-resolution image of key frame 2 goes up at its own size.
    EXPECT_EQ(t.scene->uploadedSizes[0], CVD::ImageRef(320, 240));
    EXPECT_EQ(t.scene->uploadedSizes[2], CVD::ImageRef(32, 24));
    EXPECT_EQ(t.scene->uploadedSizes.count(3), 0u);
    EXPECT_EQ(t.scene->calls, std::vector<std::string>{"generate 1"});
    // Key frame 3 is marked too, although its texture existed already and nothing was uploaded for
    // it.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(t.scene->quinceAt(i).mNeedsRedraw) << i;
    // One pass covers all the key frames.
    EXPECT_EQ(calls, (std::vector<std::string>{"beginFbo", "end"}));
}

TEST_F(ScanEndTest, KeyFrameWithoutAnyWeightsAbortsAfterClosingThePass)
{
    keyFrame(CVD::ImageRef(64, 48));
    EXPECT_THROW(t.engine->ensureWeightTextures(&helpers), GSInternalException);
    // The pass must be closed before the exception leaves the step, or it would stay open for the
    // drawing that follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"beginFbo", "end"}));
}

// A pose source that answers 1 except for one time stamp.
struct ScriptedPoseSource : OrientationSource {
    std::int64_t failing = -1;
    int queries = 0;
    std::int32_t orientationAt(std::int64_t stamp, int flags, OrientationPose& out) override
    {
        ++queries;
        EXPECT_EQ(flags, 1);
        if (stamp == failing)
            return 3;
        // The stamp becomes the x translation, so a resolved pose shows which query it came from.
        out.translation = {double(stamp), 0.0, 0.0};
        out.scale = 1.0;
        return 1;
    }
};

TEST_F(ScanEndTest, ExternalPosesResolvedOrDropped)
{
    for (int i = 0; i < 3; ++i) {
        Quince& q = keyFrame(CVD::ImageRef(64, 48));
        // Stamps 100, 101 and 102; the middle one is set to fail below.
        q.mExternalPose = Quince::ExternalPose{100 + i, TooN::SIM3<double>()};
    }
    auto source = std::make_shared<ScriptedPoseSource>();
    source->failing = 101;
    t.engine->externalPoseSource = source;
    t.engine->resolveExternalKeyFramePoses();
    EXPECT_EQ(source->queries, 3);
    EXPECT_DOUBLE_EQ(t.scene->quinceAt(0).mExternalPose->pose.get_translation()[0], 100.0);
    EXPECT_FALSE(t.scene->quinceAt(1).mExternalPose.has_value());  // no identity pose left behind as valid
    EXPECT_DOUBLE_EQ(t.scene->quinceAt(2).mExternalPose->pose.get_translation()[0], 102.0);
    t.engine->resolveExternalKeyFramePoses();
    // The two poses that were resolved are asked for again: 3 + 2 = 5.
    EXPECT_EQ(source->queries, 5);  // the failed one is not asked again
}

TEST_F(ScanEndTest, VanishedPoseSourceLogsOnceAndClearsTheFlags)
{
    Quince& q = keyFrame(CVD::ImageRef(64, 48));
    q.mExternalPose = Quince::ExternalPose{55, TooN::SIM3<double>()};
    Quince& unstamped = keyFrame(CVD::ImageRef(64, 48));
    unstamped.mExternalPose = Quince::ExternalPose{0, TooN::SIM3<double>()};
    {
        auto source = std::make_shared<ScriptedPoseSource>();
        // The local pointer is the last owner once this block ends, so the engine must not keep
        // the source alive itself.
        t.engine->externalPoseSource = source;
    }
    // Capturing has to start before the call, or its log line would be missed.
    testsupport::ProcessLogCapture capture;
    t.engine->resolveExternalKeyFramePoses();
    int lines = 0;
    for (const std::string& line : capture.texts())
        lines += line.find("pose source") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_FALSE(q.mExternalPose.has_value());
    // A stamp of 0 means no pose is awaited, so the missing source does not cost this key frame
    // its pose.
    EXPECT_TRUE(unstamped.mExternalPose.has_value());  // nothing pending there
}

} // namespace
