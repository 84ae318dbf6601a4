#pragma once

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstdint>
#include <vector>

class CameraHelperCache;
struct PointCloudBuffers;
class Quince;
class Scene;

// The engine's triangle mesh of the scan surface, in client memory: three
// floats of position and of normal per vertex, 32-bit triangle indices.
// meshPose maps world points into the mesh's frame.
struct SurfaceMeshView {
    const float* positions = nullptr;
    const float* normals = nullptr;
    const std::uint32_t* indices = nullptr;
    std::int32_t indexCount = 0;
    TooN::SIM3<double> meshPose;
};

// What one frame of the scene view draws from the engine that holds the scan.
// The scene view fills it under the scene's gate; everything is borrowed for
// the frame.
struct SceneDrawSource {
    // The key frames.
    Scene* scene = nullptr;
    // The engine's coloured point cloud; null or without chunks when it has none.
    const PointCloudBuffers* pointCloud = nullptr;
    // Null when the engine holds no surface mesh.
    const SurfaceMeshView* surfaceMesh = nullptr;
    // The scene's coordinate transform.
    TooN::SIM3<double> coordinateTransform;
    // The engine's per-frame mode; 1 is tracking.
    std::int32_t engineMode = 0;
    // The engine's record of the live frame and its reference key frame.
    Quince* provisionalKeyframe = nullptr;
    Quince* referenceKeyframe = nullptr;
    // Camera helpers of key frames whose cameras are not pinholes.
    CameraHelperCache* cameraHelpers = nullptr;
    // The engine holds AprilTag pose records (the tags that loop closures
    // and the control-target fit use): the overlays show the tags there.
    bool aprilTagPoseRecords = false;
    // Poses the debug drawing marks with camera glyphs.
    std::vector<TooN::SIM3<double>> debugPoses;
};
