#pragma once

// One physical AprilTag fused from its per-key-frame 3D observations: a
// square of fitted side, pose and centre height, fitted robustly to all
// observations of the tag.

#include <array>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

namespace tracked_tag_lines {
inline constexpr int kBadInput = 118;
inline constexpr int kNoWeight = 131;
} // namespace tracked_tag_lines

// One observation of a tag in world coordinates: corners 0 to 3, then the
// centre point.
struct TagPoints {
    int id = -1;
    std::array<TooN::Vector<3, float>, 5> points{TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros, TooN::Zeros};
    bool valid = false;

    // sqrt(0.2 x the sum of squared distances of corresponding points); -1
    // when either side is invalid.
    double rmsDistance(const TagPoints& other) const;
};

class TrackedAprilTag {
public:
    TrackedAprilTag() = default;

    // s R m_k + t for the model points corner 0 (0,0,0), corner 1 (1,0,0),
    // corner 2 (1,1,0), corner 3 (0,1,0) and the centre (0.5, 0.5, height).
    TooN::Vector<3, double> getPoint(int kind) const;
    // d(points) / d(translation, rotation, log scale, height) under the
    // update pose <- (exp(delta) pose^-1)^-1, at delta = 0.
    TooN::Matrix<15, 8, double> pointJacobian() const;
    TagPoints points() const;

    int id = -1;
    // Rotation, corner 0 as translation, side length as scale.
    TooN::SIM3<double> pose;
    double height = 0.0;
    bool valid = false;
};

TrackedAprilTag trackedTagFromPoints(const TagPoints& observation);

// Robust fit over the observations (weights only in the starting means).
TrackedAprilTag fuseTagObservations(const std::vector<TagPoints>& observations, const std::vector<double>& weights);
