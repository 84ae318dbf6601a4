#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveSamples.h"
#include "scene/measure/PrimitiveFrames.h"

namespace PrimitiveDetection {

// Robust refits of a plane or cylinder to weighted samples, over growing
// prefixes of the (shuffled) sample list (makeSubsetSchedule).

// Weighted least-squares plane fit with distance and angle ramps. False when
// an iteration keeps no sample (the plane keeps its last completed state) or
// when the fit degenerates to non-finite values (then `valid` is false).
// The inliers of the last iteration are written when asked for.
bool refitPrimitive(PlaneParameters& plane, const SampleList& samples,
                    std::vector<std::uint64_t>* inliers = nullptr);

// Levenberg-Marquardt fit of the cylinder's axis and radius. False, with
// `valid` false, only when the fit degenerates to non-finite values.
bool refitPrimitive(CylinderParameters& cylinder, const SampleList& samples,
                    std::vector<std::uint64_t>* inliers = nullptr);

// The seven unknowns of the cylinder fit: axis point, axis direction, radius.
struct CylinderFitParameters {
    TooN::Vector<3, double> axisPoint = TooN::Zeros;
    TooN::Vector<3, double> axisDirection = TooN::Zeros;
    double radius = 0;
};

// What the cylinder weights were computed for: the surface side, and the
// cylinder of the last weighting (compared only once weights exist).
struct CylinderWeightState {
    bool inward = false;
    bool weighted = false;
    CylinderFitParameters reference;
};

bool fitCylinderLevenbergMarquardt(const SampleList& samples, CylinderFitParameters& cylinder,
                                   CylinderWeightState& state, std::vector<std::uint64_t>* inliers);

// One weight per sample for the first m samples: distance ramp x sample
// weight x normal ramp. Remembers the cylinder in the state.
void cylinderRefitWeights(CylinderWeightState& state, const CylinderFitParameters& cylinder,
                          const SampleList& samples, std::uint64_t m, double* weights);

void accumulateCylinderNormalEquations(const CylinderFitParameters& cylinder, const SampleList& samples,
                                       std::uint64_t m, const double* axisDistances, const double* weights,
                                       TooN::Matrix<7, 7, double>& normalMatrix, TooN::Vector<7, double>& gradient);

// True when the candidate moved (radius change plus offset from the
// reference axis) beyond cylinderMoveLimit or turned beyond cylinderTurnCosine.
bool cylinderMovedFromReference(const CylinderWeightState& state, const CylinderFitParameters& candidate);

// Unit axis; the axis point becomes the point of the axis nearest the origin.
void normaliseCylinderAxis(CylinderFitParameters& cylinder);

// Signed offset of q from the cylinder surface (positive outside) and the
// radial unit direction there (negated for an inward cylinder; zero on the axis).
struct SurfaceOffset {
    double offset = 0;
    TooN::Vector<3, double> direction = TooN::Zeros;
};
SurfaceOffset cylinderSurfaceOffset(const CylinderParameters& cylinder, const TooN::Vector<3, double>& q);

} // namespace PrimitiveDetection
