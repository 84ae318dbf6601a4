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

} // namespace

void DesignMesh::updateBounds()
{
    boxMin.reset();
    boxMax.reset();
    if (vertices.size() < 3)
        return;
    TooN::Vector<3, double> low = TooN::makeVector(vertices[0], vertices[1], vertices[2]);
    TooN::Vector<3, double> high = low;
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

void DesignMesh::scale(double factor)
{
    for (double& coordinate : vertices)
        coordinate *= factor;
}

void DesignMesh::makeFaceted()
{
    if (!indicesWithin(faceIndices, vertexCount()))
        GS_RAISE_INTERNAL_ERROR("Faceting a design: a face index names no vertex", kFacetIndexPastVerticesLine);
    facetTriangles(vertices, normals, faceIndices);
}

PrimitiveDetectionResult DesignMesh::toSinglePrecision() const
{
    PrimitiveDetectionResult mesh;
    mesh.vertices.assign(vertices.begin(), vertices.end());
    mesh.normals.assign(normals.begin(), normals.end());
    mesh.faceIndices = faceIndices;
    mesh.indexGroups = indexGroups;
    if (boxMin && boxMax) {
        mesh.boxMin = designVectorToFloat(*boxMin);
        mesh.boxMax = designVectorToFloat(*boxMax);
    }
    return mesh;
}
