/*
 * Takes a detection from the picked point to a mesh. Samples gathered from the key frames feed an
 * initial estimate and a refit; the extent of the anchored shape then goes through a scratch grid
 * into a quadtree, from which the mesh is built. The stages work on one record, whose valid flag
 * is taken back when a later stage fails. A shorter path for cylinders stops after the refit.
 */
#include "measure/primitives/DetectionPipeline.h"

#include "core/Tlog.h"
#include "measure/primitives/CylinderEstimates.h"
#include "measure/primitives/InitialEstimates.h"
#include "measure/primitives/KeyFrameSamples.h"
#include "measure/primitives/PrimitiveRefit.h"
#include "scene/measure/PrimitiveMeshes.h"

namespace PrimitiveDetection {

namespace {

void logFailure(const char* line)
{
    Tlog::line() << line << std::endl;
}

// The gathered weights count in the support of the initial estimate; the refit then starts from
// equal ones.
void resetWeights(SampleList& samples)
{
    for (PrimitiveSample& sample : samples)
        sample.weight = 1.0;
}

// The extent grid's flattened image becomes the record's cell quadtree; the
// grid's one pixel size serves both axes.
void keepCoveredCells(CellImageGrid& grid, CellQuadtree& coveredCells)
{
    coveredCells.buildFromImage(grid.flattened, grid.flattenedOriginX, grid.flattenedOriginY, grid.pixelSizeX,
                                grid.pixelSizeX, grid.wrapX, grid.wrapY);
    grid.clear();
    grid.flattened = CVD::Image<unsigned char>();
}

// Zero cells of 1 x 1 pixel pass the constructor's checks. CellImageGrid can be neither copied nor
// moved, so the returned temporary has to be built directly in the caller's variable.
CellImageGrid scratchGrid()
{
    return CellImageGrid(0, 0, 1, 1, 1.0, 1.0, 0.0, 0.0, false, false);
}

// Can take validity away but never grants it, so the flag must already be true when a mesh was
// built.
void checkMesh(const PrimitiveDetectionResult& result, bool& valid)
{
    if (result.faceIndices.empty() || result.vertices.empty()) {
        logFailure("refitPrimitiveAndComputeExtent: Detection Failed: No mesh.");
        valid = false;
    }
}

} // namespace

void detectPrimitiveImpl(PreparedKeyFrames& prepared, DetectedPlane& plane, PrimitiveDetectionResult& result,
                         float& sizeValue, const TooN::Vector<3, double>& picked, const FacingFilter& filter)
{
    // Back to defaults before sampling, so that an exception from a key frame does not leave an
    // earlier plane in the record.
    static_cast<PlaneParameters&>(plane) = PlaneParameters{};
    plane.seedPoint = picked;
    SampleList inner;
    SampleList outer;
    gatherKeyFrameSamples(picked, primitiveDetectionParameters, prepared.keyFrames, filter, false, inner, outer);
    // Estimate and refit both use the outer samples here, while the cylinder overload takes its
    // estimate from the inner ones.
    static_cast<PlaneParameters&>(plane) = estimateInitialPlane(outer);
    if (!plane.valid) {
        logFailure("detectPrimitiveImpl: Detection Failed: No initial extimate.");
        return;
    }
    resetWeights(outer);
    if (!refitPrimitive(plane, outer)) {
        logFailure("refitPrimitiveAndComputeExtent: Detection Failed: Could not refit.");
        // The estimate had set the flag, so a failed refit has to take it back; result and
        // sizeValue are still as the caller passed them.
        plane.valid = false;
        return;
    }
    plane.anchorAt(plane.seedPoint);
    CellImageGrid grid = scratchGrid();
    computePlaneExtent(plane, plane.seedPoint, prepared.keyFrames, prepared.keyFrameNeighbours, grid,
                       prepared.keyFrameSpanMasks);
    // Has to run between extent and mesh: buildPlaneMesh() is given the quadtree filled here, not
    // the grid.
    keepCoveredCells(grid, plane.coveredCells);
    buildPlaneMesh(plane.coveredCells, plane, result, sizeValue);
    checkMesh(result, plane.valid);
}

void detectPrimitiveImpl(PreparedKeyFrames& prepared, DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                         float& sizeValue, const TooN::Vector<3, double>& picked, const FacingFilter& filter)
{
    static_cast<CylinderParameters&>(cylinder) = CylinderParameters{};
    cylinder.seedPoint = picked;
    SampleList inner;
    SampleList outer;
    gatherKeyFrameSamples(picked, primitiveDetectionParameters, prepared.keyFrames, filter, true, inner, outer);
    static_cast<CylinderParameters&>(cylinder) = estimateInitialCylinder(inner, picked);
    if (!cylinder.valid) {
        logFailure("detectPrimitiveImpl: Detection Failed: No initial extimate.");
        return;
    }
    // The inner samples need no reset, as nothing reads them after the estimate.
    resetWeights(outer);
    // The refit fails only when it degenerates to non-finite values.
    if (!refitPrimitive(cylinder, outer)) {
        logFailure("refitPrimitiveAndComputeExtent: Detection Failed: Could not refit.");
        cylinder.valid = false;
        return;
    }
    cylinder.anchorAt(cylinder.seedPoint);
    CellImageGrid grid = scratchGrid();
    computeCylinderExtent(cylinder, cylinder.seedPoint, prepared.keyFrames, prepared.keyFrameNeighbours, grid,
                          prepared.keyFrameSpanMasks);
    keepCoveredCells(grid, cylinder.coveredCells);
    buildCylinderMesh(cylinder.coveredCells, cylinder, result, sizeValue);
    checkMesh(result, cylinder.valid);
}

bool estimateCylinderImpl(PreparedKeyFrames& prepared, DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                          const TooN::Vector<3, double>& picked, const FacingFilter& filter)
{
    SampleList inner;
    SampleList outer;
    gatherKeyFrameSamples(picked, primitiveDetectionParameters, prepared.keyFrames, filter, true, inner, outer);
    // The gathered weights reach the refit unchanged here, unlike in detectPrimitiveImpl().
    return estimateCylinderFromSamples(cylinder, result, inner, outer, picked);
}

} // namespace PrimitiveDetection
