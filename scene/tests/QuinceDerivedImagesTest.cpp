/*
 * Builds key frames from synthetic depth and grey pyramids and checks the packed images, flags,
 * hole counts and depths that buildDerivedImages leaves in a Quince. PreparedFrame renders the
 * input, inputsOf hands it over, and Rig supplies the camera, allocator and sensor and runs the
 * serial build. Other tests compare that build with one on a stack allocator or a thread pool,
 * take the planes through release, unpack and repack, and probe hole filling and refused inputs.
 * The last one replaces the warp between differing cameras by a hook, which it must clear again
 * because the hook refers to a local counter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/ThreadSafeBufferAllocator.h"
#include "core/globals/GSGlobals.h"
#include "scene/Quince.h"
#include "scene/TrackingHooks.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"

namespace {

using CVD::ImageRef;

// A prepared 640 x 480 frame: a plane tilted about the vertical axis with a
// 300 mm step in its right third and a rectangular hole, and a grey ramp.
struct PreparedFrame {
    // Sizes halve by shifting, so level 7 is 5 x 3, level 8 is 2 x 1 and level 9 is 1 x 0, without
    // any pixel.
    static constexpr int kLevels = 10;
    CVD::Image<unsigned short> depth[kLevels];
    CVD::Image<unsigned short> intensity[kLevels];
    CVD::Image<unsigned short> depthOfRecord;
    CVD::Image<CVD::Rgb<unsigned char>> colour;

    // Levels below firstLevel stay empty images. holeFraction100 is the percentage of rows,
    // counted from the top, that get no depth.
    explicit PreparedFrame(int firstLevel = 0, int holeFraction100 = 0)
    {
        const ImageRef full(640, 480);
        for (int l = firstLevel; l < kLevels; ++l) {
            const ImageRef size(full.x >> l, full.y >> l);
            depth[l] = CVD::Image<unsigned short>(size);
            intensity[l] = CVD::Image<unsigned short>(size);
            for (int y = 0; y < size.y; ++y) {
                for (int x = 0; x < size.x; ++x) {
                    // Each level is rendered from the same formula at its own pixel centres, not
                    // reduced from the finer one, so the hole and the step keep their place at
                    // every size.
                    const float u = (x + 0.5f) / size.x;
                    const float v = (y + 0.5f) / size.y;
                    // Depth runs from 1500 to 1900 across the image, and the step lifts the right
                    // third to at most 2200. The tests below use these two ends as bounds for the
                    // mean and focus depth.
                    unsigned short d = static_cast<unsigned short>(1500.0f + 400.0f * u);
                    if (u > 0.66f)
                        d = static_cast<unsigned short>(d + 300);
                    // Holes are written after the step so that zero, the mark for no depth, is
                    // what remains.
                    if (u > 0.3f && u < 0.4f && v > 0.3f && v < 0.5f)
                        d = 0;  // a hole
                    if (holeFraction100 > 0 && v * 100.0f < holeFraction100)
                        d = 0;
                    depth[l][ImageRef(x, y)] = d;
                    intensity[l][ImageRef(x, y)] = static_cast<unsigned short>(40 + (x * 3 + y) % 200);
                }
            }
        }
        // The record has the size of level 1. When that level was left empty, makeHalf renders it
        // through a second PreparedFrame that starts at level 1; that one has the level, so the
        // recursion ends there. copyOf gives the record its own pixels, so a later edit of
        // depth[1] does not reach it.
        depthOfRecord = copyOf(depth[1].size().x ? depth[1] : makeHalf(holeFraction100));
        colour = CVD::Image<CVD::Rgb<unsigned char>>(ImageRef(320, 240), CVD::Rgb<unsigned char>{10, 20, 30});
    }

    static CVD::Image<unsigned short> copyOf(const CVD::Image<unsigned short>& image)
    {
        CVD::Image<unsigned short> copy(image.size());
        for (int y = 0; y < image.size().y; ++y)
            for (int x = 0; x < image.size().x; ++x)
                copy[ImageRef(x, y)] = image[ImageRef(x, y)];
        return copy;
    }
    static CVD::Image<unsigned short> makeHalf(int holeFraction100)
    {
        PreparedFrame full(1, holeFraction100);
        return full.depth[1];
    }
};

// The result refers to the frame's images and to the record, so both must outlive the build. A
// null record means that none is supplied. With the default count, levels 0 to 7 of the ten are
// used.
Quince::DerivedImageInputs inputsOf(PreparedFrame& frame, const CVD::Image<unsigned short>* record, int levelCount = 8)
{
    Quince::DerivedImageInputs in;
    in.intensity = frame.intensity;
    in.depth = frame.depth;
    in.colour = &frame.colour;
    in.depthOfRecord = record;
    in.levelCount = levelCount;
    return in;
}

struct Rig {
    // The helper is made from this camera, so the camera has to be declared first.
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    ThreadSafeBufferAllocator allocator;

    void build(Quince& q, PreparedFrame& frame, const CVD::Image<unsigned short>* record, int levelCount = 8,
               std::shared_ptr<BasicCamera> keyCamera = nullptr)
    {
        // Without a key camera, the key frame and the source share one camera and no warp is
        // needed. The null at the end means no pool: this is the serial build the others are
        // compared with.
        q.buildDerivedImages(inputsOf(frame, record, levelCount), TooN::SIM3<double>(),
                             keyCamera ? keyCamera : camera, helper, camera,
                             KeyFrameScore{10.0f, 2.0f, 0, 0, 0}, allocator, sensor, nullptr);
    }
};

// Scratch comes from the caller's allocator and goes back in stack order: a
// stack allocator ends empty, and a second key frame equals the first.
TEST(QuinceDerivedImages, ScratchGoesBackToAStackAllocatorInOrder)
{
    Rig rig;
    PreparedFrame frame;
    PerThreadStackBufferAllocator stack;
    stack.reserve(32u << 20);
    const Quince::DerivedImageInputs in = inputsOf(frame, &frame.depthOfRecord);
    Quince fromStack{TooN::SIM3<double>()};
    fromStack.buildDerivedImages(in, TooN::SIM3<double>(), rig.camera, rig.helper, rig.camera,
                                 KeyFrameScore{10.0f, 2.0f, 0, 0, 0}, stack, rig.sensor, nullptr);
    // A buffer still counted in a chunk after the build would be scratch that was not given back.
    for (const BufferStack* chunk : stack.chunks())
        EXPECT_EQ(chunk->bufferCount(), 0u);
    Quince fromHeap{TooN::SIM3<double>()};
    rig.build(fromHeap, frame, &frame.depthOfRecord);
    for (int level = 1; level < 8; ++level) {
        const auto& a = fromStack.mPackedDgm[level];
        const auto& b = fromHeap.mPackedDgm[level];
        ASSERT_EQ(a.size(), b.size()) << level;
        // The packed texels are compared byte by byte, so the kind of allocator must not influence
        // even one bit.
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(PackedDGM) * a.size().x * a.size().y), 0) << level;
    }
    EXPECT_EQ(fromStack.mMeanDepth, fromHeap.mMeanDepth);
}

// A key frame built on a pool (striped kernels, intensity and depth sides at
// the same time) gives the serial result at every level, for a frame with
// holes and a depth step.
TEST(QuinceDerivedImages, AKeyFrameBuiltOnAPoolEqualsTheSerialOne)
{
    Rig rig;
    PreparedFrame frame(0, 20);
    Quince serial{TooN::SIM3<double>()};
    rig.build(serial, frame, &frame.depthOfRecord);

    GSGlobals& globals = GSGlobals::instance();
    const int workers = globals.mNumWorkerThreads;
    // The worker count is global state, set here to match the pool of two. It is put back right
    // after the build and before the assertions, since a failing ASSERT leaves the test at once
    // and would carry the value into later tests.
    globals.mNumWorkerThreads = 2;
    ThreadPool pool(2);
    Quince striped{TooN::SIM3<double>()};
    const Quince::DerivedImageInputs in = inputsOf(frame, &frame.depthOfRecord);
    striped.buildDerivedImages(in, TooN::SIM3<double>(), rig.camera, rig.helper, rig.camera,
                               KeyFrameScore{10.0f, 2.0f, 0, 0, 0}, rig.allocator, rig.sensor, &pool);
    globals.mNumWorkerThreads = workers;

    for (int level = 1; level < 8; ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(striped.mPackedDgm[level].size(), serial.mPackedDgm[level].size());
        ASSERT_EQ(striped.mPackedGg[level].size(), serial.mPackedGg[level].size());
        const std::size_t texels = std::size_t(serial.mPackedDgm[level].size().x) * serial.mPackedDgm[level].size().y;
        // Comparing zero bytes succeeds trivially, so an empty level must fail here first.
        ASSERT_GT(texels, 0u);
        EXPECT_EQ(std::memcmp(striped.mPackedDgm[level].data(), serial.mPackedDgm[level].data(),
                              texels * sizeof(PackedDGM)),
                  0);
        EXPECT_EQ(
            std::memcmp(striped.mPackedGg[level].data(), serial.mPackedGg[level].data(), texels * sizeof(PackedGG)),
            0);
        EXPECT_EQ(striped.mInvalidCount[level], serial.mInvalidCount[level]);
    }
    EXPECT_EQ(striped.mMeanDepth, serial.mMeanDepth);
}

TEST(QuinceDerivedImages, BuildsEveryLevelOfANewKeyFrame)
{
    Rig rig;
    PreparedFrame frame;
    Quince q{TooN::SIM3<double>()};
    rig.build(q, frame, &frame.depthOfRecord);

    for (int l = 0; l < 8; ++l) {
        SCOPED_TRACE(l);
        const ImageRef size(640 >> l, 480 >> l);
        EXPECT_TRUE(q.mLevelBuilt[l]);
        EXPECT_EQ(q.packedDgmSize(l), size);
        EXPECT_EQ(q.packedGgSize(l), size);
        EXPECT_EQ(q.mMaskPyramid[l].size(), size);
        // A new key frame keeps only the packed form and the flags.
        EXPECT_EQ(q.mDepthPyramid[l].size(), ImageRef());
        EXPECT_GE(q.mInvalidFraction[l], 0.0f);
        EXPECT_LT(q.mInvalidFraction[l], 0.5f);
        // The fraction is the count of invalid pixels over all pixels of the level, so the two
        // must agree.
        EXPECT_NEAR(q.mInvalidFraction[l], static_cast<float>(q.mInvalidCount[l]) / (size.x * size.y), 1e-6);
    }
    // The hole covers 2 % of the finest level.
    EXPECT_NEAR(q.mInvalidFraction[0], 0.02f, 0.005f);
    EXPECT_EQ(q.mScore.score, 10.0f);
    // The bounds are the smallest and largest depth of the rendered scene. Holes counted as depth
    // 0 would pull the mean down.
    EXPECT_GT(q.mMeanDepth, 1500.0f);
    EXPECT_LT(q.mMeanDepth, 2200.0f);
    EXPECT_EQ(q.mScore.meanDepth, q.mMeanDepth);
    EXPECT_GT(q.mFocusDepth, 1500.0f);
    EXPECT_LT(q.mFocusDepth, 2200.0f);
    EXPECT_EQ(q.mDepth.size(), ImageRef(320, 240));
    EXPECT_EQ(q.mColor.size(), ImageRef(320, 240));
    EXPECT_EQ(q.mArDepth.size(), ImageRef(640 >> q.mArLevel, 480 >> q.mArLevel));
    EXPECT_FALSE(q.mCoarseDepth.size() == ImageRef());
    EXPECT_TRUE(q.mArMeshDirty);
    // Depth texels carry the input depth where it is valid and off the step.
    const PackedDGM texel = q.mPackedDgm[0][ImageRef(100, 100)];
    EXPECT_EQ(texel.depth, frame.depth[0][ImageRef(100, 100)]);
    EXPECT_EQ(texel.invalidGradientFlag, 0);
    // Pixel (224, 192) lies at u = 0.35, v = 0.40, the middle of the hole, which level 0 must keep
    // unfilled and flagged.
    EXPECT_EQ(q.mPackedDgm[0][ImageRef(224, 192)].depth, 0);  // inside the hole
    EXPECT_EQ(q.mPackedDgm[0][ImageRef(224, 192)].invalidGradientFlag, 1);
}

TEST(QuinceDerivedImages, FirstLevelTwoLeavesFinerLevelsUnbuilt)
{
    Rig rig;
    // Levels 0 and 1 are empty in this frame; the half-size depth can only come from the separate
    // record.
    PreparedFrame frame(2);
    CVD::Image<unsigned short> record = PreparedFrame::makeHalf(0);
    Quince q{TooN::SIM3<double>()};
    rig.build(q, frame, &record);
    EXPECT_FALSE(q.mLevelBuilt[0]);
    EXPECT_FALSE(q.mLevelBuilt[1]);
    // An unbuilt level counts as wholly invalid, although its count below is taken from the record
    // and is far smaller.
    EXPECT_FLOAT_EQ(q.mInvalidFraction[1], 1.0f);
    EXPECT_TRUE(q.mLevelBuilt[2]);
    int zeros = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            zeros += record[ImageRef(x, y)] == 0;
    // The hole covers 32 columns and 48 rows of the record, so 1536 zeros are expected.
    EXPECT_EQ(q.mInvalidCount[1], zeros);
    EXPECT_GT(zeros, 0);
}

TEST(QuinceDerivedImages, UnpackAfterReleaseRestoresPlanesAndRebuildKeepsThem)
{
    Rig rig;
    PreparedFrame frame;
    Quince q{TooN::SIM3<double>()};
    rig.build(q, frame, &frame.depthOfRecord);
    q.unpackPyramidLevels();
    // Deep copies are needed, because the originals are released and unpacked anew below.
    const CVD::Image<unsigned short> depth3 = PreparedFrame::copyOf(q.mDepthPyramid[3]);
    const CVD::Image<unsigned short> intensity2 = PreparedFrame::copyOf(q.mIntensityPyramid[2]);
    // Level 2 is 160 x 120, hence the length of both copies.
    std::vector<PackedDGM> dgm(q.mPackedDgm[2].data(), q.mPackedDgm[2].data() + 160 * 120);
    std::vector<PackedGG> gg(q.mPackedGg[2].data(), q.mPackedGg[2].data() + 160 * 120);

    // The argument names the one level whose unpacked planes are kept.
    q.releasePyramidLevels(3);
    for (int l = 0; l < 8; ++l) {
        EXPECT_EQ(q.mDepthPyramid[l].size().x > 0, l == 3);
        EXPECT_EQ(q.mWeightPyramid[l].size().x > 0, l == 3);
        EXPECT_EQ(q.mIntensityGradientPyramid[l].size().x > 0, l == 3);
        EXPECT_GT(q.mMaskPyramid[l].size().x, 0);  // flags survive release
    }
    q.releaseAllPyramidLevels();
    q.unpackPyramidLevels();
    // Repacking reads the unpacked planes, so unpacking must come first. The result has to match
    // the saved texels byte for byte: a round trip may lose nothing, or repeated release and
    // unpack would make the key frame drift.
    q.buildPackedPyramids();
    EXPECT_EQ(std::memcmp(q.mPackedDgm[2].data(), dgm.data(), dgm.size() * sizeof(PackedDGM)), 0);
    EXPECT_EQ(std::memcmp(q.mPackedGg[2].data(), gg.data(), gg.size() * sizeof(PackedGG)), 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(q.mDepthPyramid[3][ImageRef(x, y)], depth3[ImageRef(x, y)]);
    EXPECT_EQ(q.mIntensityPyramid[2][ImageRef(17, 9)], intensity2[ImageRef(17, 9)]);

    // A level without weights keeps its grey texels while depth is repacked.
    q.mWeightPyramid[4].assignShared(nullptr);
    q.mDepthPyramid[4][ImageRef(5, 5)] = 1234;
    // Taken by value before the repack, this is what the grey texel must still be, although its
    // intensity is changed on the next line.
    const PackedGG before = q.mPackedGg[4][ImageRef(5, 5)];
    q.mIntensityPyramid[4][ImageRef(5, 5)] = 77;
    q.buildPackedPyramids();
    EXPECT_EQ(q.mPackedDgm[4][ImageRef(5, 5)].depth, 1234);
    EXPECT_EQ(q.mPackedGg[4][ImageRef(5, 5)], before);

    // Rebuilding a built key frame keeps its unpacked pyramids.
    rig.build(q, frame, &frame.depthOfRecord);
    // A new key frame ends its build with empty depth planes. This one had them unpacked, so the
    // build must bring them back at full size.
    EXPECT_EQ(q.mDepthPyramid[2].size(), ImageRef(160, 120));
}

TEST(QuinceDerivedImages, CoarseLevelsAreHoleFilledOnlyBelowFortyPercentInvalid)
{
    // Level 4 (40 x 30 = 1200 px) follows level 3; with 39 % invalid at level
    // 3 its holes are filled up to the sensor's limit, with 41 % they stay.
    for (const auto& [percent, filled] : {std::pair{39, true}, std::pair{41, false}}) {
        SCOPED_TRACE(percent);
        Rig rig;
        PreparedFrame frame(0, percent);
        Quince q{TooN::SIM3<double>()};
        rig.build(q, frame, &frame.depthOfRecord);
        // The rendered hole share at level 3 is 23 full rows plus 56 pixels of the rectangle, 1896
        // of 4800 or 39.5 %, for the first case, and 25 rows plus 40 pixels, 42.5 %, for the
        // second. This makes sure each case lies on its side of the limit before level 4 is
        // judged.
        ASSERT_EQ(q.mInvalidFraction[3] < 0.4f, filled);
        // The holes of the input at level 4 are the baseline: filling must leave fewer than these.
        const int inputHoles4 = [&] {
            int n = 0;
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 40; ++x)
                    n += frame.depth[4][ImageRef(x, y)] == 0;
            return n;
        }();
        if (filled)
            EXPECT_LT(q.mInvalidCount[4], inputHoles4);
        else
            EXPECT_GE(q.mInvalidCount[4], inputHoles4 - 40);
    }
}

TEST(QuinceDerivedImages, RefusesBadInputs)
{
    Rig rig;
    PreparedFrame frame;
    Quince q{TooN::SIM3<double>()};
    // No depth of record and none kept.
    EXPECT_THROW(rig.build(q, frame, nullptr), GSInternalException);
    // No level with pixels.
    EXPECT_THROW(rig.build(q, frame, &frame.depthOfRecord, 0), GSInternalException);
    // Level 7 (5 x 3) cannot have its border flags carried before level 8.
    EXPECT_THROW(rig.build(q, frame, &frame.depthOfRecord, 9), GSInternalException);
    // Depth of record of the wrong size.
    CVD::Image<unsigned short> wrong(ImageRef(160, 120), 1000);
    EXPECT_THROW(rig.build(q, frame, &wrong), GSInternalException);
    // First level of 20 pixels or fewer.
    PreparedFrame tiny(8);
    EXPECT_THROW(rig.build(q, tiny, &frame.depthOfRecord), GSInternalException);
    // Depth and intensity of different sizes.
    PreparedFrame mismatched;
    // Only the depth is replaced, so level 0 has 320 x 240 depth beside 640 x 480 intensity.
    mismatched.depth[0] = CVD::Image<unsigned short>(ImageRef(320, 240), 1000);
    EXPECT_THROW(rig.build(q, mismatched, &frame.depthOfRecord), GSInternalException);
}

TEST(QuinceDerivedImages, DifferentCamerasGoThroughTheWarpHook)
{
    Rig rig;
    PreparedFrame frame;
    // Only the vertical centre differs, by about 0.032 pixels. The near camera below differs by
    // 0.02, so the two values bracket the threshold for warping.
    auto keyCamera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.53163f});
    int calls = 0;
    scene_hooks::setWarpRgbdToView([&](const TooN::SIM3<double>&, const scene_hooks::RgbdViewImages& source,
                                       const CVD::SubImage<unsigned short>&,
                                       const CVD::SubImage<TooN::Vector<2, float>>&, const BasicCamera&,
                                       ImageRef size, float, KeyFrameImageSet& target, int, ThreadPool*) {
        ++calls;
        // The allocator's image set: weights and flag image one row taller.
        EXPECT_EQ(target.outsideMask.size(), ImageRef(size.x, size.y + 1));
        EXPECT_EQ(target.keyIntensity.size(), size);
        for (int y = 0; y < size.y; ++y) {
            for (int x = 0; x < size.x; ++x) {
                const ImageRef p(x, y);
                target.depth[p] = (*source.depth)[p];
                target.keyIntensity[p] = (*source.intensity)[p];
                target.intensity[p] = 200;  // the warped weights
                target.masks[p] = (*source.flags)[p];
                target.outsideMask[p] = x < 10 ? 1 : 0;  // nothing landed in the first columns
            }
        }
    });
    Quince q{TooN::SIM3<double>()};
    rig.build(q, frame, &frame.depthOfRecord, 8, keyCamera);
    EXPECT_EQ(calls, 1);
    // In an unreached column the weight of 200 written by the hook must give way to 0, and the
    // grey value to the marker 0xFFFF. Column 100 was reached and keeps its 200.
    EXPECT_EQ(q.mPackedGg[0][ImageRef(5, 100)].grey, 0xFFFF);
    EXPECT_EQ(q.mPackedGg[0][ImageRef(5, 100)].weight, 0);
    EXPECT_EQ(q.mPackedGg[0][ImageRef(100, 100)].weight, 200);

    // Intrinsics that differ by less than the threshold are copied, not warped.
    auto nearCamera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.52f});
    Quince same{TooN::SIM3<double>()};
    rig.build(same, frame, &frame.depthOfRecord, 8, nearCamera);
    // The count still at 1 proves that the second build did not call the hook.
    EXPECT_EQ(calls, 1);

    // With the hook cleared, a build whose cameras differ has no way to warp and must throw, not
    // fall back to copying.
    scene_hooks::setWarpRgbdToView({});
    Quince unset{TooN::SIM3<double>()};
    EXPECT_THROW(rig.build(unset, frame, &frame.depthOfRecord, 8, keyCamera), GSInternalException);
}

} // namespace
