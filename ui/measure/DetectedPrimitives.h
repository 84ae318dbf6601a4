#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <TooN/TooN.h>

#include "ui/measure/CellQuadtree.h"
#include "ui/measure/PrimitiveFrames.h"

// A detected plane: its parameters first (so that fits and frames take it as
// a PlaneParameters), the covered raster in plane coordinates and the point
// the user picked.
struct DetectedPlane : PlaneParameters {
    CellQuadtree coveredCells;
    TooN::Vector<3, double> seedPoint = TooN::Zeros;
};

// A detected cylinder; its covered raster is in unrolled (arc length,
// height) coordinates.
struct DetectedCylinder : CylinderParameters {
    CellQuadtree coveredCells;
    TooN::Vector<3, double> seedPoint = TooN::Zeros;
};

// The triangle mesh of one detected primitive (or, for the cylinder
// estimates, only its inlier points in `vertices`). World millimetres.
struct PrimitiveDetectionResult {
    std::vector<float> vertices;            // x, y, z per vertex
    std::vector<float> normals;             // x, y, z per vertex
    std::vector<std::uint32_t> faceIndices; // three per triangle
    std::optional<TooN::Vector<3, float>> boxMin;
    std::optional<TooN::Vector<3, float>> boxMax;

    void clear()
    {
        vertices.clear();
        normals.clear();
        faceIndices.clear();
        boxMin.reset();
        boxMax.reset();
    }
};
