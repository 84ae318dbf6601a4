#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/se3.h>

class BufferAllocator;
class Quince;
class Scene;

// One key frame's record around a pose-graph solve: its pose (rotation and
// translation of the key frame's pose, world to camera; the scale is left
// out) before the solve, the correction the solve made, and a statistic
// carried along unchanged.
struct PoseState {
    TooN::SE3<double> pose;
    TooN::SE3<double> correction;
    std::int32_t value = 0;

    // How squarely the camera looks along v: v . (third column of the rotation).
    float viewAlignment(const TooN::Vector<3, double>& v) const;
    // 1 at the camera centre falling to 0 at 5 m (square-root profile), for
    // a world point.
    float distanceWeight(const TooN::Vector<3, double>& worldPoint) const;
};

// An affine map of the scene (matrix and translation) that must keep
// pointing into the world frame when the scene is re-based.
struct SceneAffineTransform {
    TooN::Matrix<3, 3, double> matrix = TooN::Identity;
    TooN::Vector<3, double> translation = TooN::Zeros;
};

// A selection of key frames by their scene positions.
class KeyFrameGroup {
public:
    // Indices outside the scene are refused (GSInternalException).
    KeyFrameGroup(const std::vector<std::int32_t>& indices, Scene& scene);

    // Adds, to the optimisation edge list of every member, the members whose
    // view overlap with it passes 0.24 (weight: the overlap score). A partner
    // already listed keeps its weight, so linking twice adds nothing.
    // The allocator serves the overlap scoring.
    void linkOverlappingKeyFrames(Scene& scene, BufferAllocator& allocator);

    const std::vector<Quince*>& keyFrames() const { return mKeyFrames; }
    const std::vector<std::int32_t>& indices() const { return mIndices; }

    static constexpr float kOverlapThreshold = 0.24f;

private:
    std::vector<Quince*> mKeyFrames;
    std::vector<std::int32_t> mIndices;
    std::vector<std::int32_t> mSpare;
};
