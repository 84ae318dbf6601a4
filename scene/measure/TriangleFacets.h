#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The unit normal (C - A) x (B - A) of a triangle; zero for a triangle of
// zero area, where dividing by its zero length would put NaN into shading.
template <typename Scalar>
void faceNormal(const Scalar* a, const Scalar* b, const Scalar* c, Scalar (&n)[3])
{
    const Scalar ca[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Scalar ba[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    n[0] = ca[1] * ba[2] - ca[2] * ba[1];
    n[1] = ca[2] * ba[0] - ca[0] * ba[2];
    n[2] = ca[0] * ba[1] - ca[1] * ba[0];
    const Scalar length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const Scalar scale = length > Scalar(0) ? Scalar(1) / length : Scalar(0);
    for (Scalar& component : n)
        component *= scale;
}

// Turns an indexed triangle list into separate triangles with one normal per
// face, so that a mesh is shaded flat: triangle k (indices 3k, 3k+1, 3k+2 naming
// A, B, C) gets the vertices A, B, C of its own, the normal (C - A) x (B - A)
// of unit length three times, and the indices 3k, 3k+1, 3k+2. Trailing indices
// that make no whole triangle are dropped. A triangle of zero area gets a zero
// normal: dividing by its zero length would put NaN into the shading.
// Every index must name a vertex of `vertices` (x, y, z per vertex).
template <typename Scalar>
void facetTriangles(std::vector<Scalar>& vertices, std::vector<Scalar>& normals, std::vector<std::uint32_t>& indices)
{
    const std::size_t triangles = indices.size() / 3;
    std::vector<Scalar> newVertices;
    std::vector<Scalar> newNormals;
    std::vector<std::uint32_t> newIndices;
    newVertices.reserve(triangles * 9);
    newNormals.reserve(triangles * 9);
    newIndices.reserve(triangles * 3);
    for (std::size_t k = 0; k < triangles; ++k) {
        const Scalar* corner[3];
        for (int c = 0; c < 3; ++c)
            corner[c] = vertices.data() + 3 * static_cast<std::size_t>(indices[3 * k + c]);
        Scalar n[3];
        faceNormal(corner[0], corner[1], corner[2], n);
        for (int c = 0; c < 3; ++c) {
            newVertices.insert(newVertices.end(), corner[c], corner[c] + 3);
            newNormals.insert(newNormals.end(), n, n + 3);
            newIndices.push_back(static_cast<std::uint32_t>(3 * k + c));
        }
    }
    vertices.swap(newVertices);
    normals.swap(newNormals);
    indices.swap(newIndices);
}

// The largest index of `indices` is below `vertexCount`.
inline bool indicesWithin(const std::vector<std::uint32_t>& indices, std::size_t vertexCount)
{
    for (const std::uint32_t index : indices)
        if (index >= vertexCount)
            return false;
    return true;
}
