/*
 * Draws small vertex lists straight from their own float vectors. Each draw first refuses an empty
 * list, then hands the shader pointers to the list's extra arrays or its colour, and comes last to
 * the helper that feeds positions and issues the draw. The shader gets pointers into the vectors,
 * so a vector must not grow or be cleared between the feed and the draw. The mode and vertex count
 * travel through the shader's preset fields and are not passed to the draw call.
 */
#include "gl/shading/VertexLists.h"

#include <GL/glew.h>

#include "core/InternalError.h"
#include "gl/shading/ShaderObject.h"

namespace {

// Everything else a list feeds must be set before this call, because it ends by drawing.
void feedPositionsAndDraw(ShaderObject& shader, const std::vector<float>& positions, unsigned int mode)
{
    shader.setAttributeArray(ShaderObject::kAttribVertex, 3, GL_FLOAT, false, 0, positions.data());
    shader.mPresetMode = mode;
    shader.mPresetFirst = 0;
    // Three floats make one vertex, so the 12 floats of a quad give a count of 4.
    shader.mPresetCount = static_cast<std::int32_t>(positions.size() / 3);
    shader.drawPresetArrays();
}

} // namespace

namespace gl_assets {

void DynamicTextured::addVertex(float x, float y, float z, float u, float v)
{
    vertices.insert(vertices.end(), {x, y, z});
    texCoords.insert(texCoords.end(), {u, v});
}

void DynamicTextured::clear()
{
    vertices.clear();
    texCoords.clear();
}

void DynamicTextured::reserve(std::size_t count)
{
    vertices.reserve(count * 3);
    texCoords.reserve(count * 2);
}

bool DynamicTextured::isEmpty() const
{
    return vertices.empty() || texCoords.empty();
}

void DynamicTextured::feedTextured(ShaderObject& shader)
{
    shader.setAttributeArray(ShaderObject::kAttribTexCoord, 2, GL_FLOAT, false, 0, texCoords.data());
}

void DynamicTextured::draw(ShaderObject& shader, unsigned int mode)
{
    if (isEmpty())
        GS_RAISE_INTERNAL_ERROR("Drawing an empty vertex list", __LINE__);
    feedTextured(shader);
    feedPositionsAndDraw(shader, vertices, mode);
}

void DynamicTexturedColored::addVertex(float x, float y, float z, float u, float v, float r, float g, float b)
{
    // This overload hides the base one and is not virtual: a vertex added through a base reference
    // gets no colour.
    DynamicTextured::addVertex(x, y, z, u, v);
    colors.insert(colors.end(), {r, g, b});
}

void DynamicTexturedColored::clear()
{
    DynamicTextured::clear();
    colors.clear();
}

void DynamicTexturedColored::reserve(std::size_t count)
{
    DynamicTextured::reserve(count);
    colors.reserve(count * 3);
}

bool DynamicTexturedColored::isEmpty() const
{
    return DynamicTextured::isEmpty() || colors.empty();
}

void DynamicTexturedColored::draw(ShaderObject& shader, unsigned int mode)
{
    // The check is virtual and includes the colours, so a list with positions and texture
    // coordinates but no colours is refused too.
    if (isEmpty())
        GS_RAISE_INTERNAL_ERROR("Drawing an empty coloured vertex list", __LINE__);
    feedTextured(shader);
    shader.setAttributeArray(ShaderObject::kAttribColor, 3, GL_FLOAT, false, 0, colors.data());
    feedPositionsAndDraw(shader, vertices, mode);
}

} // namespace gl_assets

void VertexList::append(float x, float y, float z)
{
    vertices.insert(vertices.end(), {x, y, z});
}

void VertexList::draw(ShaderObject& shader, unsigned int mode)
{
    if (vertices.empty())
        GS_RAISE_INTERNAL_ERROR("Drawing an empty vertex list", __LINE__);
    feedPositionsAndDraw(shader, vertices, mode);
}

void ColoredVertexList::append(float x, float y, float z)
{
    vertices.insert(vertices.end(), {x, y, z});
}

void ColoredVertexList::draw(ShaderObject& shader, unsigned int mode)
{
    if (vertices.empty())
        GS_RAISE_INTERNAL_ERROR("Drawing an empty vertex list", __LINE__);
    shader.setUniformVector(ShaderObject::kUniformColor, color, 4, false);
    feedPositionsAndDraw(shader, vertices, mode);
}
