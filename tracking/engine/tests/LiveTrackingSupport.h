#pragma once

// An engine with the scene model and the live tracking parts, a selected
// 1280 x 960 camera whose level 1 the 640 x 480 synthetic frames are, and
// the synthetic room sequence fed to it as processed frames.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <TooN/se3.h>

#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "imaging/FormatConversions.h"
#include "scene/Scene.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraIntrinsics.h"
#include "sensors/RealsenseProperties.h"
#include "sensors/calibration/HVCalibration.h"
#include "testsupport/synthetic/SyntheticSequence.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/LiveTrackingRig.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"

namespace livetest {

using engine::cameraToWorldMetres;
using engine::processedFrame;

// The synthetic room of a test program. Each frame is rendered when first
// asked for and kept: every test runs in a process of its own, and most use
// only the start of the path.
class Room {
public:
    explicit Room(int frames, synthetic::NoiseLevel noise, synthetic::SceneKind scene = synthetic::SceneKind::Room)
        : renderer(std::make_unique<synthetic::SyntheticRenderer>(options(frames, noise, scene))),
          colourFrames(static_cast<std::size_t>(frames)), depthFrames(static_cast<std::size_t>(frames))
    {
    }
    int frames() const { return static_cast<int>(colourFrames.size()); }
    ProcessedRGBDImage frame(int i) const { return processedFrame(colour(i), depth(i)); }
    const CVD::Image<CVD::Rgb<unsigned char>>& colour(int i) const
    {
        std::optional<CVD::Image<CVD::Rgb<unsigned char>>>& image = colourFrames.at(std::size_t(i));
        if (!image)
            image = renderer->colourFrame(i);
        return *image;
    }
    const CVD::Image<unsigned short>& depth(int i) const
    {
        std::optional<CVD::Image<unsigned short>>& image = depthFrames.at(std::size_t(i));
        if (!image)
            image = renderer->depthFrame(i);
        return *image;
    }
    // The scene seen from a camera placed anywhere (camera to world, metres),
    // as the sequence's frames are rendered.
    ProcessedRGBDImage frameFrom(const TooN::SE3<double>& cameraToWorld) const
    {
        const synthetic::DepthRender render = renderer->renderDepth(cameraToWorld);
        CVD::Image<unsigned short> depth(render.size, 0);
        for (int y = 0; y < render.size.y; ++y)
            for (int x = 0; x < render.size.x; ++x) {
                const float z = render.z[std::size_t(y) * render.size.x + x];
                depth[CVD::ImageRef(x, y)] = z > 0.0f && z < 60.0f ? static_cast<unsigned short>(z * 1000.0f) : 0;
            }
        return processedFrame(renderer->renderColour(cameraToWorld), depth);
    }
    // Camera i to the world of frame 0, metres.
    TooN::SE3<double> truth(int i) const
    {
        return renderer->path().cameraToWorld(renderer->frameTime(0)).inverse() *
               renderer->path().cameraToWorld(renderer->frameTime(i));
    }

    std::unique_ptr<synthetic::SyntheticRenderer> renderer;

private:
    static synthetic::SyntheticSequenceOptions options(int frames, synthetic::NoiseLevel noise,
                                                       synthetic::SceneKind scene)
    {
        synthetic::SyntheticSequenceOptions options;
        options.scene = scene;
        options.frames = frames;
        options.noise = noise;
        options.threads = 2;
        return options;
    }

    mutable std::vector<std::optional<CVD::Image<CVD::Rgb<unsigned char>>>> colourFrames;
    mutable std::vector<std::optional<CVD::Image<unsigned short>>> depthFrames;
};

class LiveEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GSGlobals::destroyInstance();
        GpuCapabilities& gpu = GpuCapabilities::instance();
        gpu.probed = true;
        gpu.hasDepthTextures = true;
        GSGlobals& globals = GSGlobals::instance();
        globals.initialise();
        calibration_.componentHelpers[0] = createCameraWithHelper(CameraIntrinsics(1050, 1050, 639.5f, 479.5f),
                                                                  CVD::ImageRef(1280, 960), true);
        ASSERT_TRUE(globals.setSensor(new RealsenseD415Properties(), calibration_, 0));
        pool_ = std::make_unique<ThreadPool>(2);
        globals.registerThreadPool(pool_.get());
        makeEngine();
    }
    void TearDown() override
    {
        engine.reset();
        GSGlobals::destroyInstance();
        pool_.reset();
    }

    void makeEngine()
    {
        auto parts = std::make_unique<engine::LiveTrackingParts>();
        engine = std::make_unique<TarnOperator>(engine::makeSceneModelForEngine(), std::move(parts));
    }
    Scene& scene() { return *engine::sceneOf(engine->scene()); }

    // One frame through the per-frame step; the statistics come back.
    FrameAnalysisStats step(ProcessedRGBDImage frame)
    {
        FrameAnalysisStats stats;
        lastResult = engine->processFrame(frame, nullptr, &stats, nullptr);
        return stats;
    }

    HVCalibration calibration_;
    std::unique_ptr<ThreadPool> pool_;
    std::unique_ptr<TarnOperator> engine;
    bool lastResult = false;
};

} // namespace livetest
