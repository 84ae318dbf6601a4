#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <TooN/sim3.h>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "render/AprilTagRenderer.h"

class BasicCameraHelper;

// One key frame of the quality layer, already selected around the reference
// key frame: its augmented-reality depth mesh at the coarse grid level, the
// transform from its camera into the live camera, and its fusion
// information texture (0xdeadbeef: the default information is used).
struct OverlayQualityKeyFrame {
    TooN::SIM3<double> toLiveCamera;
    BasicCameraHelper* helper = nullptr;
    CVD::ImageRef imageSize;
    unsigned int arDepthVbo = 0xdeadbeef;
    unsigned int arIndexVbo = 0xdeadbeef;
    std::int32_t arIndexCount = 0;
    unsigned int fusionInfo = 0xdeadbeef;
};

// What the overlay shows of the engine in one frame. The engine side fills
// it (the overlay itself knows neither the engine nor the scene), so every
// pass here works on plain values and GL names.
struct OverlayFrame {
    int mode = 0;  // 0 idle, 1 tracking, 2 relocalising, 3 resuming, 4 raw recording
    bool qualityDisplay = false;
    std::vector<OverlayQualityKeyFrame> qualityKeyFrames;
    bool estimatePlane = false;
    std::array<float, 4> planeOverlay{};
    // The relocalisation guidance image; unused unless the mode is 2 or 3.
    CVD::BasicImage<CVD::Rgb<unsigned char>> guidance;
    float warningLevel = 0.0f;
    // AprilTags: the reference key frame first, then its neighbours breadth
    // first; none without a reference key frame.
    bool hasReference = false;
    std::vector<TaggedKeyFrame> tagKeyFrames;
    TooN::SIM3<double> referenceToCamera;
    AprilTagRenderer::ScaleBarColour scaleBarColour;
};

// The key frame `fuseMovedKeyframes` may re-fuse, as the engine side found it
// eligible, with the GL names and transforms the fusion needs.
struct RefusionKeyFrame {
    unsigned int fusedDepth = 0xdeadbeef;
    unsigned int fusionInfo = 0xdeadbeef;
    // Key frame camera to live camera (the pose its selector names).
    TooN::SIM3<double> toLiveCamera;
    BasicCameraHelper* helper = nullptr;
    bool coarseMotion = false;  // the sensor model asks for the coarse thresholds
    // Runs the key frame's finishing pass (normals and coarser levels).
    std::function<void()> finish;
};
