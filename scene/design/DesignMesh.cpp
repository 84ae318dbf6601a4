/*
 * Prepares an indexed double-precision triangle mesh and narrows it to the float record. The steps
 * work on flat arrays, three numbers per vertex. Moving or scaling changes the vertices alone, so
 * updateBounds() has to run afterwards for the box to fit again; the conversions copy the box as
 * it stands. Faceting is done either in place or together with the narrowing, and both ways check
 * the indices first.
 */
#include "scene/design/DesignMesh.h"

#include <algorithm>

#include "core/InternalError.h"
#include "scene/measure/TriangleFacets.h"

namespace {

constexpr int kFacetIndexPastVerticesLine = 58;

TooN::Vector<3, float> designVectorToFloat(const TooN::Vector<3, double>& v)
{
    return TooN::makeVector(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

void copyBounds(const DesignMesh& from, PrimitiveDetectionResult& to)
{
    // Both corners or neither: without a complete box the target keeps the bounds it was
    // constructed with.
    if (from.boxMin && from.boxMax) {
        to.boxMin = designVectorToFloat(*from.boxMin);
        to.boxMax = designVectorToFloat(*from.boxMax);
    }
}

} // namespace

void DesignMesh::updateBounds()
{
    // Reset first, so a mesh without one whole vertex ends up with no box instead of an old one.
    boxMin.reset();
    boxMax.reset();
    if (vertices.size() < 3)
        return;
    TooN::Vector<3, double> low = TooN::makeVector(vertices[0], vertices[1], vertices[2]);
    TooN::Vector<3, double> high = low;
    // The first vertex seeds both corners. With (1, 5, 0) and (4, 2, 0) the box becomes (1, 2, 0)
    // to (4, 5, 0).
    for (std::size_t i = 3; i + 2 < vertices.size(); i += 3)
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], vertices[i + axis]);
            high[axis] = std::max(high[axis], vertices[i + axis]);
        }
    boxMin = low;
    boxMax = high;
}

void DesignMesh::translate(const TooN::Vector<3, double>& offset)
{
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3)
        for (int axis = 0; axis < 3; ++axis)
            vertices[i + axis] += offset[axis];
}

// Scales about the origin, so a mesh that is not centred there also shifts. The normals are left
// as they are.
void DesignMesh::scale(double factor)
{
    for (double& coordinate : vertices)
        coordinate *= factor;
}

void DesignMesh::makeFaceted()
{
    // Checked before anything is changed, as the indices are used to address the vertex array.
    if (!indicesWithin(faceIndices, vertexCount()))
        GS_RAISE_INTERNAL_ERROR("Faceting a design: a face index names no vertex", kFacetIndexPastVerticesLine);
    facetTriangles(vertices, normals, faceIndices);
}

PrimitiveDetectionResult DesignMesh::facetedSinglePrecision() const
{
    if (!indicesWithin(faceIndices, vertexCount()))
        GS_RAISE_INTERNAL_ERROR("Faceting a design: a face index names no vertex", kFacetIndexPastVerticesLine);
    const std::size_t triangles = faceIndices.size() / 3;
    PrimitiveDetectionResult mesh;
    // Three corners of three numbers per triangle: a cube of 12 triangles grows from 8 shared
    // vertices to 36, or 108 floats.
    mesh.vertices.reserve(9 * triangles);
    mesh.normals.reserve(9 * triangles);
    mesh.faceIndices.reserve(3 * triangles);
    for (std::size_t k = 0; k < triangles; ++k) {
        const double* corner[3];
        // Widened before the multiplication, so that three times a large index cannot wrap at 32
        // bits.
        for (int c = 0; c < 3; ++c)
            corner[c] = vertices.data() + 3 * static_cast<std::size_t>(faceIndices[3 * k + c]);
        double normal[3];
        // Taken from the double corners, before rounding could tilt the normal of a small
        // triangle.
        faceNormal(corner[0], corner[1], corner[2], normal);
        for (int c = 0; c < 3; ++c) {
            for (int axis = 0; axis < 3; ++axis) {
                mesh.vertices.push_back(static_cast<float>(corner[c][axis]));
                mesh.normals.push_back(static_cast<float>(normal[axis]));
            }
            // Corners are simply numbered on: triangle 2 gets 6, 7 and 8. Triangles keep their
            // order, which lets the groups be copied unchanged.
            mesh.faceIndices.push_back(static_cast<std::uint32_t>(3 * k + c));
        }
    }
    mesh.indexGroups = indexGroups;
    copyBounds(*this, mesh);
    return mesh;
}

// Unlike the faceted form, this keeps shared vertices and their indices; empty normals stay empty.
PrimitiveDetectionResult DesignMesh::toSinglePrecision() const
{
    PrimitiveDetectionResult mesh;
    mesh.vertices.assign(vertices.begin(), vertices.end());
    mesh.normals.assign(normals.begin(), normals.end());
    mesh.faceIndices = faceIndices;
    mesh.indexGroups = indexGroups;
    copyBounds(*this, mesh);
    return mesh;
}
