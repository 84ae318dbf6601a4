#pragma once

#include <cstddef>
#include <vector>

class ShaderObject;

// Small geometry kept in process memory and handed to GL as client arrays at
// each draw through a bound shader program: quads, overlay line sets. None of
// these owns a GL object. A draw leaves its attribute arrays enabled; the
// caller disables them through the program when done. Drawing an empty list
// raises an internal error and draws nothing.
namespace gl_assets {

// Positions (key 4) with texture coordinates (key 8).
class DynamicTextured {
public:
    DynamicTextured() = default;
    // Virtual, so that a derived list dropped through its base frees its own arrays.
    virtual ~DynamicTextured() = default;
    virtual void clear();
    virtual void reserve(std::size_t count);
    virtual bool isEmpty() const;
    virtual void draw(ShaderObject& shader, unsigned int mode);

    void addVertex(float x, float y, float z, float u, float v);
    std::size_t vertexCount() const { return vertices.size() / 3; }

    std::vector<float> vertices;
    std::vector<float> texCoords;

protected:
    void feedTextured(ShaderObject& shader);
};

// Adds per-vertex colours (key 6).
class DynamicTexturedColored final : public DynamicTextured {
public:
    void clear() override;
    void reserve(std::size_t count) override;
    bool isEmpty() const override;
    void draw(ShaderObject& shader, unsigned int mode) override;

    void addVertex(float x, float y, float z, float u, float v, float r, float g, float b);

    std::vector<float> colors;
};

} // namespace gl_assets

// Positions only (key 4).
class VertexList {
public:
    void append(float x, float y, float z);
    void draw(ShaderObject& shader, unsigned int mode);

    std::vector<float> vertices;
};

// Positions drawn in one colour (uniform key 23, left alone when the program
// has no such uniform).
class ColoredVertexList {
public:
    void append(float x, float y, float z);
    void draw(ShaderObject& shader, unsigned int mode);

    float color[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<float> vertices;
};
