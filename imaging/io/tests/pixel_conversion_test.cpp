#include <gtest/gtest.h>

#include <limits>

#include "imaging/io/PixelConversion.h"

using CVD::convertPixel;
using CVD::Rgb;
using CVD::Rgba;

namespace {

template <typename From, typename To>
To converted(const From& in)
{
    To out{};
    convertPixel(in, out);
    return out;
}

template <typename From>
unsigned char toByte(const From& in)
{
    return converted<From, unsigned char>(in);
}

template <typename From>
unsigned short toShort(const From& in)
{
    return converted<From, unsigned short>(in);
}

} // namespace

// The rules move bits and truncate; stored images were made with exactly
// these values, so each one is pinned.
TEST(PixelConversion, ColourToGreyUsesFixedWeightsAndTruncates)
{
    EXPECT_EQ(toByte(Rgb<unsigned char>(255, 255, 255)), 255);
    EXPECT_EQ(toShort(Rgb<unsigned char>(255, 255, 255)), 65535);
    EXPECT_EQ(toByte(Rgb<unsigned char>(255, 0, 0)), 76);
    EXPECT_EQ(toByte(Rgb<unsigned char>(0, 255, 0)), 149);
    EXPECT_EQ(toByte(Rgb<unsigned char>(0, 0, 255)), 29);
    EXPECT_EQ(toByte(Rgb<unsigned char>(128, 128, 128)), 128);
    EXPECT_EQ(toByte(Rgb<unsigned char>(10, 20, 30)), 18);
    EXPECT_EQ(toShort(Rgb<unsigned char>(10, 20, 30)), 4664);
    EXPECT_EQ(toByte(Rgba<unsigned char>(255, 0, 0, 0)), 76);  // alpha has no effect
    EXPECT_EQ(toShort(Rgb<unsigned short>(65535, 65535, 65535)), 65535);
    EXPECT_EQ(toByte(Rgb<float>(1.0f, 1.0f, 1.0f)), 255);
    EXPECT_EQ(toByte(Rgb<short>(32767, 32767, 32767)), 255);
}

// The rows of 16-bit colour images loaded as grey bytes (the calibration
// file's views among them): scaled from the channel's range, truncated,
// and a negative signed grey wraps like every other rule.
TEST(PixelConversion, SixteenBitColourRowsToGreyBytes)
{
    const Rgb<unsigned short> unsignedRow[] = {{65535, 65535, 65535}, {65535, 0, 0}, {0, 0, 0}};
    const Rgba<unsigned short> unsignedAlphaRow[] = {{0, 65535, 0, 0}, {0, 0, 65535, 65535}};
    const Rgb<short> signedRow[] = {{32767, 32767, 32767}, {-100, -100, -100}, {-1400, -1300, -1330}, {16384, 0, 0}};
    const Rgba<short> signedAlphaRow[] = {{32767, 32767, 32767, -5}};
    unsigned char grey[4] = {};
    CVD::convertPixelRow(unsignedRow, grey, 3);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[1], 76);  // 76.24
    EXPECT_EQ(grey[2], 0);
    CVD::convertPixelRow(unsignedAlphaRow, grey, 2);
    EXPECT_EQ(grey[0], 149);  // 149.69
    EXPECT_EQ(grey[1], 29);   // 29.07, alpha ignored
    CVD::convertPixelRow(signedRow, grey, 4);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[1], 0);    // -0.78 truncates to 0
    EXPECT_EQ(grey[2], 246);  // about -10.5: -10, wrapped
    EXPECT_EQ(grey[3], 38);   // 38.12
    CVD::convertPixelRow(signedAlphaRow, grey, 1);
    EXPECT_EQ(grey[0], 255);
}

TEST(PixelConversion, ScalarToScalarFollowsTheBitRules)
{
    struct Case {
        const char* name;
        unsigned char byte;
        unsigned short word;
        unsigned char expectedByte;
        unsigned short expectedWord;
    };
    const Case cases[] = {
        {"unsigned short 65535", toByte<unsigned short>(65535), toShort<unsigned short>(65535), 255, 65535},
        {"unsigned short 256", toByte<unsigned short>(256), toShort<unsigned short>(256), 1, 256},
        {"unsigned short 255", toByte<unsigned short>(255), toShort<unsigned short>(255), 0, 255},
        {"short 32767", toByte<short>(32767), toShort<short>(32767), 255, 65535},
        {"short 16384", toByte<short>(16384), toShort<short>(16384), 128, 32769},
        {"short -1", toByte<short>(-1), toShort<short>(-1), 255, 65535},
        {"int 70000", toByte<int>(70000), toShort<int>(70000), 17, 4464},
        {"float 1.0", toByte<float>(1.0f), toShort<float>(1.0f), 255, 65535},
        {"float 0.5", toByte<float>(0.5f), toShort<float>(0.5f), 127, 32767},
        {"float 2.0 wraps", toByte<float>(2.0f), toShort<float>(2.0f), 254, 65534},
        {"float -0.01 wraps", toByte<float>(-0.01f), toShort<float>(-0.01f), 254, 64881},
        {"double 1.0", toByte<double>(1.0), toShort<double>(1.0), 255, 65535},
        {"bool 1", toByte<bool>(true), toShort<bool>(true), 255, 65535},
        {"bool 0", toByte<bool>(false), toShort<bool>(false), 0, 0},
        {"unsigned char 1", toByte<unsigned char>(1), toShort<unsigned char>(1), 1, 257},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.byte, c.expectedByte) << c.name;
        EXPECT_EQ(c.word, c.expectedWord) << c.name;
    }
}

TEST(PixelConversion, ColourDestinations)
{
    EXPECT_EQ((converted<Rgba<float>, Rgba<unsigned char>>(Rgba<float>(1.0f, 0.5f, 0.0f, 1.0f))),
              Rgba<unsigned char>(255, 127, 0, 255));
    EXPECT_EQ((converted<Rgb<unsigned short>, Rgba<unsigned char>>(Rgb<unsigned short>(65535, 0, 256))),
              Rgba<unsigned char>(255, 0, 1, 255));
    EXPECT_EQ((converted<Rgba<unsigned char>, Rgb<unsigned char>>(Rgba<unsigned char>(1, 2, 3, 4))),
              Rgb<unsigned char>(1, 2, 3));
    EXPECT_EQ((converted<bool, Rgb<unsigned char>>(true)), Rgb<unsigned char>(255, 255, 255));
    EXPECT_EQ((converted<bool, Rgba<unsigned char>>(true)), Rgba<unsigned char>(255, 255, 255, 255));
    EXPECT_EQ((converted<unsigned short, Rgba<unsigned char>>(0x1234)), Rgba<unsigned char>(0x12, 0x12, 0x12, 255));
}

TEST(PixelConversion, ToDoubleForTextOutput)
{
    EXPECT_EQ((converted<unsigned char, double>(255)), 1.0);
    EXPECT_EQ((converted<unsigned char, double>(51)), 51 / 255.0);
    EXPECT_EQ((converted<unsigned short, double>(65535)), 1.0);
    EXPECT_EQ((converted<unsigned short, double>(0)), 0.0);
    EXPECT_EQ((converted<Rgb<unsigned char>, double>(Rgb<unsigned char>(255, 255, 255))), 1.0);
}

// Values without a 32-bit integer may give anything, but must not fail (nor
// be undefined behaviour, which the sanitizer build would catch).
// A floating value is scaled and truncated through a 32-bit signed integer,
// then wraps. A product without such an integer (beyond the range, infinite
// or not a number) converts to 0; the edges of the range still wrap.
TEST(PixelConversion, OutOfRangeFloatsConvertToZeroAndInRangeOnesWrap)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        double value;
        int byte, word;
    } cases[] = {
        {"1e10", 1e10, 0, 0},
        {"-1e300", -1e300, 0, 0},
        {"not a number", kNaN, 0, 0},
        {"infinity", kInfinity, 0, 0},
        {"minus infinity", -kInfinity, 0, 0},
        {"8421504: x 255 = 0x7FFFFF80 is in range, x 65535 is not", 8421504.0, 0x80, 0},
        {"-8421504", -8421504.0, 0x80, 0},
        {"8421505: x 255 just beyond the range", 8421505.0, 0, 0},
        {"32768: x 65535 = 0x7FFF8000", 32768.0, 0, 0x8000},
        {"-32768", -32768.0, 0, 0x8000},
        {"-1", -1.0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toByte<double>(c.value), c.byte);
        EXPECT_EQ(toShort<double>(c.value), c.word);
    }
    EXPECT_EQ(toByte<float>(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(toShort<float>(std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(toByte<float>(1e30f), 0);
}
