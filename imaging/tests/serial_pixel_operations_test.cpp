#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/GSException.h"
#include "imaging/Image.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/tests/SmallImages.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using small_images::imageOf;
using small_images::pixelsOf;
using small_images::single;

namespace {

template <typename S, typename D, typename Convert>
D convertOne(S value, Convert convert)
{
    Image<S> source = single(value);
    Image<D> destination(ImageRef(1, 1), D(0));
    convert(source, destination);
    return destination[ImageRef(0, 0)];
}

} // namespace

TEST(SerialPixelOperations, ScalingKeepsTheLowBitsOfIntegerResults)
{
    auto scaleDepth = [](unsigned short value, double factor, bool accumulate, unsigned short old) {
        Image<unsigned short> source = single(value);
        Image<unsigned short> destination = single(old);
        CVD::scaleImage<unsigned short>(source, factor, destination, accumulate);
        return destination[ImageRef(0, 0)];
    };
    EXPECT_EQ(scaleDepth(40000, 1.5, false, 7), 60000);
    EXPECT_EQ(scaleDepth(40000, 2.0, false, 7), 14464);  // 80000 keeps its low 16 bits
    EXPECT_EQ(scaleDepth(100, 1.0, true, 50), 150);
    EXPECT_EQ(scaleDepth(100, -1.0, false, 0), 65436);  // -100 truncated, low 16 bits

    auto scaleInt = [](int value, float factor, bool accumulate, int old) {
        Image<int> source = single(value);
        Image<int> destination = single(old);
        CVD::scaleImage<int>(source, factor, destination, accumulate);
        return destination[ImageRef(0, 0)];
    };
    EXPECT_EQ(scaleInt(7, 0.5f, false, 0), 3);
    EXPECT_EQ(scaleInt(-7, 0.5f, false, 0), -3);
    EXPECT_EQ(scaleInt(7, 0.5f, true, 10), 13);  // 3.5 + 10 truncated
}

TEST(SerialPixelOperations, ScalingFloatAndVectorsInTheirPrecision)
{
    Image<float> image = imageOf<float>(ImageRef(2, 1), {2.0f, -4.0f});
    CVD::scaleImage<float>(image, 0.25f, image, true);  // in place: 0.25 s + s
    EXPECT_EQ(pixelsOf<float>(image), (std::vector<float>{2.5f, -5.0f}));

    TooN::Vector<3, double> v = TooN::makeVector(1.0, 2.0, 3.0);
    Image<TooN::Vector<3, double>> vectors(ImageRef(1, 1), v);
    CVD::scaleImage<TooN::Vector<3, double>>(vectors, 0.1f, vectors, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vectors[ImageRef(0, 0)][i], static_cast<double>(0.1f) * v[i]);  // the float factor, widened
}

TEST(SerialPixelOperations, ConversionsTruncateAndKeepLowBits)
{
    auto toDepth = [](float value) {
        return convertOne<float, unsigned short>(value, [](auto& s, auto& d) { CVD::convertImage(s, d); });
    };
    EXPECT_EQ(toDepth(-0.7f), 0);
    EXPECT_EQ(toDepth(65536.0f), 0);
    EXPECT_EQ(toDepth(65537.9f), 1);
    EXPECT_EQ(toDepth(-1.5f), 65535);
    EXPECT_EQ(toDepth(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(toDepth(1e30f), 0);

    EXPECT_EQ((convertOne<int, short>(70000, [](auto& s, auto& d) { CVD::convertImage(s, d); })), 4464);
    EXPECT_EQ((convertOne<double, int>(-2.7, [](auto& s, auto& d) { CVD::convertImage(s, d); })), -2);
    EXPECT_EQ((convertOne<double, float>(0.1, [](auto& s, auto& d) { CVD::convertImage(s, d); })), 0.1f);
    EXPECT_EQ((convertOne<unsigned short, int>(65535, [](auto& s, auto& d) { CVD::convertImage(s, d); })), 65535);
    EXPECT_EQ((convertOne<unsigned short, float>(65535, [](auto& s, auto& d) { CVD::convertImage(s, d); })),
              65535.0f);

    auto scaled = [](int value) {
        return convertOne<int, unsigned short>(value, [](auto& s, auto& d) { CVD::convertScaled(s, 0.5f, d); });
    };
    EXPECT_EQ(scaled(3), 2);       // 1.5 + 0.5
    EXPECT_EQ(scaled(-3), 65535);  // -1.5 + 0.5 = -1, low 16 bits

    auto shifted = [](unsigned short value, int shift) {
        auto convert = [shift](auto& s, auto& d) { CVD::convertShifted(s, d, shift); };
        return convertOne<unsigned short, unsigned char>(value, convert);
    };
    EXPECT_EQ(shifted(0xABCD, 4), 0xBC);
    EXPECT_EQ(shifted(0xABCD, 36), 0xBC);  // the shift is taken modulo 32

    auto firstByte = [](auto& s, auto& d) { CVD::extractFirstByte(s, d); };
    EXPECT_EQ((convertOne<unsigned short, unsigned char>(0x1234, firstByte)), 0x34);
}

TEST(SerialPixelOperations, AddConstantOfZeroDoesNothingAtAll)
{
    Image<float> source = imageOf<float>(ImageRef(2, 1), {1.0f, 2.0f});
    Image<float> destination = imageOf<float>(ImageRef(2, 1), {9.0f, 9.0f});
    CVD::addConstant(source, 0.0f, destination, false);
    EXPECT_EQ(pixelsOf<float>(destination), (std::vector<float>{9.0f, 9.0f}));
    CVD::addConstant(source, 0.5f, destination, true);
    EXPECT_EQ(pixelsOf<float>(destination), (std::vector<float>{10.5f, 11.5f}));
    CVD::addConstant(source, 0.5f, destination, false);
    EXPECT_EQ(pixelsOf<float>(destination), (std::vector<float>{1.5f, 2.5f}));

    CVD::minWithConstant(source, 1.5f, destination);
    EXPECT_EQ(pixelsOf<float>(destination), (std::vector<float>{1.0f, 1.5f}));
}

TEST(SerialPixelOperations, KeyTestsSetOnlyMatchingPixelsAndCountThem)
{
    Image<unsigned char> mask = imageOf<unsigned char>(ImageRef(3, 2), {1, 0, 1, 2, 1, 0});
    Image<int> ints(ImageRef(3, 2), -1);
    EXPECT_EQ((CVD::setWhereEqualSerial<unsigned char, int>(mask, 1, ints, 5)), 3u);
    EXPECT_EQ(pixelsOf<int>(ints), (std::vector<int>{5, -1, 5, -1, 5, -1}));

    const TooN::Vector<3, float> value = TooN::makeVector(1.0f, 2.0f, 3.0f);
    Image<TooN::Vector<3, float>> vectors(ImageRef(3, 2), TooN::makeVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ((CVD::setWhereEqualSerial<unsigned char, TooN::Vector<3, float>>(mask, 2, vectors, value)), 1u);
    EXPECT_EQ(vectors[ImageRef(0, 1)][2], 3.0f);
    EXPECT_EQ(vectors[ImageRef(0, 0)][2], 0.0f);

    Image<unsigned short> depth = imageOf<unsigned short>(ImageRef(3, 1), {0, 700, 0});
    Image<TooN::Vector<2, unsigned char>> flags(ImageRef(3, 1), TooN::makeVector<unsigned char>(9, 9));
    EXPECT_EQ(CVD::markPixelsWithDepth(depth, 0, flags, 4, 5), 2u);
    EXPECT_EQ(flags[ImageRef(0, 0)][0], 4);
    EXPECT_EQ(flags[ImageRef(0, 0)][1], 5);
    EXPECT_EQ(flags[ImageRef(1, 0)][1], 9);

    Image<short> shorts(ImageRef(3, 1), short(0));
    EXPECT_EQ(CVD::setWhereComponentEqual(flags, 1, 5, shorts, 8), 2u);
    EXPECT_EQ(CVD::setWhereComponentEqual(flags, 0, 9, shorts, 6), 1u);
    EXPECT_EQ(pixelsOf<short>(shorts), (std::vector<short>{8, 6, 8}));
    EXPECT_THROW(CVD::setWhereComponentEqual(flags, 2, 5, shorts, 1), GSInternalException);
    EXPECT_EQ(pixelsOf<short>(shorts), (std::vector<short>{8, 6, 8}));
}

TEST(SerialPixelOperations, ThresholdTestsCountsAndSums)
{
    Image<unsigned short> depth = imageOf<unsigned short>(ImageRef(4, 1), {0, 500, 65535, 0});
    Image<unsigned short> out(ImageRef(4, 1), 1);
    EXPECT_EQ(CVD::setWhereGreater<unsigned short>(depth, 500, out, 7), 1u);
    EXPECT_EQ(CVD::setWhereLess<unsigned short>(depth, 500, out, 3), 2u);
    EXPECT_EQ(pixelsOf<unsigned short>(out), (std::vector<unsigned short>{3, 1, 7, 3}));

    EXPECT_EQ(CVD::countEqual<unsigned short>(depth, 0), 2);
    EXPECT_EQ(CVD::countAtMost<unsigned short>(depth, 0), 2);  // the invalid pixels
    EXPECT_EQ(CVD::countAtMost<unsigned short>(depth, -1), 0);
    std::int64_t sum = 12345;
    CVD::sumImage<unsigned short>(depth, sum);
    EXPECT_EQ(sum, 500 + 65535);
}

TEST(SerialPixelOperations, FillBorderBands)
{
    struct Case {
        int width;
        int sides;
        ImageRef size;
        const char* expected;  // '#' filled
    };
    const Case cases[] = {
        {2, 8 + 2, ImageRef(5, 4), "#####\n#####\n##...\n##...\n"},
        {1, 15, ImageRef(4, 4), "####\n#..#\n#..#\n####\n"},
        {1, 1 + 4, ImageRef(3, 3), "..#\n..#\n###\n"},
        {0, 15, ImageRef(3, 2), "...\n...\n"},
        {9, 8 + 1, ImageRef(3, 2), "###\n###\n"},  // deeper than the image: stops at its edge
    };
    std::mt19937 rng(1);
    for (const Case& c : cases) {
        striped_tests::Padded<unsigned char> image(c.size, rng);
        image.fill(rng, [](std::mt19937&) { return static_cast<unsigned char>('.'); });
        const striped_tests::Bytes before = image.bytes();
        CVD::fillBorder<unsigned char>(image.view(), '#', c.width, c.sides);
        std::string drawn;
        for (int y = 0; y < c.size.y; ++y) {
            for (int x = 0; x < c.size.x; ++x)
                drawn += static_cast<char>(image.view()[ImageRef(x, y)]);
            drawn += '\n';
        }
        EXPECT_EQ(drawn, c.expected) << "width " << c.width << ", sides " << c.sides;
        // Nothing outside the view changed.
        const striped_tests::Bytes after = image.bytes();
        const int w = c.size.x + 2;
        for (int i = 0; i < static_cast<int>(after.size()); ++i) {
            const int x = i % w - 1;
            const int y = i / w - 1;
            if (x < 0 || y < 0 || x >= c.size.x || y >= c.size.y) {
                EXPECT_EQ(after[i], before[i]);
            }
        }
    }
}

TEST(SerialPixelOperations, CopySameWidthCopiesTheShorterHeight)
{
    Image<unsigned short> source(ImageRef(4, 6));
    for (int i = 0; i < 24; ++i)
        source.data()[i] = static_cast<unsigned short>(i);
    Image<unsigned short> shorter(ImageRef(4, 3), 0);
    CVD::copySameWidth<unsigned short>(source, shorter);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(shorter.data()[i], i);

    Image<unsigned short> wider(ImageRef(5, 6), 0);
    EXPECT_THROW(CVD::copySameWidth<unsigned short>(source, wider), GSInternalException);
    EXPECT_EQ(wider.data()[0], 0);

    // A view with a larger stride copies its own rows, not a contiguous block.
    Image<unsigned short> big(ImageRef(6, 3), 0);
    CVD::SubImage<unsigned short> window = big.sub_image(ImageRef(1, 0), ImageRef(4, 3));
    CVD::copySameWidth<unsigned short>(source, window);
    EXPECT_EQ(big[ImageRef(1, 1)], 4);
    EXPECT_EQ(big[ImageRef(0, 1)], 0);
    EXPECT_EQ(big[ImageRef(5, 1)], 0);
}

TEST(SerialPixelOperations, OperationsTouchOnlyTheOverlap)
{
    std::mt19937 rng(3);
    striped_tests::Padded<float> source(ImageRef(5, 3), rng);
    striped_tests::Padded<float> destination(ImageRef(3, 4), rng);
    source.fill(rng, [](std::mt19937& r) { return static_cast<float>(r() % 100); });
    destination.fill(rng, [](std::mt19937& r) { return static_cast<float>(r() % 100); });
    std::vector<float> kept = pixelsOf<float>(destination.whole);
    CVD::scaleImage<float>(source.view(), 2.0f, destination.view(), false);
    const std::vector<float> after = pixelsOf<float>(destination.whole);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inOverlap = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            const float expected =
                inOverlap ? 2.0f * source.view()[ImageRef(x - 1, y - 1)] : kept[static_cast<std::size_t>(y * 5 + x)];
            EXPECT_EQ(after[static_cast<std::size_t>(y * 5 + x)], expected) << x << ", " << y;
        }
}

TEST(SerialPixelOperations, PixelIteratorSkipsTheRowGap)
{
    Image<unsigned char> whole(ImageRef(5, 4));
    for (int i = 0; i < 20; ++i)
        whole.data()[i] = static_cast<unsigned char>(i);
    CVD::SubImage<unsigned char> view = whole.sub_image(ImageRef(1, 1), ImageRef(3, 2));
    std::vector<int> visited;
    for (CVD::SubImagePixelIterator<unsigned char> it(view); !it.finished(); ++it)
        visited.push_back(*it);
    EXPECT_EQ(visited, (std::vector<int>{6, 7, 8, 11, 12, 13}));

    CVD::SubImage<unsigned char> empty = whole.sub_image(ImageRef(0, 0), ImageRef(0, 3));
    EXPECT_TRUE(CVD::SubImagePixelIterator<unsigned char>(empty).finished());
}
