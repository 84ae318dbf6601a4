#pragma once

#include <cstdint>
#include <vector>

#include <TooN/TooN.h>

#include "scene/measure/PrimitiveDetectionParameters.h"

namespace PrimitiveDetection {

// A surface sample around a picked point: world position, unit normal and a
// weight (in a handed-out list, the Gaussian of its distance from the pick).
struct PrimitiveSample {
    TooN::Vector<3, double> point = TooN::Zeros;
    TooN::Vector<3, double> normal = TooN::Zeros;
    double weight = 0;
};

using SampleList = std::vector<PrimitiveSample>;

// Drops samples (and mesh triangles) facing away from a viewer: those whose
// normal n has n . viewDirection > 0, when enabled.
struct FacingFilter {
    bool enabled = false;
    TooN::Vector<3, double> viewDirection = TooN::Zeros;

    bool drops(const TooN::Vector<3, double>& normal) const { return enabled && normal * viewDirection > 0; }
};

// A design mesh: float vertex triples and 32-bit index triples.
struct TriangleMesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
};

// The radius of a sample set: radiusFactor x sigma, in single precision.
double sampleRadius(const SampleSetParameters& set);

// Shuffles with the process-wide detection generator.
void shuffleSamples(SampleList& samples);

// Shared by the gatherers: an inner radius above the outer one is an
// internal error when the inner list is wanted.
void checkSampleRadii(const PrimitiveDetectionParameters& parameters, bool wantInner);
// Appends a sample at squared distance e from the picked point to the outer
// list, and to the inner one when wanted and within the inner radius, each
// with the Gaussian weight of its list.
void appendWeightedSample(const TooN::Vector<3, double>& point, const TooN::Vector<3, double>& normal,
                          double squaredDistance, const PrimitiveDetectionParameters& parameters, bool wantInner,
                          SampleList& inner, SampleList& outer);

// Samples of a design mesh around the picked point, about one per
// meshSampleSpacing^2 of surface, both lists shuffled. The inner list (when
// wanted) holds those within the inner radius. Triangles with an index past
// the vertex list or a non-finite corner are skipped: the mesh is outside
// input. An inner radius above the outer one is an internal error.
void gatherMeshSamples(const TooN::Vector<3, double>& picked, const PrimitiveDetectionParameters& parameters,
                       const TriangleMesh& mesh, const FacingFilter& filter, bool wantInner, SampleList& inner,
                       SampleList& outer);

// The growing subset sizes over which the refits run: 5 % of n (at least
// minSubsetSize), growing fourfold up to n or maxSubsetSize.
std::vector<std::uint64_t> makeSubsetSchedule(std::uint64_t n);

} // namespace PrimitiveDetection
