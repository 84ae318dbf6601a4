#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/ThreadPool.h"
#include "imaging/FormatConversions.h"
#include "imaging/Image.h"
#include "imaging/tests/SmallImages.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using Rgb8 = CVD::Rgb<unsigned char>;
using Rgba8 = CVD::Rgba<unsigned char>;
using Bgrx8 = CVD::Bgrx<unsigned char>;
using striped_tests::expectInternalError;
namespace lines = CVD::conversion_lines;
using small_images::single;

namespace {

const Rgb8 kLuminanceKey(245, 59, 229);

TEST(FormatConversions, LuminanceRoundsTheClampedWeightedSum)
{
    struct Case {
        Rgb8 colour;
        int expected;
    };
    const Case cases[] = {
        {Rgb8(255, 255, 255), 255}, {Rgb8(1, 1, 1), 1}, {Rgb8(0, 0, 0), 0}, {Rgb8(100, 0, 0), 21},
        {Rgb8(0, 100, 0), 72},      {Rgb8(0, 0, 100), 7}, {Rgb8(10, 20, 30), 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.colour.red) << "," << int(c.colour.green) << "," << int(c.colour.blue));
        EXPECT_EQ(CVD::luminance(c.colour.red, c.colour.green, c.colour.blue), c.expected);

        Image<unsigned char> grey(ImageRef(1, 1));
        CVD::convertRgbToLuminance(single(c.colour), grey, 1, nullptr);
        EXPECT_EQ(grey[ImageRef()], c.expected);
        Image<unsigned short> wide(ImageRef(1, 1));
        CVD::convertRgbToLuminanceWithKey(single(c.colour), kLuminanceKey, 0xFFFF, wide, 1, nullptr);
        EXPECT_EQ(wide[ImageRef()], c.expected);
        CVD::convertBgrxToLuminance(single(Bgrx8(c.colour.blue, c.colour.green, c.colour.red)), wide, 1, nullptr);
        EXPECT_EQ(wide[ImageRef()], c.expected);
    }
    Image<unsigned short> wide(ImageRef(1, 1));
    CVD::convertRgbToLuminanceWithKey(single(kLuminanceKey), kLuminanceKey, 0xFFFF, wide, 1, nullptr);
    EXPECT_EQ(wide[ImageRef()], 0xFFFF);
}

TEST(FormatConversions, GreyFromColourWeighsGreenTwice)
{
    struct Case {
        Rgb8 colour;
        int expected;
    };
    for (const Case& c : {Case{Rgb8(255, 255, 255), 255}, Case{Rgb8(1, 2, 2), 1}, Case{Rgb8(4, 0, 0), 1},
                          Case{Rgb8(0, 2, 0), 1}, Case{Rgb8(3, 0, 0), 0}}) {
        Image<unsigned char> grey(ImageRef(1, 1));
        CVD::convertRgbToGrey(single(c.colour), grey, 1, nullptr);
        EXPECT_EQ(grey[ImageRef()], c.expected);
        Image<unsigned short> wide(ImageRef(1, 1));
        CVD::convertRgbToU16WithKey(single(c.colour), kLuminanceKey, 0xFFFF, wide, 1, nullptr);
        EXPECT_EQ(wide[ImageRef()], c.expected);
    }
    Image<unsigned short> wide(ImageRef(1, 1));
    CVD::convertRgbToU16WithKey(single(kLuminanceKey), kLuminanceKey, 0xABCD, wide, 1, nullptr);
    EXPECT_EQ(wide[ImageRef()], 0xABCD);
}

TEST(FormatConversions, Rgb565FieldsToTheirNearestBytes)
{
    struct Case {
        unsigned short packed;
        Rgb8 expected;
    };
    const Case cases[] = {
        {0xFFFF, Rgb8(255, 255, 255)}, {0x0000, Rgb8(0, 0, 0)},  {0x0821, Rgb8(8, 4, 8)},
        {0xF800, Rgb8(255, 0, 0)},     {0x07E0, Rgb8(0, 255, 0)}, {0x001F, Rgb8(0, 0, 255)},
        {0x8410, Rgb8(132, 130, 132)},  // 16, 32, 16: the middle of each field
    };
    for (const Case& c : cases) {
        Image<Rgb8> colour(ImageRef(1, 1));
        CVD::convertRgb565ToRgb(single(c.packed), colour, 1, nullptr);
        EXPECT_EQ(colour[ImageRef()], c.expected) << std::hex << c.packed;
    }
}

TEST(FormatConversions, SixteenBitValuesToColour)
{
    const Rgb8 magenta(255, 0, 255);
    struct Case {
        unsigned short value;
        Rgb8 keyed;
        Rgb8 packed;
    };
    const Case cases[] = {
        {0, magenta, Rgb8(0, 0, 0)},
        {300, Rgb8(44, 44, 44), Rgb8(44, 1, 0)},
        {255, Rgb8(255, 255, 255), Rgb8(255, 0, 0)},
        {0x1234, Rgb8(0x34, 0x34, 0x34), Rgb8(0x34, 0x12, 0)},
    };
    for (const Case& c : cases) {
        Image<Rgb8> colour(ImageRef(1, 1));
        CVD::convertU16ToRgbWithKey(single(c.value), magenta, 0, colour, 1, nullptr);
        EXPECT_EQ(colour[ImageRef()], c.keyed) << c.value;
        CVD::packU16IntoRgb(single(c.value), colour, 1, nullptr);
        EXPECT_EQ(colour[ImageRef()], c.packed) << c.value;
    }
}

TEST(FormatConversions, ChannelMovesAndKeyedAlpha)
{
    Image<Rgb8> colour(ImageRef(1, 1));
    CVD::convertBgrxToRgb(single(Bgrx8(1, 2, 3)), colour, 1, nullptr);
    EXPECT_EQ(colour[ImageRef()], Rgb8(3, 2, 1));
    CVD::convertGreyToRgb(single<unsigned char>(77), colour, 1, nullptr);
    EXPECT_EQ(colour[ImageRef()], Rgb8(77, 77, 77));

    Image<Rgb8> image(ImageRef(2, 1), Rgb8(1, 2, 3));
    CVD::swapRedBlue(image, image, 1, nullptr);
    EXPECT_EQ(image[ImageRef(1, 0)], Rgb8(3, 2, 1)) << "in place";

    image[ImageRef(0, 0)] = kLuminanceKey;
    Image<Rgba8> rgba(ImageRef(2, 1));
    CVD::convertRgbToRgbaWithKey(image, kLuminanceKey, rgba, 1, nullptr);
    EXPECT_EQ(rgba[ImageRef(0, 0)], Rgba8(0, 0, 0, 0));
    EXPECT_EQ(rgba[ImageRef(1, 0)], Rgba8(3, 2, 1, 255));
    // A colour differing from the key in one channel is not the key.
    CVD::convertRgbToRgbaWithKey(single(Rgb8(245, 59, 228)), kLuminanceKey, rgba, 1, nullptr);
    EXPECT_EQ(rgba[ImageRef(0, 0)], Rgba8(245, 59, 228, 255));
}

TEST(FormatConversions, WideningCopiesConvertTheOverlap)
{
    const Image<unsigned char> source(ImageRef(2, 2), 200);
    Image<unsigned short> wide(ImageRef(3, 1), 1);
    EXPECT_TRUE((CVD::convertImage<unsigned char, unsigned short>(source, wide)));
    EXPECT_EQ(wide[ImageRef(1, 0)], 200);
    EXPECT_EQ(wide[ImageRef(2, 0)], 1);
    Image<int> ints(ImageRef(2, 2), -1);
    EXPECT_TRUE((CVD::convertImage<unsigned char, int>(source, ints)));
    EXPECT_EQ(ints[ImageRef(1, 1)], 200);
}

TEST(Yuv422Channels, SelectorPicksLumaChromaOrTheirMean)
{
    const Yuv422Xn pixel{10, 1, 21, 2};  // U, first luma, V, second luma
    struct Case {
        std::uint8_t selector;
        unsigned char left, right;
    };
    for (const Case& c : {Case{0, 1, 2}, Case{1, 10, 10}, Case{2, 21, 21}, Case{3, 15, 15}, Case{200, 15, 15}}) {
        Image<unsigned char> grey(ImageRef(2, 1));
        CVD::convertYuv422XnToGrey(single(pixel), c.selector, grey, 1, nullptr);
        EXPECT_EQ(grey[ImageRef(0, 0)], c.left) << int(c.selector);
        EXPECT_EQ(grey[ImageRef(1, 0)], c.right) << int(c.selector);
        Image<unsigned short> wide(ImageRef(2, 1));
        CVD::convertYuv422XnToU16(single(pixel), c.selector, wide, 1, nullptr);
        EXPECT_EQ(wide[ImageRef(0, 0)], c.left);
        EXPECT_EQ(wide[ImageRef(1, 0)], c.right);
    }
}

TEST(Yuv422Channels, DestinationMustBeTwiceAsWideAndAsHigh)
{
    ThreadPool pool(2);
    const Image<Yuv422Xn> source(ImageRef(4, 2), Yuv422Xn{1, 2, 3, 4});
    for (const ImageRef wrong : {ImageRef(8, 3), ImageRef(7, 2), ImageRef(8, 1)}) {
        for (std::uint8_t parts : {1, 2}) {
            Image<unsigned char> grey(wrong, 0);
            Image<unsigned short> wide(wrong, 0);
            expectInternalError(lines::kYuv422ChannelSizes,
                                [&] { CVD::convertYuv422XnToGrey(source, 0, grey, parts, &pool); });
            expectInternalError(lines::kYuv422ChannelSizes,
                                [&] { CVD::convertYuv422XnToU16(source, 0, wide, parts, &pool); });
            EXPECT_EQ(std::count(grey.data(), grey.data() + wrong.x * wrong.y, 0), wrong.x * wrong.y);
        }
    }
}

// An NV21 frame of a picture `width` x `rows` with every luma byte `luma`
// and every chroma pair (V, U) = (v, u).
Image<unsigned char> nv21Frame(int width, int rows, unsigned char luma, unsigned char u, unsigned char v)
{
    Image<unsigned char> frame(ImageRef(width, rows + rows / 2), luma);
    for (int y = rows; y < rows + rows / 2; ++y)
        for (int x = 0; x < width; x += 2) {
            frame[ImageRef(x, y)] = v;
            frame[ImageRef(x + 1, y)] = u;
        }
    return frame;
}

TEST(Nv21ToRgb, StudioRangeEquations)
{
    struct Case {
        unsigned char luma, u, v;
        Rgb8 expected;
    };
    const Case cases[] = {
        {16, 128, 128, Rgb8(0, 0, 0)},      {235, 128, 128, Rgb8(255, 255, 255)},
        {128, 128, 128, Rgb8(130, 130, 130)}, {128, 60, 200, Rgb8(245, 98, 0)},
        {0, 0, 0, Rgb8(0, 135, 0)},
    };
    for (const Case& c : cases) {
        Image<Rgb8> colour(ImageRef(2, 2));
        CVD::convertNv21ToRgb(nv21Frame(2, 2, c.luma, c.u, c.v), colour, ImageRef(), 1, nullptr);
        EXPECT_EQ(colour[ImageRef(1, 1)], c.expected) << int(c.luma) << " " << int(c.u) << " " << int(c.v);
    }
}

TEST(Nv21ToRgb, ChromaPairsServeTwoColumnsAndTwoRows)
{
    // Picture 4 x 4: luma rows 0 to 3, chroma rows 4 (picture rows 0, 1) and 5 (rows 2, 3).
    Image<unsigned char> frame = nv21Frame(4, 4, 128, 128, 128);
    frame[ImageRef(2, 5)] = 200;  // V of columns 2, 3 in rows 2, 3
    frame[ImageRef(3, 5)] = 60;   // U
    for (const ImageRef offset : {ImageRef(0, 0), ImageRef(0, 2)}) {
        Image<Rgb8> colour(ImageRef(4, 4 - offset.y));
        CVD::convertNv21ToRgb(frame, colour, offset, 1, nullptr);
        for (int y = 0; y < colour.size().y; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool tinted = offset.y + y >= 2 && x >= 2;
                EXPECT_EQ(colour[ImageRef(x, y)], tinted ? Rgb8(245, 98, 0) : Rgb8(130, 130, 130))
                    << x << "," << y << " at offset " << offset.y;
            }
    }
}

TEST(Nv21ToRgb, SizeRules)
{
    ThreadPool pool(2);
    const Image<unsigned char> frame(ImageRef(8, 480), 128);
    Image<Rgb8> picture(ImageRef(8, 320));
    EXPECT_NO_THROW(CVD::convertNv21ToRgb(frame, picture, ImageRef(), 2, &pool));

    Image<Rgb8> tooHigh(ImageRef(8, 321), Rgb8(1, 1, 1));
    expectInternalError(lines::kNv21FrameSizes, [&] { CVD::convertNv21ToRgb(frame, tooHigh, ImageRef(), 2, &pool); });
    EXPECT_EQ(tooHigh[ImageRef(0, 0)], Rgb8(1, 1, 1));
    Image<Rgb8> lower(ImageRef(8, 100));
    expectInternalError(lines::kNv21FrameSizes, [&] { CVD::convertNv21ToRgb(frame, lower, ImageRef(), 2, &pool); });
    // Serially a lower destination is fine, but not rows past the luma plane.
    EXPECT_NO_THROW(CVD::convertNv21ToRgb(frame, lower, ImageRef(0, 220), 1, nullptr));
    expectInternalError(lines::kNv21FrameSizes,
                        [&] { CVD::convertNv21ToRgb(frame, lower, ImageRef(0, 221), 1, nullptr); });
    expectInternalError(lines::kNv21FrameSizes, [&] { CVD::convertNv21ToRgb(frame, tooHigh, ImageRef(), 1, nullptr); });
    expectInternalError(lines::kNv21FrameSizes,
                        [&] { CVD::convertNv21ToRgb(frame, picture, ImageRef(0, 2), 2, &pool); });

    Image<Rgb8> narrow(ImageRef(6, 320));
    expectInternalError(lines::kNv21Width, [&] { CVD::convertNv21ToRgb(frame, narrow, ImageRef(), 1, nullptr); });
    const Image<unsigned char> oddFrame(ImageRef(7, 6), 128);
    Image<Rgb8> odd(ImageRef(7, 4));
    expectInternalError(lines::kNv21Width, [&] { CVD::convertNv21ToRgb(oddFrame, odd, ImageRef(), 1, nullptr); });
    expectInternalError(lines::kNv21HorizontalOffset,
                        [&] { CVD::convertNv21ToRgb(frame, lower, ImageRef(2, 0), 1, nullptr); });
}

} // namespace
