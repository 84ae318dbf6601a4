#pragma once

// The fit of the surveyed control targets to the targets seen in the key
// frames: a closed-form start refined in robust rounds, a check of the result
// with the scene's pose-graph optimisation, then, for chess corners, a
// matching that is found anew in each of five iterations.

#include <vector>

#include <TooN/se3.h>

#include "tracking/targets/ControlTargetRecords.h"

class Quince;

namespace control_targets {

// How much the pose-graph optimisation changed the relative poses of the
// neighbour edges (radians, millimetres).
struct PoseGraphStatistics {
    double meanRotationChange = 0.0;
    double maxRotationChange = 0.0;
    double meanTranslationChange = 0.0;
    double maxTranslationChange = 0.0;
};

// The limits the check holds the statistics to (all strict).
bool poseGraphChangesAcceptable(const PoseGraphStatistics& stats);

// The scene optimisation as the fit's check uses it: five iterations with the
// control-target term for `transform` on, writing the key frames' optimised
// scene-to-camera transforms. False when it could not run.
class PoseGraphCheck {
public:
    virtual ~PoseGraphCheck() = default;
    virtual bool optimize(const TooN::SE3<double>& transform, PoseGraphStatistics& stats) = 0;
};

// The squared inlier threshold of a chess-corner iteration from its list of
// large squared distances and its count of inlier records: 350 mm without
// large distances, else the robust spread's square held to [33, 350] mm.
float inlierThresholdSq(std::vector<float> largeDistancesSq, int records);

struct FitInputs {
    std::vector<Quince*> keyFrames;
    ControlTargetList* list = nullptr;
    TargetFitMetaData* figures = nullptr;
    // The scene's control-target transform: written only by a fit whose
    // check passed.
    TooN::SE3<double>* transform = nullptr;
    // Null: no optimisation is available, so the check fails (bit value 2).
    PoseGraphCheck* poseGraph = nullptr;
};

// Fits with the key frames' target observations as they stand (the caller
// collects them first). True when the fit succeeded and errorFlags is 0.
// Without key frames: GSInternalException.
bool fitControlTargets(FitInputs& inputs, bool leftHanded, bool aprilTagMode, std::vector<ControlTargetMatch>& matches);

} // namespace control_targets
