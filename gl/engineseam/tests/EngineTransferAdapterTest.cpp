/*
 * Runs images through the engine-side transfer object and checks that they arrive in GL textures.
 * Each test gets a fresh recording transfer and an engine side built on top of it. Uploads go in
 * through the engine side, while the resulting texture names and flags are looked up on the
 * recording transfer and the pixels are read back from GL.
 */
#include <GL/glew.h>

#include <vector>

#include <gtest/gtest.h>

#include "gl/engineseam/EngineTransferAdapter.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "imaging/Image.h"

namespace {

using CVD::Image;
using CVD::ImageRef;
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

class EngineTransfer : public transfertest::TransferGl {
protected:
    void SetUp() override
    {
        TransferGl::SetUp();
        gl_ = std::make_unique<transfertest::RecordingTransfer>(shaders_);
        engineSide_ = makeEngineTransfer(*gl_);
    }
    void TearDown() override
    {
        // The engine side was built on a reference to gl_, so it goes first, and both go before
        // the base class tears down.
        engineSide_.reset();
        gl_.reset();
        TransferGl::TearDown();
    }
    static std::vector<unsigned char> readLuminance(unsigned int texture, ImageRef size)
    {
        std::vector<unsigned char> back(std::size_t(size.x) * size.y, 0);
        glBindTexture(GL_TEXTURE_2D, texture);
        // With GL's default alignment of 4, rows of 10 bytes would be padded to 12 and overrun the
        // tightly sized vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, back.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return back;
    }

    std::unique_ptr<transfertest::RecordingTransfer> gl_;
    std::unique_ptr<engine::AsyncGpuTransferInterface> engineSide_;
};

// What the engine's idle and recording steps upload reaches the GL textures.
TEST_F(EngineTransfer, TheEnginesUploadsReachTheTextures)
{
    const ImageRef size(10, 6);
    Image<unsigned short> yuv(size);
    // The largest grey is 59 * 3 = 177, so it never spills into the high byte. Taking the high
    // byte by mistake would give 128 and fail at the first pixel.
    for (int i = 0; i < size.x * size.y; ++i)
        yuv.data()[i] = static_cast<unsigned short>(0x8000 | (i * 3));  // grey in the low byte
    engineSide_->setCframeGreyFromYuv(yuv, 0);
    ASSERT_NE(gl_->mCframeImageTex, kNoName);
    EXPECT_FALSE(gl_->mCframeTexHoldsColor);
    const std::vector<unsigned char> grey = readLuminance(gl_->mCframeImageTex, size);
    for (int i = 0; i < size.x * size.y; ++i)
        ASSERT_EQ(grey[std::size_t(i)], i * 3) << i;

    Image<unsigned char> idle(size, 0);
    // Column and row differ, so a swapped or flipped upload would miss index 3 * 10 + 2 = 32.
    idle[ImageRef(2, 3)] = 255;
    engineSide_->setCframeMaskForIdle(idle);
    ASSERT_NE(gl_->mCframeMaskTexForIdle, kNoName);
    const std::vector<unsigned char> mask = readLuminance(gl_->mCframeMaskTexForIdle, size);
    EXPECT_EQ(mask[3 * 10 + 2], 255);
    EXPECT_EQ(mask[0], 0);

    Image<unsigned char> fusion(size, 255);
    engineSide_->setCframeMaskForFusion(fusion);
    ASSERT_NE(gl_->mCframeMaskTexForFusion, kNoName);
    EXPECT_NE(gl_->mCframeMaskTexForFusion, gl_->mCframeMaskTexForIdle);

    Image<CVD::Rgb<unsigned char>> colour(size, CVD::Rgb<unsigned char>(1, 2, 3));
    engineSide_->setCframeColor(colour);
    // The same flag was false after the grey upload, so this proves that the colour upload
    // switches it.
    EXPECT_TRUE(gl_->mCframeTexHoldsColor);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The tracking step's uploads: the centre plane's mask, and the displayed
// depth as the live mesh and the depth texture.
TEST_F(EngineTransfer, PlaneWeightsAndDepthReachTheTextures)
{
    const ImageRef half(16, 12);
    Image<unsigned char> plane(half, 0);
    plane[ImageRef(5, 4)] = 255;
    engineSide_->setCframePlaneWeights(plane);
    ASSERT_NE(gl_->mCframePlaneWeightsTex, kNoName);
    const std::vector<unsigned char> back = readLuminance(gl_->mCframePlaneWeightsTex, half);
    EXPECT_EQ(back[4 * 16 + 5], 255);
    EXPECT_EQ(back[0], 0);

    const ImageRef size(32, 24);
    Image<unsigned short> depth(size, 1500);
    engineSide_->setCframeDepthVbos(depth, true);
    EXPECT_EQ(gl_->mCdepthVboFlag, 1);
    engineSide_->setCframeDepthTexture(depth);
    ASSERT_NE(gl_->mCframeDepthTex, kNoName);
    // Starting from 0 means that a query that writes nothing cannot pass for the expected 32.
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, gl_->mCframeDepthTex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
