#pragma once

#include <cstdint>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "sensors/CameraIntrinsics.h"
#include "testsupport/synthetic/SyntheticScene.h"
#include "testsupport/synthetic/SyntheticSequence.h"

class Scene;

namespace testsupport {

struct SyntheticSceneOptions {
    int keyFrames = 3;
    // Sequence frames between two key frames.
    int frameStep = 10;
    // The key frames' camera; colour and depth are kept at half this size.
    CVD::ImageRef cameraSize{160, 120};
    std::uint64_t seed = 1;
    // The depth of a real sensor (noise growing with distance, dropouts at
    // grazing angles) in place of the exact rendering.
    synthetic::NoiseLevel noise = synthetic::NoiseLevel::None;
};

// Appends key frames to the scene, each made from one frame of a synthetic
// room sequence (noise-free unless options.noise says otherwise) at the
// frame's true pose (millimetres, world to camera): half-size colour and
// depth sampled at even pixels of the rendered frame, with its full-size depth kept in mFullResDepth (not on the GPU).
// Every value the scan file stores is set away from its default somewhere:
// ids, uuids, flags, weights, planes, directions, a scanning tag, an external
// pose, a high-resolution colour, extra bytes, sensor code and data level;
// the key frames are linked in a chain (i -> i + 1, score 0.5 + 0.1 i) with
// a link from the last back to the first (score 0.25).
void buildSyntheticScene(Scene& scene, const SyntheticSceneOptions& options = {});
// The same with the key frames' intrinsics at options.cameraSize (radial
// coefficients select the radial model) and another scene than the room.
// The form above uses a focal length of 525 pixels at 640 wide, scaled.
void buildSyntheticScene(Scene& scene, const SyntheticSceneOptions& options, const CameraIntrinsics& intrinsics,
                         synthetic::SceneKind sceneKind);

} // namespace testsupport
