#include "gl/shading/ShaderObject.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/shading/VertexLists.h"
#include "gl/shading/tests/ShaderTestSupport.h"
#include "testsupport/LogReader.h"

namespace {

const std::string kVertex = "attribute vec2 aVeCA0Z;\n"
                            "void main() { gl_Position = vec4(aVeCA0Z, 0.0, 1.0); }\n";
// Log depth on: the near and ln(far/near) uniforms show in green and blue.
// Off: the uniform colour, with red scaled by the float uniform.
const std::string kFragment = "//CC LOGCI0Z 0 1\n"
                              "uniform vec4 uUnCL0Z;\n"
                              "uniform float uScale;\n"
                              "uniform float uNeCN0Z;\n"
                              "uniform float uLoCP0Z;\n"
                              "void main() {\n"
                              "#if LOGCI0Z == 1\n"
                              "  gl_FragColor = vec4(0.0, uNeCN0Z / 255.0, uLoCP0Z * 10.0 / 255.0, 1.0);\n"
                              "#else\n"
                              "  gl_FragColor = vec4(uUnCL0Z.r * uScale, uUnCL0Z.gba);\n"
                              "#endif\n"
                              "}\n";

class ShaderUniforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl_.valid());
        Tlog::instance().setLevel(2);
        shader_ = std::make_unique<ShaderObject>(kVertex, kFragment, "uniforms");
        shader_->mapCompileTimeConstant("LOGCI0Z", ShaderObject::kConstantLogDepth);
        shader_->registerUniform("uScale", kScaleKey);
    }
    void TearDown() override
    {
        shader_.reset();
        glUseProgram(0);
        flushGlObjectDeletions();
        Tlog::instance().setLevel(Tlog::kInitialLevel);
    }

    static constexpr int kScaleKey = 30;
    testsupport::OffscreenGlContext gl_;
    std::unique_ptr<ShaderObject> shader_;
};

TEST_F(ShaderUniforms, ValuesReachTheBoundVariant)
{
    ReadBackTarget target;
    shader_->setLogDepth(150.0f, 75000.0f, false);
    EXPECT_EQ(shader_->currentVariant(), 0);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    shader_->setUniformVector(ShaderObject::kUniformColor, colour, 4, true);
    const float scale = 2.0f;
    // Dimension 1 sets a float from the first value.
    shader_->setUniformMatrix(kScaleKey, &scale, 1, true);
    auto rgba = target.drawQuad(*shader_);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_NEAR(rgba[1], 64, 1);
    EXPECT_EQ(rgba[2], 255);

    // The near and far uniforms exist only in the log-depth variant.
    EXPECT_FALSE(shader_->hasKey(ShaderObject::kUniformLogDepthNear));
    shader_->setLogDepth(150.0f, 75000.0f, true);
    EXPECT_EQ(shader_->currentVariant(), 1);
    EXPECT_TRUE(shader_->hasKey(ShaderObject::kUniformLogDepthNear));
    EXPECT_FALSE(shader_->hasKey(ShaderObject::kUniformColor));
    rgba = target.drawQuad(*shader_);
    EXPECT_EQ(rgba[1], 150);

    // A coloured list sets the uniform colour of a program that has one.
    shader_->setLogDepth(150.0f, 75000.0f, false);
    ColoredVertexList square;
    square.color[0] = 0.0f;
    square.color[1] = 1.0f;
    for (float y : {-1.0f, 1.0f})
        for (float x : {-1.0f, 1.0f})
            square.append(x, y, 0.0f);
    square.draw(*shader_, GL_TRIANGLE_STRIP);
    shader_->disableAttributes();
    EXPECT_EQ(target.pixel(1, 1)[0], 0);
    EXPECT_EQ(target.pixel(1, 1)[1], 255);
    EXPECT_EQ(rgba[2], static_cast<int>(std::lround(std::log(500.0) * 10.0)));
}

TEST_F(ShaderUniforms, MissingKeysFollowTheirOwnPaths)
{
    shader_->setLogDepth(150.0f, 75000.0f, false);
    const int missing = 77;
    const float values[16] = {};
    struct Case {
        const char* what;
        bool logsWhenOptional;
        std::function<void(bool)> set;
    };
    const Case cases[] = {
        {"int", true, [&](bool required) { shader_->setUniformInt(missing, 1, required); }},
        {"float", true, [&](bool required) { shader_->setUniformFloat(missing, 1.0f, required); }},
        {"bool", true, [&](bool required) { shader_->setUniformBool(missing, true, required); }},
        {"matrix", false, [&](bool required) { shader_->setUniformMatrix(missing, values, 4, required); }},
        {"vector", false, [&](bool required) { shader_->setUniformVector(missing, values, 3, required); }},
    };
    for (const Case& c : cases) {
        {
            testsupport::ProcessLogCapture log;
            EXPECT_NO_THROW(c.set(false)) << c.what;
            EXPECT_EQ(log.contains("Error in Shader uniforms, version 0, variable 77:"), c.logsWhenOptional) << c.what;
            EXPECT_EQ(log.contains("[ERROR]"), c.logsWhenOptional) << c.what;
        }
        try {
            c.set(true);
            ADD_FAILURE() << c.what << ": a required missing key must raise";
        } catch (const GSInternalException& error) {
            EXPECT_NE(std::string(error.what()).find("Variable 77 does not exist in shader uniforms, 0\n"),
                      std::string::npos)
                << c.what << ": " << error.what();
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    for (int dimension : {0, 5}) {
        EXPECT_THROW(shader_->setUniformMatrix(ShaderObject::kUniformColor, values, dimension, false),
                     GSInternalException);
        EXPECT_THROW(shader_->setUniformVector(ShaderObject::kUniformColor, values, dimension, false),
                     GSInternalException);
    }
}

TEST_F(ShaderUniforms, AttributesAreTrackedAndDisabledOnce)
{
    static const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    shader_->bind();
    GLint vertexAt = shader_->location(ShaderObject::kAttribVertex, 0);
    // A key the variant lacks enables nothing.
    shader_->setAttributeArray(ShaderObject::kAttribTexCoord, 2, GL_FLOAT, false, 0, quad);
    shader_->setAttributeArray(ShaderObject::kAttribVertex, 2, GL_FLOAT, false, 0, quad);
    GLint enabled = 0;
    glGetVertexAttribiv(static_cast<GLuint>(vertexAt), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1);
    shader_->disableAttributes();
    glGetVertexAttribiv(static_cast<GLuint>(vertexAt), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);

    // From a buffer: GL_ARRAY_BUFFER is unbound afterwards.
    GLuint buffer = 0;
    GLObjectRegistry::genBuffers(1, &buffer, "attribute check");
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    shader_->setAttributeBuffer(ShaderObject::kAttribVertex, 2, GL_FLOAT, false, 0, buffer, 0);
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    GLint source = 0;
    glGetVertexAttribiv(static_cast<GLuint>(vertexAt), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
    EXPECT_EQ(static_cast<GLuint>(source), buffer);
    shader_->disableAttributes();
    GLObjectRegistry::deleteBuffer(buffer);
}

} // namespace
