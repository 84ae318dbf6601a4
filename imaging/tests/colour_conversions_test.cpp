#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "imaging/ColourConversions.h"
#include "imaging/CpuDispatch.h"
#include "imaging/Image.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::ImageRef;
using Rgb8 = CVD::Rgb<unsigned char>;
using Rgba8 = CVD::Rgba<unsigned char>;

namespace {

TEST(ColourConversions, PackedYuvGivesBlackWhiteAndGreyThroughBt601)
{
    CVD::Image<Yuv422Xn> source(ImageRef(2, 1));
    source[ImageRef(0, 0)] = Yuv422Xn{128, 16, 128, 235};
    source[ImageRef(1, 0)] = Yuv422Xn{128, 126, 128, 126};
    CVD::Image<Rgb8> rgb(ImageRef(4, 1));
    CVD::convertYuv422ToRgb(source, rgb, 1, nullptr);
    EXPECT_EQ(rgb[ImageRef(0, 0)], Rgb8(0, 0, 0));
    EXPECT_EQ(rgb[ImageRef(1, 0)], Rgb8(255, 255, 255));
    EXPECT_EQ(rgb[ImageRef(2, 0)], Rgb8(128, 128, 128));
    EXPECT_EQ(rgb[ImageRef(3, 0)], Rgb8(128, 128, 128));
    // Chroma moves the channels apart and clamps them.
    EXPECT_EQ(CVD::yuvToRgb(81, 90, 240), Rgb8(255, 0, 0));
    EXPECT_EQ(CVD::yuvToRgb(41, 240, 110), Rgb8(0, 0, 255));
}

// Whole rows, converted several pixels at a time, with a remainder: every
// destination pixel is its source pixel's luma and chroma through yuvToRgb,
// on the portable path and on the best one. Thousands of random pixels: a
// vector product that is off by one for some negative chroma shows.
TEST(ColourConversions, PackedYuvRowsFollowThePerPixelFormula)
{
    const ImageRef size(61, 40);
    std::mt19937 rng(4);
    CVD::Image<Yuv422Xn> source(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const auto byte = [&rng] { return static_cast<std::uint8_t>(rng()); };
            source[ImageRef(x, y)] = Yuv422Xn{byte(), byte(), byte(), byte()};
        }
    for (const auto path : CVD::simd::supportedPaths()) {
        const CVD::simd::ScopedPathLimit limit(path);
        CVD::Image<Rgb8> rgb(ImageRef(2 * size.x, size.y), Rgb8(1, 2, 3));
        CVD::convertYuv422ToRgb(source, rgb, 1, nullptr);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const Yuv422Xn& p = source[ImageRef(x, y)];
                ASSERT_EQ(rgb[ImageRef(2 * x, y)], CVD::yuvToRgb(p.y0, p.u, p.v)) << x << ", " << y;
                ASSERT_EQ(rgb[ImageRef(2 * x + 1, y)], CVD::yuvToRgb(p.y1, p.u, p.v)) << x << ", " << y;
            }
    }
}

TEST(ColourConversions, PackedYuvNeedsADestinationExactlyTwiceAsWide)
{
    CVD::Image<Yuv422Xn> source(ImageRef(4, 2), Yuv422Xn{128, 16, 128, 16});
    CVD::Image<Rgb8> fits(ImageRef(8, 2));
    CVD::convertYuv422ToRgb(source, fits, 1, nullptr);
    for (ImageRef wrong : {ImageRef(8, 3), ImageRef(7, 2)}) {
        CVD::Image<Rgb8> destination(wrong, Rgb8(1, 1, 1));
        striped_tests::expectInternalError(2839, [&] { CVD::convertYuv422ToRgb(source, destination, 1, nullptr); });
        EXPECT_EQ(destination[ImageRef(0, 0)], Rgb8(1, 1, 1));
    }
}

TEST(ColourConversions, PerPixelConversions)
{
    CVD::Image<Rgba8> rgba(ImageRef(2, 1));
    rgba[ImageRef(0, 0)] = Rgba8(255, 255, 255, 7);
    rgba[ImageRef(1, 0)] = Rgba8(1, 0, 2, 7);
    CVD::Image<unsigned char> grey(ImageRef(2, 1));
    CVD::convertRgbaToGrey(rgba, grey, 1, nullptr);
    EXPECT_EQ(grey[ImageRef(0, 0)], 255);
    EXPECT_EQ(grey[ImageRef(1, 0)], 0);
    CVD::Image<Rgb8> rgb(ImageRef(2, 1));
    CVD::convertRgbaToRgb(rgba, rgb, 1, nullptr);
    EXPECT_EQ(rgb[ImageRef(1, 0)], Rgb8(1, 0, 2));

    CVD::Image<int> ints(ImageRef(2, 1));
    ints[ImageRef(0, 0)] = 0x1234;
    ints[ImageRef(1, 0)] = -1;
    CVD::convertIntToRgb(ints, rgb, 1, nullptr);
    EXPECT_EQ(rgb[ImageRef(0, 0)], Rgb8(0x34, 0, 0));
    EXPECT_EQ(rgb[ImageRef(1, 0)], Rgb8(255, 0, 0));
}

TEST(ColourConversions, ComposedAlphaHidesPixelsWithoutDepthOrOfTheKeyColour)
{
    const Rgb8 key = CVD::kNoColourKey;
    const Rgb8 red(200, 0, 0);
    struct Case {
        unsigned short depth;
        Rgb8 colour;
        unsigned char alpha;
    };
    const Case cases[] = {{0, red, 0}, {1500, key, 0}, {0, key, 0}, {1500, red, 255}, {1500, Rgb8(245, 59, 228), 255}};
    CVD::Image<unsigned short> depth(ImageRef(5, 1));
    CVD::Image<Rgb8> colour(ImageRef(5, 1));
    for (int x = 0; x < 5; ++x) {
        depth[ImageRef(x, 0)] = cases[x].depth;
        colour[ImageRef(x, 0)] = cases[x].colour;
    }
    CVD::Image<Rgba8> composed(ImageRef(5, 1));
    CVD::composeRgbaFromDepthAndKey(depth, colour, key, composed, 1, nullptr);
    for (int x = 0; x < 5; ++x) {
        const Rgb8& c = cases[x].colour;
        EXPECT_EQ(composed[ImageRef(x, 0)], Rgba8(c.red, c.green, c.blue, cases[x].alpha)) << "case " << x;
    }
}

// The composed image covers its own extent, which both inputs must cover too.
TEST(ColourConversions, ComposingFromSmallerInputsIsRefused)
{
    CVD::Image<unsigned short> depth(ImageRef(4, 4), 1000);
    CVD::Image<Rgb8> narrow(ImageRef(3, 4), Rgb8(1, 2, 3));
    CVD::Image<Rgba8> composed(ImageRef(4, 4), Rgba8(9, 9, 9, 9));
    striped_tests::expectInternalError(2846, [&] {
        CVD::composeRgbaFromDepthAndKey(depth, narrow, CVD::kNoColourKey, composed, 1, nullptr);
    });
    EXPECT_EQ(composed[ImageRef(0, 0)], Rgba8(9, 9, 9, 9));
}

TEST(ColourConversions, SnappingTakesColoursStrictlyInsideTheRadius)
{
    const Rgb8 key = CVD::kNoColourKey;
    const Rgb8 twoOff(247, 59, 229);
    const Rgb8 threeOff(245, 56, 229);
    const float twoLevels = 2.0f * (1.0f / 255.0f);
    struct Case {
        float radius;
        Rgb8 pixel;
        bool snaps;
    };
    const Case cases[] = {{0.0f, key, false}, {0.0f, twoOff, false}, {0.01f, twoOff, true},
                          {0.01f, threeOff, false}, {twoLevels, twoOff, false}, {0.01f, Rgb8(246, 60, 228), true}};
    for (const Case& c : cases) {
        CVD::Image<Rgb8> image(ImageRef(1, 1), c.pixel);
        CVD::snapNearColour(image, key, c.radius, 1, nullptr);
        EXPECT_EQ(image[ImageRef(0, 0)], c.snaps ? key : c.pixel) << "radius " << c.radius;
    }
}

TEST(ColourConversions, Nv21HalvesWhileConverting)
{
    // 8 x 12: 8 luma rows, then 4 chroma rows of (V, U) pairs.
    CVD::Image<unsigned char> frame(ImageRef(8, 12));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            frame[ImageRef(x, y)] = static_cast<unsigned char>(10 * y + x);
    for (int y = 8; y < 12; ++y)
        for (int x = 0; x < 8; ++x)
            frame[ImageRef(x, y)] = static_cast<unsigned char>(x % 2 == 0 ? 100 + y : 200 + x);
    CVD::Image<Yuv444> half(ImageRef(4, 4), Yuv444{1, 1, 1});
    CVD::convertNv21ToYuv444Half(frame, half);
    // Pixel (1, 2): luma (42 + 43 + 52 + 53) >> 2 = 47; chroma row 2 is row 10.
    EXPECT_EQ(half[ImageRef(1, 2)], (Yuv444{47, 203, 110}));
    EXPECT_EQ(half[ImageRef(3, 3)], (Yuv444{(66 + 67 + 76 + 77) >> 2, 207, 111}));
}

// A frame whose height is not a multiple of 3 has fewer chroma rows than half
// its luma rows: the conversion stops where the chroma ends.
TEST(ColourConversions, Nv21WithTooFewChromaRowsStopsAtTheFrameEnd)
{
    CVD::Image<unsigned char> frame(ImageRef(8, 14), 50); // 10 luma rows, 4 chroma rows
    CVD::Image<Yuv444> half(ImageRef(4, 5), Yuv444{1, 1, 1});
    CVD::convertNv21ToYuv444Half(frame, half);
    EXPECT_EQ(half[ImageRef(3, 3)], (Yuv444{50, 50, 50}));
    EXPECT_EQ(half[ImageRef(0, 4)], (Yuv444{1, 1, 1}));
}

TEST(ColourConversions, Yuv444ToRgbAndLumaCoverTheSource)
{
    CVD::Image<Yuv444> source(ImageRef(2, 2), Yuv444{235, 128, 128});
    CVD::Image<Rgb8> rgb(ImageRef(3, 3), Rgb8(1, 1, 1));
    CVD::convertYuv444ToRgb(source, rgb);
    EXPECT_EQ(rgb[ImageRef(1, 1)], Rgb8(255, 255, 255));
    EXPECT_EQ(rgb[ImageRef(2, 2)], Rgb8(1, 1, 1));
    CVD::Image<unsigned short> luma(ImageRef(2, 2), 0);
    CVD::extractYuv444Luma(source, luma);
    EXPECT_EQ(luma[ImageRef(1, 1)], 235);

    CVD::Image<Rgb8> smallRgb(ImageRef(2, 1));
    striped_tests::expectInternalError(2948, [&] { CVD::convertYuv444ToRgb(source, smallRgb); });
    CVD::Image<unsigned short> smallLuma(ImageRef(1, 2));
    striped_tests::expectInternalError(2962, [&] { CVD::extractYuv444Luma(source, smallLuma); });
}

} // namespace
