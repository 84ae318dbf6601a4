#include <GL/glew.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "gl/transfer/tests/TransferTestSupport.h"
#include "imaging/Image.h"
#include "testsupport/LogReader.h"

namespace {

using transfertest::RecordingTransfer;
using CVD::Image;
using CVD::ImageRef;
constexpr unsigned int kNoName = AsyncGpuTransferInterface::kNoName;

class Uploads : public transfertest::RecordingTransferGl {
protected:
};

bool isLuminance(GLint format)
{
    return format == GL_LUMINANCE || format == GL_LUMINANCE8;
}

// The photo preview draws the image texture's name of the previous frame:
// colour after grey, grey after colour and a new size re-specify the texture
// under the same name, so that the name it holds always names the image.
TEST_F(Uploads, ColourAndGreyReSpecifyTheImageTextureUnderItsName)
{
    Image<CVD::Rgb<unsigned char>> colour(ImageRef(8, 6), CVD::Rgb<unsigned char>(1, 2, 3));
    transfer_->setCframeColor(colour);
    const unsigned int name = transfer_->mCframeImageTex;
    ASSERT_NE(name, kNoName);
    EXPECT_TRUE(transfer_->mCframeTexHoldsColor);
    const GLint colourFormat = textureParameter(name, GL_TEXTURE_INTERNAL_FORMAT);
    EXPECT_TRUE(colourFormat == GL_RGB || colourFormat == GL_RGB8) << colourFormat;

    Image<unsigned char> grey(ImageRef(8, 6), 40);
    transfer_->setCframeGrey(grey, 0);
    EXPECT_EQ(transfer_->mCframeImageTex, name);
    EXPECT_FALSE(transfer_->mCframeTexHoldsColor);
    EXPECT_TRUE(isLuminance(textureParameter(name, GL_TEXTURE_INTERNAL_FORMAT)));

    Image<unsigned char> second(ImageRef(8, 6), 77);
    transfer_->setCframeGrey(second, 0);
    EXPECT_EQ(transfer_->mCframeImageTex, name);
    std::vector<unsigned char> back(48, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[47], 77);

    // A new size: the same name, of that size.
    Image<unsigned char> larger(ImageRef(10, 6), 5);
    transfer_->setCframeGrey(larger, 0);
    EXPECT_EQ(transfer_->mCframeImageTex, name);
    EXPECT_EQ(textureParameter(name, GL_TEXTURE_WIDTH), 10);

    // Colour again, larger still (the idle view's decoded colour, say).
    Image<CVD::Rgb<unsigned char>> wide(ImageRef(12, 7), CVD::Rgb<unsigned char>(9, 8, 7));
    transfer_->setCframeColor(wide);
    EXPECT_EQ(transfer_->mCframeImageTex, name);
    EXPECT_TRUE(transfer_->mCframeTexHoldsColor);
    EXPECT_EQ(textureParameter(name, GL_TEXTURE_WIDTH), 12);
    EXPECT_EQ(textureParameter(name, GL_TEXTURE_HEIGHT), 7);
    std::vector<unsigned char> rgb(12 * 7 * 3, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    EXPECT_EQ(rgb[rgb.size() - 3], 9);
    EXPECT_EQ(rgb[rgb.size() - 1], 7);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The relocalisation frame's grey goes to the second texture, with a key
// frame, while the first holds the colour frame that the photo preview and
// the live view show: the colour texture keeps its name and pixels, and the
// next colour frame only replaces its pixels.
TEST_F(Uploads, GreyOfTheSecondTextureLeavesTheColourImageInTheFirst)
{
    Image<CVD::Rgb<unsigned char>> colour(ImageRef(8, 6), CVD::Rgb<unsigned char>(200, 100, 50));
    transfer_->setCframeColor(colour);
    const unsigned int colourName = transfer_->mCframeImageTex;
    ASSERT_NE(colourName, kNoName);

    Image<unsigned char> grey(ImageRef(8, 6), 40);
    transfer_->setCframeGrey(grey, 1);
    EXPECT_EQ(transfer_->mCframeImageTex, colourName);
    EXPECT_TRUE(transfer_->mCframeTexHoldsColor);
    ASSERT_NE(transfer_->mSecondCframeImageTex, kNoName);
    EXPECT_NE(transfer_->mSecondCframeImageTex, colourName);
    std::vector<unsigned char> back(8 * 6 * 3, 0);
    glBindTexture(GL_TEXTURE_2D, colourName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[0], 200);
    EXPECT_EQ(back[back.size() - 1], 50);
    std::vector<unsigned char> second(8 * 6, 0);
    glBindTexture(GL_TEXTURE_2D, transfer_->mSecondCframeImageTex);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, second.data());
    EXPECT_EQ(second[47], 40);

    transfer_->setCframeColor(Image<CVD::Rgb<unsigned char>>(ImageRef(8, 6), CVD::Rgb<unsigned char>(10, 20, 30)));
    EXPECT_EQ(transfer_->mCframeImageTex, colourName);
    glBindTexture(GL_TEXTURE_2D, colourName);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[1], 20);

    // A grey frame of the first texture (tracking without colour) still
    // replaces the colour image.
    transfer_->setCframeGrey(grey, 0);
    EXPECT_FALSE(transfer_->mCframeTexHoldsColor);
    EXPECT_TRUE(isLuminance(textureParameter(transfer_->mCframeImageTex, GL_TEXTURE_INTERNAL_FORMAT)));
}

TEST_F(Uploads, GreyFromYuvTakesTheFirstByteOfEachPixel)
{
    Image<unsigned short> yuv(ImageRef(4, 2), static_cast<unsigned short>(0x7f00 | 0x21));
    transfer_->setCframeGreyFromYuv(yuv, 1);
    std::vector<unsigned char> back(8, 0);
    glBindTexture(GL_TEXTURE_2D, transfer_->mSecondCframeImageTex);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, std::vector<unsigned char>(8, 0x21));
}

TEST_F(Uploads, SignedFloatAfterSignedShortKeepsTheSnormTexture)
{
    Image<short> snorm(ImageRef(4, 4), static_cast<short>(-32767));
    transfer_->setCframeSignedImageB(snorm);
    const unsigned int name = transfer_->mCframeSignedTex;
    Image<float> values(ImageRef(4, 4), 0.5f);
    transfer_->setCframeSignedImageA(values);
    EXPECT_EQ(transfer_->mCframeSignedTex, name);
    EXPECT_EQ(textureParameter(name, GL_TEXTURE_INTERNAL_FORMAT), GL_R16_SNORM);
    std::vector<float> back(16, 0.0f);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_FLOAT, back.data());
    EXPECT_NEAR(back[5], 0.5f, 1e-4f);
}

TEST_F(Uploads, DepthTextureNeedsAHundredPixelsAndFollowsANewSize)
{
    try {
        transfer_->setCframeDepthTexture(Image<unsigned short>(ImageRef(10, 9), 1));
        FAIL() << "90 pixels were taken";
    } catch (const GSInternalException&) {
    }
    EXPECT_EQ(transfer_->mCframeDepthTex, kNoName);
    transfer_->setCframeDepthTexture(Image<unsigned short>(ImageRef(10, 10), 1));
    ASSERT_NE(transfer_->mCframeDepthTex, kNoName);
    EXPECT_EQ(textureParameter(transfer_->mCframeDepthTex, GL_TEXTURE_WIDTH), 10);

    Image<unsigned short> larger(ImageRef(20, 12), 1500);
    transfer_->setCframeDepthTexture(larger);
    EXPECT_EQ(textureParameter(transfer_->mCframeDepthTex, GL_TEXTURE_WIDTH), 20);
    EXPECT_EQ(textureParameter(transfer_->mCframeDepthTex, GL_TEXTURE_HEIGHT), 12);
    std::vector<unsigned short> back(240, 0);
    glBindTexture(GL_TEXTURE_2D, transfer_->mCframeDepthTex);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, back.data());
    EXPECT_EQ(back[239], 1500);
}

TEST_F(Uploads, LiveBlendWeightsFollowTheLiveSurfaceFunctionAndAreMadeOnce)
{
    transfer_->setLiveBlendWeights();
    const unsigned int name = transfer_->mLiveBlendWeightsTexture;
    ASSERT_NE(name, kNoName);
    EXPECT_EQ(textureParameter(name, GL_TEXTURE_INTERNAL_FORMAT), GL_R8);
    std::vector<unsigned char> back(128 * 128, 0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[63 * 128 + 63], 255);
    EXPECT_EQ(back[63 * 128 + 16], 138);
    transfer_->setLiveBlendWeights();
    EXPECT_EQ(transfer_->mLiveBlendWeightsTexture, name);
}

struct CountedJob : GSFunctional {
    CountedJob(std::vector<int>& runs, std::atomic<int>& alive, int id) : runs(runs), alive(alive), id(id) { ++alive; }
    ~CountedJob() override { --alive; }
    void run() override
    {
        runs.push_back(id);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        if (bound == 0)
            throw std::runtime_error("job ran without the job framebuffer");
    }
    std::vector<int>& runs;
    std::atomic<int>& alive;
    int id;
};

TEST_F(Uploads, ScheduledJobsRunInOrderOnTheirFramebufferAndAreDroppedAfterwards)
{
    std::vector<int> runs;
    std::atomic<int> alive{0};
    transfer_->scheduleAdfComputation<CountedJob>(runs, alive, 1);
    transfer_->scheduleAdfComputation<CountedJob>(runs, alive, 2);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    transfer_->runScheduledAdfComputations();
    EXPECT_EQ(runs, (std::vector<int>{1, 2}));
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(transfer_->scheduledAdfComputationCount(), 0u);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(Uploads, ADrainWithoutItsProgramsLogsAndDropsTheJobs)
{
    // A library whose mask dilation failed to load.
    auto shaders = std::make_shared<ShadersForCapturing>();
    shaders->dilateMask.clear(true);
    RecordingTransfer transfer(shaders);
    std::vector<int> runs;
    std::atomic<int> alive{0};
    transfer.scheduleAdfComputation<CountedJob>(runs, alive, 1);
    transfer.scheduleAdfComputation<CountedJob>(runs, alive, 2);
    testsupport::ProcessLogCapture log;
    transfer.runScheduledAdfComputations();
    EXPECT_TRUE(log.contains("[ERROR] Could not run 2 scheduled ADF computations. No shaders!"));
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(alive.load(), 0);
    EXPECT_EQ(transfer.scheduledAdfComputationCount(), 0u);
    GSGlobals::instance().flushGlDeletionsB();
}

TEST_F(Uploads, AnEmptyLibraryIsRefused)
{
    EXPECT_THROW(RecordingTransfer(nullptr), GSInternalException);
}

} // namespace
