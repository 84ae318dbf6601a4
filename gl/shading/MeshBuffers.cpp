/*
 * Cuts an indexed triangle mesh into pieces that 16-bit indices can address, uploads each piece as
 * three GL buffers, and draws and frees a chunked point cloud in the same style. The mesh is first
 * split in CPU memory, then the old buffers are released and the new ones created, with names and
 * counts kept in parallel vectors where entry i describes chunk i. GL names come from and return
 * to GLObjectRegistry, so these functions need the owning context to be current.
 */
#include "gl/shading/MeshBuffers.h"

#include <GL/glew.h>

#include <algorithm>

#include "gl/GLObjectRegistry.h"
#include "gl/shading/ShaderObject.h"

namespace {

constexpr unsigned int kNoName = 0xdeadbeef;

// One chunk of the mesh: its own vertices and 16-bit indices into them.
struct MeshChunk {
    std::vector<std::uint16_t> indices;
    std::vector<float> positions;
    std::vector<float> texCoords;
    std::int32_t vertexCount = 0;

    MeshChunk()
    {
        // The full capacity up front, so filling never reallocates.
        indices.reserve(TexturedMesh::kMaxChunkVertices);
        positions.reserve(TexturedMesh::kMaxChunkVertices * 3);
        texCoords.reserve(TexturedMesh::kMaxChunkVertices * 2);
    }
};

// Entries equal to kNoName stand for no buffer and are skipped. Emptying the list afterwards makes
// a second release harmless.
void releaseNames(std::vector<unsigned int>& names)
{
    for (unsigned int name : names) {
        if (name != kNoName)
            GLObjectRegistry::deleteBuffer(name);
    }
    names.clear();
}

} // namespace

// Walks the triangles in order, copying a vertex into the current chunk the first time it is met
// there and reusing its local index afterwards. Triangles (0,1,2) and (2,1,3) give four vertices
// and the indices 0 1 2 2 1 3.
void TexturedMesh::upload()
{
    const std::int32_t vertexTotal = positionValueCount / 3;
    const std::int32_t triangleTotal = triangleIndexCount / 3;
    // Maps a mesh vertex to its index in the current chunk, with -1 for not yet copied. The clamp
    // keeps a negative count from turning into a huge size.
    std::vector<std::int32_t> remap(static_cast<std::size_t>(vertexTotal > 0 ? vertexTotal : 0), -1);
    std::vector<MeshChunk> chunks(1);

    for (std::int32_t t = 0; t < triangleTotal; ++t) {
        MeshChunk& chunk = chunks.back();
        const std::uint32_t* corners = triangles + 3 * static_cast<std::size_t>(t);
        // The remap entries are read before any corner is added, so a vertex
        // that occurs twice in one new triangle is appended twice.
        const std::int32_t known[3] = {remap[corners[0]], remap[corners[1]], remap[corners[2]]};
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t vertex = corners[c];
            if (known[c] >= 0) {
                chunk.indices.push_back(static_cast<std::uint16_t>(known[c]));
                continue;
            }
            chunk.positions.insert(chunk.positions.end(), positions + 3 * vertex, positions + 3 * vertex + 3);
            chunk.texCoords.insert(chunk.texCoords.end(), texCoords + 2 * vertex, texCoords + 2 * vertex + 2);
            chunk.indices.push_back(static_cast<std::uint16_t>(chunk.vertexCount));
            remap[vertex] = chunk.vertexCount;
            ++chunk.vertexCount;
        }
        // A triangle adds at most three vertices, so a chunk continues only while three more fit.
        // At 65,532 vertices one more triangle is still accepted, giving at most 65,535 vertices
        // and a highest index of 65,534. Clearing the map makes the next chunk copy shared
        // vertices again, since its indices cannot refer to this chunk.
        if (chunk.vertexCount > kMaxChunkVertices - 3) {
            std::fill(remap.begin(), remap.end(), -1);
            chunks.emplace_back();
        }
    }

    releaseGL();
    for (const MeshChunk& chunk : chunks) {
        // The last chunk is empty when the mesh has no triangles or when the final triangle closed
        // the chunk before it.
        if (chunk.indices.empty())
            continue;
        unsigned int names[3] = {kNoName, kNoName, kNoName};
        GLObjectRegistry::genBuffers(3, names, "TexturedMesh VBO");
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(chunk.positions.size() * sizeof(float)),
                     chunk.positions.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(chunk.texCoords.size() * sizeof(float)),
                     chunk.texCoords.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[2]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(chunk.indices.size() * sizeof(std::uint16_t)),
                     chunk.indices.data(), GL_STATIC_DRAW);
        positionVbos.push_back(names[0]);
        texCoordVbos.push_back(names[1]);
        indexVbos.push_back(names[2]);
        indexCounts.push_back(static_cast<std::int32_t>(chunk.indices.size()));
    }
}

void TexturedMesh::releaseGL()
{
    releaseNames(positionVbos);
    releaseNames(texCoordVbos);
    releaseNames(indexVbos);
    indexCounts.clear();
}

// The vectors are read in parallel, and pointCounts sets how many chunks are drawn. Stride 0 means
// tightly packed values, and the normalized flag maps colour bytes 0 to 255 onto 0.0 to 1.0.
void PointCloudBuffers::draw(ShaderObject& shader) const
{
    for (std::size_t i = 0; i < pointCounts.size(); ++i) {
        shader.setAttributeBuffer(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, positionVbos[i], 0);
        shader.setAttributeBuffer(ShaderObject::kAttribColor, 3, GL_UNSIGNED_BYTE, true, 0, colorVbos[i], 0);
        shader.drawArrays(GL_POINTS, 0, pointCounts[i]);
    }
}

// Leaves the pending points alone, whereas clear() drops them too.
void PointCloudBuffers::releaseGL()
{
    releaseNames(positionVbos);
    releaseNames(colorVbos);
    pointCounts.clear();
    chunkFirstPoints.clear();
}

void PointCloudBuffers::clear()
{
    releaseGL();
    pendingPositions.clear();
    pendingColors.clear();
}
