#include <GL/glew.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "render/LineRibbon.h"
#include "render/SmallSceneRenderers.h"
#include "render/tests/RenderTestSupport.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

// The packed texel of a depth: depth << 13 as a little-endian 32-bit word.
void putPacked(std::vector<std::uint8_t>& texels, std::size_t index, std::uint32_t depth)
{
    const std::uint32_t bits = depth << 13;
    for (int b = 0; b < 4; ++b)
        texels[4 * index + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(bits >> (8 * b));
}

class DepthPatchGl : public rendertest::GlTest {
protected:
    // A 6 x 4 packed-depth texture whose pixel (x, y) holds 100 y + x + 1.
    GLuint packedTexture()
    {
        std::vector<std::uint8_t> texels(6 * 4 * 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                putPacked(texels, static_cast<std::size_t>(6 * y + x), static_cast<std::uint32_t>(100 * y + x + 1));
        return rgba8(6, 4, &texels);
    }
};

TEST_F(DepthPatchGl, PatchesAreClippedToTheTextureAndZeroOutside)
{
    const GLuint texture = packedTexture();
    DepthPatchReader reader;
    reader.initGL();
    // 5 x 5 patches centred on each corner of the 6 x 4 texture.
    for (const CVD::ImageRef origin : {CVD::ImageRef(-2, -2), CVD::ImageRef(3, -2), CVD::ImageRef(-2, 1),
                                       CVD::ImageRef(3, 1)}) {
        CVD::Image<unsigned short> out;
        reader.readDepthPatch(texture, CVD::ImageRef(6, 4), origin, CVD::ImageRef(5, 5), out);
        ASSERT_EQ(out.size(), CVD::ImageRef(5, 5));
        EXPECT_FALSE(reader.lastReadWasWholeTexture());
        for (int py = 0; py < 5; ++py)
            for (int px = 0; px < 5; ++px) {
                const int x = origin.x + px;
                const int y = origin.y + py;
                const bool inside = x >= 0 && x < 6 && y >= 0 && y < 4;
                EXPECT_EQ(out[CVD::ImageRef(px, py)], inside ? 100 * y + x + 1 : 0)
                    << origin.x << "," << origin.y << " at " << px << "," << py;
            }
    }

    // The whole texture is read in one go.
    CVD::Image<unsigned short> whole;
    reader.readDepthPatch(texture, CVD::ImageRef(6, 4), CVD::ImageRef(0, 0), CVD::ImageRef(6, 4), whole);
    EXPECT_TRUE(reader.lastReadWasWholeTexture());
    EXPECT_EQ(whole[CVD::ImageRef(5, 3)], 306);
    EXPECT_EQ(whole[CVD::ImageRef(0, 0)], 1);

    // Patches with nothing inside leave the output alone.
    CVD::Image<unsigned short> untouched(CVD::ImageRef(2, 2), 7);
    for (const CVD::ImageRef origin : {CVD::ImageRef(6, 0), CVD::ImageRef(-3, 0), CVD::ImageRef(0, 4)})
        reader.readDepthPatch(texture, CVD::ImageRef(6, 4), origin, CVD::ImageRef(3, 3), untouched);
    reader.readDepthPatch(texture, CVD::ImageRef(6, 4), CVD::ImageRef(0, 0), CVD::ImageRef(0, 3), untouched);
    EXPECT_EQ(untouched.size(), CVD::ImageRef(2, 2));
    EXPECT_EQ(untouched[CVD::ImageRef(1, 1)], 7);

    CVD::Image<CVD::Rgba<unsigned char>> wrongSize(CVD::ImageRef(2, 2));
    EXPECT_THROW(reader.readColorPatchImpl(texture, CVD::ImageRef(0, 0), CVD::ImageRef(3, 2), wrongSize),
                 GSInternalException);
    reader.releaseGL();
}

class PointPileGl : public rendertest::GlTest {};

TEST_F(PointPileGl, UploadsAtMostItsLimit)
{
    std::vector<std::array<float, 4>> points;
    for (int k = 0; k < 5003; ++k)
        points.push_back({static_cast<float>(k), 1.0f, 2.0f, 99.0f});
    PointPileRenderer renderer;
    renderer.setPoints(points);
    ASSERT_EQ(renderer.pointCount(), 5000);
    std::vector<float> uploaded(3 * 5000);
    glBindBuffer(GL_ARRAY_BUFFER, renderer.pointsBuffer().name);
    GLint bytes = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    EXPECT_EQ(bytes, 5000 * 12);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, bytes, uploaded.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(uploaded[3 * 4999], 4999.0f);
    EXPECT_EQ(uploaded[3 * 4999 + 2], 2.0f);

    // Without a limit every point is kept.
    renderer.maxPoints = 0;
    renderer.setPoints(points);
    EXPECT_EQ(renderer.pointCount(), 5003);
}

class AxesGl : public rendertest::GlTest {
protected:
    // Draws axes at `distance` straight ahead, seen by a narrow camera
    // (fx = fy = 5000 over 200 x 200 pixels), and returns the image.
    std::vector<std::uint8_t> drawAxesAt(AxesRenderer& renderer, double distance)
    {
        const GLuint target = rgba8(200, 200);
        const GLuint fbo = framebuffer({target});
        glViewport(0, 0, 200, 200);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        const float halfWidth = 150.0f * 100.0f / 5000.0f;
        GlMatrix4 projection = frustumMatrix(-halfWidth, halfWidth, -halfWidth, halfWidth, 150, 75000);
        flipProjectionZ(projection.data());
        TooN::Matrix<3, 3, double> intrinsics = TooN::Data(5000.0, 0.0, 100.0, 0.0, 5000.0, 100.0, 0.0, 0.0, 1.0);
        const TooN::SE3<double> axesPose(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, distance));
        renderer.draw(TooN::SE3<double>(), projection.data(), intrinsics, RibbonViewSettings{}, axesPose,
                      TooN::Zeros, 800.0);
        return readRgba(fbo, 0, 200, 200);
    }
    static bool anyPixel(const std::vector<std::uint8_t>& rgba, int channel, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (rgba[static_cast<std::size_t>(4 * (200 * y + x) + channel)] > 100)
                    return true;
        return false;
    }
};

TEST_F(AxesGl, LinesBeyondFortyMetresAreDroppedButTheBallStays)
{
    AxesRenderer renderer;
    renderer.setColour(0.0f, 0.0f, 1.0f);
    // At 35 m the x axis (800 mm, about 114 pixels) runs right of the centre in red.
    const auto nearImage = drawAxesAt(renderer, 35000.0);
    EXPECT_TRUE(anyPixel(nearImage, 0, 120, 180, 95, 106));
    // At 45 m the line is gone, the (blue) ball remains at the centre.
    const auto farImage = drawAxesAt(renderer, 45000.0);
    EXPECT_FALSE(anyPixel(farImage, 0, 110, 200, 0, 200));
    EXPECT_TRUE(anyPixel(farImage, 2, 98, 103, 98, 103));
}

TEST(LineRibbonGeometry, LongSegmentsKeepTheirLastTwentyMetres)
{
    const TooN::SE3<double> view;
    const TooN::Matrix<3, 3, double> intrinsics = TooN::Data(500.0, 0.0, 320.0, 0.0, 500.0, 240.0, 0.0, 0.0, 1.0);
    const Vec3 start = TooN::makeVector(-30000.0, 0.0, 5000.0);
    const Vec3 end = TooN::makeVector(1000.0, 0.0, 5000.0);
    const LineRibbonGeometry g = buildLineRibbon(start, end, true, view, intrinsics, RibbonViewSettings{}, 1);
    EXPECT_NEAR(g.start[0], -19000.0, 1e-6);
    EXPECT_NEAR(g.end[0], 1000.0, 1e-9);
    // The extreme points lie 10 km either side of the new midpoint.
    const float xs[2] = {g.positions[0], g.positions[18]};
    EXPECT_NEAR(std::min(xs[0], xs[1]), -19000.0f, 1.0f);
    EXPECT_NEAR(std::max(xs[0], xs[1]), 1000.0f, 1.0f);
    // A solid ribbon: stripe coordinates from 0 to 1, nothing discarded.
    for (float s : g.stripes) {
        EXPECT_GE(s, -1e-4f);
        EXPECT_LE(s, 1.0f + 1e-4f);
    }
}

TEST(LineRibbonGeometry, WidthHeadsAndFacing)
{
    const TooN::SE3<double> view;
    const TooN::Matrix<3, 3, double> intrinsics = TooN::Data(500.0, 0.0, 320.0, 0.0, 500.0, 240.0, 0.0, 0.0, 1.0);
    const RibbonViewSettings settings;
    // Near: 10 mm wide; far: at least about 5 pixels, up to 50 mm.
    struct Case {
        double distance;
        double width;
    };
    for (const Case& c : {Case{500.0, 10.0}, Case{2000.0, 20.0}, Case{10000.0, 50.0}}) {
        const LineRibbonGeometry g =
            buildLineRibbon(TooN::makeVector(-1000.0, 0.0, c.distance), TooN::makeVector(1000.0, 0.0, c.distance),
                            true, view, intrinsics, settings, 1);
        EXPECT_NEAR(g.width, c.width, 1e-4) << c.distance;
    }
    // A 20 mm segment: heads of a quarter of its length at each end.
    const LineRibbonGeometry shortOne = buildLineRibbon(TooN::makeVector(0.0, 0.0, 500.0),
                                                        TooN::makeVector(20.0, 0.0, 500.0), true, view, intrinsics,
                                                        settings, 1);
    EXPECT_NEAR(shortOne.headLength, 5.0, 1e-6);

    // A segment pointing at the viewer still gets a finite frame.
    const LineRibbonGeometry atViewer = buildLineRibbon(TooN::makeVector(0.0, 0.0, 1000.0),
                                                        TooN::makeVector(0.0, 0.0, 3000.0), true, view, intrinsics,
                                                        settings, 1);
    for (float p : atViewer.positions)
        EXPECT_TRUE(std::isfinite(p));

    // Receding segments put the three-sided point (p3, off the ribbon's
    // plane) at the nearer end whichever way round they are given.
    const Vec3 nearEnd = TooN::makeVector(0.0, 0.0, 1000.0);
    const Vec3 farEnd = TooN::makeVector(300.0, 0.0, 2000.0);
    for (const bool swapped : {false, true}) {
        const LineRibbonGeometry g = buildLineRibbon(swapped ? farEnd : nearEnd, swapped ? nearEnd : farEnd, true,
                                                     view, intrinsics, settings, 1);
        const Vec3 tip = TooN::makeVector(g.positions[9], g.positions[10], g.positions[11]);
        EXPECT_LT(std::sqrt((tip - nearEnd) * (tip - nearEnd)), std::sqrt((tip - farEnd) * (tip - farEnd)))
            << swapped;
    }
    // Three dashes: stripe coordinates run over 0 .. 5 (dash, gap, dash, gap, dash).
    const LineRibbonGeometry dashed = buildLineRibbon(TooN::makeVector(-500.0, 0.0, 1000.0),
                                                      TooN::makeVector(500.0, 0.0, 1000.0), true, view, intrinsics,
                                                      settings, 3);
    EXPECT_NEAR(*std::max_element(dashed.stripes.begin(), dashed.stripes.end()), 5.0f, 1e-4);
}

} // namespace

namespace {

class SceneShapesGl : public rendertest::GlTest {
protected:
    // A 64 x 64 target seen through a 90-degree perspective looking along +z.
    GLuint target(GLuint& colour)
    {
        colour = rgba8(64, 64);
        const GLuint fbo = framebuffer({colour});
        glViewport(0, 0, 64, 64);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return fbo;
    }
    static GlMatrix4 projection()
    {
        GlMatrix4 p = frustumMatrix(-150, 150, -150, 150, 150, 75000);
        flipProjectionZ(p.data());
        return p;
    }
    static std::array<int, 4> at(const std::vector<std::uint8_t>& rgba, int x, int y)
    {
        const std::size_t i = static_cast<std::size_t>(4 * (64 * y + x));
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

TEST_F(SceneShapesGl, OutlineIsAThinWhiteLineOnAWideBlackOne)
{
    GLuint colour = 0;
    const GLuint fbo = target(colour);
    PolygonRenderer renderer;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A vertical edge through the middle of the view at 1000 mm.
    const std::vector<float> square = {0, -500, 1000, 0, 500, 1000, 400, 500, 1000, 400, -500, 1000};
    const GlMatrix4 p = projection();
    glLineWidth(1.0f);
    renderer.drawOutline(p.data(), identity, square, false);
    const auto image = readRgba(fbo, 0, 64, 64);
    // Column 32 carries the edge: white in its middle, black beside it.
    EXPECT_EQ(at(image, 32, 20), (std::array<int, 4>{255, 255, 255, 255}));
    const auto beside = at(image, 30, 20);
    EXPECT_EQ(beside[0], 0);
    EXPECT_EQ(beside[3], 255);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 2.0f);  // the line width is not part of the restored state
}

TEST_F(SceneShapesGl, ShadedSquaresShowTheirNormalsDirection)
{
    GLuint colour = 0;
    const GLuint fbo = target(colour);
    SolidShadedQuadRenderer renderer;
    const GlMatrix4 p = projection();
    // A square at 1000 mm whose normal looks back at the camera: (0, 0, -1)
    // shades as (0.5, 0.5, 0); nothing else on the target.
    renderer.draw(TooN::SE3<double>(), p.data(),
                  {{TooN::makeVector(0.0f, 0.0f, 1000.0f), TooN::makeVector(0.0f, 0.0f, -1.0f)}}, 100.0f, false);
    const auto image = readRgba(fbo, 0, 64, 64);
    const auto centre = at(image, 32, 32);
    EXPECT_NEAR(centre[0], 128, 1);
    EXPECT_NEAR(centre[1], 128, 1);
    EXPECT_EQ(centre[2], 0);
    EXPECT_EQ(at(image, 2, 2)[3], 0);
}

} // namespace
