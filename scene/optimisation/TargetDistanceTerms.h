#pragma once

#include <vector>

#include "scene/OptimizationTerms.h"

class Quince;

namespace scene_optimisation {

// Ties the key frame's identified target observations to other key frames'
// observations of other targets at the known distance between the two
// targets: one term per pair of distinct identified targets with valid
// records, from this key frame's side (the other side adds its own when it
// is called for that key frame). An observation's identifier is its index
// into the target table (negative: not identified). The last four values
// are handed on to the term unchanged.
void addTargetDistanceTerms(Quince& keyFrame, const std::vector<ControlTarget>& targetTable,
                            const std::vector<Quince*>& allKeyFrames, NormalEquations& system, double& cost,
                            double scaleDivisor, double weight);

} // namespace scene_optimisation
