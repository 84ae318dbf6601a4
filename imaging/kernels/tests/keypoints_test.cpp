#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cmath>
#include <thread>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "imaging/kernels/KeypointSearch.h"
#include "imaging/kernels/Keypoints.h"
#include "imaging/kernels/PatchTransforms.h"
#include "imaging/kernels/tests/AnalyticScene.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "imaging/kernels/ChessCorner.h"
#include "imaging/kernels/MotionPredictionData.h"

// Key-point creation, the patch and 2D-transform helpers of the search, and
// the search itself on an analytic textured plane whose current frame is a
// known sub-pixel shift (or brightness change) of the reference frame.

using namespace kernel_tests;
using namespace analytic_scene;
using CVD::Keypt;

namespace {

BufferAllocator* allocator()
{
    return &ThreadSafeBufferAllocator::instance();
}

TEST(CreateKeypoints, KeepsOnlyWholeValidPatches)
{
    CVD::Image<unsigned short> grey(ImageRef(20, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            grey[ImageRef(x, y)] = static_cast<unsigned short>(x * 3 + y);
    grey[ImageRef(15, 15)] = 65535;
    // Patch columns x - 4 .. x + 3: x = 3 is one short of the border, x = 4
    // fits, x = 15 fits on the right, x = 16 not; (14, 14) holds 65535.
    const std::vector<ImageRef> candidates = {ImageRef(3, 8), ImageRef(4, 8), ImageRef(15, 8), ImageRef(16, 8),
                                              ImageRef(14, 14)};
    std::vector<Keypt> out(candidates.size());
    int count = -1;
    CVD::createKeypoints(candidates, grey, nullptr, nullptr, 65535, CVD::keypoint_kind::kPlanar, 8, 2, &count,
                         out.data());
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0].referencePixel, ImageRef(4, 8));
    EXPECT_EQ(out[1].referencePixel, ImageRef(15, 8));
    EXPECT_EQ(std::make_tuple(out[0].X, out[0].Y, out[0].Z), std::make_tuple(4.0f, 8.0f, 1.0f));
    EXPECT_EQ(out[0].level, 2);
    EXPECT_EQ(out[0].predictedX, 4.0f);
    EXPECT_EQ(out[0].x, -1.0f);
    // Columns vary by 3 per pixel over 8 columns, rows by 1 over 8 rows.
    EXPECT_NEAR(out[0].variance, 9.0f * 63.0f / 12.0f + 63.0f / 12.0f, 1e-3f);
}

TEST(CreateKeypoints, PointKindNeedsEnoughDepth)
{
    CVD::Image<unsigned short> grey(ImageRef(16, 16), 100);
    CVD::Image<TooN::Vector<2, float>> map(grey.size(), TooN::makeVector(0.1f, -0.2f));
    for (int low : {22, 23}) {
        CVD::Image<unsigned short> depth(grey.size(), 1000);
        for (int i = 0; i < low; ++i)
            depth[ImageRef(4 + i % 8, 4 + i / 8)] = i % 2 == 0 ? 0 : 150;
        for (int i = 0; i < 21; ++i)
            depth[ImageRef(4 + (63 - i) % 8, 4 + (63 - i) / 8)] = 1084;
        std::vector<Keypt> out(1);
        int count = -1;
        CVD::createKeypoints({ImageRef(8, 8)}, grey, &depth, &map, 65535, CVD::keypoint_kind::kPoint, 8, 0, &count,
                             out.data());
        if (low == 22) {
            ASSERT_EQ(count, 1);
            const float mean = (21.0f * 1084 + 21.0f * 1000) / 42.0f;
            EXPECT_NEAR(out[0].Z, mean, 1e-3f);
            EXPECT_NEAR(out[0].X, 0.1f * mean, 1e-3f);
        } else {
            EXPECT_EQ(count, 0);
        }
    }
}

TEST(CreateKeypoints, ArgumentChecksComeFirstAndSumsDoNotOverflow)
{
    CVD::Image<unsigned short> grey(ImageRef(16, 16), 60000);
    for (int x = 0; x < 16; x += 2)
        for (int y = 0; y < 16; ++y)
            grey[ImageRef(x, y)] = 50000;
    std::vector<Keypt> out(1);
    int count = 77;
    EXPECT_THROW(CVD::createKeypoints({ImageRef(8, 8)}, grey, nullptr, nullptr, 65535, CVD::keypoint_kind::kPoint, 8,
                                      0, &count, out.data()),
                 GSInternalException);
    EXPECT_EQ(count, 77);
    CVD::createKeypoints({}, grey, nullptr, nullptr, 65535, CVD::keypoint_kind::kPlanar, 8, 0, &count, out.data());
    EXPECT_EQ(count, 77) << "an empty candidate list returns at once";
    // Values near 60000: 64 squares overflow 32 bits; the variance of two
    // equal halves 50000 and 60000 is 5000^2.
    CVD::createKeypoints({ImageRef(8, 8)}, grey, nullptr, nullptr, 65535, CVD::keypoint_kind::kPlanar, 8, 0, &count,
                         out.data());
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(out[0].variance, 25e6f, 25e6f * 1e-3f);
}

TEST(PatchTransforms, AffineWarpSamplesAndCountsOutside)
{
    CVD::Image<unsigned short> source(ImageRef(12, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            source[ImageRef(x, y)] = static_cast<unsigned short>(10 * x + 100 * y);
    CVD::Image<unsigned short> patch(ImageRef(8, 8));
    const TooN::Matrix<2, 2, float> I = TooN::Identity;
    EXPECT_EQ(CVD::warpPatchAffine(source, I, TooN::makeVector(5.0f, 4.0f), ImageRef(4, 4), patch, 65535), 0);
    EXPECT_EQ(patch[ImageRef(0, 0)], source[ImageRef(1, 0)]);
    EXPECT_EQ(patch[ImageRef(7, 7)], source[ImageRef(8, 7)]);
    // Half a pixel right: the mean of the two, rounded down; an invalid pixel
    // below counts although its weight is 0.
    source[ImageRef(2, 1)] = 65535;
    CVD::warpPatchAffine(source, I, TooN::makeVector(5.5f, 4.0f), ImageRef(4, 4), patch, 65535);
    EXPECT_EQ(patch[ImageRef(1, 1)], (source[ImageRef(2, 1)] == 65535 ? 65535 : 0));
    EXPECT_EQ(patch[ImageRef(3, 1)], 45 + 100);
    EXPECT_EQ(patch[ImageRef(1, 0)], 65535);
    // A position exactly on the last column lies outside: one per row.
    EXPECT_EQ(CVD::warpPatchAffine(source, I, TooN::makeVector(8.0f, 4.0f), ImageRef(4, 4), patch, 65535), 8);
    EXPECT_TRUE(CVD::hasNoPixelEqualTo(CVD::SubImage<unsigned short>(), 0));
    EXPECT_FALSE(CVD::hasNoPixelEqualTo(patch, 65535));
}

TEST(PatchTransforms, TransformsBetweenCentresLevelsAndRotations)
{
    CVD::Transform2D shift;
    shift.t = TooN::makeVector(4.0f, -2.0f);
    const CVD::Homography2D H = CVD::centreTransform2D(shift, ImageRef(640, 480));
    const CVD::Homography2D half = CVD::rescaleTransform2D(H, 0, 1);
    EXPECT_NEAR(half[0][2], 2.0f, 1e-6f);
    EXPECT_NEAR(half[1][2], -1.0f, 1e-6f);
    const CVD::Homography2D identity = CVD::rescaleTransform2D(TooN::Identity, 3, 1);
    EXPECT_NEAR(TooN::norm_fro(identity - CVD::Homography2D(TooN::Identity)), 0.0f, 1e-6f);

    // A rotation about the centre keeps the centre where it is.
    CVD::Transform2D rotation;
    rotation.M = TooN::Data(0.0f, -1.0f, 1.0f, 0.0f);
    const CVD::Homography2D about = CVD::centreTransform2D(rotation, ImageRef(10, 6));
    EXPECT_EQ(about * TooN::makeVector(5.0f, 3.0f, 1.0f), TooN::makeVector(5.0f, 3.0f, 1.0f));

    const float c = std::cos(0.3f), s = std::sin(0.3f);
    CVD::Homography2D twice = TooN::Data(2 * c, -2 * s, 7.0f, 2 * s, 2 * c, 8.0f, 0.0f, 0.0f, 1.0f);
    const CVD::Transform2D rigid = CVD::orthonormaliseTransform2D(twice);
    EXPECT_NEAR(TooN::norm_fro(rigid.M - TooN::Matrix<2, 2, float>(TooN::Data(c, -s, s, c))), 0.0f, 1e-6f);
    EXPECT_EQ(rigid.t, TooN::makeVector(7.0f, 8.0f));

    float x = 0, y = 0;
    convertLevelPosition(3.0f, 5.0f, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1.25f, 2.25f));
    convertLevelPosition(1.25f, 2.25f, -1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(3.0f, 5.0f));
}

TEST(PatchTransforms, CentralDifferencesCopyTheBorder)
{
    auto image = imageOf<unsigned short>(4, 3, {0, 10, 30, 60, 1, 11, 31, 61, 5, 15, 35, 65});
    CVD::Image<TooN::Vector<2, short>> gradients(image.size());
    ASSERT_TRUE(CVD::computeCentralDepthDifferences(image, gradients));
    EXPECT_EQ(gradients[ImageRef(1, 1)], TooN::makeVector<short>(31 - 1, 15 - 10));
    // The corner copies component 0 from its right neighbour and component 1
    // from the pixel below it.
    EXPECT_EQ(gradients[ImageRef(0, 0)], TooN::makeVector<short>(30 - 0, 5 - 0));
    EXPECT_EQ(gradients[ImageRef(3, 2)][0], gradients[ImageRef(2, 2)][0]);
    CVD::Image<TooN::Vector<2, short>> other(ImageRef(3, 3));
    EXPECT_FALSE(CVD::computeCentralDepthDifferences(image, other));
}

// ---- the search on the analytic plane ----

struct SearchScene {
    std::shared_ptr<LinearCamera> model = camera();
    LinearCameraHelper helper{model};
    SimpleImagePyramid<unsigned short> reference, current;
    std::vector<Keypt> keypoints;

    SearchScene(float sx, float sy, int brightness)
    {
        helper.setFirstCachedLevel(0);
        renderPyramid(reference, 0.0f, 0.0f);
        renderPyramid(current, sx, sy, brightness);
        // Planar key points at level 1 on a grid, already followed (x, y set).
        std::vector<ImageRef> candidates;
        for (int y = 12; y < 50; y += 9)
            for (int x = 12; x < 70; x += 11)
                candidates.emplace_back(x, y);
        keypoints.resize(candidates.size());
        int count = 0;
        CVD::createKeypoints(candidates, reference.getImageAtLevel(1), nullptr, nullptr, 65535,
                             CVD::keypoint_kind::kPlanar, 8, 1, &count, keypoints.data());
        keypoints.resize(static_cast<std::size_t>(count));
        for (Keypt& k : keypoints) {
            k.x = static_cast<float>(k.referencePixel.x);
            k.y = static_cast<float>(k.referencePixel.y);
        }
    }

    void search(ThreadPool* pool, float maxResidual = 0.5f, const MotionPredictionData& motion = {})
    {
        CVD::findKeypointsParallel(keypoints.data(), static_cast<int>(keypoints.size()), 1, helper, motion,
                                   TooN::Identity, reference, current, 65535, maxResidual, false, allocator(), pool,
                                   nullptr);
    }
};

TEST(FindKeypoints, FollowsASubPixelShiftWithinATenthOfAPixel)
{
    // 1.2 and -0.8 level-0 pixels: 0.6 and -0.4 at the key points' level 1.
    SearchScene scene(1.2f, -0.8f, 0);
    ASSERT_GT(scene.keypoints.size(), 20u);
    scene.search(&sharedPool());
    for (const Keypt& k : scene.keypoints) {
        ASSERT_GE(k.x, 0.0f) << k.referencePixel;
        EXPECT_NEAR(k.x, k.referencePixel.x + 0.6f, 0.1f) << k.referencePixel;
        EXPECT_NEAR(k.y, k.referencePixel.y - 0.4f, 0.1f) << k.referencePixel;
        EXPECT_EQ(k.rejected, 0);
        // The normalised position is that of the found level-1 pixel.
        float nx = 0, ny = 0;
        scene.model->unprojectXYAtLevel(k.x, k.y, 1, nx, ny);
        EXPECT_NEAR(k.normalisedX, nx, 1e-6f);
        EXPECT_NEAR(k.normalisedY, ny, 1e-6f);
    }
}

TEST(EsmTranslationStep, BrightnessOffsetRoundsHalfAwayFromZero)
{
    CVD::Image<unsigned short> reference(ImageRef(8, 8)), current(ImageRef(8, 8));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reference[ImageRef(x, y)] = static_cast<unsigned short>(100 + 7 * x + 3 * y * y);
    CVD::Image<TooN::Vector<2, short>> gr(ImageRef(8, 8)), gc(ImageRef(8, 8));
    CVD::computeCentralDepthDifferences(reference, gr);
    for (int offset : {-10, 10}) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                current[ImageRef(x, y)] = static_cast<unsigned short>(reference[ImageRef(x, y)] + offset);
        CVD::computeCentralDepthDifferences(current, gc);
        Keypt k;
        float dx = 0, dy = 0, msr = 0;
        ASSERT_TRUE(CVD::esmTranslationStep(reference, current, gr, gc, k, dx, dy, msr));
        EXPECT_EQ(k.brightnessOffset, offset);
        EXPECT_EQ(msr, 100.0f) << "the first step still carries the unknown offset";
        // With the offset known the next step sees no residual and no shift.
        ASSERT_TRUE(CVD::esmTranslationStep(reference, current, gr, gc, k, dx, dy, msr));
        EXPECT_EQ(std::make_tuple(dx, dy, msr), std::make_tuple(0.0f, 0.0f, 0.0f));
    }
    // No texture across: no step.
    CVD::Image<TooN::Vector<2, short>> flat(ImageRef(8, 8), TooN::makeVector<short>(4, 0));
    Keypt k;
    float dx = 0, dy = 0, msr = 0;
    EXPECT_FALSE(CVD::esmTranslationStep(reference, reference, flat, flat, k, dx, dy, msr));
}

TEST(FindKeypoints, IdenticalFramesAndUniformBrightnessChanges)
{
    for (int brightness : {0, 10, -10}) {
        SearchScene scene(0.0f, 0.0f, brightness);
        // The first frame learns the offset; the next starts from it.
        scene.search(&sharedPool());
        scene.search(&sharedPool());
        for (const Keypt& k : scene.keypoints) {
            ASSERT_GE(k.x, 0.0f) << brightness << " " << k.referencePixel;
            if (brightness == 0) {
                EXPECT_EQ(std::make_tuple(k.x, k.y), std::make_tuple(float(k.referencePixel.x), float(k.referencePixel.y)));
                EXPECT_EQ(k.brightnessOffset, 0);
                EXPECT_EQ(k.residual, 0.0f);
                continue;
            }
            // Offset and shift are estimated in turn, not jointly: on this
            // strongly textured plane a patch whose gradients do not average
            // out can settle one grey level and a few hundredths of a pixel
            // off.
            EXPECT_NEAR(k.x, k.referencePixel.x, 0.1f);
            EXPECT_NEAR(k.y, k.referencePixel.y, 0.1f);
            EXPECT_NEAR(k.brightnessOffset, brightness, 1) << k.referencePixel;
        }
    }
}

TEST(FindKeypoints, TheTwoDimensionalMotionPredictsLargeShifts)
{
    // 7.2 level-0 pixels right: too far for two steps per level, found when
    // the motion input (a centred rotation of 0 and that translation at
    // level 0) moves the prediction there first.
    SearchScene scene(7.2f, -3.0f, 0);
    MotionPredictionData motion;
    motion.transform.t = TooN::makeVector(7.2f, -3.0f);
    motion.centred = true;
    motion.size = ImageRef(kWidth, kHeight);
    motion.level = 0;
    scene.search(&sharedPool(), 0.5f, motion);
    int found = 0;
    for (const Keypt& k : scene.keypoints) {
        if (k.x < 0.0f)
            continue; // shifted out of the image
        ++found;
        EXPECT_NEAR(k.x, k.referencePixel.x + 3.6f, 0.1f) << k.referencePixel;
        EXPECT_NEAR(k.y, k.referencePixel.y - 1.5f, 0.1f) << k.referencePixel;
        EXPECT_NEAR(k.predictedX, k.referencePixel.x + 3.6f, 1e-4f);
    }
    EXPECT_GT(found, static_cast<int>(scene.keypoints.size()) * 3 / 4);
    SearchScene unpredicted(7.2f, -3.0f, 0);
    unpredicted.search(&sharedPool());
    int near = 0;
    for (const Keypt& k : unpredicted.keypoints)
        near += k.x >= 0.0f && std::fabs(k.x - (k.referencePixel.x + 3.6f)) < 0.1f;
    EXPECT_LT(near, static_cast<int>(unpredicted.keypoints.size()) / 2);
}

TEST(FindKeypoints, TwoSearchesMayRunAtOnce)
{
    SearchScene first(1.2f, -0.8f, 0), second(-0.6f, 1.0f, 0);
    std::thread other([&second] {
        ThreadPool pool(3);
        for (int round = 0; round < 5; ++round)
            second.search(&pool);
    });
    for (int round = 0; round < 5; ++round)
        first.search(&sharedPool());
    other.join();
    for (const Keypt& k : first.keypoints) {
        EXPECT_NEAR(k.x, k.referencePixel.x + 0.6f, 0.1f);
        EXPECT_NEAR(k.y, k.referencePixel.y - 0.4f, 0.1f);
    }
    for (const Keypt& k : second.keypoints) {
        EXPECT_NEAR(k.x, k.referencePixel.x - 0.3f, 0.1f);
        EXPECT_NEAR(k.y, k.referencePixel.y + 0.5f, 0.1f);
    }
}

TEST(FindKeypoints, UnjudgeablePatchesAndEmptyListsAreSafe)
{
    CVD::findKeypointsParallel(nullptr, 0, 1, SearchScene(0, 0, 0).helper, MotionPredictionData{}, TooN::Identity,
                               SimpleImagePyramid<unsigned short>(), SimpleImagePyramid<unsigned short>(),
                               65535, 1.0f, false, allocator(), &sharedPool(), nullptr);

    // A variance of 0 cannot normalise the residual: the key point is
    // rejected instead of passing with an undefined residual.
    SearchScene scene(0.0f, 0.0f, 0);
    scene.keypoints.resize(2);
    scene.keypoints[0].variance = 0.0f;
    scene.search(nullptr, 0.92f);
    EXPECT_EQ(scene.keypoints[0].x, -1.0f);
    EXPECT_EQ(scene.keypoints[0].rejected, 1);
    EXPECT_GE(scene.keypoints[1].x, 0.0f);
}

TEST(PredictKeypoints, BoundsAndDepthAgreement)
{
    const auto model = camera();
    struct Case {
        float predictedDepth;
        unsigned short measured;
        bool kept;
    };
    // Measured 1000 where 1200 is predicted: 200 * 500 / 1000 = 100 > 80;
    // 1150 gives 75. Below 20 mm counts as no depth.
    const Case cases[] = {{1200.0f, 1000, false}, {1150.0f, 1000, true}, {1000.0f, 19, false}};
    for (const Case& c : cases) {
        Keypt q(0.0f, 0.0f, c.predictedDepth);
        q.level = 1;
        q.kind = CVD::keypoint_kind::kPoint;
        std::vector<Keypt*> list = {&q};
        CVD::Image<unsigned short> depth = flatDepth(ImageRef(80, 60), c.measured);
        CVD::predictKeypoints(list, TooN::Identity, CVD::Transform2D{}, *model, 1, ImageRef(80, 60), true, &depth, 1);
        EXPECT_EQ(q.x >= 0.0f, c.kept) << c.predictedDepth << " " << c.measured;
        EXPECT_EQ(q.repredicted, 1);
        EXPECT_NEAR(q.predictedX, 39.5f, 1e-4f);
    }
    // The last column is outside the 1.0001 margin.
    Keypt edge(79.0f, 30.0f, 1.0f);
    edge.level = 1;
    edge.kind = CVD::keypoint_kind::kPlanar;
    std::vector<Keypt*> list = {&edge};
    CVD::predictKeypoints(list, TooN::Identity, CVD::Transform2D{}, *model, 1, ImageRef(80, 60), true, nullptr, 1);
    EXPECT_EQ(edge.x, -1.0f);
    Keypt other(10.0f, 10.0f, 1.0f);
    other.level = 2;
    list = {&other};
    EXPECT_THROW(
        CVD::predictKeypoints(list, TooN::Identity, CVD::Transform2D{}, *model, 1, ImageRef(80, 60), true, nullptr, 1),
        GSInternalException);
}

} // namespace
