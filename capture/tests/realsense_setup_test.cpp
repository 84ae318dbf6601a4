#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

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
        // Raw frames go through the RealSense post-grab processing.
        CapturedFrame frame;
        capture.fetchFrame(pool, frame);
        ASSERT_TRUE(frame.mRgbd);
        std::cerr << "colour " << frame.mRgbd->mColor.size().x << "x" << frame.mRgbd->mColor.size().y << " depth "
                  << frame.mRgbd->mDepth.size().x << "x" << frame.mRgbd->mDepth.size().y << " registered "
                  << frame.mRgbd->mMetadata.mDepthRegistered << std::endl;
        capture.stop();
    }
    GSGlobals::destroyInstance();
}
