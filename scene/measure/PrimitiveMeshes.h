#pragma once

#include "scene/measure/CellQuadtree.h"
#include "scene/measure/DetectedPrimitives.h"

// Triangle meshes of the covered cells of a detected primitive, in world
// coordinates: two triangles per covered leaf of the cell quadtree, corners
// mapped through the primitive's frame, normals those of the surface. Each
// builder first empties the result and sets the size value to 0.
void buildPlaneMesh(const CellQuadtree& cells, const DetectedPlane& plane, PrimitiveDetectionResult& result,
                    float& sizeValue);
void buildCylinderMesh(const CellQuadtree& cells, const DetectedCylinder& cylinder, PrimitiveDetectionResult& result,
                       float& sizeValue);
