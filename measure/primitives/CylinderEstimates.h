#pragma once

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveSamples.h"
#include "scene/measure/DetectedPrimitives.h"

namespace PrimitiveDetection {

// A cylinder without extent: the initial estimate from the inner samples,
// refitted on the outer ones and anchored at the picked point; the result's
// vertices receive the refit's inlier points. False, with `valid` false, when
// no estimate, no finite refit or no inlier came out.
bool estimateCylinderFromSamples(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                 const SampleList& inner, const SampleList& outer,
                                 const TooN::Vector<3, double>& picked);

// The same from the samples of a design mesh around the picked point.
bool estimateCylinderOnMeshImpl(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                const TooN::Vector<3, double>& picked, const FacingFilter& filter,
                                const TriangleMesh& mesh);

} // namespace PrimitiveDetection
