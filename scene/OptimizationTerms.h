#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "scene/AlignmentViews.h"
#include "scene/Quince.h"

class Quince;
struct QuinceOptimizationState;
class MestimatorSettings;
class ThreadPool;

// The dense normal equations of the scene optimisation, owned by the caller:
// H is n x n (row stride `stride`), g has n entries; key frame k owns rows
// and columns 6k .. 6k + 5 (translation, then rotation).
struct NormalEquations {
    double* H = nullptr;
    int stride = 0;
    double* g = nullptr;
};

// A surveyed control target: its position in the control frame.
struct ControlTarget {
    TooN::Vector<3, double> position = TooN::Zeros;
    bool surveyed = false;
};

// The terms one key frame (A) adds, alone or with a partner B. w is the term
// weight, s the scale divisor (1 leaves the blocks unscaled); cost grows by
// the weighted squared residual. A pair of equal block indices (both fixed,
// or one key frame) adds nothing.
namespace optimization_terms {

void addPointDistanceTerm(QuinceOptimizationState& a, const Quince& b, const TooN::Vector<3, float>& pointA,
                          const TooN::Vector<3, float>& pointB, double distance, NormalEquations& system, double& cost,
                          double s, double w);
void addScaleBarTagTerm(QuinceOptimizationState& a, const Quince& b, const ScanningAprilTag& tagA,
                        const ScanningAprilTag& tagB, double distance, NormalEquations& system, double& cost, double s,
                        double w);
void addTargetPairTerm(QuinceOptimizationState& a, const Quince& b, const TargetObservation& oa,
                       const TargetObservation& ob, double distance, NormalEquations& system, double& cost, double s,
                       double w);
void addTargetObservationPairTerm(QuinceOptimizationState& a, const Quince& b, const TargetObservation& oa,
                                  const TargetObservation& ob, bool imagePlane, NormalEquations& system, double& cost,
                                  double s, double w);
// False for equal blocks or a tag not valid in either key frame; a tag B
// lacks is an internal error, one A lacks gives false (looked up, never
// created: a made-up entry would pull B's corners to A's camera origin).
bool addAprilTagCornerTerm(QuinceOptimizationState& a, const Quince& b, int tagId, bool imagePlane, bool centroid,
                           bool refined, NormalEquations& system, double& cost, double s, double w);
// The corners of the tag's pose records in both key frames tied together;
// false for equal blocks or a tag that either key frame holds no record of.
bool addAprilTagRecordTerm(QuinceOptimizationState& a, const Quince& b, int tagId, NormalEquations& system,
                           double& cost, double s, double w);
void addDirectionPairTerm(QuinceOptimizationState& a, Quince& b, int index, NormalEquations& system, double& cost,
                          double s, double w);
void addPixelPairTerm(QuinceOptimizationState& a, const Quince& b, const TooN::Vector<2, float>& positionA,
                      const TooN::Vector<2, float>& positionB, NormalEquations& system, double& cost, double s,
                      double w);
void computeQuincePairResidual(QuinceOptimizationState& a, const Quince& b, const TooN::SIM3<double>& measured,
                               float axisLength, NormalEquations& system, double& cost, double s, double w);
void addControlTargetTerms(QuinceOptimizationState& a, const TooN::SIM3<double>& controlTransform,
                           const std::vector<ControlTarget>& targets, double weight, NormalEquations& system,
                           double* cost, double s);

// One pass of the dense RGB-D alignment of the reference view against the
// target view, run by the tracking layer (which installs it). Derivative rows
// per used pixel (two families) feed the cross term of the two passes.
struct DenseAlignmentPass {
    bool ok = false;
    TooN::Matrix<6, 6, double> H = TooN::Zeros;
    TooN::Vector<6, double> g = TooN::Zeros;
    float kept[2] = {0.0f, 0.0f};
    double secondOutput = 0.0;
    double residual = 0.0;
    double usedFraction = 0.0;
    std::vector<TooN::Vector<7, float>> derivatives[2];
    // A second pass made along with the first one brings the cross products
    // of the two passes' rows per family instead of its rows (the first pass
    // then keeps none either): the cross term without copying the rows out.
    bool hasCross = false;
    TooN::Matrix<6, 6, double> cross[2] = {TooN::Zeros, TooN::Zeros};
};
// With `second` given to the first pass (mode 0), the alignment may also
// make the pair's second pass (mode 4, the first pass's kept factors) from
// the same evaluation and put it there; it leaves it empty otherwise, and the
// second pass then runs on its own.
using SingleAlignmentFunctional =
    std::function<DenseAlignmentPass(const AlignmentReferenceView& reference, const AlignmentTargetView& target,
                                     const TooN::SIM3<double>& start, int mode, int level, const float* keptFromFirst,
                                     const MestimatorSettings& settings, TrackerState& state,
                                     std::optional<DenseAlignmentPass>* second)>;
void setSingleAlignmentFunctional(SingleAlignmentFunctional functional);
bool hasSingleAlignmentFunctional();

struct DenseTermOutputs {
    double areaWeightedResidual = 0.0;
    double second = 0.0;
};
void addDenseAlignmentTerm(QuinceOptimizationState& a, Quince& b, int level, const MestimatorSettings& settings,
                           bool skip, double s, NormalEquations& system, DenseTermOutputs& outputs,
                           std::mutex* mutex);

} // namespace optimization_terms
