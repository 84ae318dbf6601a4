#pragma once

// Frames of the synthetic room prepared as the engine prepares them (through
// ProcessedRGBDImage::prepare), key frames built from them, and the poses.
// The 640 x 480 frames are level 1 of a 1280 x 960 camera.

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/FrameRecords.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "imaging/FormatConversions.h"
#include "imaging/pyramids/PyramidResources.h"
#include "scene/Quince.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/SensorPropertiesFactory.h"
#include "sensors/SensorUID.h"
#include "testsupport/synthetic/SyntheticSequence.h"

namespace tracking_test {

struct PreparedFrame {
    ProcessedRGBDImage frame;
    PyramidResources pyramids;
};

class SyntheticRoomFrames {
public:
    explicit SyntheticRoomFrames(int frames, synthetic::NoiseLevel noise = synthetic::NoiseLevel::None)
    {
        synthetic::SyntheticSequenceOptions options;
        options.frames = frames;
        options.noise = noise;
        options.threads = 2;
        renderer = std::make_unique<synthetic::SyntheticRenderer>(options);
        camera = std::make_shared<LinearCamera>(CVD::ImageRef(1280, 960),
                                                std::vector<float>{1050.0f, 1050.0f, 639.5f, 479.5f});
        helper = std::make_shared<LinearCameraHelper>(camera);
        sensor = std::shared_ptr<SensorProperties>(createSensorProperties(kSensorRealsenseD435));
        for (int i = 0; i < frames; ++i)
            prepared.push_back(prepare(renderer->colourFrame(i), renderer->depthFrame(i)));
    }

    std::unique_ptr<PreparedFrame> prepare(const CVD::Image<CVD::Rgb<unsigned char>>& colour,
                                           const CVD::Image<unsigned short>& depth)
    {
        auto p = std::make_unique<PreparedFrame>();
        const CVD::ImageRef size = colour.size();
        auto rgbd = std::make_shared<cameraDrivers::RGBDImage>();
        rgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(size);
        rgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(size);
        rgbd->mDepth = CVD::ThreadSafeImage<unsigned short>(size);
        p->frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const CVD::ImageRef at(x, y);
                const CVD::Rgb<unsigned char> c = colour[at];
                rgbd->mColor[at] = c;
                rgbd->mGrey[at] = static_cast<unsigned short>(CVD::greyOf(c.red, c.green, c.blue));
                rgbd->mDepth[at] = depth[at];
                (*p->frame.mDepth)[at] = depth[at];
            }
        p->frame.mRgbd = rgbd;
        p->frame.mColorUncalibrated = false;
        const int coarse = pyramidLevelForSize(camera->size, CVD::ImageRef(40, 30));
        p->frame.prepare(*sensor, 0, 0, p->pyramids, coarse, &allocator, &pool, 255);
        // The engine's frame analysis fills these; fixed values suit the room.
        p->pyramids.frameStats.score = 3000.0f;
        p->pyramids.frameStats.invalidDepthFraction = 0.1f;
        p->pyramids.frameStats.meanDepth = 2000.0f;
        p->pyramids.frameStats.meanIntensity = 128.0f;
        p->pyramids.focusDepth = 2000.0f;
        return p;
    }

    // World = camera of frame 0; the pose of frame i maps world to camera i.
    TooN::SIM3<double> pose(int i) const
    {
        const TooN::SE3<double> relative = renderer->path().cameraToWorld(renderer->frameTime(i)).inverse() *
                                           renderer->path().cameraToWorld(renderer->frameTime(0));
        TooN::SIM3<double> p;
        p.get_rotation() = relative.get_rotation();
        p.get_translation() = relative.get_translation() * 1000.0;
        return p;
    }

    std::unique_ptr<Quince> keyFrame(int i, const std::string& id)
    {
        auto q = std::make_unique<Quince>(pose(i));
        fillKeyFrame(*q, i, id);
        return q;
    }

    // Fills a key frame's images from frame i, as the engine does for a new
    // (or backup) key frame.
    void fillKeyFrame(Quince& keyFrame, int i, const std::string& id = "0")
    {
        Quince* q = &keyFrame;
        PyramidResources& r = prepared[std::size_t(i)]->pyramids;
        Quince::DerivedImageInputs in;
        in.intensity = r.greyLevels.data();
        in.depth = r.depthLevels.data();
        // The pyramids start at half the frame's size; the frame's own
        // depth is the key frame's depth of record.
        in.depthOfRecord = &prepared[std::size_t(i)]->frame.bestDepth();
        in.levelCount = 8;
        q->buildDerivedImages(in, pose(i), camera, helper, camera, r.frameStats, allocator, sensor, &pool, &id);
    }

    ThreadPool pool{2};
    PerThreadStackBufferAllocator allocator;
    std::unique_ptr<synthetic::SyntheticRenderer> renderer;
    std::shared_ptr<BasicCamera> camera;
    std::shared_ptr<BasicCameraHelper> helper;
    std::shared_ptr<SensorProperties> sensor;
    std::vector<std::unique_ptr<PreparedFrame>> prepared;
};

} // namespace tracking_test
