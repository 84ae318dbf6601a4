#pragma once

#include <cstddef>

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveSamples.h"
#include "scene/measure/PrimitiveFrames.h"

namespace PrimitiveDetection {

// First planes and cylinders explaining the samples around a picked point,
// by sample consensus: hypotheses from minimal sets (three points, or two
// oriented points), scored against all samples, until the chance of having
// missed a better one is small. The lists come shuffled, so the first draws
// take the samples in order; later ones draw with rand(). An unusable input
// gives an invalid record (all fields 0); nothing throws or logs.

PlaneParameters estimateInitialPlane(const SampleList& samples);

CylinderParameters estimateInitialCylinder(const SampleList& samples, const TooN::Vector<3, double>& picked);

// The cylinder through two oriented samples: the axis crosses both normal
// lines. Invalid for normals less than 20 degrees apart or a radius below
// minCylinderRadius (the radius is kept then).
CylinderParameters cylinderFromSamplePair(const SampleList& samples, std::size_t first, std::size_t second);

} // namespace PrimitiveDetection
