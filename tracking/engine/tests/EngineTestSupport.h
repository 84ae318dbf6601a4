#pragma once

// A fresh engine state with a selected 640 x 480 sensor and a thread pool for
// the calling thread, as the render thread has one.

#include <gtest/gtest.h>

#include <memory>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "tracking/engine/tests/EngineFakes.h"

namespace enginetest {

// What the last frame preparation was asked for.
struct PreparationCall {
    int count = 0;
    int maxDepth = -1;
    int minDepth = -1;
    int level = -1;
    int value = -1;
};
inline PreparationCall& lastPreparation()
{
    static PreparationCall call;
    return call;
}
inline void recordPreparation(ProcessedRGBDImage&, const SensorProperties&, int maxDepth, int minDepth,
                              PyramidResources&, int level, BufferAllocator*, ThreadPool*, int value)
{
    PreparationCall& call = lastPreparation();
    ++call.count;
    call.maxDepth = maxDepth;
    call.minDepth = minDepth;
    call.level = level;
    call.value = value;
}

class EngineStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GSGlobals::destroyInstance();
        GpuCapabilities& gpu = GpuCapabilities::instance();
        gpu.probed = true;
        gpu.hasDepthTextures = true;
        GSGlobals& globals = GSGlobals::instance();
        globals.initialise();
        calibration_.componentHelpers[0] =
            createCameraWithHelper(CameraIntrinsics(525, 525, 319.5f, 239.5f), CVD::ImageRef(640, 480), true);
        ASSERT_TRUE(globals.setSensor(new RealsenseD435Properties(), calibration_, 0));
        pool_ = std::make_unique<ThreadPool>(2);
        globals.registerThreadPool(pool_.get());
        lastPreparation() = PreparationCall{};
        PyramidPreparation::install(&recordPreparation);
    }
    void TearDown() override
    {
        PyramidPreparation::install(nullptr);
        GSGlobals::destroyInstance();
        pool_.reset();
    }

    HVCalibration calibration_;
    std::unique_ptr<ThreadPool> pool_;
};

// A frame whose driver record carries a depth image of `size` (all `depth`),
// a grey image and a colour image; empty sizes make a frame without depth.
inline ProcessedRGBDImage makeFrame(CVD::ImageRef size, unsigned short depth = 800)
{
    ProcessedRGBDImage frame;
    frame.mRgbd = std::make_shared<cameraDrivers::RGBDImage>();
    frame.mRgbd->prepareOutputImages(CVD::ImageRef(64, 48), true, false, false);
    if (size.x > 0 && size.y > 0) {
        cameraDrivers::resizeThreadSafeImage(frame.mRgbd->mDepth, size);
        frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(size, depth);
        std::fill(frame.mRgbd->mDepth.data(), frame.mRgbd->mDepth.data() + size.x * size.y, depth);
    }
    return frame;
}

} // namespace enginetest
