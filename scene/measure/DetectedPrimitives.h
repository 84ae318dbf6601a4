#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <TooN/TooN.h>

#include "scene/measure/CellQuadtree.h"
#include "scene/measure/PrimitiveDetectionResult.h"
#include "scene/measure/PrimitiveFrames.h"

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
