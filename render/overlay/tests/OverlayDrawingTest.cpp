#include "render/overlay/tests/OverlayTestSupport.h"

#include <array>

namespace {

using namespace overlaytest;
using Rgb = CVD::Rgb<unsigned char>;

// A framebuffer with one RGBA8 colour attachment, as the capture item hands
// the overlay, read back bottom row first.
struct TargetFramebuffer {
    TargetFramebuffer(int w, int h) : size(w, h)
    {
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    ~TargetFramebuffer()
    {
        glDeleteFramebuffers(1, &name);
        glDeleteTextures(1, &colour);
    }
    std::array<int, 3> at(int x, int y) const
    {
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(4 * size.x * size.y));
        glBindTexture(GL_TEXTURE_2D, colour);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        const std::size_t i = static_cast<std::size_t>(4 * (y * size.x + x));
        return {texels[i], texels[i + 1], texels[i + 2]};
    }
    CVD::ImageRef size;
    unsigned int colour = 0;
    unsigned int name = 0;
};

class OverlayDrawing : public OverlayGl {
protected:
    void SetUp() override
    {
        OverlayGl::SetUp();
        while (glGetError() != GL_NO_ERROR) {
        }
        camera_ = cameraFor(64, 40);
    }
    // The live image: one colour with the no-data key at (5, 5); the idle
    // mask set where `masked`.
    void uploadFrame(OverlayAndFusionOSX& overlay, unsigned char masked)
    {
        CVD::Image<Rgb> image(CVD::ImageRef(64, 40), Rgb(200, 100, 50));
        image[CVD::ImageRef(5, 5)] = Rgb(245, 59, 229);
        overlay.setCframeColor(image);
        overlay.setCframeMaskForIdle(CVD::Image<unsigned char>(CVD::ImageRef(64, 40), masked));
    }
    std::shared_ptr<LinearCameraHelper> camera_;
};

// Idle and raw recording draw the live image (no-data pixels black), the
// centre cross in both tones and nothing of the quality layer, even with the
// quality display on.
TEST_F(OverlayDrawing, IdleAndRecordingShowTheImageAndTheCross)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    uploadFrame(*overlay, 0);
    for (int mode : {0, 4}) {
        TargetFramebuffer target(64, 40);
        OverlayFrame frame;
        frame.mode = mode;
        frame.qualityDisplay = true;
        overlay->drawOverlay(frame, *camera_->camera, target.name);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(target.at(2, 2), (std::array<int, 3>{200, 100, 50})) << "mode " << mode;
        EXPECT_EQ(target.at(60, 36), (std::array<int, 3>{200, 100, 50})) << "mode " << mode;
        EXPECT_EQ(target.at(5, 5), (std::array<int, 3>{0, 0, 0})) << "the no-data colour shows black";
        int black = 0, white = 0;
        for (int y = 14; y < 26; ++y)
            for (int x = 24; x < 40; ++x) {
                black += target.at(x, y) == std::array<int, 3>{0, 0, 0} ? 1 : 0;
                white += target.at(x, y) == std::array<int, 3>{255, 255, 255} ? 1 : 0;
            }
        EXPECT_GT(black, 0) << "mode " << mode;
        EXPECT_GT(white, 0) << "mode " << mode;
    }
}

// The idle mask turns the image into a grey checkerboard whose cells are
// output width / 40 pixels: 32 at a width of 1280.
TEST_F(OverlayDrawing, CheckerboardCellsFollowTheOutputWidth)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(1280, 40));
    uploadFrame(*overlay, 255);
    TargetFramebuffer target(1280, 40);
    overlay->drawOverlay(OverlayFrame{}, *camera_->camera, target.name);
    const auto first = target.at(0, 0);
    EXPECT_EQ(target.at(31, 0), first);
    EXPECT_NE(target.at(32, 0), first);
    EXPECT_EQ(target.at(63, 0), target.at(32, 0));
    EXPECT_EQ(target.at(64, 0), first);
    EXPECT_NEAR(first[0], 217, 1) << "a 0.85 grey";
}

// Relocalising shows the live image alone; resuming blends the guidance in
// toward the left and right edges. A guidance image that grew since the
// first one still shows whole.
TEST_F(OverlayDrawing, RelocalisationBlendsTheGuidanceOnlyWhenResuming)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    uploadFrame(*overlay, 0);
    CVD::Image<Rgb> small(CVD::ImageRef(4, 2), Rgb(255, 0, 0));
    CVD::Image<Rgb> grown(CVD::ImageRef(8, 2), Rgb(0, 0, 255));
    for (int y = 0; y < 2; ++y)
        for (int x = 4; x < 8; ++x)
            grown[CVD::ImageRef(x, y)] = Rgb(0, 255, 0);

    OverlayFrame frame;
    frame.mode = 3;
    frame.guidance = small;
    {
        TargetFramebuffer target(64, 40);
        overlay->drawOverlay(frame, *camera_->camera, target.name);
    }
    frame.guidance = grown;
    for (int mode : {2, 3}) {
        frame.mode = mode;
        TargetFramebuffer target(64, 40);
        overlay->drawOverlay(frame, *camera_->camera, target.name);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const auto left = target.at(0, 20), right = target.at(63, 20);
        if (mode == 2) {
            EXPECT_EQ(left, (std::array<int, 3>{200, 100, 50}));
            EXPECT_EQ(right, (std::array<int, 3>{200, 100, 50}));
        } else {
            EXPECT_GT(left[2], 200) << "the left edge shows the guidance's left half";
            EXPECT_LT(left[0], 40);
            EXPECT_GT(right[1], 200) << "the right edge shows the grown image's right half";
            EXPECT_LT(right[0], 40);
            EXPECT_GT(target.at(20, 20)[0], 120) << "nearer the centre the live image dominates";
        }
    }
}

TEST_F(OverlayDrawing, RefusesAMissingTarget)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    for (unsigned int target : {0u, 0xdeadbeefu})
        EXPECT_EQ(errorLine([&] { overlay->drawOverlay(OverlayFrame{}, *camera_->camera, target); }),
                  overlay_lines::kNoTargetFramebuffer);
}

// A pass that throws midway (here the quality layer, on a key frame whose
// grid cannot be banded) leaves the GL state as the caller had it.
TEST_F(OverlayDrawing, AThrowingPassRestoresTheCallersState)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    overlay->setProjectionFromCamera(*camera_->camera);
    uploadFrame(*overlay, 0);
    TargetFramebuffer target(64, 40), callers(8, 8);
    glBindFramebuffer(GL_FRAMEBUFFER, callers.name);
    glViewport(1, 2, 3, 4);
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glUseProgram(0);

    OverlayFrame frame;
    frame.mode = 1;
    frame.qualityDisplay = true;
    OverlayQualityKeyFrame keyFrame;
    keyFrame.helper = camera_.get();
    keyFrame.imageSize = CVD::ImageRef(1 << 20, 1 << 20);
    keyFrame.arDepthVbo = 1;
    keyFrame.arIndexVbo = 1;
    keyFrame.arIndexCount = 6;
    frame.qualityKeyFrames.push_back(keyFrame);
    EXPECT_GT(errorLine([&] { overlay->drawOverlay(frame, *camera_->camera, target.name); }), 0);

    GLint framebuffer = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(static_cast<unsigned int>(framebuffer), callers.name);
    EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
              (std::array<GLint, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

TEST_F(OverlayDrawing, FrustumFromTheCamerasImageCorners)
{
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    // fx = 640, cx = 320: pixel 0 unprojects to -0.5, pixel 640 to 0.5.
    auto camera = std::make_shared<LinearCamera>(CVD::ImageRef(640, 480),
                                                 std::vector<float>{640.0f, 600.0f, 320.0f, 240.0f});
    overlay->setProjectionFromCamera(*camera);
    const std::array<double, 6> expected{-75, 75, -60, 60, 150, 75000};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(overlay->frustum()[k], expected[k], 1e-3) << k;
}

} // namespace

namespace {

// A key frame's augmented-reality mesh: a plane at 1000 mm on the 80 x 60
// grid of a 160 x 120 camera, with full fusion information.
struct QualityKeyFrame {
    QualityKeyFrame()
    {
        const std::vector<std::uint16_t> depth(80 * 60, 1000);
        std::vector<std::uint16_t> indices;
        makeGridTriangleIndices(80, 60, 80, indices);
        glGenBuffers(1, &depthVbo);
        glBindBuffer(GL_ARRAY_BUFFER, depthVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * depth.size()), depth.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glGenBuffers(1, &indexVbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexVbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(2 * indices.size()), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        indexCount = static_cast<std::int32_t>(indices.size());
        const std::vector<std::uint8_t> full(4 * 160 * 120, 255);
        info = OverlayGl::texture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 160, 120, full.data());
    }
    ~QualityKeyFrame()
    {
        glDeleteBuffers(1, &depthVbo);
        glDeleteBuffers(1, &indexVbo);
        glDeleteTextures(1, &info);
    }
    OverlayQualityKeyFrame entry(BasicCameraHelper& helper) const
    {
        OverlayQualityKeyFrame e;
        e.helper = &helper;
        e.imageSize = CVD::ImageRef(160, 120);
        e.arDepthVbo = depthVbo;
        e.arIndexVbo = indexVbo;
        e.arIndexCount = indexCount;
        e.fusionInfo = info;
        return e;
    }
    unsigned int depthVbo = 0, indexVbo = 0, info = 0;
    std::int32_t indexCount = 0;
};

// While tracking with the quality display on, a well-fused key frame in view
// lays its green quality colour over the live image; with the display off
// the image shows as it is.
TEST_F(OverlayDrawing, QualityLayerColoursWhatTheKeyFramesCover)
{
    auto camera = cameraFor(160, 120);
    auto overlay = createOverlayAndFusion(CVD::ImageRef(64, 40));
    overlay->setProjectionFromCamera(*camera->camera);
    uploadFrame(*overlay, 0);
    QualityKeyFrame keyFrame;
    OverlayFrame frame;
    frame.mode = 1;
    frame.qualityKeyFrames.push_back(keyFrame.entry(*camera));
    for (bool quality : {false, true}) {
        frame.qualityDisplay = quality;
        TargetFramebuffer target(64, 40);
        overlay->drawOverlay(frame, *camera->camera, target.name);
        ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const auto pixel = target.at(20, 12);
        if (!quality) {
            EXPECT_EQ(pixel, (std::array<int, 3>{200, 100, 50}));
        } else {
            EXPECT_GT(pixel[1], 130) << "green of good quality";
            EXPECT_LT(pixel[0], 120);
        }
    }
}

} // namespace
