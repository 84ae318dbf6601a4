/*
 * Checks the triangle mesh record: appending, flat shading, moving, and its binary stream form.
 * Vertices and normals are flat float lists, three per vertex, and triangles are triples of
 * indices into them. Index groups mark ranges of the index list, from a first position up to an
 * exclusive end. Bounds are derived data, refreshed by an explicit call or by reading a stream.
 * Reading is all or nothing: a damaged stream throws and leaves the record unchanged.
 */
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/measure/PrimitiveDetectionResult.h"

namespace {

// A tetrahedron-like record with normals, a group and bounds.
PrimitiveDetectionResult sampleMeshRecord()
{
    PrimitiveDetectionResult mesh;
    mesh.vertices = {1, 2, 3, 4, 0, 6, 7, 8, -9, 0.5f, 11, 12};
    mesh.normals = {0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, -1};
    mesh.faceIndices = {0, 1, 2, 1, 2, 3};
    mesh.indexGroups.push_back({{0.1f, 0.2f, 0.3f, 1.0f}, 0, 6});
    // The bounds come from the vertices, so this has to follow filling them. Here they run from
    // (0.5, 0, -9) to (7, 11, 12).
    mesh.updateBounds();
    return mesh;
}

std::string streamFormOf(const PrimitiveDetectionResult& mesh)
{
    std::ostringstream out;
    mesh.writeDesignCacheMesh(out);
    return out.str();
}

void expectSameMesh(const PrimitiveDetectionResult& a, const PrimitiveDetectionResult& b)
{
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.normals, b.normals);
    EXPECT_EQ(a.faceIndices, b.faceIndices);
    EXPECT_EQ(a.indexGroups, b.indexGroups);
    // Must be an ASSERT: the loop below dereferences the bounds of both records, which would be
    // undefined if only one had them.
    ASSERT_EQ(a.boxMin.has_value(), b.boxMin.has_value());
    if (a.boxMin) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ((*a.boxMin)[i], (*b.boxMin)[i]);
            EXPECT_EQ((*a.boxMax)[i], (*b.boxMax)[i]);
        }
    }
}

// Writes the lowest byte first whatever the host's byte order: 48 in eight bytes is 0x30 followed
// by seven zero bytes.
std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

TEST(PrimitiveDetectionResult, AppendRenumbersIndicesAndGroupsAfterTheExistingOnes)
{
    PrimitiveDetectionResult base;
    // Thirty floats are ten vertices, so the appended indices move up by 10. The group moves by
    // 30, the number of indices already there.
    base.vertices.assign(30, 1.0f);
    base.faceIndices.assign(30, 0);
    PrimitiveDetectionResult other;
    other.vertices.assign(12, 2.0f);
    other.normals.assign(12, 0.0f);
    other.faceIndices = {0, 1, 2, 1, 2, 3};
    other.indexGroups.push_back({{1, 0, 0, 1}, 0, 6});
    // Computed before the append on purpose: the maximum must still be 1 afterwards, although the
    // added vertices lie at 2.
    base.updateBounds();
    base.append(other);
    EXPECT_EQ(base.vertexCount(), 14u);
    EXPECT_EQ(std::vector<std::uint32_t>(base.faceIndices.begin() + 30, base.faceIndices.end()),
              (std::vector<std::uint32_t>{10, 11, 12, 11, 12, 13}));
    ASSERT_EQ(base.indexGroups.size(), 1u);
    EXPECT_EQ(base.indexGroups[0].first, 30u);
    EXPECT_EQ(base.indexGroups[0].end, 36u);
    // Bounds are the caller's to update after appending.
    EXPECT_EQ((*base.boxMax)[0], 1.0f);
}

TEST(PrimitiveDetectionResult, FlatShadingGivesEachTriangleItsOwnVerticesAndFaceNormal)
{
    // A cube of 8 shared vertices and 12 triangles.
    PrimitiveDetectionResult cube;
    // The three low bits of i give x, y and z, so corner 5 is (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        cube.vertices.insert(cube.vertices.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    cube.faceIndices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    cube.indexGroups.push_back({{1, 1, 1, 1}, 6, 12});
    cube.updateBounds();
    cube.makeFlatShaded();
    // Twelve triangles of three corners need 36 vertices, as none are shared any more. The index
    // list keeps its length and order, so the group starting at 6 stays valid.
    ASSERT_EQ(cube.vertices.size(), 36u * 3);
    ASSERT_EQ(cube.normals.size(), 36u * 3);
    for (std::uint32_t i = 0; i < 36; ++i)
        EXPECT_EQ(cube.faceIndices[i], i);
    for (std::size_t t = 0; t < 12; ++t)
        for (int corner = 1; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_EQ(cube.normals[9 * t + 3 * corner + axis], cube.normals[9 * t + axis]);
    // The first triangle (0,0,0), (1,0,0), (1,1,0): (C - A) x (B - A) = -z.
    EXPECT_EQ(cube.normals[2], -1.0f);
    EXPECT_EQ(cube.indexGroups[0].first, 6u);
    EXPECT_TRUE(cube.boxMin.has_value());

    // A triangle of zero area gets a zero normal, not NaN.
    PrimitiveDetectionResult flat;
    flat.vertices = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    flat.faceIndices = {0, 1, 2};
    flat.makeFlatShaded();
    for (const float component : flat.normals)
        EXPECT_EQ(component, 0.0f);
}

TEST(PrimitiveDetectionResult, MoveFromLeavesTheSourceCleared)
{
    PrimitiveDetectionResult source = sampleMeshRecord();
    PrimitiveDetectionResult target;
    target.moveFrom(source);
    expectSameMesh(target, sampleMeshRecord());
    EXPECT_TRUE(source.vertices.empty());
    EXPECT_TRUE(source.indexGroups.empty());
    // A moved-from std::optional still reports a value, so the bounds need clearing explicitly,
    // not just moving.
    EXPECT_FALSE(source.boxMin.has_value());
    EXPECT_FALSE(source.boxMax.has_value());
}

TEST(PrimitiveDetectionResult, StreamFormRoundTripsWithAndWithoutNormals)
{
    for (const bool withNormals : {true, false}) {
        PrimitiveDetectionResult mesh = sampleMeshRecord();
        if (!withNormals)
            mesh.normals.clear();
        const std::string bytes = streamFormOf(mesh);
        // Three 8-byte counts, 4 bytes for each float and index, an 8-byte group count and 32
        // bytes for the one group: 24 + 120 + 8 + 32 = 184, or 136 without normals. The bounds
        // take no space in the stream, so reading has to work them out again.
        EXPECT_EQ(bytes.size(), 3 * 8 + 4 * (12 + (withNormals ? 12 : 0) + 6) + 8 + 32u);
        // The leading number counts bytes, not floats: 12 floats of 4 bytes are 48.
        EXPECT_EQ(bytes.substr(0, 8), littleEndian(48, 8));
        std::istringstream in(bytes);
        PrimitiveDetectionResult read;
        read.readDesignCacheMesh(in);
        expectSameMesh(read, mesh);
    }
}

TEST(PrimitiveDetectionResult, OlderFourByteCountsReadAsTheirEightByteForm)
{
    // Vertex values whose first bytes, with the 4-byte count, read as a huge
    // 8-byte count; the reader then takes the 4-byte form.
    PrimitiveDetectionResult mesh;
    // The count 36 is followed by the float 1.0, whose bytes are 0x3F800000. Read as eight bytes,
    // that is 0x3F80000000000024, far more than any stream could hold.
    mesh.vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    mesh.normals = {1, 0, 0, 1, 0, 0, 1, 0, 0};
    mesh.faceIndices = {2, 1, 0};
    std::string old;
    const auto array = [&old](const auto& values) {
        old += littleEndian(values.size() * 4, 4);
        old.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
    };
    array(mesh.vertices);
    array(mesh.normals);
    array(mesh.faceIndices);
    // The group count takes eight bytes in the older form too; only the three array counts are
    // shorter.
    old += littleEndian(0, 8);
    std::istringstream in(old);
    PrimitiveDetectionResult read;
    read.readDesignCacheMesh(in);
    // Reading fills in the bounds, so the expected mesh needs them before the comparison.
    mesh.updateBounds();
    expectSameMesh(read, mesh);
}

TEST(PrimitiveDetectionResult, DamagedStreamsAreRefusedAndLeaveTheRecordAsItWas)
{
    const std::string valid = streamFormOf(sampleMeshRecord());
    // Overwrites bytes in place without changing the length, so all later offsets stay valid.
    const auto replaced = [&valid](std::size_t at, const std::string& bytes) {
        std::string damaged = valid;
        damaged.replace(at, bytes.size(), bytes);
        return damaged;
    };
    // Vertices and normals each take an 8-byte count and 48 bytes of data, which puts the index
    // count at 112. The group count follows 8 + 24 bytes later, at 144.
    const std::size_t indicesAt = 8 + 48 + 8 + 48;
    const std::size_t groupsAt = indicesAt + 8 + 24;
    // Each case breaks one rule. Index 4 is the first one past four vertices, and a group end of 7
    // exceeds the six indices. In the last case the count drops to 44 and four bytes are removed
    // with it, so the stream stays consistent and only the number of normals is wrong.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"8-byte count of 60,000,000", littleEndian(60000000, 8) + valid.substr(8)},
        {"count not a multiple of 4", replaced(0, littleEndian(47, 8))},
        {"count past the bytes left", replaced(0, littleEndian(40000000, 8))},
        {"index past the vertices", replaced(indicesAt + 8, littleEndian(4, 4))},
        {"group past the indices", replaced(groupsAt + 8 + 8, littleEndian(7, 8))},
        {"group count past the bytes left", replaced(groupsAt, littleEndian(1ull << 40, 8))},
        {"normals not one per vertex", replaced(56, littleEndian(44, 8)).erase(64 + 44, 4)},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        PrimitiveDetectionResult read = sampleMeshRecord();
        // A marker that differs from the 1 in the stream, so even a partial overwrite before the
        // exception would be noticed.
        read.vertices[0] = 42.0f;
        EXPECT_THROW(read.readDesignCacheMesh(in), GSInternalException) << c.what;
        EXPECT_EQ(read.vertices[0], 42.0f) << c.what;
    }
    // Every cut of a valid stream fails cleanly.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        // Tries every length from empty to one byte short, so a cut inside a count, an array or
        // the group must throw.
        std::istringstream in(valid.substr(0, length));
        PrimitiveDetectionResult read;
        EXPECT_THROW(read.readDesignCacheMesh(in), GSInternalException) << length;
        EXPECT_TRUE(read.vertices.empty()) << length;
    }
}

} // namespace
