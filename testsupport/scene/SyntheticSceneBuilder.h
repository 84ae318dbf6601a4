#pragma once

#include <cstdint>
#include <optional>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "sensors/CameraIntrinsics.h"
#include "testsupport/synthetic/SyntheticScene.h"

class Scene;

namespace testsupport {

struct SyntheticSceneOptions {
    int keyFrames = 3;
    // Sequence frames between two key frames.
    int frameStep = 10;
    // The key frames' camera; colour and depth are kept at half this size.
    CVD::ImageRef cameraSize{160, 120};
    // Kept fourth: callers set the first four fields by position.
    std::uint64_t seed = 1;
    // The key frames' pinhole intrinsics at cameraSize; unset, a focal length
    // of 525 pixels at 640 wide, scaled to the size.
    std::optional<CameraIntrinsics> intrinsics;
    synthetic::SceneKind sceneKind = synthetic::SceneKind::Room;
};

// Appends key frames to the scene, each made from one frame of a noise-free
// synthetic room sequence at the frame's true pose (millimetres, world to
// camera): half-size colour and depth sampled at even pixels of the rendered
// frame, with its full-size depth kept in mFullResDepth (not on the GPU).
// Every value the scan file stores is set away from its default somewhere:
// ids, uuids, flags, weights, planes, directions, a scanning tag, an external
// pose, a high-resolution colour, extra bytes, sensor code and data level;
// the key frames are linked in a chain (i -> i + 1, score 0.5 + 0.1 i) with
// a link from the last back to the first (score 0.25).
void buildSyntheticScene(Scene& scene, const SyntheticSceneOptions& options = {});

} // namespace testsupport
