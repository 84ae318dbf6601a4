#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "core/ThreadPool.h"
#include "imaging/DepthWordUnpacking.h"
#include "imaging/Image.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::Rgba;

namespace {

Rgba<unsigned char> texelOfWord(std::uint32_t word)
{
    return Rgba<unsigned char>(static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 8),
                               static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 24));
}

TEST(DepthWordUnpacking, WordsDropTheFractionAndSaturateBeyondTheRange)
{
    struct Case {
        Rgba<unsigned char> texel;
        unsigned short depth;
    };
    const Case cases[] = {
        {Rgba<unsigned char>(0, 0, 125, 0), 1000},         // 8,192,000
        {Rgba<unsigned char>(255, 255, 124, 0), 999},      // just below 1000 mm
        {Rgba<unsigned char>(0xff, 0x1f, 0, 0), 0},        // below one millimetre
        {texelOfWord(65535u << 13), 65535},                // the last exact depth
        {texelOfWord(70000u << 13), 65535},                // 70 m must not wrap to 4.5 m
        {Rgba<unsigned char>(255, 255, 255, 255), 65535},  // the top bit set: no sign
    };
    Image<Rgba<unsigned char>> packed(ImageRef(6, 1));
    for (int x = 0; x < 6; ++x)
        packed[ImageRef(x, 0)] = cases[x].texel;
    Image<unsigned short> depth(ImageRef(6, 1), 9);
    CVD::unpackRgbaToDepthParallel(packed, depth, 1, nullptr);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(depth[ImageRef(x, 0)], cases[x].depth) << "case " << x;
}

TEST(DepthWordUnpacking, SerialWritesOnlyTheCommonRectangle)
{
    Image<Rgba<unsigned char>> packed(ImageRef(3, 2), Rgba<unsigned char>(0, 0, 125, 0));
    Image<unsigned short> depth(ImageRef(2, 3), 7);
    CVD::unpackRgbaToDepthParallel(packed, depth, 1, nullptr);
    EXPECT_EQ(depth[ImageRef(1, 1)], 1000);
    EXPECT_EQ(depth[ImageRef(1, 2)], 7);
}

TEST(DepthWordUnpacking, StripedEqualsSerialAndRefusesUnequalSizes)
{
    std::mt19937 rng(34);
    Image<Rgba<unsigned char>> packed(ImageRef(97, 61));
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            packed[ImageRef(x, y)] = texelOfWord(static_cast<std::uint32_t>(rng()));
    Image<unsigned short> serial(ImageRef(97, 61), 0);
    Image<unsigned short> striped(ImageRef(97, 61), 1);
    ThreadPool pool(2);
    CVD::unpackRgbaToDepthParallel(packed, serial, 1, &pool);  // one part runs serially even with a pool
    CVD::unpackRgbaToDepthParallel(packed, striped, 2, &pool);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            ASSERT_EQ(striped[ImageRef(x, y)], serial[ImageRef(x, y)]) << x << "," << y;

    Image<unsigned short> smaller(ImageRef(97, 60), 5);
    striped_tests::expectInternalError(CVD::depth_word_lines::kUnequalSizes,
                                       [&] { CVD::unpackRgbaToDepthParallel(packed, smaller, 2, &pool); });
    EXPECT_EQ(smaller[ImageRef(0, 0)], 5);
}

} // namespace
