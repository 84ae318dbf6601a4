#pragma once

#include <cstdint>
#include <vector>

class ShaderObject;

// A key frame's triangle mesh as GPU buffers, cut into chunks of at most
// 65,535 vertices so that every index buffer holds 16-bit indices. The mesh
// data is not owned.
struct TexturedMesh {
    static constexpr std::int32_t kMaxChunkVertices = 65535;

    const float* positions = nullptr;   // three floats per vertex
    const float* texCoords = nullptr;   // two floats per vertex
    const std::uint32_t* triangles = nullptr;  // three indices per triangle
    std::int32_t positionValueCount = 0;  // 3 x vertices
    std::int32_t triangleIndexCount = 0;  // 3 x triangles
    std::vector<unsigned int> positionVbos;
    std::vector<unsigned int> texCoordVbos;
    std::vector<unsigned int> indexVbos;
    std::vector<std::int32_t> indexCounts;

    // Replaces any earlier buffers with the chunked buffers of the mesh.
    void upload();
    void releaseGL();
};

// The engine's coloured point cloud, one pair of buffers per chunk: three
// floats of position and three bytes of colour per point.
struct PointCloudBuffers {
    std::vector<float> pendingPositions;
    std::vector<std::uint8_t> pendingColors;
    std::vector<unsigned int> positionVbos;
    std::vector<unsigned int> colorVbos;
    std::vector<std::int32_t> pointCounts;
    std::vector<std::int32_t> chunkFirstPoints;

    // Draws every chunk as points with the bound program (attributes 4 and 6).
    void draw(ShaderObject& shader) const;
    void releaseGL();
    void clear();
};
