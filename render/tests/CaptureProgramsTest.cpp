#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "render/ShadersForCapturing.h"
#include "render/tests/RenderTestSupport.h"

namespace {

// Behaviour of the small capture programs, drawn over real textures.
class CaptureProgramsGl : public rendertest::GlTest {
protected:
    void SetUp() override
    {
        rendertest::GlTest::SetUp();
        library_ = std::make_shared<ShadersForCapturing>();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
    }
    void bindUnit(int unit, GLuint texture)
    {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, texture);
        glActiveTexture(GL_TEXTURE0);
    }
    std::shared_ptr<ShadersForCapturing> library_;
};

TEST_F(CaptureProgramsGl, MultiCopyFillsOneToEightTargets)
{
    std::vector<GLuint> sources;
    std::vector<GLuint> targets;
    for (int k = 0; k < 8; ++k) {
        const std::vector<std::uint8_t> texel = {static_cast<std::uint8_t>(10 * (k + 1)), 0, 0, 255};
        sources.push_back(rgba8(1, 1, &texel));
        targets.push_back(rgba8(1, 1));
    }
    for (int k = 0; k < 8; ++k)
        bindUnit(k, sources[static_cast<std::size_t>(k)]);
    const GLuint fbo = framebuffer({targets[0], targets[1], targets[2], targets[3], targets[4], targets[5],
                                    targets[6], targets[7]});
    glViewport(0, 0, 1, 1);
    for (int index : {0, 7}) {
        const float zero[4] = {0, 0, 0, 0};
        for (int k = 0; k < 8; ++k)
            glClearBufferfv(GL_COLOR, k, zero);
        // A pass draws only to the targets its variant writes.
        const GLenum buffers[8] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                   GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
                                   GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
        glDrawBuffers(index + 1, buffers);
        ShaderObject& copy = library_->multiCopy;
        copy.selectCompileTimeConstant(ShadersForCapturing::kTargetCount, index);
        copy.bind();
        for (int k = 0; k < 8; ++k)
            copy.setUniformInt(24 + k, k, false);
        drawUnitQuad(copy);
        for (int k = 0; k < 8; ++k) {
            const int expected = k <= index ? 10 * (k + 1) : 0;
            EXPECT_EQ(readRgba(fbo, k, 1, 1)[0], expected) << "index " << index << " target " << k;
        }
    }
}

TEST_F(CaptureProgramsGl, QualityColoursAndMarkersAtTheirEdges)
{
    // VisAR: a quality below 1/255 is fully transparent; 1.0 is the full green.
    const std::vector<std::uint8_t> qualities = {0, 0, 0, 255, 255, 0, 0, 255};
    const GLuint quality = rgba8(2, 1, &qualities);
    const GLuint target = rgba8(2, 1);
    const GLuint fbo = framebuffer({target});
    glViewport(0, 0, 2, 1);
    bindUnit(0, quality);
    library_->visAR.bind();
    library_->visAR.setUniformInt(24, 0, false);
    drawUnitQuad(library_->visAR);
    const auto vis = readRgba(fbo, 0, 2, 1);
    EXPECT_EQ(std::vector<int>(vis.begin(), vis.begin() + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_NEAR(vis[5], 0.59 * 255, 2);
    EXPECT_EQ(vis[7], 255);

    // BoxFilter keeps the marker at a marker pixel whatever its neighbours
    // hold, and averages the other pixels over their non-marker neighbours.
    const std::vector<std::uint8_t> values = {255, 0, 0, 255, 51, 0, 0, 255, 102, 0, 0, 255};
    const GLuint image = rgba8(3, 1, &values);
    const GLuint filtered = rgba8(3, 1);
    const GLuint filterFbo = framebuffer({filtered});
    glViewport(0, 0, 3, 1);
    bindUnit(0, image);
    library_->boxFilter.bind();
    library_->boxFilter.setUniformInt(24, 0, false);
    library_->boxFilter.setUniformFloat(39, 1.0f, false);
    drawUnitQuad(library_->boxFilter);
    const auto box = readRgba(filterFbo, 0, 3, 1);
    EXPECT_EQ(box[0], 255);
    EXPECT_NEAR(box[4], (51 * 3 + 102 * 3) / 6.0, 1);  // the marker pixel is left out

    // DownsampleMask with a minimum count of 0 sets every pixel.
    const GLuint empty = rgba8(4, 4);
    const GLuint mask = rgba8(2, 2);
    const GLuint maskFbo = framebuffer({mask});
    glViewport(0, 0, 2, 2);
    bindUnit(0, empty);
    ShaderObject& downsample = library_->downsampleMask;
    downsample.bind();
    downsample.setUniformInt(24, 0, false);
    downsample.setUniformInt(38, 0, false);
    downsample.setUniformFloat(39, 1.0f, false);
    const float identity[4] = {1, 1, 0, 0};
    downsample.setUniformVector(63, identity, 4, false);
    const float offset[2] = {0.125f, 0.125f};
    downsample.setUniformVector(67, offset, 2, false);
    drawUnitQuad(downsample);
    for (std::uint8_t v : readRgba(maskFbo, 0, 2, 2))
        EXPECT_EQ(v, 255);
}

} // namespace
