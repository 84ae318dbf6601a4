/*
 * Tests SceneRendererOSX by rendering small synthetic scenes into an off-screen framebuffer and
 * comparing the pixels with references computed on the CPU; two table tests at the start need no
 * GL at all. The rendering tests share a fixture: a scene is built, the view pose is set, one
 * frame is rendered with read-backs wanted, and the read-back depth and colour images are then
 * examined. The view is as large as level 1 of the key frames' 640 x 480 camera, so from a key
 * frame's own pose a pixel index means the same in both images. The settings, the draw source and
 * the view pose persist between frames, so tests that render several frames change just what they
 * examine. Many tests also demand a minimum number of drawn or checked pixels, because a blank
 * frame would otherwise satisfy their error counts.
 */
#include <GL/glew.h>

#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "gl/shading/MeshBuffers.h"
#include "render/SceneRendererOSX.h"
#include "render/tests/RenderTestSupport.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "testsupport/LogReader.h"
#include "testsupport/scene/SyntheticSceneBuilder.h"
#include "scene/annotations/SceneAnnotation.h"

namespace {

// ---------------------------------------------------------------------------
// Tables

TEST(SceneRendererTables, KeyframeLevelsFollowCountsAndMotion)
{
    // Each row is put through both level functions. The rows come in pairs that straddle a
    // switching point: at rest the point level goes from 0 to 1 between 39 and 40 and from 1 to 2
    // between 149 and 150, and in motion it does so between 6 and 7 and between 39 and 40.
    struct Case {
        int n, v;
        bool moving;
        int points, imageBased;
    };
    // Image-based drawing at rest depends only on n; moving, only on v.
    const Case cases[] = {
        {39, 0, false, 0, 1}, {40, 0, false, 1, 1},  {149, 0, false, 1, 2}, {150, 0, false, 2, 2},
        {6, 18, true, 0, 1},  {7, 19, true, 1, 2},   {39, 55, true, 1, 2},  {40, 56, true, 2, 3},
        {99, 0, false, 1, 1}, {100, 0, false, 1, 2},
    };
    for (const Case& c : cases) {
        // Attaches the row's inputs to a failure message, since the expectations in the loop share
        // the same source lines.
        SCOPED_TRACE(testing::Message() << "n " << c.n << " v " << c.v << " moving " << c.moving);
        EXPECT_EQ(keyframe_levels::pointLevel(c.n, c.moving), c.points);
        EXPECT_EQ(keyframe_levels::imageBasedDrawingLevel(c.n, c.v, c.moving), c.imageBased);
    }
    // Buffers for image-based drawing: never coarser than the point rule at rest.
    EXPECT_EQ(keyframe_levels::imageBasedPreparationLevel(39), 0);
    // At rest, 99 prepares level 1, the level the table also has for drawing it, while 39 prepares
    // level 0 although it is drawn at level 1.
    EXPECT_EQ(keyframe_levels::imageBasedPreparationLevel(99), 1);
    EXPECT_EQ(keyframe_levels::imageBasedPreparationLevel(150), 2);
    // At level 0 only key frames with packed fused depth stay at 0.
    EXPECT_EQ(keyframe_levels::preparationLevelFor(0, true), 0);
    EXPECT_EQ(keyframe_levels::preparationLevelFor(0, false), 1);
    // Missing fused depth matters just at level 0; a coarser level passes through unchanged.
    EXPECT_EQ(keyframe_levels::preparationLevelFor(2, false), 2);
}

// Pins a few exact values of the two helpers. The blend weight is not linear in its first
// argument: halving it at 2000 takes the result from 0.125 to 0.0390625, a factor of 0.3125 and
// not 0.5.
TEST(SceneRendererTables, BlendWeightsAndBands)
{
    EXPECT_FLOAT_EQ(imageBasedBlendWeight(1.0f, 400.0f), 0.5f);
    EXPECT_FLOAT_EQ(imageBasedBlendWeight(1.0f, 2000.0f), 0.125f);
    EXPECT_FLOAT_EQ(imageBasedBlendWeight(0.5f, 2000.0f), 0.0390625f);
    EXPECT_FLOAT_EQ(imageBasedBlendWeight(0.0f, 400.0f), 0.0f);
    // The expected counts are the pixel count divided by the limit, rounded up: 307200 / 65535 is
    // about 4.7 and gives 5, 76800 / 65535 is about 1.2 and gives 2, and 19200 fits into one band.
    EXPECT_EQ(gridBandCount(CVD::ImageRef(640, 480), 65535), 5);
    EXPECT_EQ(gridBandCount(CVD::ImageRef(320, 240), 65535), 2);
    EXPECT_EQ(gridBandCount(CVD::ImageRef(160, 120), 65535), 1);
}

// ---------------------------------------------------------------------------
// Rendering

constexpr int kW = 320;
// View size, exactly half the key frames' camera in both directions. Many loops index level-1
// key-frame data and the read-back images with the same x and y, so the two sizes have to change
// together.
constexpr int kH = 240;

// The key frames' camera: 640 x 480 with a 60 degree horizontal field, so that
// its level 1 has the focal length of a 320 x 240 view at 60 degrees. The
// view's projection spans view pixel coordinates 0 to 320, which puts pixel
// centres at half-integer coordinates; the principal point is placed so that
// every level-1 pixel lands on the centre of one view pixel.
CameraIntrinsics sixtyDegreeCamera()
{
    // 320 / tan(30 degrees) is about 554.3 pixels; half of that, about 277.1, is the focal length
    // that compareWithCpuZBuffer uses for the view.
    const float f = static_cast<float>(320.0 / std::tan(M_PI / 6.0));
    return CameraIntrinsics(f, f, 318.5f, 238.5f);
}

// Joins four texture bytes into one word, the first byte lowest, whatever the byte order of the
// host. The tests shift the result right by 13 to get millimetres: 1000 mm is 1000 * 8192 =
// 0x7D0000, which arrives as the bytes 0, 0, 0x7D, 0 when the low bits are clear.
std::uint32_t packedWord(const std::uint8_t* texel)
{
    return std::uint32_t(texel[0]) | std::uint32_t(texel[1]) << 8 | std::uint32_t(texel[2]) << 16 |
           std::uint32_t(texel[3]) << 24;
}

// The render thread's pool, which key-frame preparation and the depth
// read-back run on.
void ensureThreadPool()
{
    // The exception from threadPool() is taken to mean that no pool is registered yet. A pool
    // registered by an earlier test or by other code is therefore kept.
    try {
        GSGlobals::instance().threadPool();
    } catch (const GSInternalException&) {
        // Static, because it is registered by address and has to outlive the test that happened to
        // create it.
        static ThreadPool pool(2);
        GSGlobals::instance().registerThreadPool(&pool);
    }
}

// Fixture with a framebuffer of two colour attachments, colour first and packed depth second, and
// a renderer that is created on first use. source_ holds the address of scene_, and target_ names
// the same two textures that fbo_ has attached, so render() can draw through either.
class SceneRendererOSXGl : public rendertest::GlTest {
protected:
    void SetUp() override
    {
        rendertest::GlTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so its failure has
        // to be checked here before GL calls are made.
        if (HasFatalFailure())
            return;
        ensureThreadPool();
        colour_ = rgba8(kW, kH);
        plainDepth_ = rgba8(kW, kH);
        fbo_ = framebuffer({colour_, plainDepth_});
        target_.width = kW;
        target_.height = kH;
        target_.colorTexture = colour_;
        target_.plainDepthTexture = plainDepth_;
    }
    void TearDown() override
    {
        // The renderer and the key frames give up their GL objects before the base fixture is torn
        // down. Leaving this to the member destructors would be too late, as they run after
        // TearDown has finished.
        renderer_.reset();
        for (Quince* q : scene_.mQuinces)
            q->releaseAllGpuObjects();
        rendertest::GlTest::TearDown();
    }

    // Creates and initialises the renderer on the first call, so tests that manage their own
    // SceneRendererOSX do not pay for a second one. The 60 degree field has to agree with
    // sixtyDegreeCamera, otherwise key-frame pixels and view pixels no longer coincide.
    SceneRendererOSX& renderer()
    {
        if (!renderer_) {
            renderer_ = std::make_unique<SceneRendererOSX>();
            renderer_->initGL(CVD::ImageRef(kW, kH));
            renderer_->setFieldOfView(60.0f);
        }
        return *renderer_;
    }

    // Fills scene_ and connects source_ to it. A test that skips this call renders a scene without
    // key frames.
    void buildScene(int keyFrames)
    {
        testsupport::SyntheticSceneOptions options;
        options.keyFrames = keyFrames;
        options.frameStep = 12;
        options.cameraSize = CVD::ImageRef(640, 480);
        testsupport::buildSyntheticScene(scene_, options, sixtyDegreeCamera(), synthetic::SceneKind::TableTop);
        source_.scene = &scene_;
    }

    // Drops the scale of the similarity transform. The result equals the given pose only when that
    // scale is 1.
    static TooN::SE3<double> asSe3(const TooN::SIM3<double>& pose)
    {
        return TooN::SE3<double>(pose.get_rotation(), pose.get_translation());
    }

    // A scene of one key frame, the view at its pose.
    Quince& oneKeyFrameSeenFromItsPose()
    {
        buildScene(1);
        Quince& k = *scene_.mQuinces[0];
        // With the view at the key frame's pose, level-1 pixel (x, y) is expected at view pixel
        // (x, y), so callers can compare without projecting anything.
        renderer().setViewPose(asSe3(k.mPose), 1000.0);
        return k;
    }

    // The renderer is handed the attachment textures but no framebuffer name, so fbo_ has to be
    // bound before the call.
    void render(const SceneRenderSettings& settings)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        renderer().renderToAttachments(source_, target_, settings);
    }

    // Base settings for most tests: key frames drawn as points, with both read-backs requested so
    // that depthAt and colourAt describe the frame just rendered.
    static SceneRenderSettings withReadBacks()
    {
        SceneRenderSettings s;
        s.imageBased = false;
        s.depthReadBackWanted = true;
        s.colorReadBackWanted = true;
        return s;
    }

    // Read-back pixel (x, y): row 0 is the view's top row.
    unsigned short depthAt(int x, int y) { return renderer().readBackDepthImage()[CVD::ImageRef(x, y)]; }
    // Like depthAt, this reads the renderer's current read-back image, so a later render changes
    // what it returns. Tests that compare two frames copy the first one.
    CVD::Rgba<unsigned char> colourAt(int x, int y) { return renderer().readBackColorImage()[CVD::ImageRef(x, y)]; }

    // Pixels drawn (depth read back), and of those the ones not at `depth`
    // mm in colour `colour`.
    std::pair<int, int> countDrawn(int depth, std::array<int, 3> colour)
    {
        // A depth of 0 means that nothing was drawn at a pixel. A drawn pixel adds at most 1 to
        // `wrong`, however many of its values differ, so {1681, 0} means 1681 drawn pixels that
        // all match.
        int drawn = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (depthAt(x, y) == 0)
                    continue;
                ++drawn;
                const CVD::Rgba<unsigned char> c = colourAt(x, y);
                wrong += depthAt(x, y) != depth || c.red != colour[0] || c.green != colour[1] ||
                         c.blue != colour[2] || c.alpha != 255;
            }
        return {drawn, wrong};
    }

    // Splats every key frame's level-1 points (rays from the camera model)
    // into the view's camera as a z-buffer, then counts the read-back pixels
    // off depth edges that both cover, and those within 2 mm of it.
    std::pair<int, int> compareWithCpuZBuffer(const TooN::SE3<double>& view, float relativeTolerance = 0.0f)
    {
        // Zero marks a cell that no point has reached. It is never taken for a depth, because
        // points at or behind the view plane are skipped before they are stored.
        CVD::Image<float> zBuffer(CVD::ImageRef(kW, kH), 0.0f);
        const float f = static_cast<float>(160.0 / std::tan(M_PI / 6.0));
        for (Quince* k : scene_.mQuinces) {
            const CVD::Image<unsigned short> depth = levelOneDepth(*k);
            const std::vector<std::uint8_t> texels = textureRgba(k->mRgbTexNum, depth.size());
            // Key-frame coordinates go to world coordinates through mInversePose and from there
            // into the view. The view's own scale is fixed at 1, so the resulting depths stay in
            // millimetres.
            const TooN::SIM3<double> toView =
                TooN::SIM3<double>(view.get_rotation(), view.get_translation(), 1.0) * k->mInversePose;
            for (int y = 0; y < depth.size().y; ++y)
                for (int x = 0; x < depth.size().x; ++x) {
                    const double d = depth[CVD::ImageRef(x, y)];
                    // Leaves out pixels without depth and pixels whose colour texel is not opaque;
                    // the renderer is expected to draw neither.
                    if (d == 0 || texels[(std::size_t(y) * depth.size().x + x) * 4 + 3] != 255)
                        continue;
                    // The ray is used with a z of 1, so multiplying by d gives a point whose z,
                    // and not its distance from the camera, equals the stored depth. Any lens
                    // distortion is already contained in the ray.
                    const BasicCamera::Vec2f ray =
                        k->mCamera->unprojectAtLevelAccurate(TooN::makeVector(float(x), float(y)), 1);
                    const TooN::Vector<3, double> v = toView * TooN::makeVector(d * ray[0], d * ray[1], d);
                    // A point on the view axis gives 159.5 and falls into column 159; one 100 mm
                    // to the side at 1000 mm gives 27.7 + 159.5 = 187.2 and falls into column 187.
                    const int u = static_cast<int>(std::floor(f * v[0] / v[2] + 159.5));
                    const int w = static_cast<int>(std::floor(f * v[1] / v[2] + 119.5));
                    if (u < 0 || w < 0 || u >= kW || w >= kH || v[2] <= 0)
                        continue;
                    float& z = zBuffer[CVD::ImageRef(u, w)];
                    // The nearest point wins. The test for 0 has to come first, since an empty
                    // cell would otherwise compare as nearer than any point.
                    if (z == 0.0f || v[2] < z)
                        z = static_cast<float>(v[2]);
                }
        }
        int covered = 0, close = 0;
        // Starts and stops one pixel inside the image, because the 3 x 3 window below reads one
        // cell beyond x and y on each side.
        for (int y = 1; y + 1 < kH; ++y)
            for (int x = 1; x + 1 < kW; ++x) {
                const int gpu = depthAt(x, y);
                float lo = std::numeric_limits<float>::max(), hi = 0.0f;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const float z = zBuffer[CVD::ImageRef(x + dx, y + dy)];
                        // An empty neighbour pulls lo down to 0, and the pixel is then left out.
                        // Among covered neighbours a spread above 3 percent counts as an edge,
                        // which is 30 mm at a depth of 1000 mm.
                        lo = std::min(lo, z);
                        hi = std::max(hi, z);
                    }
                // Off depth edges: the neighbourhood is covered and lies on one surface.
                if (gpu == 0 || lo == 0.0f || hi - lo > 0.03f * lo)
                    continue;
                ++covered;
                const float z = zBuffer[CVD::ImageRef(x, y)];
                // The allowed error is at least 2 mm. A relative tolerance of 0.005 raises it to 5
                // mm at 1000 mm, but leaves it at 2 mm at 300 mm, where it would give only 1.5.
                close += std::abs(gpu - z) <= std::max(2.0f, relativeTolerance * z);
            }
        return {covered, close};
    }

    // The depth a key frame's level-1 buffers hold, as one image.
    static CVD::Image<unsigned short> levelOneDepth(const Quince& k)
    {
        // Level 1 has half the camera's width and height, so 640 x 480 becomes 320 x 240.
        const CVD::ImageRef size(k.mCamera->size.x >> 1, k.mCamera->size.y >> 1);
        CVD::Image<unsigned short> out(size);
        const int bands = k.mChunkCount[1];
        for (int i = 0; i < bands; ++i) {
            // The bands split the rows evenly and the last one takes the remainder: 240 rows in 2
            // bands give 120 and 120, while 7 bands would give six of 34 and a last one of 36.
            const int first = i * (size.y / bands);
            const int rows = i + 1 < bands ? size.y / bands : size.y - first;
            glBindBuffer(GL_ARRAY_BUFFER, k.mVboNumbers[1][static_cast<std::size_t>(i)]);
            // Two bytes per depth value. Each band is copied to its own first row, which joins the
            // separate buffers into one continuous image.
            glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(rows) * size.x * 2, out.data() + first * size.x);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return out;
    }

    // Reads level 0 of the texture as tightly packed RGBA. `size` has to be the texture's real
    // size, because glGetTexImage is not told how large the destination is and writes the whole
    // level.
    static std::vector<std::uint8_t> textureRgba(unsigned int texture, CVD::ImageRef size)
    {
        std::vector<std::uint8_t> texels(std::size_t(size.x) * size.y * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    static std::vector<std::uint8_t> textureRed(unsigned int texture, CVD::ImageRef size)
    {
        std::vector<std::uint8_t> texels(std::size_t(size.x) * size.y);
        glBindTexture(GL_TEXTURE_2D, texture);
        // With one byte per texel, GL's default alignment of 4 would pad the rows of any width
        // that is not a multiple of 4, and the data would no longer fit the vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return texels;
    }

    // Whether the 3 x 3 neighbourhood has depth everywhere, within `spread` mm.
    static bool flatAround(const CVD::Image<unsigned short>& depth, int x, int y, int spread)
    {
        // A pixel on the image border has no complete neighbourhood and is reported as not flat.
        if (x < 1 || y < 1 || x + 1 >= depth.size().x || y + 1 >= depth.size().y)
            return false;
        int lo = std::numeric_limits<int>::max(), hi = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int d = depth[CVD::ImageRef(x + dx, y + dy)];
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        // A single missing depth makes lo 0 and fails the test, even when the eight other values
        // agree.
        return lo > 0 && hi - lo <= spread;
    }

    Scene scene_;
    SceneDrawSource source_;
    SceneRenderTarget target_;
    GLuint colour_ = 0, plainDepth_ = 0, fbo_ = 0;
    std::unique_ptr<SceneRendererOSX> renderer_;
};

// Checks drawing as points in the simplest geometry, where the view pixel and the level-1 pixel
// have the same index. Depth and colour therefore have to match exactly, with no tolerance.
TEST_F(SceneRendererOSXGl, KeyframeSeenFromItsOwnPoseReadsBackEachPointExactly)
{
    buildScene(1);
    Quince& k = *scene_.mQuinces[0];
    renderer().setViewPose(asSe3(k.mPose), 1000.0);
    render(withReadBacks());
    ASSERT_EQ(renderer().visibleList().size(), 1u);

    const CVD::Image<unsigned short> depth = levelOneDepth(k);
    // The loops below index this image with the view's dimensions, so another size has to stop the
    // test here.
    ASSERT_EQ(depth.size(), CVD::ImageRef(kW, kH));
    const std::vector<std::uint8_t> texels = textureRgba(k.mRgbTexNum, depth.size());
    int drawn = 0, wrong = 0, stray = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint8_t* t = &texels[(std::size_t(y) * kW + x) * 4];
            const int d = depth[CVD::ImageRef(x, y)];
            if (d == 0 || t[3] != 255) {
                // A pixel without a valid source point has to stay empty; any depth found there
                // was drawn by something else.
                stray += depthAt(x, y) != 0;
                continue;
            }
            ++drawn;
            const CVD::Rgba<unsigned char> c = colourAt(x, y);
            const bool bad = depthAt(x, y) != d || c.red != t[0] || c.green != t[1] || c.blue != t[2] || c.alpha != 255;
            // Only the first five bad pixels are printed in detail. `wrong` still counts the rest,
            // so the expectation after the loop reports the full number.
            if (bad && wrong < 5)
                ADD_FAILURE() << "at " << x << "," << y << " depth " << depthAt(x, y) << " want " << d << " colour "
                              << int(c.red) << "," << int(c.green) << "," << int(c.blue) << "," << int(c.alpha)
                              << " want " << int(t[0]) << "," << int(t[1]) << "," << int(t[2]);
            wrong += bad;
        }
    EXPECT_GT(drawn, kW * kH / 2);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRendererOSXGl, ImageBasedKeyframeFromItsOwnPoseMatchesWithinAMillimetreAndTwoSteps)
{
    buildScene(1);
    Quince& k = *scene_.mQuinces[0];
    renderer().setViewPose(asSe3(k.mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    settings.imageBased = true;
    render(settings);
    // Without this, a frame that fell back to another way of drawing could be judged by the looser
    // tolerances below.
    ASSERT_TRUE(renderer().imageBasedPassRan());

    const CVD::Image<unsigned short> depth = levelOneDepth(k);
    const std::vector<std::uint8_t> texels = textureRgba(k.mRgbTexNum, depth.size());
    const std::vector<std::uint8_t> blend = textureRed(k.mColorBlendWeightTexnum, depth.size());
    int flat = 0, depthChecked = 0, depthWrong = 0, colourChecked = 0, colourWrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The allowed spread passed to flatAround is d / 50, which is 2 percent of the depth:
            // 20 mm at 1000 mm.
            const int d = depth[CVD::ImageRef(x, y)];
            // The key frame's mesh leaves out its border pixels, whose
            // neighbours then lie on the mesh's edge.
            if (x < 2 || y < 2 || x + 2 >= kW || y + 2 >= kH || !flatAround(depth, x, y, d / 50))
                continue;
            ++flat;
            // Depth edges the mesh leaves open (steep slopes) stay empty.
            if (depthAt(x, y) == 0)
                continue;
            ++depthChecked;
            depthWrong += std::abs(int(depthAt(x, y)) - d) > 1;
            // Recomputes the pixel's blend weight from the key frame's weight texture, whose bytes
            // stand for 0 to 1. Pixels with almost no weight are left out of the colour check,
            // although their depth has already been checked.
            const float w = imageBasedBlendWeight(blend[std::size_t(y) * kW + x] / 255.0f, float(d));
            const std::uint8_t* t = &texels[(std::size_t(y) * kW + x) * 4];
            if (w < 0.01f || t[3] != 255)
                continue;
            ++colourChecked;
            const CVD::Rgba<unsigned char> c = colourAt(x, y);
            colourWrong += std::abs(c.red - t[0]) > 2 || std::abs(c.green - t[1]) > 2 || std::abs(c.blue - t[2]) > 2 ||
                           c.alpha != 255;
        }
    // Depth has to be checked on more than 25600 pixels and on more than nine tenths of the flat
    // ones, so holes in the mesh are tolerated only up to that share. Colour needs more than 9600
    // pixels.
    EXPECT_GT(depthChecked, kW * kH / 3);
    EXPECT_GT(depthChecked, 0.9 * flat);
    EXPECT_GT(colourChecked, kW * kH / 8);
    EXPECT_EQ(depthWrong, 0);
    EXPECT_EQ(colourWrong, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRendererOSXGl, TwoKeyframesSeenFromASideMatchACpuZBuffer)
{
    buildScene(2);
    // Multiplying from the left moves the world 100 mm towards negative x in view coordinates,
    // which is about 28 pixels for a surface at 1000 mm. Neither key frame then coincides with the
    // view's pixel grid, so the comparison has to go through a projection.
    const TooN::SE3<double> aside =
        TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(-100.0, 0.0, 0.0)) * asSe3(scene_.mQuinces[0]->mPose);
    renderer().setViewPose(aside, 1000.0);
    render(withReadBacks());
    ASSERT_EQ(renderer().visibleList().size(), 2u);
    const auto [covered, close] = compareWithCpuZBuffer(aside);
    EXPECT_GT(covered, kW * kH / 4);
    // Up to 2 percent of the compared pixels may miss the tolerance, as the two ways of
    // rasterising need not pick the same point everywhere.
    EXPECT_GE(close, 0.98 * covered);
}

TEST_F(SceneRendererOSXGl, KeyframesOfADistortedCameraDrawThroughTheirRays)
{
    // Built here and not through buildScene, which always uses the camera without distortion.
    testsupport::SyntheticSceneOptions options;
    options.keyFrames = 1;
    options.cameraSize = CVD::ImageRef(640, 480);
    CameraIntrinsics radial = sixtyDegreeCamera();
    radial.k1 = 0.08f;
    radial.k2 = -0.02f;
    testsupport::buildSyntheticScene(scene_, options, radial, synthetic::SceneKind::TableTop);
    source_.scene = &scene_;
    // Makes sure that the two coefficients reached the key frame's camera; otherwise the test
    // would only repeat the undistorted case.
    ASSERT_FALSE(scene_.mQuinces[0]->mCamera->isDistortionFree());
    const TooN::SE3<double> view = asSe3(scene_.mQuinces[0]->mPose);
    renderer().setViewPose(view, 1000.0);
    for (bool imageBased : {false, true}) {
        SceneRenderSettings settings = withReadBacks();
        settings.imageBased = imageBased;
        render(settings);
        // Image-based depth is interpolated over triangles whose corners no
        // longer sit on pixel centres: slanted surfaces differ by a fraction
        // of their depth step per pixel.
        const auto [covered, close] = compareWithCpuZBuffer(view, imageBased ? 0.005f : 0.0f);
        EXPECT_GT(covered, kW * kH / 4) << "image-based " << imageBased;
        EXPECT_GE(close, 0.98 * covered) << "image-based " << imageBased;
    }
}

// There is no call to buildScene, so the scene holds no key frames. Both ways of drawing have to
// clear the attachments to zero bytes, alpha included, and report that no image-based pass ran.
TEST_F(SceneRendererOSXGl, EmptySceneLeavesBothAttachmentsCleared)
{
    for (bool imageBased : {false, true}) {
        SceneRenderSettings settings = withReadBacks();
        settings.imageBased = imageBased;
        render(settings);
        EXPECT_FALSE(renderer().imageBasedPassRan());
        const auto colour = readRgba(fbo_, 0, kW, kH);
        const auto depth = readRgba(fbo_, 1, kW, kH);
        EXPECT_TRUE(std::all_of(colour.begin(), colour.end(), [](std::uint8_t v) { return v == 0; }));
        EXPECT_TRUE(std::all_of(depth.begin(), depth.end(), [](std::uint8_t v) { return v == 0; }));
        // The image in client memory is checked separately from the attachment, since an empty
        // frame has to refresh the read-back as well.
        const auto& readDepth = renderer().readBackDepthImage();
        const std::size_t n = std::size_t(readDepth.size().x) * readDepth.size().y;
        EXPECT_TRUE(std::all_of(readDepth.data(), readDepth.data() + n, [](unsigned short v) { return v == 0; }));
    }
}

// Takes a renderer of its own through initialising, resizing, releasing and initialising again,
// and runs it all twice to show that the first round leaves nothing behind that disturbs the
// second.
TEST_F(SceneRendererOSXGl, LifeCycleTwiceOver)
{
    for (int cycle = 0; cycle < 2; ++cycle) {
        SceneRendererOSX r;
        EXPECT_FALSE(r.isInitialised());
        r.initGL(CVD::ImageRef(64, 48));
        ASSERT_TRUE(r.isInitialised());
        const unsigned depth = r.depthBuffer(), accumulation = r.accumulationTexture();
        ASSERT_NE(depth, SceneRenderer::kNoName);
        ASSERT_NE(accumulation, SceneRenderer::kNoName);
        // Repeats the current size before changing it, so initGL has to cope with both kinds of
        // repeated call.
        r.initGL(CVD::ImageRef(64, 48));
        r.initGL(CVD::ImageRef(32, 24));
        // Another size reallocates the storage of the same names.
        EXPECT_EQ(r.depthBuffer(), depth);
        EXPECT_EQ(r.accumulationTexture(), accumulation);
        EXPECT_EQ(r.viewSize(), CVD::ImageRef(32, 24));
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, accumulation);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(r.readBackDepthImage().size(), CVD::ImageRef(32, 24));
        r.releaseGL();
        EXPECT_FALSE(r.isInitialised());
        EXPECT_EQ(r.depthBuffer(), SceneRenderer::kNoName);
        // A second release has to leave the renderer quietly uninitialised.
        r.releaseGL();
        EXPECT_FALSE(r.isInitialised());
        // Left initialised on purpose: r goes out of scope at the end of the cycle, so its
        // destructor also runs with GL objects still allocated.
        r.initGL(CVD::ImageRef(32, 24));
        EXPECT_TRUE(r.isInitialised());
        flushGlObjectDeletions();
    }
    {
        // Never initialised: destruction only drops the programs.
        SceneRendererOSX never;
        // The key-frame program is already valid although initGL was never called on this
        // renderer.
        EXPECT_TRUE(never.quinceProgram().isValid());
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneRendererOSXGl, DrawingBeforeInitialisationIsAnInternalError)
{
    SceneRendererOSX r;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // The framebuffer and target are in order, so the missing initGL is what the call has to
    // report.
    EXPECT_THROW(r.drawScene(source_, target_, SceneRenderSettings{}), GSInternalException);
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(8, 6));
    auto helper = createCameraWithHelper(sixtyDegreeCamera(), CVD::ImageRef(640, 480), false);
    EXPECT_THROW(r.drawFusedCframe(source_, colour, *helper, TooN::SIM3<double>(), 0, target_), GSInternalException);
}

// A quad at 1000 mm facing the view and a grid of points at 1234.6 mm (which
// read back as 1234), both in world coordinates with the view at the origin.
struct MeshAndCloud {
    // Corners of an 800 x 600 mm rectangle. At 1000 mm it covers about 111 pixels to each side of
    // the view's centre and 83 above and below, so the centre pixel lies well inside. The normals
    // point along negative z, towards the viewer.
    std::vector<float> positions{-400, -300, 1000, 400, -300, 1000, 400, 300, 1000, -400, 300, 1000};
    std::vector<float> normals{0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
    std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
    // Points into the three vectors above, so it is valid only while this object lives, and a copy
    // of the object would still refer to the vectors of the original.
    SurfaceMeshView mesh;
    PointCloudBuffers cloud;

    MeshAndCloud()
    {
        mesh.positions = positions.data();
        mesh.normals = normals.data();
        mesh.indices = indices.data();
        mesh.indexCount = 6;
        std::vector<float> points;
        std::vector<std::uint8_t> colours;
        // Gives 41 * 41 = 1681 points at 10 mm spacing. At 1234.6 mm that spacing is about 2.2
        // pixels, so no two points share a pixel, and the grid reaches about 45 pixels from the
        // centre.
        for (int i = -20; i <= 20; ++i)
            for (int j = -20; j <= 20; ++j) {
                points.insert(points.end(), {i * 10.0f, j * 10.0f, 1234.6f});
                colours.insert(colours.end(), {200, 100, 50});
            }
        unsigned names[2];
        GLObjectRegistry::genBuffers(2, names, "test cloud");
        glBindBuffer(GL_ARRAY_BUFFER, names[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(points.size() * 4), points.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, names[1]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(colours.size()), colours.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // From here on the cloud holds both buffer names, and its releaseGL is what gives them
        // back. All points form a single chunk that starts at point 0.
        cloud.positionVbos = {names[0]};
        cloud.colorVbos = {names[1]};
        cloud.pointCounts = {41 * 41};
        cloud.chunkFirstPoints = {0};
    }
    // Has to run while the GL context is alive. The tests keep the object as a local variable, so
    // it is destroyed before TearDown.
    ~MeshAndCloud() { cloud.releaseGL(); }
};

// Draws first the mesh alone and then the cloud alone. The view is at the origin, so world
// coordinates are also view coordinates.
TEST_F(SceneRendererOSXGl, MeshAndPointCloudWritePackedDepthToTheSecondAttachment)
{
    MeshAndCloud content;
    renderer().setViewPose(TooN::SE3<double>(), 1000.0);

    source_.surfaceMesh = &content.mesh;
    render(withReadBacks());
    // Mesh depth is interpolated over a triangle and may be off by one millimetre, while the
    // points of the cloud have to match exactly.
    EXPECT_NEAR(depthAt(kW / 2, kH / 2), 1000, 1);
    EXPECT_GT(colourAt(kW / 2, kH / 2).alpha, 0);

    // The point cloud alone, with a stale fixed-function model-view left by
    // earlier GL code: the cloud must still sit at the view pose.
    source_.surfaceMesh = nullptr;
    source_.pointCloud = &content.cloud;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5000.0f, 0.0f, 0.0f);
    render(withReadBacks());
    // Every point lands on its own pixel with its depth and colour.
    const auto [drawn, wrong] = countDrawn(1234, {200, 100, 50});
    EXPECT_EQ(drawn, 41 * 41);
    EXPECT_EQ(wrong, 0);
}

// Renders an image-based frame first, so that the accumulation texture has content, and then a
// point-cloud frame with the same settings that must not pick it up.
TEST_F(SceneRendererOSXGl, NormalisationRunsOnlyAfterThisFramesImageBasedPass)
{
    buildScene(1);
    renderer().setViewPose(asSe3(scene_.mQuinces[0]->mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    settings.imageBased = true;
    render(settings);
    ASSERT_TRUE(renderer().imageBasedPassRan());

    // Same settings, but the engine now holds a point cloud: its colour must
    // not be replaced by the previous frame's accumulation.
    MeshAndCloud content;
    source_.pointCloud = &content.cloud;
    renderer().setViewPose(TooN::SE3<double>(), 1000.0);
    render(settings);
    // The key frame is still in the scene, but the point cloud takes its place. The counts below
    // confirm this, as any key-frame pixel would fail the comparison with depth 1234.
    EXPECT_FALSE(renderer().imageBasedPassRan());
    const auto [drawn, wrong] = countDrawn(1234, {200, 100, 50});
    EXPECT_EQ(drawn, 41 * 41);
    EXPECT_EQ(wrong, 0);
    // This corner lies far outside the cloud, which ends about 45 pixels from the centre, so
    // leftover colour from the previous frame would show here.
    EXPECT_EQ(colourAt(5, 5).alpha, 0);
}

TEST_F(SceneRendererOSXGl, HighlightShowsOnlyInPlainColouring)
{
    buildScene(1);
    renderer().setViewPose(asSe3(scene_.mQuinces[0]->mPose), 1000.0);
    auto greenPixels = [&] {
        int count = 0;
        const auto& image = renderer().readBackColorImage();
        const std::size_t n = std::size_t(image.size().x) * image.size().y;
        for (std::size_t i = 0; i < n; ++i) {
            // Counts only pure green, the colour of a highlighted key frame, so ordinary scene
            // colours do not get into the count.
            const auto& p = image.data()[i];
            count += p.red == 0 && p.green == 255 && p.blue == 0;
        }
        return count;
    };
    SceneRenderSettings settings = withReadBacks();
    settings.highlightedKeyframe = 0;
    render(settings);
    EXPECT_GT(greenPixels(), kW * kH / 2);
    for (int mode : {1, 2}) {
        settings.colouringMode = mode;
        render(settings);
        EXPECT_EQ(greenPixels(), 0) << "mode " << mode;
    }
    // Back to plain colouring, where a highlight would show, so the index is the only reason left
    // for finding no green. The scene has one key frame, so 1 is the first index past the end.
    settings.colouringMode = 0;
    settings.highlightedKeyframe = 1; // past the end
    render(settings);
    EXPECT_EQ(greenPixels(), 0);
}

// Makes the key-frame pass throw halfway and checks that the GL state is unwound, once for points
// and once for image-based drawing.
TEST_F(SceneRendererOSXGl, AFailedKeyframePassLeavesNoProgramOrFramebufferBound)
{
    buildScene(1);
    Quince& k = *scene_.mQuinces[0];
    renderer().setViewPose(asSe3(k.mPose), 1000.0);
    SceneRenderSettings settings;
    settings.imageBased = false;
    settings.keepGpuBuffers = true;
    render(settings);
    // Buffers that no longer fit the band plan.
    const std::uint8_t kept = k.mChunkCount[1];
    // 320 x 240 at level 1 needs two bands under the 65535 limit, so a count of 3 contradicts the
    // plan.
    k.mChunkCount[1] = 3;
    for (bool imageBased : {false, true}) {
        settings.imageBased = imageBased;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        EXPECT_THROW(renderer().renderToAttachments(source_, target_, settings), GSInternalException);
        // Starting from -1 keeps a query that wrote nothing from passing as "no program bound".
        GLint program = -1, drawFbo = -1, readFbo = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo);
        EXPECT_EQ(program, 0) << "image-based " << imageBased;
        // A depth of 0 shows that matrices pushed before the exception have been popped. The two
        // bindings have to be the framebuffer the caller had bound, not one of the renderer's own.
        EXPECT_EQ(renderer().modelViewDepth(), 0u);
        EXPECT_EQ(GLuint(drawFbo), fbo_);
        EXPECT_EQ(GLuint(readFbo), fbo_);
    }
    // Puts the true count back before TearDown releases the key frame's buffers. The loop uses
    // only expectations that do not return from the test, so a failure in it cannot skip this
    // line.
    k.mChunkCount[1] = kept;
}

TEST_F(SceneRendererOSXGl, ImageBasedExtraLinesAreDrawnAtTheViewPose)
{
    buildScene(1);
    // 200 mm behind the key frame, so that its axes lie in front of the view.
    const TooN::SE3<double> back(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 200.0));
    renderer().setViewPose(back * asSe3(scene_.mQuinces[0]->mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    settings.imageBased = true;
    // Renders one frame and returns a copy of its colours. The copy is needed because the next
    // render changes the read-back image.
    auto colours = [&](bool lines, float leftOverShift) {
        settings.extraLines = lines;
        // Whatever earlier GL code left in the fixed-function model-view.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(leftOverShift, 0.0f, 0.0f);
        render(settings);
        const auto& image = renderer().readBackColorImage();
        return std::vector<CVD::Rgba<unsigned char>>(image.data(), image.data() + kW * kH);
    };
    const auto plain = colours(false, 0.0f);
    const auto lines = colours(true, 0.0f);
    const auto shifted = colours(true, 300.0f);
    // Compares red, green and blue only, so a difference in alpha alone does not count.
    const auto differing = [](const auto& a, const auto& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            n += a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue;
        return n;
    };
    // More than 50 changed pixels prove that the lines were drawn at all; without that, the
    // comparison with the shifted model-view would pass on two frames without lines.
    EXPECT_GT(differing(plain, lines), 50);
    EXPECT_EQ(differing(lines, shifted), 0);
}

// The counterpart for drawing as points: the lines may change colours, but the depth image has to
// be identical in each pixel.
TEST_F(SceneRendererOSXGl, ExtraLinesOverPointsLeaveThePackedDepthAlone)
{
    buildScene(1);
    const TooN::SE3<double> back(TooN::SO3<double>(), TooN::makeVector(0.0, 0.0, 200.0));
    renderer().setViewPose(back * asSe3(scene_.mQuinces[0]->mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    auto frame = [&](bool lines) {
        settings.extraLines = lines;
        render(settings);
        const auto& c = renderer().readBackColorImage();
        const auto& d = renderer().readBackDepthImage();
        return std::make_pair(std::vector<CVD::Rgba<unsigned char>>(c.data(), c.data() + kW * kH),
                              std::vector<unsigned short>(d.data(), d.data() + kW * kH));
    };
    const auto [plainColour, plainDepth] = frame(false);
    const auto [lineColour, lineDepth] = frame(true);
    int colourChanged = 0;
    for (std::size_t i = 0; i < plainColour.size(); ++i)
        colourChanged += plainColour[i].red != lineColour[i].red || plainColour[i].green != lineColour[i].green ||
                         plainColour[i].blue != lineColour[i].blue;
    EXPECT_GT(colourChanged, 50);
    EXPECT_EQ(plainDepth, lineDepth);
}

// A single-channel texture the key frame then owns.
unsigned int keyframeTexture(GLint internalFormat, GLenum type, const void* data, const char* label)
{
    // The caller stores the returned name in the key frame, whose releaseAllGpuObjects then
    // deletes it in TearDown. `data` has to hold kW * kH values of `type`.
    unsigned int name = kNoGlName;
    GLObjectRegistry::genTextures(1, &name, label);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, kW, kH, 0, GL_RED, type, data);
    // Acts on the texture that is bound at the moment, so it has to come before the unbinding.
    setTextureClampNearest();
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

TEST_F(SceneRendererOSXGl, KeyframeColouringModesAndDistanceColouring)
{
    Quince& k = oneKeyFrameSeenFromItsPose();
    SceneRenderSettings settings = withReadBacks();
    // A plain frame comes first, so that the key frame's colour texture can be read as the
    // reference for the coloured frames.
    render(settings);
    const std::vector<std::uint8_t> texels = textureRgba(k.mRgbTexNum, CVD::ImageRef(kW, kH));

    // Columns in thirds: quality 200, 50, 200 (threshold 0.5); selection
    // 0, 128 (hidden), 255; distance 0, 250, 1000 mm (limit 500).
    std::vector<std::uint8_t> quality(kW * kH), selection(kW * kH);
    std::vector<std::uint16_t> distance(kW * kH);
    // Integer division splits the 320 columns into 0 to 106, 107 to 213 and 214 to 319.
    auto third = [](int x) { return x * 3 / kW; };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = std::size_t(y) * kW + x;
            // As fractions of 255 these are about 0.20 and 0.78, one on each side of the threshold
            // of 0.5.
            quality[i] = third(x) == 1 ? 50 : 200;
            selection[i] = third(x) == 0 ? 0 : third(x) == 1 ? 128 : 255;
            distance[i] = third(x) == 0 ? 0 : third(x) == 1 ? 250 : 1000;
        }
    k.mWeightTexnum = keyframeTexture(GL_R8, GL_UNSIGNED_BYTE, quality.data(), "test quality");
    k.mSelectionMaskTexnum = keyframeTexture(GL_R8, GL_UNSIGNED_BYTE, selection.data(), "test selection");
    k.mDistanceTexnum = keyframeTexture(GL_R16, GL_UNSIGNED_SHORT, distance.data(), "test distance");

    using Rgb = std::array<int, 3>;
    // Adds 51, a fifth of the full range, to each channel and stops at 255. Its counterpart
    // `redder` adds that to red alone and scales the others by 0.4, so (230, 100, 50) becomes
    // (255, 40, 20).
    auto brighter = [](Rgb c) { return Rgb{std::min(c[0] + 51, 255), std::min(c[1] + 51, 255), std::min(c[2] + 51, 255)}; };
    auto redder = [](Rgb c) { return Rgb{std::min(c[0] + 51, 255), int(std::lround(c[1] * 0.4)), int(std::lround(c[2] * 0.4))}; };
    struct Case {
        const char* name;
        int mode;
        bool distance;
        // Expected colour of a third, or nothing drawn (-1).
        std::function<Rgb(int third, Rgb texel)> expected;
    };
    const Case cases[] = {
        {"quality", 1, false, [&](int t, Rgb c) { return t == 1 ? redder(c) : brighter(c); }},
        {"selection", 2, false, [&](int t, Rgb c) { return t == 0 ? redder(c) : t == 1 ? Rgb{-1, -1, -1} : brighter(c); }},
        {"distance", 0, true,
         [](int t, Rgb) { return t == 0 ? Rgb{0, 0, 255} : t == 1 ? Rgb{64, 255, 0} : Rgb{255, 0, 128}; }},
    };
    for (const Case& c : cases) {
        settings.colouringMode = c.mode;
        settings.distanceColouring = c.distance;
        render(settings);
        int checked = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 1; x + 1 < kW; ++x) {
                const std::uint8_t* t = &texels[(std::size_t(y) * kW + x) * 4];
                // Leaves out the columns next to a change of thirds, where a neighbour's value
                // could be sampled: 106 is skipped because 107 belongs to the next third, and 107
                // because 106 belongs to the previous one.
                if (t[3] != 255 || third(x - 1) != third(x + 1))
                    continue;
                const Rgb want = c.expected(third(x), Rgb{t[0], t[1], t[2]});
                const CVD::Rgba<unsigned char> got = colourAt(x, y);
                ++checked;
                // A negative entry stands for a hidden pixel, which must have neither depth nor
                // alpha. Elsewhere each channel may be off by one step.
                if (want[0] < 0)
                    wrong += depthAt(x, y) != 0 || got.alpha != 0;
                else
                    wrong += std::abs(got.red - want[0]) > 1 || std::abs(got.green - want[1]) > 1 ||
                             std::abs(got.blue - want[2]) > 1;
            }
        EXPECT_GT(checked, kW * kH / 2) << c.name;
        EXPECT_EQ(wrong, 0) << c.name;
    }
}

// Both passes of an image-based frame ask their programs only for variables
// they have: a missing one logs an error with every redraw of the view.
TEST_F(SceneRendererOSXGl, ImageBasedFramesLogNothingInAnyColouring)
{
    buildScene(1);
    Quince& k = *scene_.mQuinces[0];
    // Uniform values are enough, as only the log is examined. All three textures are present, so
    // each colouring finds the data it needs.
    const std::vector<std::uint8_t> bytes(kW * kH, 200);
    const std::vector<std::uint16_t> distances(kW * kH, 250);
    k.mWeightTexnum = keyframeTexture(GL_R8, GL_UNSIGNED_BYTE, bytes.data(), "test quality");
    k.mSelectionMaskTexnum = keyframeTexture(GL_R8, GL_UNSIGNED_BYTE, bytes.data(), "test selection");
    k.mDistanceTexnum = keyframeTexture(GL_R16, GL_UNSIGNED_SHORT, distances.data(), "test distance");
    renderer().setViewPose(asSe3(k.mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    settings.imageBased = true;
    for (int mode : {0, 1, 2})
        for (bool distance : {false, true}) {
            settings.colouringMode = mode;
            settings.distanceColouring = distance;
            // A new capture for each of the six combinations, so that a logged error can be
            // assigned to the colouring and distance setting that caused it.
            testsupport::ProcessLogCapture log;
            render(settings);
            ASSERT_TRUE(renderer().imageBasedPassRan());
            EXPECT_FALSE(log.contains("Error in Shader")) << "colouring " << mode << ", distance " << distance;
            for (const std::string& line : log.texts())
                EXPECT_EQ(line.find("[ERROR]"), std::string::npos) << line << " (colouring " << mode << ", distance "
                                                                    << distance << ")";
        }
}

TEST_F(SceneRendererOSXGl, APrerenderedSceneIsRestoredAndReadBackInsteadOfDrawn)
{
    buildScene(1);
    renderer().setViewPose(asSe3(scene_.mQuinces[0]->mPose), 1000.0);
    SceneRenderSettings settings = withReadBacks();
    settings.savePrerendered = true;
    render(settings);
    // Copies of the first frame, since the second render replaces both read-back images.
    CVD::Image<unsigned short> saved(CVD::ImageRef(kW, kH));
    CVD::Image<CVD::Rgba<unsigned char>> savedColour(CVD::ImageRef(kW, kH));
    std::copy_n(renderer().readBackDepthImage().data(), kW * kH, saved.data());
    std::copy_n(renderer().readBackColorImage().data(), kW * kH, savedColour.data());

    // From elsewhere, a drawn frame would differ; the restored one does not.
    renderer().setViewPose(TooN::SE3<double>(TooN::SO3<double>(), TooN::makeVector(200.0, 0.0, 0.0)) *
                               asSe3(scene_.mQuinces[0]->mPose),
                           1000.0);
    // Storing is switched off for the second frame, so it can only take over the stored scene and
    // not overwrite it with a new one.
    settings.savePrerendered = false;
    settings.usePrerendered = true;
    render(settings);
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const CVD::Rgba<unsigned char> a = colourAt(x, y), b = savedColour[CVD::ImageRef(x, y)];
            differing += depthAt(x, y) != saved[CVD::ImageRef(x, y)] || a.red != b.red || a.green != b.green ||
                         a.blue != b.blue;
        }
    EXPECT_EQ(differing, 0);
    // Two empty frames would also be equal, so more than half of the stored pixels have to carry
    // depth.
    EXPECT_GT(std::count_if(saved.data(), saved.data() + kW * kH, [](unsigned short d) { return d > 0; }), kW * kH / 2);
}

TEST_F(SceneRendererOSXGl, AFrameEndsWithTheOverlayVisibilityOfTheScenesLabels)
{
    buildScene(1);
    const TooN::SE3<double> viewPose = asSe3(scene_.mQuinces[0]->mPose);
    renderer().setViewPose(viewPose, 1000.0);
    render(withReadBacks());
    const double surface = depthAt(kW / 2, kH / 2);
    // Keeps the nearer label, 300 mm before the surface, more than 200 mm in front of the view.
    ASSERT_GT(surface, 500.0);

    // Labels on the view axis 300 mm before and behind the drawn surface.
    auto label = [&](double viewDepth, bool hidden) {
        // The position is given in view coordinates and brought into the world by the inverse of
        // the view pose.
        auto a = std::make_shared<SceneAnnotation>(viewPose.inverse() * TooN::makeVector(0.0, 0.0, viewDepth));
        // Each label starts with the opposite of the expected visibility, so the test fails if the
        // frame leaves the flags alone.
        a->hidden = hidden;
        // Write access ends when the lambda returns, before the next frame has to get at the
        // annotations.
        GuardedValue<SceneAnnotationSet>::WriteAccess set(scene_.mShared.annotations);
        set->annotations.push_back(a);
        return a;
    };
    auto before = label(surface - 300.0, true);
    auto behind = label(surface + 300.0, false);
    render(withReadBacks());
    EXPECT_FALSE(before->hidden);
    EXPECT_TRUE(behind->hidden);
}

// The tags of the key frames' pose records are drawn when the engine says it
// holds some, where their key frame places them: a square in the right half
// of the key frame's view, in front of its surface.
TEST_F(SceneRendererOSXGl, AprilTagPoseRecordsAreDrawnWhenTheEngineHoldsThem)
{
    Quince& k = oneKeyFrameSeenFromItsPose();
    SceneRenderSettings settings = withReadBacks();
    render(settings);
    // The tag is placed 200 mm in front of the surface seen at the centre, so that the scene
    // cannot cover it.
    const float z = static_cast<float>(depthAt(kW / 2, kH / 2)) - 200.0f;
    ASSERT_GT(z, 300.0f);
    AprilTagPoseRecord record;
    record.tagId = 7;
    // Tying the size to the depth keeps the size on screen constant. The tag's left edge is at
    // 0.05 z and its right edge at 0.3 z, which is about 14 to 83 pixels right of the centre and
    // never in the left half.
    const float side = 0.25f * z;
    record.corners = {TooN::makeVector(0.2f * side, -side / 2, z), TooN::makeVector(1.2f * side, -side / 2, z),
                      TooN::makeVector(1.2f * side, side / 2, z), TooN::makeVector(0.2f * side, side / 2, z)};
    k.mAprilTagPoseRecords[record.tagId] = record;

    const auto frame = [&](bool records) {
        source_.aprilTagPoseRecords = records;
        render(settings);
        return readRgba(fbo_, 0, kW, kH);
    };
    const std::vector<std::uint8_t> without = frame(false);
    const std::vector<std::uint8_t> with = frame(true);
    int changed = 0, leftHalf = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
            // Compares the three colour bytes and leaves alpha out.
            if (std::equal(with.begin() + std::ptrdiff_t(i), with.begin() + std::ptrdiff_t(i) + 3,
                           without.begin() + std::ptrdiff_t(i)))
                continue;
            ++changed;
            leftHalf += x < kW / 2;
        }
    // About 0.25 f wide and high, f = 277 pixels.
    EXPECT_GT(changed, 2000);
    EXPECT_EQ(leftHalf, 0) << "the tag is not where its key frame places it";
    // Rendering once more without the records has to reproduce the first frame byte for byte, so
    // nothing of the tag may persist.
    EXPECT_EQ(frame(false), without) << "drawn although the engine holds no pose records";
}

// ---------------------------------------------------------------------------
// Single captured frames

TEST_F(SceneRendererOSXGl, CapturedFramesAreDrawnAtTheirPose)
{
    // A frame 640 x 480 seen from the view's own pose: its level-1 grid
    // coincides with the view's pixels.
    auto helper = createCameraWithHelper(sixtyDegreeCamera(), CVD::ImageRef(640, 480), false);
    // A rotation about all three axes together with a shift, so that a pose that is ignored or
    // applied the wrong way round would not leave the frame on the view's pixels.
    const TooN::SE3<double> viewPose(TooN::SO3<double>(TooN::makeVector(0.1, -0.2, 0.05)),
                                     TooN::makeVector(30.0, -20.0, 10.0));
    renderer().setViewPose(viewPose, 1000.0);
    const TooN::SIM3<double> framePose(viewPose.get_rotation(), viewPose.get_translation(), 1.0);

    CVD::Image<unsigned short> depth(CVD::ImageRef(kW, kH), 1000);
    CVD::Image<CVD::Rgb<unsigned char>> colour(CVD::ImageRef(kW, kH), CVD::Rgb<unsigned char>(10, 20, 30));
    renderer().drawFrameToFbo(source_, depth, colour, *helper, framePose, target_);
    auto plain = readRgba(fbo_, 1, kW, kH);
    auto drawn = readRgba(fbo_, 0, kW, kH);
    // Byte offset of pixel (160, 120): (120 * 320 + 160) * 4 = 154240.
    const std::size_t centre = (std::size_t(kH / 2) * kW + kW / 2) * 4;
    EXPECT_EQ(packedWord(&plain[centre]) >> 13, 1000u);
    // Drawn highlighted: translucent green.
    EXPECT_EQ((std::array<int, 4>{drawn[centre], drawn[centre + 1], drawn[centre + 2], drawn[centre + 3]}),
              (std::array<int, 4>{0, 255, 0, 178}));

    // The live frame: its depth comes nibble-packed from the fused texture.
    std::vector<std::uint8_t> packed(std::size_t(kW) * kH * 4);
    // One step per RGBA texel. A nibble n is stored as n * 17, which spreads 0 to 15 over 0 to
    // 255, so 14 becomes 238.
    for (std::size_t i = 0; i < packed.size(); i += 4) {
        // 2 * 512 + 14 * 32 = 1472 mm in the nibble packing of range 8192
        packed[i] = 2 * 17;
        packed[i + 1] = 14 * 17;
        packed[i + 2] = 0;
        packed[i + 3] = 255;
    }
    const GLuint fused = rgba8(kW, kH, &packed);
    source_.engineMode = 1;
    // The live frame's colour image has the camera's full size, whereas the captured frame above
    // was given at level-1 size.
    CVD::Image<CVD::Rgb<unsigned char>> full(CVD::ImageRef(640, 480), CVD::Rgb<unsigned char>(90, 80, 70));
    renderer().drawFusedCframe(source_, full, *helper, framePose, fused, target_);
    plain = readRgba(fbo_, 1, kW, kH);
    drawn = readRgba(fbo_, 0, kW, kH);
    EXPECT_EQ(packedWord(&plain[centre]) >> 13, 1472u);
    // Unlike the captured frame before it, the live frame shows its own colour and no highlight.
    EXPECT_EQ((std::array<int, 3>{drawn[centre], drawn[centre + 1], drawn[centre + 2]}),
              (std::array<int, 3>{90, 80, 70}));

    // Outside tracking nothing is drawn.
    source_.engineMode = 0;
    renderer().drawFusedCframe(source_, full, *helper, framePose, fused, target_);
    plain = readRgba(fbo_, 1, kW, kH);
    // The whole word is zero, so the 1472 mm of the previous call were cleared and not merely left
    // undrawn over.
    EXPECT_EQ(packedWord(&plain[centre]), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
