#pragma once

// The scene optimisation as the engine drives it: the pose-graph inputs
// taken from the engine's records, and the optimiser that the control-target
// fit's check runs (installed by the program through
// engine::installPoseGraphOptimizer).

#include <vector>

#include "scene/optimisation/PoseGraphSolve.h"
#include "tracking/engine/PointRefinement.h"
#include "tracking/engine/EngineSeams.h"
#include "tracking/engine/TarnOperator.h"

namespace engine {

// The solve's inputs: the engine's control targets for `mode`, its
// AprilTag loop-closure records, the held key frames below `fixedBelow`.
PoseGraphInputs poseGraphInputs(const ControlTargetList& targets, const std::vector<PoseGraphRecord>& loopRecords,
                                int mode, int fixedBelow);

// The depth and colour stages as the driver runs them after the pose stage:
// the point-neighbour graph over every key frame from their current poses,
// then refineKeyFramePoints.
bool refineScenePoints(Scene& scene, const PointRefinementRequest& request);

// Resets the optimisation records and runs the control-target solve; the
// scene's poses proper stay as they were.
PoseGraphOptimizer scenePoseGraphOptimizer();

} // namespace engine
