#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <TooN/TooN.h>

#include "scene/measure/PrimitiveDetectionResult.h"

// A design as its reader gives it: faceted in single precision, in
// millimetres, centred on its bounding box by `offset`, bounds computed.
struct LoadedDesign {
    PrimitiveDetectionResult mesh;
    TooN::Vector<3, double> offset = TooN::Zeros;
};

// A design model as read from a local file, in double precision: an indexed
// triangle mesh whose triangles share vertices, on its way to becoming the
// scene's float design mesh.
struct DesignMesh {
    std::vector<double> vertices;           // x, y, z per vertex
    std::vector<double> normals;            // x, y, z per vertex, or empty
    std::vector<std::uint32_t> faceIndices; // three per triangle
    std::optional<TooN::Vector<3, double>> boxMin;
    std::optional<TooN::Vector<3, double>> boxMax;
    std::vector<PrimitiveDetectionResult::IndexGroup> indexGroups;

    std::size_t vertexCount() const { return vertices.size() / 3; }
    // Per-axis minimum and maximum over the vertices; absent without vertices.
    void updateBounds();
    void translate(const TooN::Vector<3, double>& offset);
    void scale(double factor);
    // Every triangle gets three vertices of its own carrying its face normal
    // (C - A) x (B - A), normalised; a triangle of zero area gets a zero
    // normal. Earlier normals are dropped; bounds and groups stay. Every index
    // must name a vertex (the readers drop faces that do not).
    void makeFaceted();
    // The single-precision record, bounds included.
    PrimitiveDetectionResult toSinglePrecision() const;
    // makeFaceted and then toSinglePrecision in one pass, with the same
    // result: each corner and each face normal is computed in double and
    // rounded once. The faceted double arrays, twice the final mesh, are
    // never built, so a large design peaks at its final mesh plus this
    // indexed one. The same demands on the indices as makeFaceted.
    PrimitiveDetectionResult facetedSinglePrecision() const;
};
