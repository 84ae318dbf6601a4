#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include <TooN/TooN.h>

// The plain triangle-mesh record: a design mesh (millimetres, centred on its
// bounding box), the mesh of a primitive picked for alignment, or the mesh of
// a detected primitive (for the cylinder estimates, only its inlier points in
// `vertices`). A value type that owns its lists.
struct PrimitiveDetectionResult {
    // A coloured range [first, end) of the face-index list.
    struct IndexGroup {
        std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 0.0f};
        std::uint64_t first = 0;
        std::uint64_t end = 0;
        bool operator==(const IndexGroup&) const = default;
    };

    std::vector<float> vertices;            // x, y, z per vertex
    std::vector<float> normals;             // x, y, z per vertex, or empty
    std::vector<std::uint32_t> faceIndices; // three per triangle
    std::optional<TooN::Vector<3, float>> boxMin;
    std::optional<TooN::Vector<3, float>> boxMax;
    std::vector<IndexGroup> indexGroups;

    std::size_t vertexCount() const { return vertices.size() / 3; }

    // Empties the lists and the groups; both bounds become absent.
    void clear();
    // Per-axis minimum and maximum over the vertices; absent without vertices.
    void updateBounds();
    // Appends the other record's vertices, normals, groups and triangles,
    // renumbering its indices and group ranges after ours. Bounds untouched.
    void append(const PrimitiveDetectionResult& other);
    void translate(const TooN::Vector<3, float>& offset);
    // One vertex per triangle corner and one normal per face; bounds and
    // groups stay (position p of the index list names the new vertex p).
    void makeFlatShaded();
    // Takes over every field of `other`, which is left cleared.
    void moveFrom(PrimitiveDetectionResult& other);

    // The stream form: three arrays (uint64 byte count, then 4-byte elements),
    // the group count (uint64) and the groups (first, end, four float32).
    void writeDesignCacheMesh(std::ostream& out) const;
    // Reads the stream form and updates the bounds. Damaged input (counts past
    // the bytes left, indices past the vertices, groups past the indices, an
    // early end) raises the internal error and leaves the record unchanged.
    void readDesignCacheMesh(std::istream& in);
};
