/*
 * Fits a cylinder in two steps, an estimate from one sample list and a refit on the other, then
 * returns the points that the refit kept. The mesh variant gathers both lists and hands them to
 * the shared function, which the key-frame pipeline calls as well.
 */
#include "measure/primitives/CylinderEstimates.h"

#include <cstdint>
#include <vector>

#include "measure/primitives/InitialEstimates.h"
#include "measure/primitives/PrimitiveRefit.h"

namespace PrimitiveDetection {

bool estimateCylinderFromSamples(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                 const SampleList& inner, const SampleList& outer,
                                 const TooN::Vector<3, double>& picked)
{
    // Comes before the first return, so a failed call does not hand back an earlier result.
    result.clear();
    // Assigns just the base part; the members that DetectedCylinder adds keep their values.
    static_cast<CylinderParameters&>(cylinder) = estimateInitialCylinder(inner, picked);
    if (!cylinder.valid)
        return false;
    std::vector<std::uint64_t> inliers;
    if (!refitPrimitive(cylinder, outer, &inliers))
        return false;
    cylinder.anchorAt(picked);
    // A refit that keeps no sample has not confirmed the estimate: the
    // cylinder must not be handed on as a valid one.
    if (inliers.empty()) {
        cylinder.valid = false;
        return false;
    }
    // The inliers are indices into outer, the list given to the refit; each adds three floats.
    result.vertices.reserve(inliers.size() * 3);
    for (const std::uint64_t k : inliers)
        for (int axis = 0; axis < 3; ++axis)
            result.vertices.push_back(static_cast<float>(outer[k].point[axis]));
    return true;
}

bool estimateCylinderOnMeshImpl(DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                                const TooN::Vector<3, double>& picked, const FacingFilter& filter,
                                const TriangleMesh& mesh)
{
    SampleList inner;
    SampleList outer;
    gatherMeshSamples(picked, primitiveDetectionParameters, mesh, filter, true, inner, outer);
    return estimateCylinderFromSamples(cylinder, result, inner, outer, picked);
}

} // namespace PrimitiveDetection
