#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>

#include "capture/SensorSetUp.h"
#include "capture/tests/CaptureTestSupport.h"
#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "drivers/CameraDriverRegistry.h"

using namespace capture_test;

// The playback camera reached through the registry, set up the way a
// RealSense camera is.
TEST(RealsenseSetUp, PlaybackCameraReportsItsStagesAndDeliversToThePipeline)
{
    ASSERT_EQ(setenv("ORBEX_PLAYBACK_SEQUENCE", ORBEX_DEFAULT_SEQUENCE_DIR, 1), 0);
    cameraDrivers::driverMinOsVersionByName.hostOsMajorVersion = 10;
    GSGlobals::destroyInstance();
    GpuCapabilities::instance().probed = true;
    GpuCapabilities::instance().hasDepthTextures = true;
    GSGlobals::instance().initialise();
    GSGlobals::instance().mNumWorkerThreads = 4;

    cameraDrivers::RealsenseParams params;
    params.streams.filterDepth = false;
    params.colorSize = {1280, 720};
    params.depthSize = {848, 480};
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
