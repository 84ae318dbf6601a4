// Key frames fill the alignment's records; these cases check that what a key
// frame hands over is what the alignment's level builders read, including the
// packed texel layout both sides decode.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <TooN/sim3.h>

#include "core/ThreadSafeBufferAllocator.h"
#include "scene/Quince.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "tracking/align/PyramidAlignment.h"

namespace {

using CVD::ImageRef;

// A key frame of a textured wall 1.5 m away seen by a 640 x 480 camera,
// levels 0 to 5, with the depth varying a little so depth and grey differ.
struct WallKeyFrame {
    std::shared_ptr<BasicCamera> camera =
        std::make_shared<LinearCamera>(ImageRef(640, 480), std::vector<float>{525.0f, 525.0f, 319.5f, 239.5f});
    std::shared_ptr<BasicCameraHelper> helper = std::make_shared<LinearCameraHelper>(camera);
    std::shared_ptr<SensorProperties> sensor{createSensorProperties(0)};
    ThreadSafeBufferAllocator allocator;
    CVD::Image<unsigned short> depth[6];
    CVD::Image<unsigned short> intensity[6];
    CVD::Image<unsigned short> record;
    Quince q{TooN::SIM3<double>()};

    WallKeyFrame()
    {
        for (int l = 0; l < 6; ++l) {
            const ImageRef size(640 >> l, 480 >> l);
            depth[l] = CVD::Image<unsigned short>(size);
            intensity[l] = CVD::Image<unsigned short>(size);
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    depth[l][ImageRef(x, y)] = static_cast<unsigned short>(1500 + ((x << l) / 16));
                    intensity[l][ImageRef(x, y)] = static_cast<unsigned short>((x * 7 + y * 3) % 250);
                }
        }
        record = depth[1];
        Quince::DerivedImageInputs in;
        in.intensity = intensity;
        in.depth = depth;
        in.depthOfRecord = &record;
        in.levelCount = 6;
        FrameDepthStats score;
        score.score = 3000.0f;
        q.buildDerivedImages(in, TooN::SIM3<double>(), camera, helper, camera, score, allocator, sensor, nullptr);
    }
};

template <typename T>
void expectSamePixels(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, const char* what)
{
    ASSERT_EQ(a.size(), b.size()) << what;
    int differing = 0;
    for (int y = 0; y < a.size().y; ++y)
        for (int x = 0; x < a.size().x; ++x)
            differing += a[ImageRef(x, y)] != b[ImageRef(x, y)] ? 1 : 0;
    EXPECT_EQ(differing, 0) << what;
}

TEST(KeyFrameViews, SampledSideReadsTheKeyFramesPackedLevels)
{
    WallKeyFrame frame;
    const MovingLevel level = rgbdAlign::buildMovingLevel(frame.q.alignmentReference(), 2);
    ASSERT_TRUE(level.isPacked());
    EXPECT_EQ(level.packedDgm.data(), frame.q.mPackedDgm[2].data());
    EXPECT_EQ(level.packedGg.data(), frame.q.mPackedGg[2].data());
    EXPECT_EQ(level.size(), ImageRef(160, 120));
    EXPECT_EQ(level.cameraHelper, frame.helper.get());
    EXPECT_EQ(level.sensorProperties, frame.sensor.get());
    EXPECT_EQ(level.stats.score, 3000.0f);
    EXPECT_EQ(level.weightingDepth, frame.q.mFocusDepth);
}

TEST(KeyFrameViews, WarpedSideUnpacksAsTheKeyFrameDoes)
{
    WallKeyFrame frame;
    Quince& q = frame.q;
    const int l = 2;
    // Packed form: the level builder decodes the texels into scratch images.
    const ReferencePyramidSet packed = q.alignmentTarget();
    ASSERT_TRUE(packed.hasPackedLevels());
    const ImageRef size = q.mPackedDgm[l].size();
    CVD::Image<TooN::Vector<2, float>> unprojection(rgbdAlign::levelSize(*frame.helper, l));
    CVD::Image<unsigned short> intensity(size), depth(size);
    CVD::Image<unsigned char> bytes(size);
    CVD::SubImage<TooN::Vector<2, float>> u = unprojection;
    CVD::SubImage<unsigned short> i = intensity, d = depth;
    CVD::SubImage<unsigned char> b = bytes;
    const ReferenceLevel fromPacked = rgbdAlign::buildReferenceLevel(packed, l, &u, &i, &d, &b);
    EXPECT_EQ(fromPacked.invalidDepthCount, q.mInvalidCount[l]);
    EXPECT_EQ(fromPacked.sensorProperties, frame.sensor.get());

    // The key frame's own unpacking must give the same planes, which the
    // unpacked form then hands over without copying.
    q.unpackPyramidLevels();
    const ReferencePyramidSet planes = q.alignmentTarget();
    ASSERT_FALSE(planes.hasPackedLevels());
    const ReferenceLevel fromPlanes = rgbdAlign::buildReferenceLevel(planes, l, &u, nullptr, nullptr, nullptr);
    EXPECT_EQ(fromPlanes.depth.data(), q.mDepthPyramid[l].data());
    EXPECT_EQ(fromPlanes.intensity.data(), q.mIntensityPyramid[l].data());
    EXPECT_EQ(fromPlanes.weight.data(), q.mWeightPyramid[l].data());
    expectSamePixels(fromPacked.depth, fromPlanes.depth, "depth");
    expectSamePixels(fromPacked.intensity, fromPlanes.intensity, "intensity");
    expectSamePixels(fromPacked.weight, fromPlanes.weight, "weight");
}

} // namespace
