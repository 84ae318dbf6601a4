/*
 * Runs GLSceneHelpers against small synthetic depth and information images and reads the resulting
 * textures back. Packed depth goes through single downsampling steps, then through whole key frame
 * pyramids and their normals, with a flat plane as input so that the expected value is the same at
 * each pixel checked. Other cases cover who owns what: information copies belong to one helper,
 * programs are shared within a context, and output textures are released by the caller. Output
 * names start as kNoName, which lets a test tell a texture that was made from one that was not.
 */
#include "render/GLSceneHelpers.h"

#include <GL/glew.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "render/ShadersForCapturing.h"
#include "render/tests/RenderTestSupport.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"

namespace {

constexpr unsigned int kNoName = GLSceneHelpers::kNoName;

// Puts the principal point at size / 2 - 0.5, the middle of an image whose pixel centres have
// whole-number coordinates: (31.5, 23.5) for 64 x 48. The focal length stays 500 whatever the
// size.
std::unique_ptr<LinearCameraHelper> cameraFor(int width, int height)
{
    auto camera = std::make_shared<LinearCamera>(
        CVD::ImageRef(width, height),
        std::vector<float>{500.0f, 500.0f, width / 2.0f - 0.5f, height / 2.0f - 0.5f});
    auto helper = std::make_unique<LinearCameraHelper>(camera);
    helper->setFirstCachedLevel(0);
    return helper;
}

// Asks GL for the size of level 0 instead of trusting the size that was requested. It leaves no 2D
// texture bound on the active unit, so a caller that needs its binding must bind again.
CVD::ImageRef textureSize(unsigned int texture)
{
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glBindTexture(GL_TEXTURE_2D, 0);
    return CVD::ImageRef(width, height);
}

class GLSceneHelpersGl : public rendertest::GlTest {
protected:
    void TearDown() override
    {
        // The helper's GL objects go first, before the base fixture's own teardown; the member
        // itself is destroyed later, after both.
        helpers_.releaseGlResources();
        rendertest::GlTest::TearDown();
    }
    // A nibble-packed depth image of one depth and an information image.
    GLuint packedDepth(int width, int height, double depth)
    {
        // Splits the depth into steps of 512, steps of 32 and a remainder. For 1000: high = 1,
        // rest = 488 / 32 = 15.25, so the texel is 17, 15 * 17 = 255, and 0.25 * 255 rounded to
        // 64. The factor 17 spreads a nibble of 0 to 15 over 0 to 255, so the depth must stay
        // below 16 * 512 = 8192 to fit the first byte.
        const double major = 512.0;
        const double minor = 32.0;
        const double high = std::floor(depth / major);
        const double rest = (depth - high * major) / minor;
        const std::uint8_t texel[4] = {static_cast<std::uint8_t>(high * 17), static_cast<std::uint8_t>(std::floor(rest) * 17),
                                       static_cast<std::uint8_t>(std::lround((rest - std::floor(rest)) * 255)), 0};
        std::vector<std::uint8_t> texels;
        for (int k = 0; k < width * height; ++k)
            texels.insert(texels.end(), texel, texel + 4);
        return rgba8(width, height, &texels);
    }
    // The three colour bytes differ from one another, so swapped channels would show in the tests;
    // the fourth starts at 0, which is also the value expected for a pixel without a
    // discontinuity.
    GLuint info(int width, int height)
    {
        std::vector<std::uint8_t> texels;
        for (int k = 0; k < width * height; ++k)
            texels.insert(texels.end(), {40, 200, 180, 0});
        return rgba8(width, height, &texels);
    }

    GLSceneHelpers helpers_;
};

TEST_F(GLSceneHelpersGl, DownsamplingHalvesOddSizesAndKeepsAPlane)
{
    // Odd sizes round down: 641 / 2 = 320 and 481 / 2 = 240.
    const GLuint depth = packedDepth(641, 481, 1000.0);
    const GLuint information = info(641, 481);
    unsigned int targetDepth = kNoName;
    unsigned int targetInfo = kNoName;
    helpers_.downsampleFusionTexturesOneLevel(depth, information, 0, CVD::ImageRef(641, 481),
                                              ShadersForCapturing::kNibblePacked, ShadersForCapturing::kDepthComponent,
                                              true, 0.0f, targetDepth, targetInfo);
    ASSERT_NE(targetDepth, kNoName);
    ASSERT_NE(targetInfo, kNoName);
    EXPECT_EQ(textureSize(targetDepth), CVD::ImageRef(320, 240));
    EXPECT_EQ(textureSize(targetInfo), CVD::ImageRef(320, 240));
    const auto depths = readTexture16(targetDepth, GL_DEPTH_COMPONENT, 320, 240);
    // One pixel in the middle and one in the corner: the border must not lose depth for want of
    // neighbours. The 16-bit values read back directly as depth, with a tolerance of 1 for the
    // packing and resampling.
    EXPECT_NEAR(depths[static_cast<std::size_t>(120 * 320 + 160)], 1000, 1);
    EXPECT_NEAR(depths[0], 1000, 1);

    // The information keeps its colour channels and gains a clear
    // discontinuity flag inside the plane.
    const GLuint fbo = framebuffer({targetInfo});
    const auto texels = readRgba(fbo, 0, 320, 240);
    const std::size_t centre = static_cast<std::size_t>(4 * (120 * 320 + 160));
    EXPECT_EQ(texels[centre], 40);
    EXPECT_EQ(texels[centre + 2], 180);
    EXPECT_EQ(texels[centre + 3], 0);
}

TEST_F(GLSceneHelpersGl, EachInstanceKeepsItsOwnInformationCopies)
{
    // Helpers of two threads downsample at the same level at once; each must
    // mark discontinuities from its own copy, never from one the other rewrote.
    GLSceneHelpers other;
    const GLuint depth = packedDepth(16, 16, 1000.0);
    const GLuint information = info(16, 16);
    // One row per helper, holding its depth name and its information name. These outputs are
    // separate from the copies that infoTexCopy returns, and the test releases them itself at the
    // end.
    unsigned int names[2][2] = {{kNoName, kNoName}, {kNoName, kNoName}};
    GLSceneHelpers* both[2] = {&helpers_, &other};
    for (int k = 0; k < 2; ++k)
        both[k]->downsampleFusionTexturesOneLevel(depth, information, 2, CVD::ImageRef(16, 16),
                                                  ShadersForCapturing::kNibblePacked,
                                                  ShadersForCapturing::kDepthComponent, true, 0.0f, names[k][0],
                                                  names[k][1]);
    EXPECT_NE(helpers_.infoTexCopy(2), kNoName);
    EXPECT_NE(other.infoTexCopy(2), kNoName);
    EXPECT_NE(helpers_.infoTexCopy(2), other.infoTexCopy(2));
    // Releasing one helper must reset its own copy to kNoName and leave the copy of the other
    // alive.
    other.releaseGlResources();
    EXPECT_EQ(other.infoTexCopy(2), kNoName);
    EXPECT_NE(helpers_.infoTexCopy(2), kNoName);
    for (auto& pair : names)
        for (unsigned int& name : pair)
            releaseTextureName(name);
}

TEST_F(GLSceneHelpersGl, HelpersOfOneContextShareProgramsThatOutliveEachHelper)
{
    // Each scan makes and drops several helpers; compiling their programs
    // anew every time cost seconds and fragmented the heap for good.
    const unsigned int program = helpers_.frustumSelection.program(0);
    ASSERT_EQ(glIsProgram(program), GL_TRUE);
    {
        GLSceneHelpers scanHelpers;
        EXPECT_EQ(scanHelpers.frustumSelection.program(0), program);
        EXPECT_EQ(scanHelpers.depthFilter.program(0), helpers_.depthFilter.program(0));
        scanHelpers.releaseGlResources();
    }
    // Both flushes run before the check, so that a program deletion still waiting in a queue would
    // take effect and be noticed.
    GSGlobals::instance().flushGlDeletionsB();
    flushGlObjectDeletions();
    EXPECT_EQ(glIsProgram(program), GL_TRUE) << "a released helper took the shared programs with it";
    EXPECT_TRUE(helpers_.frustumSelection.isValid());
    // A helper made after an earlier one was released must still find the same program.
    GLSceneHelpers nextScan;
    EXPECT_EQ(nextScan.frustumSelection.program(0), program);
    nextScan.releaseGlResources();
}

TEST_F(GLSceneHelpersGl, CutOffFollowsTheMaximumDepth)
{
    const std::vector<std::uint16_t> depths(8 * 8, 60000);
    const GLuint depth = texture(GL_R16, 8, 8, GL_RED, GL_UNSIGNED_SHORT, depths.data());
    struct Case {
        float maxDepth;
        int expected;
    };
    // Limits of 0 and 0.5 cut nothing, although 60000 lies far above them. A depth equal to the
    // limit is kept; with a limit of 50000 the same depth becomes 0.
    for (const Case& c : {Case{0.0f, 60000}, Case{0.5f, 60000}, Case{60000.0f, 60000}, Case{50000.0f, 0}}) {
        unsigned int target = kNoName;
        unsigned int noInfo = kNoName;
        helpers_.downsampleFusionTexturesOneLevel(depth, kNoName, 1, CVD::ImageRef(8, 8),
                                                  ShadersForCapturing::kNormalizedRed,
                                                  ShadersForCapturing::kNormalizedRed, true, c.maxDepth, target, noInfo);
        // Without an information image as input, no information output is made.
        EXPECT_EQ(noInfo, kNoName);
        const auto out = readTexture16(target, GL_RED, 4, 4);
        // Index 5 is pixel (1, 1) of the 4 x 4 result, away from the border.
        EXPECT_NEAR(out[5], c.expected, 1) << c.maxDepth;
        releaseTextureName(target);
    }
}

TEST_F(GLSceneHelpersGl, KeyFramePyramidFillsOnlyTheRequestedLevels)
{
    auto camera = cameraFor(64, 48);
    KeyFrameGlTextures keyFrame;
    keyFrame.fusedDepth = packedDepth(64, 48, 1500.0);
    keyFrame.fusionInfo = info(64, 48);
    keyFrame.sensorMaxDepth = 4000.0f;
    // A made-up name that marks level 0: the pyramid must neither replace nor release it, since it
    // starts its work at level 1.
    keyFrame.depthLevels[0] = 12345;
    helpers_.buildKeyframePyramid(keyFrame, *camera, 3, false);
    EXPECT_EQ(keyFrame.depthLevels[0], 12345u);
    EXPECT_EQ(keyFrame.depthLevels[4], kNoName);
    EXPECT_EQ(keyFrame.infoLevels[0], kNoName);
    EXPECT_EQ(keyFrame.infoLevels[4], kNoName);
    for (int level = 1; level <= 3; ++level) {
        const auto k = static_cast<std::size_t>(level);
        ASSERT_NE(keyFrame.depthLevels[k], kNoName) << level;
        ASSERT_NE(keyFrame.infoLevels[k], kNoName) << level;
        // Each level halves the one before: 32 x 24, 16 x 12, then 8 x 6.
        const CVD::ImageRef size(64 >> level, 48 >> level);
        EXPECT_EQ(textureSize(keyFrame.depthLevels[k]), size);
        const auto depths = readTexture16(keyFrame.depthLevels[k], GL_DEPTH_COMPONENT, size.x, size.y);
        EXPECT_NEAR(depths[static_cast<std::size_t>(size.x * (size.y / 2) + size.x / 2)], 1500, 1) << level;
    }
    // Drops the made-up name before the loop, which would otherwise release a texture that this
    // test never created. The levels not filled pass kNoName to releaseTextureName as well.
    keyFrame.depthLevels[0] = kNoName;
    for (unsigned int& name : keyFrame.depthLevels)
        releaseTextureName(name);
    for (unsigned int& name : keyFrame.infoLevels)
        releaseTextureName(name);
}

TEST_F(GLSceneHelpersGl, NormalsOfAFrontalPlaneFaceTheCamera)
{
    auto camera = cameraFor(64, 48);
    KeyFrameGlTextures keyFrame;
    keyFrame.fusedDepth = packedDepth(64, 48, 1500.0);
    keyFrame.fusionInfo = info(64, 48);
    helpers_.buildKeyframePyramidAndNormals(keyFrame, *camera, 2, false);
    for (int level = 1; level <= 2; ++level) {
        const auto k = static_cast<std::size_t>(level);
        ASSERT_NE(keyFrame.normals[k], kNoName);
        const CVD::ImageRef size(64 >> level, 48 >> level);
        const GLuint fbo = framebuffer({keyFrame.normals[k]});
        const auto texels = readRgba(fbo, 0, size.x, size.y);
        const std::size_t centre = static_cast<std::size_t>(4 * (size.x * (size.y / 2) + size.x / 2));
        // Normal components from -1 to 1 are stored as 0 to 255, so 0 reads as about 128. On a
        // frontal plane x and y are 0 and z has length 1; either sign is accepted, hence a value
        // near 255 or near 0.
        EXPECT_NEAR(texels[centre], 128, 2) << level;
        EXPECT_NEAR(texels[centre + 1], 128, 2) << level;
        EXPECT_TRUE(texels[centre + 2] >= 253 || texels[centre + 2] <= 2) << int(texels[centre + 2]);
    }
    EXPECT_EQ(keyFrame.normals[3], kNoName);
}

TEST_F(GLSceneHelpersGl, RefusalsComeBeforeAnyDrawing)
{
    auto camera = cameraFor(64, 48);
    // Left without any textures, so both pyramid calls have nothing to start from and must throw.
    KeyFrameGlTextures keyFrame;
    EXPECT_THROW(helpers_.buildKeyframePyramid(keyFrame, *camera, 3, true), GSInternalException);
    EXPECT_THROW(helpers_.buildKeyframePyramidAndNormals(keyFrame, *camera, 3, false), GSInternalException);
    unsigned int normals = kNoName;
    EXPECT_THROW(helpers_.computeFusedNormals(kNoName, 0, 0, *camera, helpers_.computeNormals, helpers_, normals),
                 GSInternalException);
    // The output name is still the marker, so the refusal came before a texture was made for it.
    EXPECT_EQ(normals, kNoName);
    unsigned int target = kNoName;
    unsigned int targetInfo = kNoName;
    // The depth texture is real here, and a missing information image alone is no reason to
    // refuse, as the cut-off test passes one without a throw. The refusal therefore comes from the
    // remaining arguments.
    EXPECT_THROW(helpers_.downsampleFusionTexturesOneLevel(rgba8(4, 4), kNoName, 0, CVD::ImageRef(4, 4), 1, 4, false,
                                                           0.0f, target, targetInfo),
                 GSInternalException);
    EXPECT_EQ(target, kNoName);
}

TEST_F(GLSceneHelpersGl, DummyColourTextureKeepsItsNameAcrossSizes)
{
    const GLuint fbo = framebuffer({rgba8(8, 8)});
    // The dummy texture is attached to whichever framebuffer is bound, so the bind has to come
    // first. Attachment 0 is already taken by the 8 x 8 image.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    helpers_.dummyColorTexture(1, CVD::ImageRef(8, 8));
    const unsigned int first = helpers_.dummyColorTextureName();
    helpers_.dummyColorTexture(1, CVD::ImageRef(8, 8));
    EXPECT_EQ(helpers_.dummyColorTextureName(), first);
    // A new size gives the existing texture new storage instead of a new name, so the attachment
    // made earlier still refers to the right object.
    helpers_.dummyColorTexture(1, CVD::ImageRef(16, 4));
    EXPECT_EQ(helpers_.dummyColorTextureName(), first);
    EXPECT_EQ(textureSize(first), CVD::ImageRef(16, 4));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(static_cast<unsigned int>(attached), first);
}

TEST_F(GLSceneHelpersGl, LongTermPassesRestoreTheState)
{
    const GLuint fbo = framebuffer({rgba8(4, 4)});
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Blending enabled and GL_LEQUAL both differ from GL's defaults (disabled and GL_LESS), so a
    // pass that merely reset the state to defaults would fail the checks below.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    helpers_.beginLongTermDepthPass();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_NE(static_cast<GLuint>(bound), fbo);
    GLint function = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    // Under GL_ALWAYS each fragment replaces the stored depth, whatever was there before.
    EXPECT_EQ(function, GL_ALWAYS);
    helpers_.endLongTermFboPass();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo);
    glGetIntegerv(GL_DEPTH_FUNC, &function);
    EXPECT_EQ(function, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GLSceneHelpersGl, OwnProgramsHonourTheirFloors)
{
    // FrustumSelection marks pixels without depth 0.5 whatever the frustum;
    // the weight generator never goes below 0.004.
    const std::vector<std::uint16_t> depths = {0, 0, 0, 0};
    const GLuint depth = texture(GL_R16, 2, 2, GL_RED, GL_UNSIGNED_SHORT, depths.data());
    const GLuint zeroInfo = rgba8(2, 2);
    const GLuint target = rgba8(2, 2);
    const GLuint fbo = framebuffer({target});
    // The viewport matches the 2 x 2 target, so the unit quad covers each pixel.
    glViewport(0, 0, 2, 2);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depth);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, zeroInfo);
    glActiveTexture(GL_TEXTURE0);

    // The program is bound before its uniforms are set, as GL's plain uniform calls act on the
    // program in use.
    helpers_.frustumSelection.bind();
    helpers_.frustumSelection.setUniformInt(24, 0, false);
    helpers_.frustumSelection.setUniformInt(25, 1, false);
    helpers_.frustumSelection.setUniformBool(84, false, false);
    drawUnitQuad(helpers_.frustumSelection);
    // 0.5 * 255 = 127.5, which may round either way, hence the tolerance of 1.
    EXPECT_NEAR(readRgba(fbo, 0, 2, 2)[0], 128, 1);

    helpers_.weightTextureGenerator.bind();
    helpers_.weightTextureGenerator.setUniformInt(24, 0, false);
    helpers_.weightTextureGenerator.setUniformInt(25, 1, false);
    const float stops[4] = {100, 200, 300, 400};
    // A weight of 1 would read back as 255, so the expected 1 below cannot come straight from
    // these values.
    const float values[4] = {1, 1, 1, 1};
    helpers_.weightTextureGenerator.setUniformVector(80, stops, 4, false);
    helpers_.weightTextureGenerator.setUniformVector(81, values, 4, false);
    helpers_.weightTextureGenerator.setUniformFloat(82, 1000.0f, false);
    helpers_.weightTextureGenerator.setUniformFloat(83, 1000.0f, false);
    drawUnitQuad(helpers_.weightTextureGenerator);
    EXPECT_EQ(readRgba(fbo, 0, 2, 2)[0], 1);  // 0.004 x 255 rounds to 1
}

} // namespace
