#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/GSException.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "testsupport/SamePixels.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "testsupport/synthetic/SyntheticSequence.h"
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

// A copy of its own (images share their buffers when assigned).
template <typename T>
CVD::Image<T> copyOf(const CVD::Image<T>& image)
{
    CVD::Image<T> copy(image.size());
    for (int y = 0; y < image.size().y && copy.data() != nullptr; ++y)
        std::copy_n(image.data() + std::ptrdiff_t(y) * image.stride(), image.size().x,
                    copy.data() + std::ptrdiff_t(y) * copy.stride());
    return copy;
}

template <typename T, std::size_t N>
std::array<CVD::Image<T>, N> copyOf(const std::array<CVD::Image<T>, N>& images)
{
    std::array<CVD::Image<T>, N> copies;
    for (std::size_t l = 0; l < N; ++l)
        copies[l] = copyOf(images[l]);
    return copies;
}

// What a key frame holds besides its camera-size level, copied.
struct HeldImages {
    explicit HeldImages(const Quince& q)
        : packedDgm(copyOf(q.mPackedDgm)), packedGg(copyOf(q.mPackedGg)), masks(copyOf(q.mMaskPyramid)),
          arDepth(copyOf(q.mArDepth)), coarseDepth(copyOf(q.mCoarseDepth)), depth(copyOf(q.mDepth)),
          colour(copyOf(q.mColor)), invalidFraction(q.mInvalidFraction), invalidCount(q.mInvalidCount),
          meanDepth(q.mMeanDepth), focusDepth(q.mFocusDepth)
    {
    }
    decltype(Quince::mPackedDgm) packedDgm;
    decltype(Quince::mPackedGg) packedGg;
    decltype(Quince::mMaskPyramid) masks;
    CVD::Image<unsigned short> arDepth, coarseDepth, depth;
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    decltype(Quince::mInvalidFraction) invalidFraction;
    decltype(Quince::mInvalidCount) invalidCount;
    float meanDepth;
    float focusDepth;
};

// The pose stage gives a key frame's camera-size level back and derives that
// level alone again for the pairs at hand: it must come out as the whole
// derivation makes it, and leave everything else of the key frame as it was
// (a coarser level that such a derivation made again would cost the time it
// is there to save). Camera sizes whose level 1 is the finest level tracking
// keeps, and one it leaves out.
TEST_F(KeyFrameRederivation, TheCameraSizeLevelAloneComesOutAsTheWholeDerivationMakesIt)
{
    for (const CVD::ImageRef cameraSize : {CVD::ImageRef(320, 240), CVD::ImageRef(640, 480)}) {
        SCOPED_TRACE(testing::Message() << "camera " << cameraSize.x << " x " << cameraSize.y);
        Scene scene;
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = 1;
        options.cameraSize = cameraSize;
        options.noise = synthetic::NoiseLevel::Realistic;
        testsupport::buildSyntheticScene(scene, options);
        Quince& q = *scene.mQuinces[0];
        engine::rederiveKeyFrameImagesInOwnWorkspace(q, work_);
        ASSERT_GT(q.mPackedDgm[1].size().x, 0);
        const CVD::Image<PackedDGM> wholeDgm = copyOf(q.mPackedDgm[1]);
        const CVD::Image<PackedGG> wholeGg = copyOf(q.mPackedGg[1]);
        const CVD::Image<TooN::Vector<2, unsigned char>> wholeMask = copyOf(q.mMaskPyramid[1]);

        q.releaseLevelImages(1);
        // Marks on what must stay: a whole derivation would write them over.
        q.mPackedDgm[3][CVD::ImageRef(5, 5)].depth ^= 0x5A5A;
        q.mArDepth[CVD::ImageRef(3, 3)] ^= 0x5A5A;
        q.mInvalidCount[4] += 7;
        q.mFocusDepth += 1.0f;
        const HeldImages held(q);
        engine::deriveCameraSizeLevel(q, work_);

        EXPECT_TRUE(testsupport::samePixels(q.mPackedDgm[1], wholeDgm));
        EXPECT_TRUE(testsupport::samePixels(q.mPackedGg[1], wholeGg));
        EXPECT_TRUE(testsupport::samePixels(q.mMaskPyramid[1], wholeMask));
        for (int l = 2; l < kQuinceLevels; ++l) {
            EXPECT_TRUE(testsupport::samePixels(q.mPackedDgm[l], held.packedDgm[l])) << "level " << l;
            EXPECT_TRUE(testsupport::samePixels(q.mPackedGg[l], held.packedGg[l])) << "level " << l;
            EXPECT_TRUE(testsupport::samePixels(q.mMaskPyramid[l], held.masks[l])) << "level " << l;
        }
        EXPECT_TRUE(testsupport::samePixels(q.mArDepth, held.arDepth));
        EXPECT_TRUE(testsupport::samePixels(q.mCoarseDepth, held.coarseDepth));
        EXPECT_TRUE(testsupport::samePixels(q.mDepth, held.depth));
        EXPECT_TRUE(testsupport::samePixels(q.mColor, held.colour));
        for (int l = 2; l < kQuinceLevels; ++l) {
            EXPECT_EQ(q.mInvalidCount[l], held.invalidCount[l]) << "level " << l;
            EXPECT_EQ(q.mInvalidFraction[l], held.invalidFraction[l]) << "level " << l;
        }
        EXPECT_EQ(q.mMeanDepth, held.meanDepth);
        EXPECT_EQ(q.mFocusDepth, held.focusDepth);

        // Without the coarser levels there is nothing to derive the finest beside.
        q.releasePackedPyramids();
        q.releaseLevelImages(1);
        EXPECT_THROW(engine::deriveCameraSizeLevel(q, work_), GSInternalException);
    }
}

} // namespace
