#pragma once

// The pass behind the scene optimisation's dense term
// (optimization_terms::SingleAlignmentFunctional).

#include "scene/OptimizationTerms.h"
#include "tracking/align/DenseAlignmentTerm.h"

namespace rgbdAlign {

// One Gauss-Newton evaluation of key frame A's reference view against key
// frame B's target view at one pyramid level, at the given start pose (B's
// camera into A's camera). Mode 0 takes the derivatives with respect to A's
// pose, mode 4 with respect to B's (other modes are an internal error). With
// `keptFromFirst` the photometric and geometric systems are weighted by the
// first pass's factors, so that the two passes describe one residual and their
// per-pixel rows can be crossed. The rows are weighted Jacobian rows per
// pixel of B's level grid (photometric, then geometric), zero where unused;
// mode 4 without `keptFromFirst` (A held, no cross term) keeps no rows.
// Mode 0 with `second` also makes B's pass (mode 4 with this pass's factors)
// from the same evaluation, when this pass succeeds, with the cross products
// of the two passes' rows in place of rows (this pass then keeps none either);
// the results are those of the two passes run one after the other.
optimization_terms::DenseAlignmentPass denseAlignmentPass(const AlignmentReferenceView& reference,
                                                          const AlignmentTargetView& target,
                                                          const TooN::SIM3<double>& start, int mode, int level,
                                                          const float* keptFromFirst,
                                                          const MestimatorSettings& settings, TrackerState& state,
                                                          std::optional<optimization_terms::DenseAlignmentPass>* second =
                                                              nullptr);

} // namespace rgbdAlign
