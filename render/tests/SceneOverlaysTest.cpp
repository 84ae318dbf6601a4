/*
 * Checks which overlays are drawn and in what colour. The first two tests call the appearance and
 * hue functions directly and need no GL. The others use a fixture whose renderer, settings and
 * scene are changed step by step, draw into a small target and judge the result by counting
 * pixels, since exact line coverage depends on rasterisation. The last one follows a primitive's
 * mesh from CPU arrays into GL buffers.
 */
#include <GL/glew.h>

#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "render/SceneOverlays.h"
#include "render/tests/OverlayTestSupport.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/Scene.h"
#include "scene/measure/SceneMeasurementSet.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

// Each row describes one primitive with id 7, the state of the measurements around it and the
// appearance expected. A new rule is covered by adding a row.
TEST(SceneOverlayPrimitives, WhichPrimitivesAreDrawnAndHow)
{
    // A default reference has to match neither kind 2 nor kind 3 with id 7, or the rows that use
    // it would come out as referenced.
    const MeasurementPrimitiveReference none;
    // The pair is kind, then id: kind 2 is a plane and kind 3 a cylinder.
    const MeasurementPrimitiveReference plane7{2, 7};
    const MeasurementPrimitiveReference cylinder7{3, 7};
    SceneRenderSettings annotations;
    annotations.showAnnotations = true;
    // Planes alone are switched on, which is why the cylinder row expects nothing drawn although
    // the primitive is visible.
    annotations.renderPlanes = true;
    SceneRenderSettings measurements;
    measurements.showMeasurements = true;
    const std::array<float, 4> used{142 / 255.f, 173 / 255.f, 17 / 255.f, 1};
    const std::array<float, 4> referenced{1, 175 / 255.f, 20 / 255.f, 1};
    const auto hue = primitiveHueColour(7);

    const struct {
        const char* name;
        int kind;
        bool visible, used;
        MeasurementPrimitiveReference first, second;
        bool inProgressVisible;
        const SceneRenderSettings* settings;
        bool drawn;
        std::array<float, 4> colour;
        bool selectedStripes, measuredStripes;
    } cases[] = {
        {"visible plane among annotations", 2, true, false, none, none, false, &annotations, true, hue, false, false},
        {"hidden plane among annotations", 2, false, false, none, none, false, &annotations, false, hue, false, false},
        {"cylinders switched off", 3, true, false, none, none, false, &annotations, false, hue, false, false},
        {"used by a stored measurement", 2, false, true, none, none, false, &measurements, true, used, false, true},
        {"referenced by the visible measurement in progress", 2, false, false, plane7, none, true, &measurements, true,
         referenced, true, false},
        {"referenced while the measurement in progress is hidden", 2, false, false, plane7, none, false,
         &measurements, false, referenced, true, false},
        // The second end counts only when the first refers to another kind.
        {"second end, first of another kind", 2, false, false, cylinder7, plane7, true, &measurements, true,
         referenced, true, false},
        {"second end, first of the same kind", 2, false, false, MeasurementPrimitiveReference{2, 9}, plane7, true,
         &measurements, false, hue, false, false},
    };
    for (const auto& c : cases) {
        const PrimitiveAppearance a =
            primitiveAppearance(c.kind, 7, c.visible, c.used, c.first, c.second, c.inProgressVisible, *c.settings);
        EXPECT_EQ(a.drawn, c.drawn) << c.name;
        // The colour of an undrawn primitive is not compared, except in rows whose name starts
        // with 'r'. That letter picks up the "referenced while ... hidden" row, which keeps its
        // highlight colour and stripes although it is not drawn, so renaming a row can change what
        // is checked.
        if (c.drawn || c.name[0] == 'r') {
            for (int i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(a.colour[i], c.colour[i]) << c.name << " channel " << i;
            }
        }
        EXPECT_EQ(a.selectedStripes, c.selectedStripes) << c.name;
        EXPECT_EQ(a.measuredStripes, c.measuredStripes) << c.name;
    }
}

TEST(SceneOverlayPrimitives, HueSectors)
{
    // id 0: h = 0 -> red; id 1: h = 0.3 -> sector 1 with f = 0.8; id 3: h = 0.9 -> sector 5, f = 0.4.
    const auto h0 = primitiveHueColour(0);
    EXPECT_FLOAT_EQ(h0[0], 1.0f);
    EXPECT_FLOAT_EQ(h0[1], 0.0f);
    const auto h1 = primitiveHueColour(1);
    // 0.3 * 6 = 1.8, and in sector 1 red falls as 1 - f, giving 0.2 while green stays full.
    EXPECT_NEAR(h1[0], 0.2f, 1e-5);
    EXPECT_FLOAT_EQ(h1[1], 1.0f);
    const auto h3 = primitiveHueColour(3);
    EXPECT_FLOAT_EQ(h3[0], 1.0f);
    EXPECT_FLOAT_EQ(h3[1], 0.0f);
    // 0.9 * 6 = 5.4, and in sector 5 blue falls as 1 - f, giving 0.6 while red stays full.
    EXPECT_NEAR(h3[2], 0.6f, 1e-4);
}

// The overlay layers drawn into a 64 x 48 view looking down +z.
class SceneOverlaysTest : public rendertest::GlTest {
protected:
    // The base comes first because it makes the context. The framebuffer made here stays bound, so
    // the clears and overlay draws in the tests reach it without binding it again.
    void SetUp() override
    {
        rendertest::GlTest::SetUp();
        renderer.startView(kSize);
        colour = rgba8(kSize.x, kSize.y);
        const GLuint depth = texture(GL_DEPTH_COMPONENT24, kSize.x, kSize.y, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                                     nullptr);
        fbo = framebuffer({colour}, depth);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        settings.imageBased = false;
    }
    void TearDown() override
    {
        // The renderer lets go of its GL objects before the base flushes the pending deletions.
        renderer.releaseGL();
        rendertest::GlTest::TearDown();
    }
    // Counts pixels within 2 of the wanted value in each of the three channels, which absorbs
    // rounding from float colours to bytes. Alpha is ignored, so asking for black would count the
    // cleared background too.
    int pixelsOfColour(const std::array<int, 3>& rgb)
    {
        const auto pixels = readRgba(fbo, 0, kSize.x, kSize.y);
        int count = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4)
            count += std::abs(pixels[i] - rgb[0]) <= 2 && std::abs(pixels[i + 1] - rgb[1]) <= 2
                     && std::abs(pixels[i + 2] - rgb[2]) <= 2;
        return count;
    }

    static constexpr CVD::ImageRef kSize{64, 48};
    rendertest::OverlayTestRenderer renderer;
    SceneRenderSettings settings;
    Scene scene;
    GLuint colour = 0;
    GLuint fbo = 0;
};

TEST_F(SceneOverlaysTest, MeasurementsAndBoxEdgesAndEmptyLayers)
{
    // The scene's set shares this object, so later changes through m reach the drawn measurement
    // without opening the set again.
    auto m = std::make_shared<SceneMeasurementPointToPoint>();
    m->numPoints = 2;
    m->start = {-200.0f, 0.0f, 1000.0f};
    m->end = {200.0f, 0.0f, 1000.0f};
    {
        // The write access ends with its block, before drawOverlays needs the measurements itself.
        GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
        set->measurements.push_back(m);
    }
    settings.showMeasurements = true;
    const std::array<int, 3> measurementBlue{102, 153, 230};  // (0.4, 0.6, 0.902)
    // Clears before drawing, so the returned count belongs to this one combination of visibility
    // and point count.
    const auto drawWith = [&](bool visible, int points) {
        m->visible = visible;
        m->numPoints = points;
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer.drawOverlays(scene, renderer.viewPose(), settings);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return pixelsOfColour(measurementBlue);
    };
    EXPECT_GT(drawWith(true, 2), 20);
    EXPECT_EQ(drawWith(false, 2), 0);
    // With one point placed the measurement has no second end, and no line appears.
    EXPECT_EQ(drawWith(true, 1), 0);
    // Selected: the lighter blue.
    {
        GuardedValue<SceneMeasurementSet>::WriteAccess set(scene.mShared.measurements);
        set->selectedIndex = 0;
    }
    // Once index 0 is selected the normal blue must be gone. The next check reads the same frame
    // again, without a new draw.
    EXPECT_EQ(drawWith(true, 2), 0);
    EXPECT_GT(pixelsOfColour({153, 229, 255}), 20);
    settings.showMeasurements = false;

    // The line program lives for the process on the context that made it, so
    // the box is checked in the same test (and context) as the measurements.
    {
        // The lock covers filling in the box and is released at the end of the block, before the
        // draw.
        std::lock_guard<std::mutex> hold(scene.mDimensioning.mutex());
        scene.mDimensioning.hasBox = true;
        // Corners 0 to 3 run round the face at z = 900 and 4 to 7 repeat them at z = 1100, so
        // corner i and corner i + 4 differ in depth alone.
        const float c[8][3] = {{-100, -100, 900}, {100, -100, 900}, {100, 100, 900}, {-100, 100, 900},
                               {-100, -100, 1100}, {100, -100, 1100}, {100, 100, 1100}, {-100, 100, 1100}};
        for (int i = 0; i < 8; ++i)
            scene.mDimensioning.corners[i] = {c[i][0], c[i][1], c[i][2]};
    }
    scene.mFillVolume.outline = {{0, 0, 1000}, {10, 0, 1000}};  // two points: nothing to fill
    settings.renderFillVolume = true;
    settings.showHiResFrusta = true;  // no shots
    settings.axesCode = kCoordsGlobal;
    renderer.drawOverlays(scene, renderer.viewPose(), settings);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // A depth of 0 shows that each push on the matrix stack was matched by a pop, even with layers
    // that had nothing to draw.
    EXPECT_EQ(renderer.modelViewDepth(), 0u);
    EXPECT_EQ(pixelsOfColour({204, 25, 25}), 0);  // box switched off

    settings.drawDimensioningBox = true;
    settings.axesCode = -1;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderer.drawOverlays(scene, renderer.viewPose(), settings);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The edges are half transparent over a cleared target; some edge pixel
    // carries each of the three edge colours' dominant channel.
    const auto pixels = readRgba(fbo, 0, kSize.x, kSize.y);
    // A pixel counts for a channel that exceeds twice each of the others plus 10. This works for
    // any blend strength: (102, 12, 12) is red because 102 > 34, while cleared black fails as 0 is
    // not above 10. Greys fail too.
    int red = 0, green = 0, blue = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        red += pixels[i] > 2 * pixels[i + 1] + 10 && pixels[i] > 2 * pixels[i + 2] + 10;
        green += pixels[i + 1] > 2 * pixels[i] + 10 && pixels[i + 1] > 2 * pixels[i + 2] + 10;
        blue += pixels[i + 2] > 2 * pixels[i] + 10 && pixels[i + 2] > 2 * pixels[i + 1] + 10;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(green, 0);
    EXPECT_GT(blue, 0);
}

// A detection's mesh becomes GL buffers on the drawing thread, once.
TEST_F(SceneOverlaysTest, PrimitiveMeshBecomesBuffersOnFirstUpload)
{
    ScenePrimitivePlane plane(0, TooN::makeVector(0.0, 0.0, 1000.0));
    PrimitiveDetectionResult mesh;
    // Four corners of three floats each, joined by two triangles that share the diagonal from 0 to
    // 2. This gives the 12 floats and 6 indices expected below.
    mesh.vertices = {-100, -100, 1000, 100, -100, 1000, 100, 100, 1000, -100, 100, 1000};
    mesh.normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    mesh.faceIndices = {0, 2, 1, 0, 3, 2};
    plane.setMesh(mesh);
    EXPECT_EQ(plane.vertexBuffer, ScenePrimitiveBase::kNoBuffer) << "no GL object before the first draw";

    uploadPendingPrimitiveMesh(plane);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_NE(plane.vertexBuffer, ScenePrimitiveBase::kNoBuffer);
    ASSERT_NE(plane.normalBuffer, ScenePrimitiveBase::kNoBuffer);
    ASSERT_NE(plane.indexBuffer, ScenePrimitiveBase::kNoBuffer);
    EXPECT_EQ(plane.indexCount, 6);
    EXPECT_EQ(plane.vertexFloatCount, 12);
    EXPECT_FALSE(plane.hasPendingMesh());
    EXPECT_TRUE(plane.pendingMesh.vertices.empty()) << "the CPU copy goes once uploaded";
    GLint bytes = 0;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, plane.indexBuffer);
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Six indices in 24 bytes mean 32-bit indices, which the index type of the draw call has to
    // match.
    EXPECT_EQ(bytes, 6 * 4);

    // Nothing pending: the buffers stay as they are.
    const unsigned int vertices = plane.vertexBuffer;
    // With no mesh pending the call must return early; making new buffers would change the name or
    // drop the index count.
    uploadPendingPrimitiveMesh(plane);
    EXPECT_EQ(plane.vertexBuffer, vertices);
    EXPECT_EQ(plane.indexCount, 6);
}

} // namespace
