#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <TooN/TooN.h>

#include "core/GSException.h"
#include "imaging/Image.h"
#include "imaging/PackedImage.h"
#include "testsupport/SamePixels.h"

using CVD::Image;
using CVD::ImageRef;
using CVD::PackedImage;
using Colour = TooN::Vector<3, short>;

namespace {

// Mostly zero with patches of small corrections, as the depth passes leave
// them, and the floats that a byte copy must keep apart: -0, NaN with a
// payload, infinities, denormals.
Image<float> depthCorrections(ImageRef size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> millimetres(0.0f, 3.0f);
    Image<float> image(size, 0.0f);
    for (int y = size.y / 4; y < size.y / 2; ++y)
        for (int x = size.x / 3; x < size.x; ++x)
            image[ImageRef(x, y)] = millimetres(rng);
    std::uint32_t quietNanWithPayload = 0x7fc12345u;
    float nan = 0.0f;
    std::memcpy(&nan, &quietNanWithPayload, sizeof nan);
    const float specials[] = {-0.0f, nan, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()};
    for (int i = 0; i < 5; ++i)
        image[ImageRef(i, 0)] = specials[i];
    return image;
}

Image<Colour> smoothColourCorrections(ImageRef size)
{
    Image<Colour> image(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            image[ImageRef(x, y)] = TooN::makeVector<short>(static_cast<short>(x / 7 - 40), static_cast<short>(-y / 5),
                                                            static_cast<short>((x + y) / 9 - 300));
    return image;
}

} // namespace

// Each pixel type the point stages carry comes back to the bit, packed at a
// fraction of its size where it is mostly zero or smooth.
TEST(PackedImage, GivesBackTheSameBytesForEachPixelType)
{
    const ImageRef size(64, 48);
    const Image<float> depth = depthCorrections(size, 3);
    const PackedImage packedDepth = PackedImage::pack(depth);
    EXPECT_TRUE(testsupport::samePixels(packedDepth.unpack<float>(), depth));
    EXPECT_EQ(packedDepth.size(), size);
    EXPECT_EQ(packedDepth.unpackedBytes(), sizeof(float) * 64 * 48);
    EXPECT_LT(packedDepth.packedBytes(), packedDepth.unpackedBytes() / 2);

    const Image<Colour> colour = smoothColourCorrections(size);
    const PackedImage packedColour = PackedImage::pack(colour, 2);
    EXPECT_TRUE(testsupport::samePixels(packedColour.unpack<Colour>(), colour));
    EXPECT_LT(packedColour.packedBytes(), packedColour.unpackedBytes() / 4);

    Image<unsigned char> mask(ImageRef(33, 7), 0);
    mask[ImageRef(32, 6)] = 1;
    EXPECT_TRUE(testsupport::samePixels(PackedImage::pack(mask).unpack<unsigned char>(), mask));
}

// Random bytes do not deflate: they still fit the packed form and come back.
// A view into a larger image (a stride wider than its rows) packs only its
// own pixels.
TEST(PackedImage, KeepsIncompressibleContentAndViewsNarrowerThanTheirStride)
{
    std::mt19937 rng(11);
    Image<std::uint32_t> noise(ImageRef(101, 37));
    for (int i = 0; i < 101 * 37; ++i)
        noise.data()[i] = static_cast<std::uint32_t>(rng());
    const PackedImage packed = PackedImage::pack(noise);
    EXPECT_TRUE(testsupport::samePixels(packed.unpack<std::uint32_t>(), noise));
    EXPECT_GE(packed.packedBytes(), packed.unpackedBytes());

    const CVD::SubImage<std::uint32_t> inner(noise.data() + 101 * 2 + 3, ImageRef(40, 20), 101);
    const Image<std::uint32_t> unpacked = PackedImage::pack(inner).unpack<std::uint32_t>();
    ASSERT_EQ(unpacked.size(), ImageRef(40, 20));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(unpacked[ImageRef(x, y)], noise[ImageRef(x + 3, y + 2)]) << x << ", " << y;
}

// Nothing packed, an empty image and one with a zero side all give back an
// image without pixels of the same size; unpacking as a pixel type of
// another size is refused rather than read across pixels.
TEST(PackedImage, EmptyImagesAndMismatchedPixelTypes)
{
    const PackedImage none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.unpack<float>().size(), ImageRef(0, 0));
    EXPECT_EQ(none.unpack<float>().data(), nullptr);

    for (const ImageRef size : {ImageRef(0, 0), ImageRef(0, 5), ImageRef(7, 0)}) {
        const PackedImage packed = PackedImage::pack(Image<float>(size));
        EXPECT_FALSE(packed.empty());
        EXPECT_EQ(packed.packedBytes(), 0u);
        const Image<float> back = packed.unpack<float>();
        EXPECT_EQ(back.size(), size);
        EXPECT_EQ(back.data(), nullptr);
    }

    PackedImage packed = PackedImage::pack(Image<float>(ImageRef(4, 4), 1.5f));
    EXPECT_THROW(packed.unpack<unsigned char>(), GSInternalException);
    EXPECT_THROW(packed.unpack<Colour>(), GSInternalException);
    packed.clear();
    EXPECT_TRUE(packed.empty());
    EXPECT_EQ(packed.packedBytes(), 0u);
}
