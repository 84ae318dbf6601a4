#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/GSException.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "tracking/engine/KeyFrameRederivation.h"

namespace {

// Key frames of a synthetic room as the scene files hold them: colour and
// depth at the camera image's size, no derived images yet.
class KeyFrameRederivation : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 1;
        options.cameraSize = CVD::ImageRef(320, 240);
        testsupport::buildSyntheticScene(scene_, options);
    }
    Quince& keyFrame() { return *scene_.mQuinces[0]; }

    Scene scene_;
    PyramidResources work_;
};

TEST_F(KeyFrameRederivation, RebuildsTheDerivedImagesFromTheDepth)
{
    Quince& q = keyFrame();
    const CVD::ImageRef half = q.mDepth.size();
    // Half of the depth gone, as after a filter.
    for (int y = 0; y < half.y; ++y)
        for (int x = 0; x < half.x / 2; ++x)
            q.mDepth[CVD::ImageRef(x, y)] = 0;

    // Without the analysis (a rescale): the analysis score stays, 0 comes back.
    const KeyFrameScore before = q.mScore;
    EXPECT_EQ(engine::rederiveKeyFrameImages(q, work_, false, 0.955f), 0.0f);
    EXPECT_EQ(q.mScore.score, before.score);
    EXPECT_EQ(q.mScore.invalidDepthFraction, before.invalidDepthFraction);
    const CVD::Image<PackedDGM>& packed = q.mPackedDgm[2];
    ASSERT_EQ(packed.size(), CVD::ImageRef(half.x / 2, half.y / 2));
    EXPECT_EQ(packed[CVD::ImageRef(10, 30)].depth, 0);
    EXPECT_GT(packed[CVD::ImageRef(70, 30)].depth, 0);

    // With it: the missing share is reported and kept as the score.
    const float missing = engine::rederiveKeyFrameImages(q, work_, true, 0.955f);
    EXPECT_GT(missing, 0.45f);
    EXPECT_LT(missing, 0.955f);
    EXPECT_EQ(q.mScore.invalidDepthFraction, missing);
}

TEST_F(KeyFrameRederivation, TooLittleDepthLeavesTheKeyFrameForRemoval)
{
    Quince& q = keyFrame();
    ASSERT_EQ(engine::rederiveKeyFrameImages(q, work_, false, 0.955f), 0.0f);
    const PackedDGM kept = q.mPackedDgm[2][CVD::ImageRef(70, 30)];
    ASSERT_GT(kept.depth, 0);
    const KeyFrameScore scoreBefore = q.mScore;
    for (int y = 0; y < q.mDepth.size().y; ++y)
        for (int x = 0; x < q.mDepth.size().x; ++x)
            if (x > 3 || y > 3)
                q.mDepth[CVD::ImageRef(x, y)] = 0;
    EXPECT_GT(engine::rederiveKeyFrameImages(q, work_, true, 0.955f), 0.955f);
    // The derived images and the score are left for the caller to drop.
    EXPECT_EQ(q.mScore, scoreBefore);
    EXPECT_EQ(q.mPackedDgm[2][CVD::ImageRef(70, 30)], kept);
}

TEST_F(KeyFrameRederivation, MissingInputsAreInternalErrors)
{
    Quince& q = keyFrame();
    q.mColor = CVD::Image<CVD::Rgb<unsigned char>>();
    EXPECT_THROW(engine::rederiveKeyFrameImages(q, work_, false, 0.955f), GSInternalException)
        << "neither colour nor intensity of the depth's size";
    q.mSensorProperties.reset();
    EXPECT_THROW(engine::rederiveKeyFrameImages(q, work_, false, 0.955f), GSInternalException);
}

// A scan read from its file: the key frame keeps its depth, no pyramid and no
// frame analysis. It is derived once, its depth left as read, and analysed; a
// key frame with packed pyramids or without depth (made from observations
// alone) is passed over.
TEST_F(KeyFrameRederivation, DerivesTheKeyFramesOfAScanReadWithoutPyramids)
{
    Quince& q = keyFrame();
    ASSERT_EQ(q.mPackedDgm[2].size().x, 0);
    q.mScore = KeyFrameScore{};
    const std::vector<unsigned short> depthAsRead(q.mDepth.data(),
                                                  q.mDepth.data() + q.mDepth.size().x * q.mDepth.size().y);
    EXPECT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene_, work_), 1);
    EXPECT_GT(q.mPackedDgm[2].size().x, 0);
    EXPECT_LT(q.mScore.invalidDepthFraction, 0.5f);
    EXPECT_LT(q.mScore.score, KeyFrameScore{}.score);
    EXPECT_GT(q.mScore.meanDepth, 0.0f);
    ASSERT_EQ(std::size_t(q.mDepth.size().x * q.mDepth.size().y), depthAsRead.size());
    EXPECT_TRUE(std::equal(depthAsRead.begin(), depthAsRead.end(), q.mDepth.data()));

    EXPECT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene_, work_), 0);
    q.releasePackedPyramids();
    q.mDepth = CVD::Image<unsigned short>();
    EXPECT_EQ(engine::rederiveKeyFramesWithoutPyramids(scene_, work_), 0);
}

} // namespace
