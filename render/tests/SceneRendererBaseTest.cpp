/*
 * Tests what SceneRenderer does for its subclasses, through a minimal subclass that draws nothing.
 * The view, matrix, patch and interrupt tests run without a context, since they touch only CPU
 * state. The GL tests save and restore a drawn frame, and read packed depth and colour textures
 * back into the renderer's images. Those images are sized by setViewSize, which therefore precedes
 * any access to them.
 */
#include <GL/glew.h>

#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "render/SceneRenderer.h"
#include "render/tests/RenderTestSupport.h"

namespace {

// The smallest concrete renderer: the base's own behaviour under test.
class BareSceneRenderer : public SceneRenderer {
public:
    // The flag is set last, so a base initialisation that throws leaves the renderer reporting
    // itself as not initialised.
    void initGL(CVD::ImageRef size) override
    {
        storeViewSize(size);
        initBaseGL();
        initialised = true;
    }
    bool isInitialised() const override { return initialised; }
    void releaseGL() override
    {
        releaseBaseGL();
        initialised = false;
    }
    void drawFusedCframe(SceneDrawSource&, const CVD::Image<CVD::Rgb<unsigned char>>&, BasicCameraHelper&,
                         const TooN::SIM3<double>&, unsigned int, const SceneRenderTarget&) override
    {
    }
    // Draws nothing, but withdraws pending interrupt requests; the interrupt test depends on this
    // call.
    void renderToAttachments(SceneDrawSource&, const SceneRenderTarget&, const SceneRenderSettings&) override
    {
        clearInterruptRequests();
    }
    // Just records the size, which lets a test see that setViewSize passes it on to the subclass.
    void resize(CVD::ImageRef size) override { resizedTo = size; }
    // The qualified name is needed to reach the base's implementation; an unqualified call would
    // recurse for ever.
    void readBackDepth(unsigned int texture) override { SceneRenderer::readBackDepth(texture); }
    void readBackColor(unsigned int texture) override { SceneRenderer::readBackColor(texture); }

    using SceneRenderer::mModelView;
    bool initialised = false;
    // No real view has a negative size, so this value means that resize was not called.
    CVD::ImageRef resizedTo{-1, -1};
};

TEST(SceneRendererView, CameraFrustumAndZeroHeight)
{
    BareSceneRenderer r;
    r.setViewSize(CVD::ImageRef(320, 240));
    EXPECT_EQ(r.resizedTo, CVD::ImageRef(320, 240));
    EXPECT_EQ(r.readBackDepthImage().size(), CVD::ImageRef(320, 240));
    const auto k = r.viewIntrinsicMatrix();
    // Half the width over the tangent of half the default 60 degree angle: 160 / 0.57735 is about
    // 277.1 pixels.
    const double f = 160.0 / std::tan(M_PI / 6.0);
    EXPECT_NEAR(k(0, 0), f, 1e-3);
    EXPECT_NEAR(k(1, 1), f, 1e-3);
    // The centre is (size - 1) / 2, so whole coordinates are pixel centres: 319 / 2 = 159.5 and
    // 239 / 2 = 119.5.
    EXPECT_DOUBLE_EQ(k(0, 2), 159.5);
    EXPECT_DOUBLE_EQ(k(1, 2), 119.5);
    // A symmetric frustum at the near plane of 150 mm, wider than tall.
    const auto& fr = r.frustum();
    EXPECT_DOUBLE_EQ(fr.nearPlane, 150.0);
    EXPECT_DOUBLE_EQ(fr.farPlane, 75000.0);
    EXPECT_NEAR(fr.left, -fr.right, 1.0);
    // The width at the near plane follows from similar triangles: 2 * 150 * 160 / 277.1 is about
    // 173.2 mm.
    EXPECT_NEAR(fr.right - fr.left, 2.0 * 150.0 * 160.0 / f, 1.0);
    EXPECT_GT(fr.right - fr.left, fr.top - fr.bottom);

    // Height 0: the camera's own extent (aspect -1), no division by zero.
    r.setViewSize(CVD::ImageRef(320, 0));
    EXPECT_TRUE(std::isfinite(r.frustum().left));
    EXPECT_TRUE(std::isfinite(r.frustum().right));
    // The horizontal extent stays at about 173.2 mm, the same as for the 320 x 240 view.
    EXPECT_NEAR(r.frustum().right - r.frustum().left, 2.0 * 150.0 * 160.0 / f, 1.0);

    r.setFieldOfView(90.0f);
    EXPECT_FLOAT_EQ(r.getFieldOfView(), 90.0f);
    EXPECT_EQ(r.getViewSize(), CVD::ImageRef(320, 0));
}

TEST(SceneRendererView, ProjectionBlendsPerspectiveIntoOrthographic)
{
    BareSceneRenderer r;
    r.setViewSize(CVD::ImageRef(320, 240));
    r.setViewPose(TooN::SE3<double>(), 2000.0);
    const auto& f = r.frustum();

    // This helper takes top before bottom, unlike glFrustum. Swapping them would turn the picture
    // upside down.
    GlMatrix4 perspective = frustumMatrix(float(f.left), float(f.right), float(f.top), float(f.bottom),
                                          float(f.nearPlane), float(f.farPlane));
    flipProjectionYZ(perspective.data());
    const GlMatrix4 p0 = r.computeProjection(0.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(p0[i], perspective[i]) << i;

    // The near-plane window is scaled up to the distance given to setViewPose: 2000 / 150 is about
    // 13.33. Objects at that distance then have the same size in both projections, which keeps the
    // blend steady around them.
    const double g = 2000.0 / f.nearPlane;
    GlMatrix4 ortho = orthographicMatrix(float(g * f.left), float(g * f.right), float(g * f.top),
                                         float(g * f.bottom), float(f.nearPlane), float(f.farPlane));
    flipProjectionYZ(ortho.data());
    const GlMatrix4 p1 = r.computeProjection(1.0f);
    // The matrix is scaled by 2000, so w becomes 2000 as it is for a perspective point at that
    // depth. A common factor cancels in the division by w and leaves the projected point
    // unchanged. The tolerance is relative for entries above 1 and absolute below.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(p1[i], 2000.0f * ortho[i], 1e-4 * std::max(1.0f, std::fabs(2000.0f * ortho[i]))) << i;

    // A point straight ahead projects to the centre in both views, and the
    // flipped matrix takes y-down view points: a point below the axis lands
    // at positive clip y, so rows read back from GL run like image rows.
    for (const GlMatrix4& p : {p0, p1}) {
        const float x = 0, y = 100, z = 2000;
        // Storage is column-major, so clip y takes elements 1, 5, 9 and 13, and w takes 3, 7, 11
        // and 15.
        const float cy = p[1] * x + p[5] * y + p[9] * z + p[13];
        const float cw = p[3] * x + p[7] * y + p[11] * z + p[15];
        EXPECT_GT(cy / cw, 0.0f);
    }
}

TEST(SceneRendererView, MatrixStackAndPoseMatrices)
{
    BareSceneRenderer r;
    r.popModelView(); // empty: unchanged
    GlMatrix4 identity{};
    SceneRenderer::identityMatrix(identity.data());
    EXPECT_EQ(r.mModelView, identity);

    r.pushModelView();
    r.mModelView[12] = 5.0f;
    // A push saves the current matrix and leaves it in use. This one saves element 12 as 5 and
    // element 13 as 0, so the pop brings back the 5 and discards the 7.
    r.pushModelView();
    r.mModelView[13] = 7.0f;
    r.popModelView();
    EXPECT_EQ(r.mModelView[12], 5.0f);
    EXPECT_EQ(r.mModelView[13], 0.0f);
    r.popModelView();
    EXPECT_EQ(r.mModelView, identity);
    r.popModelView();
    EXPECT_EQ(r.mModelView, identity);

    // A quarter turn about z sends x to y and y to -x, which tells a correct matrix from its
    // transpose.
    const TooN::SE3<double> pose(TooN::SO3<double>(TooN::makeVector(0.0, 0.0, M_PI / 2)),
                                 TooN::makeVector(1.0, 2.0, 3.0));
    const GlMatrix4 m = SceneRenderer::poseToMatrix(pose);
    // Column-major: x maps to y, the translation sits in the last column.
    EXPECT_NEAR(m[1], 1.0f, 1e-6);
    EXPECT_NEAR(m[4], -1.0f, 1e-6);
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m[15], 1.0f);
    const GlMatrix4 s = SceneRenderer::similarityToMatrix(
        TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1.0, 2.0, 3.0), 2.0));
    // The scale of 2 multiplies the rotation part alone; the translation stays 3 rather than
    // becoming 6.
    EXPECT_EQ(s[0], 2.0f);
    EXPECT_EQ(s[10], 2.0f);
    EXPECT_EQ(s[14], 3.0f);
}

TEST(SceneRendererView, PointProjection)
{
    BareSceneRenderer r;
    r.setViewSize(CVD::ImageRef(320, 240));
    r.setViewPose(TooN::SE3<double>(), 1000.0);
    const auto k = r.viewIntrinsicMatrix();
    // The 3 x 3 intrinsics laid out column-major in a 4 x 4 matrix. The centre offsets sit in the
    // third column, where they are multiplied by z, and element 10 passes z on as the divisor.
    GlMatrix4 camera{};
    camera[0] = float(k(0, 0));
    camera[8] = float(k(0, 2));
    camera[5] = float(k(1, 1));
    camera[9] = float(k(1, 2));
    camera[10] = 1.0f;
    camera[15] = 1.0f;

    CVD::ImageRef pixel;
    TooN::Vector<4, double> viewPoint;
    EXPECT_TRUE(r.projectPointToView(TooN::makeVector(0.0, 0.0, 1000.0), false, r.frustum(), camera, pixel,
                                     viewPoint));
    EXPECT_EQ(pixel, CVD::ImageRef(160, 120)); // 159.5 rounds away from zero
    EXPECT_DOUBLE_EQ(viewPoint[2], 1000.0);

    // The odd starting value shows that a refused point resets the output to (0, 0) rather than
    // leaving it alone. Here z is 0, so there is nothing to divide by.
    pixel = CVD::ImageRef(9, 9);
    EXPECT_FALSE(r.projectPointToView(TooN::makeVector(10.0, 10.0, 0.0), false, r.frustum(), camera, pixel,
                                      viewPoint));
    EXPECT_EQ(pixel, CVD::ImageRef(0, 0));

    // Orthographic: the view's centre line lands mid-image whatever the depth.
    EXPECT_TRUE(r.projectPointToView(TooN::makeVector(0.0, 0.0, 5000.0), true, r.frustum(), camera, pixel,
                                     viewPoint));
    EXPECT_NEAR(pixel.x, 160, 1);
    EXPECT_NEAR(pixel.y, 120, 1);
    // The orthographic branch also hands back a homogeneous point with w = 1.
    EXPECT_EQ(viewPoint[3], 1.0);
}

// Cuts 4 x 4 patches from an 8 x 6 view at positions that overlap a corner, miss the view or fit
// inside it, and checks each patch pixel against its source.
TEST(SceneRendererPatches, ClippedCopiesAndOpaqueBlackOutside)
{
    BareSceneRenderer r;
    r.setViewSize(CVD::ImageRef(8, 6));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // The value tells where it came from: pixel (7, 5) holds 1057. Red and green carry x
            // and y in the same way, so a shifted copy cannot pass.
            r.readBackDepthImage()[CVD::ImageRef(x, y)] = static_cast<unsigned short>(1000 + 10 * y + x);
            // Column 7 gets alpha 0 to cover pixels that lie inside the view but hold no drawn
            // colour.
            r.readBackColorImage()[CVD::ImageRef(x, y)] =
                CVD::Rgba<unsigned char>(static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7,
                                         x == 7 ? 0 : 255);
        }

    struct Case {
        CVD::ImageRef topLeft;
    };
    // At (-2, -1) patch pixel (2, 1) is view pixel (0, 0). At (6, 4) a 2 x 2 corner overlaps, and
    // (20, 20) and (-10, 0) have no overlap.
    for (const Case c : {Case{{-2, -1}}, Case{{6, 4}}, Case{{20, 20}}, Case{{-10, 0}}, Case{{0, 0}}}) {
        // Both patches start with values that no result may contain, so a pixel left unwritten is
        // noticed.
        CVD::Image<unsigned short> depth(CVD::ImageRef(4, 4), 0xFFFF);
        CVD::Image<CVD::Rgba<unsigned char>> colour(CVD::ImageRef(4, 4), CVD::Rgba<unsigned char>(9, 9, 9, 9));
        r.getDepthPatch(c.topLeft, depth);
        r.getColorPatch(c.topLeft, colour);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const CVD::ImageRef src(c.topLeft.x + x, c.topLeft.y + y);
                const bool inside = src.x >= 0 && src.y >= 0 && src.x < 8 && src.y < 6;
                const auto d = depth[CVD::ImageRef(x, y)];
                const auto p = colour[CVD::ImageRef(x, y)];
                if (inside && src.x != 7) {
                    EXPECT_EQ(d, 1000 + 10 * src.y + src.x);
                    EXPECT_EQ(p, CVD::Rgba<unsigned char>(src.x, src.y, 7, 255));
                } else {
                    // In column 7 the depth is still copied while the colour turns opaque black;
                    // outside the view the depth is 0.
                    EXPECT_EQ(d, inside ? 1000 + 10 * src.y + src.x : 0);
                    EXPECT_EQ(p, CVD::Rgba<unsigned char>(0, 0, 0, 255));
                }
            }
    }
}

TEST(SceneRendererInterrupts, RequestsFromAnotherThreadAreSeenAndClearedByARender)
{
    BareSceneRenderer r;
    std::thread ui([&] {
        r.requestRenderInterrupt();
        r.requestDepthReadBackInterrupt();
    });
    // Joining first guarantees that both requests were made before they are checked.
    ui.join();
    EXPECT_TRUE(r.renderInterruptRequested());
    EXPECT_TRUE(r.depthReadBackInterruptRequested());
    SceneDrawSource source;
    r.renderToAttachments(source, SceneRenderTarget{}, SceneRenderSettings{});
    EXPECT_FALSE(r.renderInterruptRequested());
    EXPECT_FALSE(r.depthReadBackInterruptRequested());
}

class SceneRendererGl : public rendertest::GlTest {};

// Fills the bound framebuffer's two attachments with flat colours.
void clearAttachments(const float a[4], const float b[4])
{
    // Enables both attachments first, because the clears address draw buffer slots and a disabled
    // slot ignores them. The bound framebuffer keeps this setting.
    const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
    glClearBufferfv(GL_COLOR, 0, a);
    glClearBufferfv(GL_COLOR, 1, b);
    glClear(GL_DEPTH_BUFFER_BIT);
}

std::array<unsigned char, 4> pixelOf(GLenum attachment)
{
    std::array<unsigned char, 4> p{};
    // Changes the read buffer of the bound framebuffer. One RGBA pixel is 4 bytes, so the default
    // pack alignment fits.
    glReadBuffer(attachment);
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TEST_F(SceneRendererGl, PrerenderedSceneRoundTripKeepsBindingsAndLifeCycleRepeats)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        // A fresh renderer per cycle on the same context shows that releasing one does not hinder
        // the next.
        BareSceneRenderer r;
        r.initGL(CVD::ImageRef(8, 8));
        r.setViewSize(CVD::ImageRef(8, 8));
        ASSERT_TRUE(r.isInitialised());

        const GLuint colour = rgba8(8, 8), depth = rgba8(8, 8);
        // Built by hand because the fixture's helper takes a depth texture, not a renderbuffer.
        // These two names are therefore deleted at the end of the cycle, while the fixture keeps
        // the textures until TearDown.
        GLuint fbo = 0, depthBuffer = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 8, 8);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, depth, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));

        const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
        clearAttachments(red, green);
        r.savePrerenderedScene();
        EXPECT_TRUE(r.hasPrerenderTargets());
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        // Saving copies into other targets, and the caller's framebuffer has to be bound for
        // drawing again afterwards.
        EXPECT_EQ(GLuint(bound), fbo);

        // Overwrites the frame, so red and green can come back only from the saved copy.
        clearAttachments(blue, blue);
        r.restorePrerenderedScene();
        // The read framebuffer is the frame's own again, so reads see the
        // restored content of the frame rather than the saved copy.
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), fbo);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), fbo);
        EXPECT_EQ(pixelOf(GL_COLOR_ATTACHMENT0), (std::array<unsigned char, 4>{255, 0, 0, 255}));
        EXPECT_EQ(pixelOf(GL_COLOR_ATTACHMENT1), (std::array<unsigned char, 4>{0, 255, 0, 255}));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depthBuffer);
        r.releaseGL();
        EXPECT_FALSE(r.hasPrerenderTargets());
        EXPECT_FALSE(r.isInitialised());
    }
}

// The view depth packed as the scene programs write it to attachment 1.
std::array<unsigned char, 4> packDepth(double d)
{
    // The depth is split in units of 8 mm into a 16-bit whole part and a 16-bit fraction, each
    // stored low byte first. For 1234.6, u = 154.325 gives i = 154 and f = 21299, hence {51, 83,
    // 154, 0}. The fraction is cut off in steps of 8 / 65536 mm, so unpacking never gives more
    // than the depth packed.
    const double u = d / 8.0;
    const auto i = static_cast<unsigned>(std::floor(u));
    const auto f = static_cast<unsigned>(std::floor((u - std::floor(u)) * 65536.0));
    return {static_cast<unsigned char>(f % 256), static_cast<unsigned char>(f / 256),
            static_cast<unsigned char>(i % 256), static_cast<unsigned char>(i / 256)};
}

// The pool is made and registered once, on the first call, and is not deleted: the engine state
// keeps the pointer, which must stay valid for the rest of the process.
ThreadPool& renderThreadPool()
{
    static ThreadPool* pool = [] {
        auto* p = new ThreadPool(2);
        GSGlobals::instance().registerThreadPool(p);
        return p;
    }();
    return *pool;
}

TEST_F(SceneRendererGl, ReadBacksDecodePackedDepthAndCopyColour)
{
    renderThreadPool();
    BareSceneRenderer r;
    r.initGL(CVD::ImageRef(4, 3));
    r.setViewSize(CVD::ImageRef(4, 3));

    // Cleared (all zero) texels read back as nothing drawn, whole millimetres
    // are truncated, and the far end of the 16-bit range survives.
    const double depths[12] = {0, 1234.6, 1234.0, 150.0, 0, 65535.0, 999.99, 1.0, 0, 0, 42.5, 7000.0};
    std::vector<std::uint8_t> packed, colours;
    for (int i = 0; i < 12; ++i) {
        const auto p = packDepth(depths[i]);
        packed.insert(packed.end(), p.begin(), p.end());
        // Alpha alternates between 0 and 255, and the raw read-back must keep a 0. Replacing such
        // pixels with opaque black happens only when a patch is taken.
        colours.insert(colours.end(), {std::uint8_t(i), std::uint8_t(2 * i), 7, std::uint8_t(i % 2 ? 255 : 0)});
    }
    const GLuint depthTexture = rgba8(4, 3, &packed);
    const GLuint colourTexture = rgba8(4, 3, &colours);
    r.readBackDepth(depthTexture);
    r.readBackColor(colourTexture);
    for (int i = 0; i < 12; ++i) {
        // Texel i lands at column i % 4 and row i / 4, so GL's first row becomes image row 0
        // without a flip.
        const CVD::ImageRef p(i % 4, i / 4);
        // Fractions are dropped, not rounded: 999.99 reads back as 999.
        EXPECT_EQ(r.readBackDepthImage()[p], static_cast<unsigned short>(std::floor(depths[i]))) << i;
        EXPECT_EQ(r.readBackColorImage()[p],
                  CVD::Rgba<unsigned char>(i, 2 * i, 7, i % 2 ? 255 : 0)) << i;
    }
    EXPECT_EQ(r.readBackDepthImage()[CVD::ImageRef(1, 0)], 1234);

    // A read-back never writes into an image of another size than the view.
    r.readBackDepthImage().resize(CVD::ImageRef(2, 2));
    EXPECT_THROW(r.readBackDepth(depthTexture), GSInternalException);
    // The colour image still has the view's size, so here it is the missing texture name that is
    // refused.
    EXPECT_THROW(r.readBackColor(SceneRenderer::kNoName), GSInternalException);
    r.releaseGL();
}

} // namespace
