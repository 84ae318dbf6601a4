// The per-frame step prepares a frame's pyramids from half the camera
// image's size. What needs the camera size takes it from the frame itself:
// a key frame keeps the frame's own depth and colour. Generated sequences
// through the engine's per-frame step show that every reader still gets what
// it needs, and that tracking does at least as well as with a camera-size
// level.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "capture/FrameRecords.h"
#include "core/globals/GSGlobals.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "sensors/SensorProperties.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/KeyFrameRederivation.h"
#include "tracking/engine/LiveTrackingRig.h"

namespace {

synthetic::SyntheticSequenceOptions preparedReaderOptions(synthetic::NoiseLevel noise, int frames)
{
    synthetic::SyntheticSequenceOptions o;
    o.scene = synthetic::SceneKind::Room;
    o.frames = frames;
    o.noise = noise;
    o.threads = 2;
    return o;
}

engine::LiveTrackingRig preparedReaderRig()
{
    return engine::LiveTrackingRig(CVD::ImageRef(640, 480), CameraIntrinsics(525.0f, 525.0f, 319.5f, 239.5f), 2);
}

// The frame's depth as a key frame keeps it: limited to the sensor's
// fused-depth range.
CVD::Image<unsigned short> limitedToFusedRange(const CVD::Image<unsigned short>& depth)
{
    const int limit = GSGlobals::instance().sensorProperties().maxFusedDepthMm();
    CVD::Image<unsigned short> out(depth.size());
    for (int y = 0; y < depth.size().y; ++y)
        for (int x = 0; x < depth.size().x; ++x) {
            const unsigned short d = depth[CVD::ImageRef(x, y)];
            out[CVD::ImageRef(x, y)] = limit > 0 && d > limit ? 0 : d;
        }
    return out;
}

bool sameDepthPixels(const CVD::Image<unsigned short>& a, const CVD::Image<unsigned short>& b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            if (a[CVD::ImageRef(x, y)] != b[CVD::ImageRef(x, y)])
                return false;
    return true;
}

TEST(PreparedFrameReaders, KeyFramesKeepTheFramesOwnCameraSizeImagesAndTrackFromHalfIt)
{
    constexpr int kFrames = 12;
    const synthetic::SyntheticRenderer renderer(preparedReaderOptions(synthetic::NoiseLevel::Realistic, kFrames));
    engine::LiveTrackingRig rig = preparedReaderRig();
    const TooN::SE3<double> origin = renderer.path().cameraToWorld(renderer.frameTime(0));
    std::vector<CVD::Image<unsigned short>> depths;
    double sumSquares = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        depths.push_back(renderer.depthFrame(i));
        rig.step(engine::processedFrame(renderer.colourFrame(i), depths.back()));
        const PyramidResources& pyramids = rig.engine().pyramids;
        EXPECT_EQ(pyramids.greyLevels[1].size(), CVD::ImageRef()) << "no camera-size level";
        EXPECT_EQ(pyramids.depthLevels[1].size(), CVD::ImageRef());
        EXPECT_EQ(pyramids.depthLevels[2].size(), CVD::ImageRef(320, 240));
        if (i == 0)
            continue;
        ASSERT_EQ(rig.trackingStatus(), 1) << "not tracked well";
        const TooN::SE3<double> truth = origin.inverse() * renderer.path().cameraToWorld(renderer.frameTime(i));
        const TooN::SE3<double> error = truth.inverse() * engine::cameraToWorldMetres(rig.engine().currentPose);
        sumSquares += error.get_translation() * error.get_translation();
    }
    // 1.55 mm RMS with a camera-size level on this path, 0.67 mm without.
    EXPECT_LT(std::sqrt(sumSquares / (kFrames - 1)), 0.001);

    // The first key frame is made from frame 0: its depth of record is that
    // frame's own depth at the camera size, its pyramids start at half it.
    const std::vector<Quince*> keyFrames = rig.engine().keyFrameList();
    ASSERT_FALSE(keyFrames.empty());
    const Quince& first = *keyFrames.front();
    EXPECT_TRUE(sameDepthPixels(first.mDepth, limitedToFusedRange(depths.front())));
    EXPECT_EQ(first.mColor.size(), CVD::ImageRef(640, 480));
    EXPECT_EQ(first.mPackedDgm[1].size(), CVD::ImageRef());
    EXPECT_EQ(first.mPackedDgm[2].size(), CVD::ImageRef(320, 240));
}

// The key frame's depth at a level, as its packed texels hold it.
CVD::Image<unsigned short> keyFrameDepthAt(const Quince& keyFrame, int level)
{
    const CVD::Image<PackedDGM>& packed = keyFrame.mPackedDgm[std::size_t(level)];
    CVD::Image<unsigned short> depth(packed.size());
    if (packed.size().x > 0)
        CVD::extractPackedDepth(packed, depth);
    return depth;
}

// The share of a level's pixels whose depth differs between the frame's
// pyramids and the key frame.
double differingShare(const CVD::Image<unsigned short>& frame, const CVD::Image<unsigned short>& keyFrame)
{
    if (frame.size() != keyFrame.size() || frame.size().x == 0)
        return 1.0;
    long differing = 0;
    for (int y = 0; y < frame.size().y; ++y)
        for (int x = 0; x < frame.size().x; ++x)
            differing += frame[CVD::ImageRef(x, y)] != keyFrame[CVD::ImageRef(x, y)];
    return double(differing) / double(frame.size().x * frame.size().y);
}

// A camera held still over a noise-free view: each frame is aligned against
// the key frame made from the same image. With a camera-size level the key
// frame took that level as its first and made every coarser level its own
// way, unlike the frame's, and the pose crept 1.17 mm away within ten frames.
// Sharing the first level, half the camera size, left 0.78 mm: the key frame
// still halved its coarser levels to a rounded mean where the frame's rule
// truncates (and the frame halved depth beyond the range before cutting it
// off), so each coarser level stood some 0.4 mm farther in the key frame
// than in the frame (1.5 mm at 40 x 30). Both now make the same levels, byte
// for byte down to the first level small enough to have its holes filled
// (each side fills by its own limits), and the pose stays within 0.12 mm.
TEST(PreparedFrameReaders, StillCameraStaysWhereItIs)
{
    const synthetic::SyntheticRenderer renderer(preparedReaderOptions(synthetic::NoiseLevel::None, 1));
    engine::LiveTrackingRig rig = preparedReaderRig();
    const CVD::Image<CVD::Rgb<unsigned char>> colour = renderer.colourFrame(0);
    const CVD::Image<unsigned short> depth = renderer.depthFrame(0);
    rig.step(engine::processedFrame(colour, depth));
    const Quince& keyFrame = *rig.engine().keyFrameList().front();
    for (int level = 2; level <= 6; ++level)
        EXPECT_LE(differingShare(rig.engine().pyramids.depthLevels[std::size_t(level)],
                                 keyFrameDepthAt(keyFrame, level)),
                  level <= 4 ? 0.0 : 0.05)
            << "depth level " << level;

    double worst = 0.0;
    for (int i = 0; i < 10; ++i) {
        rig.step(engine::processedFrame(colour, depth));
        worst = std::max(worst,
                         TooN::norm(engine::cameraToWorldMetres(rig.engine().currentPose).get_translation()));
    }
    EXPECT_LT(worst, 0.0002);
}

// A key frame derived again from the depth it keeps (as after loading a
// scan) made its coarser levels by the rounded mean too: nearly every pixel
// of them differed from the frames tracked against it, each level farther.
// It now halves by the frames' rule from the same range-limited depth; only
// blocks across a depth step may differ (the frame makes its first level
// straight from the camera image, the key frame halves its stored level),
// and at the small levels the pixels each side's hole filling reaches.
TEST(PreparedFrameReaders, KeyFrameDerivedAgainHoldsTheFramesCoarseDepth)
{
    const synthetic::SyntheticRenderer renderer(preparedReaderOptions(synthetic::NoiseLevel::None, 1));
    engine::LiveTrackingRig rig = preparedReaderRig();
    rig.step(engine::processedFrame(renderer.colourFrame(0), renderer.depthFrame(0)));
    Quince& keyFrame = *rig.engine().keyFrameList().front();
    PyramidResources work;
    engine::rederiveKeyFrameImages(keyFrame, work, false, 1.0f);
    for (int level = 2; level <= 6; ++level)
        EXPECT_LT(differingShare(rig.engine().pyramids.depthLevels[std::size_t(level)],
                                 keyFrameDepthAt(keyFrame, level)),
                  level <= 4 ? 0.01 : 0.08)
            << "depth level " << level;
}

} // namespace
