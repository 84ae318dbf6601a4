/*
 * Checks mesh chunks, point clouds and client memory lists, through buffer contents and rendered
 * pixels. The mesh test uploads several times into one object and reads back how triangles were
 * split and which buffers survive. The drawing tests share one small program that turns colours
 * and texture coordinates into a pixel colour, so a pixel shows which arrays reached the shader.
 * Each draw is followed by disabling the attributes before another list or check uses the program.
 */
#include <GL/glew.h>

#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/GLObjectRegistry.h"
#include "gl/shading/MeshBuffers.h"
#include "gl/shading/VertexLists.h"
#include "gl/shading/tests/ShaderTestSupport.h"

namespace {

template <typename T>
std::vector<T> readBuffer(GLenum target, unsigned int name)
{
    glBindBuffer(target, name);
    GLint bytes = 0;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    std::vector<T> values(static_cast<std::size_t>(bytes) / sizeof(T));
    glGetBufferSubData(target, 0, bytes, values.data());
    glBindBuffer(target, 0);
    return values;
}

class MeshBuffersGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.valid()); }
    void TearDown() override
    {
        // A program that is current is only marked for deletion by GL, so it has to be unbound
        // before the flush.
        glUseProgram(0);
        flushGlObjectDeletions();
    }
    testsupport::OffscreenGlContext gl_;
};

TEST_F(MeshBuffersGl, ChunksStayWithin16BitIndices)
{
    // 21,846 triangles with distinct corners: the first chunk closes at
    // 65,535 vertices, the second starts its indices at 0 again.
    const int triangleCount = 21846;
    // 3 x 21,846 = 65,538 vertices, exactly one triangle more than the 65,535 that fit in the
    // first chunk.
    const int vertexCount = 3 * triangleCount;
    std::vector<float> positions(static_cast<std::size_t>(vertexCount) * 3);
    std::vector<float> texCoords(static_cast<std::size_t>(vertexCount) * 2);
    std::vector<std::uint32_t> triangles(static_cast<std::size_t>(vertexCount));
    // Each vertex carries its own number in x and in the second texture coordinate, so a value
    // read back tells which source vertex it came from.
    for (int v = 0; v < vertexCount; ++v) {
        positions[3 * v] = static_cast<float>(v);
        texCoords[2 * v + 1] = static_cast<float>(v);
        triangles[v] = static_cast<std::uint32_t>(v);
    }
    TexturedMesh mesh;
    // The mesh is given bare pointers, so the vectors must stay alive and unchanged until upload()
    // has read them.
    mesh.positions = positions.data();
    mesh.texCoords = texCoords.data();
    mesh.triangles = triangles.data();
    mesh.positionValueCount = vertexCount * 3;
    mesh.triangleIndexCount = vertexCount;
    mesh.upload();
    ASSERT_EQ(mesh.indexCounts, (std::vector<std::int32_t>{65535, 3}));
    EXPECT_EQ(readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, mesh.indexVbos[1]),
              (std::vector<std::uint16_t>{0, 1, 2}));
    const auto secondPositions = readBuffer<float>(GL_ARRAY_BUFFER, mesh.positionVbos[1]);
    ASSERT_EQ(secondPositions.size(), 9u);
    EXPECT_EQ(secondPositions[0], 65535.0f);
    // Element 5 is the second coordinate of the chunk's third vertex, source vertex 65,535 + 2.
    EXPECT_EQ(readBuffer<float>(GL_ARRAY_BUFFER, mesh.texCoordVbos[1])[5], 65537.0f);

    // Shared vertices are uploaded once per chunk; a vertex repeated inside
    // one new triangle is appended twice.
    const std::uint32_t shared[] = {0, 1, 2, 2, 1, 3, 4, 4, 5};
    mesh.triangles = shared;
    mesh.triangleIndexCount = 9;
    // Copied before the upload replaces the names, to check afterwards that those buffers are
    // gone.
    const auto oldNames = mesh.positionVbos;
    mesh.upload();
    ASSERT_EQ(mesh.indexCounts, (std::vector<std::int32_t>{9}));
    // The second triangle reuses slots 2 and 1 and appends vertex 3. In the third, vertex 4 takes
    // slots 4 and 5, which pushes vertex 5 to slot 6: seven vertices in all.
    EXPECT_EQ(readBuffer<std::uint16_t>(GL_ELEMENT_ARRAY_BUFFER, mesh.indexVbos[0]),
              (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6}));
    EXPECT_EQ(readBuffer<float>(GL_ARRAY_BUFFER, mesh.positionVbos[0]).size(), 7u * 3);
    // The earlier buffers were released.
    flushGlObjectDeletions();
    for (unsigned int name : oldNames)
        EXPECT_FALSE(glIsBuffer(name));

    // No triangles: the old buffers go, none are made.
    mesh.triangleIndexCount = 0;
    mesh.upload();
    EXPECT_TRUE(mesh.positionVbos.empty());
    EXPECT_TRUE(mesh.indexCounts.empty());
}

// The sum lets one program serve lists with and without colours: an attribute without an enabled
// array supplies a constant, which is zero in these components unless it was set.
const std::string kColourVertex = "attribute vec3 aVeCA0Z;\n"
                                  "attribute vec3 aCoFW0Z;\n"
                                  "attribute vec2 aTeAV0Z;\n"
                                  "varying vec3 colour;\n"
                                  "void main() { colour = aCoFW0Z + vec3(aTeAV0Z, 0.0); gl_PointSize = 4.0;\n"
                                  "  gl_Position = vec4(aVeCA0Z, 1.0); }\n";
const std::string kColourFragment = "varying vec3 colour;\n"
                                    "void main() { gl_FragColor = vec4(colour, 1.0); }\n";

TEST_F(MeshBuffersGl, PointCloudChunksDrawWithTheirColours)
{
    ReadBackTarget target;
    ShaderObject shader(kColourVertex, kColourFragment, "points");
    PointCloudBuffers cloud;
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const std::uint8_t colour[3] = {255, 0, 255};
    unsigned int names[2] = {0, 0};
    // The names come from the registry because the cloud takes them over and its clear() must
    // release them through the same deletion queue.
    GLObjectRegistry::genBuffers(2, names, "point cloud check");
    glBindBuffer(GL_ARRAY_BUFFER, names[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(position), position, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, names[1]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(colour), colour, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // One chunk is one entry at the same position in all three vectors.
    cloud.positionVbos.push_back(names[0]);
    cloud.colorVbos.push_back(names[1]);
    cloud.pointCounts.push_back(1);
    // These values are not drawn; they are there so that clear() has something pending to drop.
    cloud.pendingPositions = {1, 2, 3};

    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    // Without this GL ignores the gl_PointSize written by the shader and uses its fixed point
    // size.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glClear(GL_COLOR_BUFFER_BIT);
    shader.bind();
    cloud.draw(shader);
    shader.disableAttributes();
    const auto rgba = target.pixel(2, 2);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[2], 255);

    cloud.clear();
    EXPECT_TRUE(cloud.positionVbos.empty());
    EXPECT_TRUE(cloud.pendingPositions.empty());
    flushGlObjectDeletions();
    EXPECT_FALSE(glIsBuffer(names[0]));
    EXPECT_FALSE(glIsBuffer(names[1]));
    // Without chunks nothing is drawn.
    EXPECT_NO_THROW(cloud.draw(shader));
}

TEST_F(MeshBuffersGl, VertexListsDrawFromClientMemory)
{
    ReadBackTarget target;
    ShaderObject shader(kColourVertex, kColourFragment, "lists");
    shader.bind();

    gl_assets::DynamicTextured quad;
    quad.reserve(4);
    EXPECT_TRUE(quad.isEmpty());
    // The corners come in strip order: (-1, -1), (1, -1), (-1, 1), (1, 1), which covers the whole
    // target with two triangles.
    for (float corner : {0.0f, 1.0f, 2.0f, 3.0f}) {
        const float x = corner == 1.0f || corner == 3.0f ? 1.0f : -1.0f;
        const float y = corner >= 2.0f ? 1.0f : -1.0f;
        quad.addVertex(x, y, 0.0f, 0.5f, 0.0f);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
    glClear(GL_COLOR_BUFFER_BIT);
    quad.draw(shader, GL_TRIANGLE_STRIP);
    EXPECT_EQ(shader.mPresetFirst, 0);
    EXPECT_EQ(shader.mPresetCount, 4);
    EXPECT_EQ(shader.mPresetMode, static_cast<unsigned>(GL_TRIANGLE_STRIP));
    // Red is the texture coordinate 0.5, and 0.5 x 255 = 127.5 may be rounded either way, hence
    // the tolerance of 1.
    EXPECT_NEAR(target.pixel(0, 0)[0], 128, 1);
    EXPECT_NEAR(target.pixel(3, 3)[0], 128, 1);
    shader.disableAttributes();

    gl_assets::DynamicTexturedColored coloured;
    // The texture coordinates are zero, so the green pixel can only come from the colour array.
    coloured.addVertex(-1, -1, 0, 0, 0, 0, 1, 0);
    coloured.addVertex(1, -1, 0, 0, 0, 0, 1, 0);
    coloured.addVertex(-1, 1, 0, 0, 0, 0, 1, 0);
    coloured.addVertex(1, 1, 0, 0, 0, 0, 1, 0);
    gl_assets::DynamicTextured& asBase = coloured;
    // Drawn through the base type on purpose: without the override the colours would not be fed
    // and green would stay 0.
    asBase.draw(shader, GL_TRIANGLE_STRIP);
    EXPECT_EQ(target.pixel(1, 1)[1], 255);
    shader.disableAttributes();

    // An emptied list refuses to draw and draws nothing.
    asBase.clear();
    EXPECT_TRUE(asBase.isEmpty());
    EXPECT_TRUE(coloured.colors.empty());
    // Wipes the green quad first, so that the 0 read after the refused draw proves nothing was
    // drawn.
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_THROW(asBase.draw(shader, GL_TRIANGLE_STRIP), GSInternalException);
    EXPECT_EQ(target.pixel(1, 1)[1], 0);
    VertexList empty;
    EXPECT_THROW(empty.draw(shader, GL_POINTS), GSInternalException);

    // This program has no uniform colour: the list still draws its positions.
    ColoredVertexList lines;
    lines.color[0] = 1.0f;
    lines.append(-1, 0, 0);
    lines.append(1, 0, 0);
    EXPECT_NO_THROW(lines.draw(shader, GL_LINES));
    // Six floats appended as two points give a count of 2.
    EXPECT_EQ(shader.mPresetCount, 2);
    shader.disableAttributes();
}

} // namespace
