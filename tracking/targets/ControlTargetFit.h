#pragma once

// The fit of the surveyed control targets to the targets seen in the key
// frames: a closed-form start refined in robust rounds, a check of the result
// with the scene's pose-graph optimisation, then, for chess corners, a
// matching that is found anew in each of five iterations.

#include <string>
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

// How far a fit's sightings may lie from their surveyed targets before the
// fit is refused: its RMS must stay below `rms` and every sighting within
// `largest` (millimetres).
//
// AprilTags: a tag's centre, placed on the depth by a plane fit over the
// tag, lies 2 to 3 mm RMS (5 mm at most) from where it was surveyed in a
// good fit; 7.5 mm RMS, the distance below which the chess-corner matching
// takes a deviation for measurement noise, leaves more than twice that, and
// 33 mm, the least distance at which that matching takes a match for an
// outlier, holds any one sighting. A target surveyed 40 mm off lifts the RMS
// of a four-tag fit to 10 to 20 mm.
// Chess corners: the matching drops its outliers itself; what is kept must
// stay below the 25 mm RMS that the targets page calls a bad fit (each kept
// match lies within the matching's own inlier threshold, at most 350 mm).
struct ResidualBounds {
    float rms = 0.0f;
    float largest = 0.0f;
};
ResidualBounds residualBounds(bool aprilTagMode);

// Why a fit with these figures was refused, for a log line or a message
// ("" when errorFlags is 0).
std::string refusalReason(const TargetFitMetaData& figures);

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
