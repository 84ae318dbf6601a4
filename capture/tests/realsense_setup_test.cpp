#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

#include "capture/SensorSetUp.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "drivers/CameraDriverRegistry.h"
#include "platform/AprilTags.h"
#include "testsupport/TempDir.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "testsupport/synthetic/SyntheticTags.h"

using namespace capture_test;

namespace {

// The engine's globals as a RealSense set-up finds them at start.
void initialiseGlobalsForRealsense()
{
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    GSGlobals::destroyInstance();
    GpuCapabilities::instance().probed = true;
    GpuCapabilities::instance().hasDepthTextures = true;
    GSGlobals::instance().initialise();
    GSGlobals::instance().mNumWorkerThreads = 4;
}

cameraDrivers::RealsenseParams playbackParams()
{
    cameraDrivers::RealsenseParams params;
    params.streams.filterDepth = false;
    params.colorSize = {1280, 720};
    params.depthSize = {848, 480};
    return params;
}

} // namespace

// The playback camera reached through the registry, set up the way a
// RealSense camera is.
TEST(RealsenseSetUp, PlaybackCameraReportsItsStagesAndDeliversToThePipeline)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    initialiseGlobalsForRealsense();
    cameraDrivers::RealsenseParams params = playbackParams();
    std::vector<std::int32_t> stages;
    ThreadPool pool(4);
    {
        SensorCapture capture;
        setUpRealsenseDriver(capture, params, nullptr, [&stages](std::int32_t stage) { stages.push_back(stage); });
        // The set-up's own stages in order; the driver adds 1 and 2 while it connects.
        std::vector<std::int32_t> ownStages;
        for (std::int32_t stage : stages)
            if (stage == 0 || stage == 3 || stage == 4)
                ownStages.push_back(stage);
        EXPECT_EQ(ownStages, (std::vector<std::int32_t>{0, 3, 4}));
        EXPECT_EQ(stages.front(), 0);
        EXPECT_EQ(stages.back(), 4);
        ASSERT_TRUE(capture.driver && capture.pipeline);
        const int sensorUid = capture.driver->sensorUID();
        EXPECT_TRUE(sensorUid == 16 || sensorUid == 23) << sensorUid;
        EXPECT_EQ(int(GSGlobals::instance().sensorProperties().sensorUid()), sensorUid);
        EXPECT_TRUE(dynamic_cast<RealsensePostGrabProcessor*>(capture.pipeline->processor().get()));

        const std::size_t before = stages.size();
        ASSERT_TRUE(capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()));
        ASSERT_GT(stages.size(), before);
        EXPECT_EQ(stages[before], 5) << "reported before the driver starts streaming";
        // Raw frames go through the RealSense post-grab processing: depth
        // registered into the colour camera at half the calibration size (the
        // calibration keeps the colour camera at twice its reference size).
        // The sequence's colour camera (f 910 at 1280 x 720) sits 15 mm to
        // the left of its depth camera (f 425 at 848 x 480): every registered
        // depth, carried back into the depth camera, meets the raw depth there.
        CapturedFrame frame;
        capture.fetchFrame(pool, frame);
        ASSERT_TRUE(frame.mRgbd && frame.mRawFrame);
        const cameraDrivers::RGBDImage& rgbd = *frame.mRgbd;
        const CVD::ImageRef out = targetSizeFromCalibration(*capture.pipeline->calibration(), 2);
        EXPECT_EQ(out.x * 720, out.y * 1280);
        EXPECT_EQ(rgbd.mColor.size(), out);
        ASSERT_EQ(rgbd.mDepth.size(), out);
        const double s = out.x / 1280.0;
        const double f = 910.0 * s;
        const double cx = 640.0 * s - 0.5;
        const double cy = 360.0 * s - 0.5;
        EXPECT_TRUE(rgbd.mMetadata.mDepthRegistered);
        const cameraDrivers::RawDriverFrame& raw = *frame.mRawFrame;
        ASSERT_EQ(raw.depthSize, CVD::ImageRef(848, 480));
        const auto* rawDepth = reinterpret_cast<const unsigned short*>(raw.depthData.data());
        int covered = 0;
        int agreeing = 0;
        for (int v = 0; v < out.y; v += 2) {
            for (int u = 0; u < out.x; u += 2) {
                const double d = rgbd.mDepth[CVD::ImageRef(u, v)];
                if (d == 0)
                    continue;
                ++covered;
                const double x = (u - cx) / f * d + 15.0;
                const double y = (v - cy) / f * d;
                const int ud = int(425.0 * x / d + 423.5 + 0.5);
                const int vd = int(425.0 * y / d + 239.5 + 0.5);
                if (ud < 0 || vd < 0 || ud >= 848 || vd >= 480)
                    continue;
                const double measured = rawDepth[vd * 848 + ud];
                agreeing += measured > 0 && std::abs(measured - d) <= 0.02 * d;
            }
        }
        EXPECT_GT(covered, out.x * out.y / 4 / 2);
        EXPECT_GT(agreeing, covered * 9 / 10) << covered;
        capture.stop();
    }
    GSGlobals::destroyInstance();
}

// A tag in view of the playback camera is found in the high-resolution
// colour image: the camera's own colour model needs no remapping, so the
// frame carries the plain scaling from the depth geometry to the colour
// image, and the full-size image registers through it.
TEST(RealsenseSetUp, PlaybackHighResolutionColourIsRegisteredAndShowsItsTag)
{
    testsupport::TempDir temp;
    const std::filesystem::path folder(temp.path());
    synthetic::SyntheticSequenceOptions options = synthetic::playbackCameraDefaults();
    options.scene = synthetic::SceneKind::Studio;
    options.frames = 3;
    options.threads = 2;
    synthetic::generateSyntheticSequence(folder / "plain", options);
    const AprilTags::TagCodes family = AprilTags::tagCodes36h11();
    const int tagId = 17;
    // 8 cells of 20 pixels: 160 pixels wide in the 1280-pixel colour image.
    const TooN::Vector<2, float> centre =
        synthetic::copySequenceWithTag36(folder / "plain", folder / "tagged", family.codes[tagId],
                                         CVD::ImageRef(500, 260), 20);
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", (folder / "tagged").c_str(), 1), 0);
    initialiseGlobalsForRealsense();
    cameraDrivers::RealsenseParams params = playbackParams();
    ThreadPool pool(4);
    {
        SensorCapture capture;
        setUpRealsenseDriver(capture, params, nullptr, [](std::int32_t) {});
        ASSERT_TRUE(capture.driver && capture.pipeline);
        ASSERT_TRUE(capture.startDriverCapture(std::make_shared<sensors::ImuHistoryMap>()));
        CapturedFrame frame;
        capture.fetchFrame(pool, frame);
        ASSERT_TRUE(frame.hasHighResColour());
        EXPECT_TRUE(frame.highResRegistrationUsable());
        CVD::Image<unsigned short> grey;
        ASSERT_NO_THROW(ASSERT_TRUE(frame.getHighResGreyImage(grey, 1, &pool)));
        capture.stop();

        CVD::Image<unsigned char> bytes(grey.size());
        for (int y = 0; y < grey.size().y; ++y)
            for (int x = 0; x < grey.size().x; ++x)
                bytes[CVD::ImageRef(x, y)] = static_cast<unsigned char>(grey[CVD::ImageRef(x, y)] & 0xFF);
        AprilTags::TagDetector detector(family);
        AprilTags::GreyImageView view;
        view.pixels = bytes.data();
        view.width = bytes.size().x;
        view.height = bytes.size().y;
        view.stride = bytes.stride();
        const std::vector<AprilTags::TagDetection> found = detector.extractTags(view);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, tagId);
        // The registered image has the colour image's aspect and about its
        // pixel count here, so the tag sits where it was drawn, scaled.
        const float scale = float(grey.size().x) / 1280.0f;
        EXPECT_NEAR(found[0].cxy.first, (centre[0] + 0.5f) * scale - 0.5f, 2.0f);
        EXPECT_NEAR(found[0].cxy.second, (centre[1] + 0.5f) * scale - 0.5f, 2.0f);
    }
    GSGlobals::destroyInstance();
}
