/*
 * Runs the packed-texel, range-mapping, sampling, scratch-buffer and preview-colouring kernels on
 * small images built in place, and compares the results with numbers worked out by hand or with
 * fields read one by one. Each test makes its own images and allocator, so the order of the tests
 * does not matter. The pool shared with other tests is passed just once, for the refusal of
 * unequal sizes. A destination prefilled with 9 shows which pixels a kernel left unwritten, since
 * 9 is not among the values expected from a write.
 */
#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cstdint>

#include "core/PerThreadStackBufferAllocator.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/PreviewColouring.h"
#include "imaging/kernels/tests/KernelTestSupport.h"

using namespace kernel_tests;

namespace {

TEST(MapIntRangeToBytes, MapsTheRangeLinearlyAndClampsBothEnds)
{
    const auto source = imageOf<int>(5, 1, {0, 50, 100, 250, -5});
    CVD::Image<unsigned char> out(ImageRef(5, 1), 9);
    CVD::mapIntRangeToBytes(source, 0, 100, 0, 255, out, ImageRef(0, 0), 1, nullptr);
    // The scale is 255 / 100, so 50 lands on 127.5 and is stored as 127: the fraction is dropped,
    // not rounded. 250 and -5 lie outside 0 to 100 and take the end values instead of wrapping in
    // the byte.
    const unsigned char expected[] = {0, 127, 255, 255, 0};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(out[ImageRef(x, 0)], expected[x]) << x;
}

TEST(MapIntRangeToBytes, RefusesAnEmptyRangeAndUnequalStripedSizes)
{
    CVD::Image<int> source(ImageRef(4, 4), 0);
    CVD::Image<unsigned char> out(ImageRef(4, 3), 0);
    // A range from 7 to 7 has width zero and gives no scale to divide by. The image heights differ
    // here as well, yet with one stripe the error raised is the one for the range.
    striped_tests::expectInternalError(CVD::key_frame_conversion_lines::kMapEmptyRange, [&] {
        CVD::mapIntRangeToBytes(source, 7, 7, 0, 255, out, ImageRef(0, 0), 1, nullptr);
    });
    // The range is valid this time, so the mismatch of 4 rows against 3 is what stops the
    // two-stripe run.
    striped_tests::expectInternalError(CVD::key_frame_conversion_lines::kMapSizes, [&] {
        CVD::mapIntRangeToBytes(source, 0, 9, 0, 255, out, ImageRef(0, 0), 2, &sharedPool());
    });
}

TEST(NormalsToSignedBytes, RoundsHalfAwayFromZeroWithinTheClampedRange)
{
    const float inputs[] = {1.0f, -1.0f, 0.5f, -0.5f, 0.0f, -3.0f};
    // The negative end reaches -128, which a plain factor of 127 would miss by giving -127. The
    // positive end stops at 127, the largest signed char, and -3 is clamped rather than wrapped.
    const signed char expected[] = {127, -128, 64, -64, 0, -128};
    CVD::Image<TooN::Vector<3, float>> normals(ImageRef(6, 1));
    for (int x = 0; x < 6; ++x)
        normals[ImageRef(x, 0)] = TooN::makeVector(inputs[x], inputs[x], inputs[x]);
    CVD::Image<TooN::Vector<3, signed char>> packed(ImageRef(6, 1));
    CVD::normalsToSignedBytes(normals, packed, 1, nullptr);
    for (int x = 0; x < 6; ++x)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(packed[ImageRef(x, 0)][i], expected[x]) << inputs[x];
}

TEST(PackedTexelUnpacking, RoundTripsEveryFieldAndTouchesOnlyTheOverlap)
{
    CVD::Image<PackedDGM> dgm(ImageRef(3, 2), PackedDGM{1234, 200, 1, -5, 7});
    // The source is 3 x 2 and this destination 4 x 1, so they share one row of three pixels.
    CVD::Image<unsigned short> depth(ImageRef(4, 1), 9);
    CVD::extractPackedDepth(dgm, depth);
    EXPECT_EQ(depth[ImageRef(2, 0)], 1234);
    EXPECT_EQ(depth[ImageRef(3, 0)], 9);  // outside the overlap

    CVD::Image<TooN::Vector<2, short>> gradient(ImageRef(3, 2));
    CVD::extractPackedGradient(dgm, gradient);
    EXPECT_EQ(gradient[ImageRef(1, 1)][0], -5);
    EXPECT_EQ(gradient[ImageRef(1, 1)][1], 7);

    CVD::Image<TooN::Vector<2, unsigned char>> greyMask(ImageRef(3, 2));
    CVD::extractPackedGreyMask(dgm, greyMask);
    EXPECT_EQ(greyMask[ImageRef(0, 1)][0], 200);
    EXPECT_EQ(greyMask[ImageRef(0, 1)][1], 1);

    CVD::Image<PackedGG> gg(ImageRef(2, 2), PackedGG{1234, 200, -5, 7});
    CVD::Image<unsigned char> grey(ImageRef(2, 2), 0);
    CVD::extractPackedGrey(gg, grey);
    EXPECT_EQ(grey[ImageRef(1, 1)], 200);
    CVD::Image<unsigned short> ggDepth(ImageRef(2, 2), 0);
    // For this texel type the depth overload copies the first field, 1234, which the next test
    // reads under the name grey. The second field, 200, is what extractPackedGrey returns and is
    // called weight there.
    CVD::extractPackedDepth(gg, ggDepth);
    EXPECT_EQ(ggDepth[ImageRef(1, 1)], 1234);

    // The grey value stored into the texels reads back; the rest stays.
    CVD::storeGreyInPackedGG(filledImage<unsigned char>(ImageRef(2, 2), 77), gg);
    EXPECT_EQ(gg[ImageRef(0, 0)], (PackedGG{1234, 77, -5, 7}));
}

// The depth, grey and weight of every texel, whatever its bits (depths past
// 32767, weights with a high byte), on rows of every length around the eight
// texels taken at a time, in views into wider images, against the fields
// read one by one; the grey and weight taken together as taken apart.
TEST(PackedTexelUnpacking, EveryWidthAndEveryBitOfTheFieldsComesBack)
{
    std::uint32_t state = 12345u;
    const auto next = [&] {
        // Unsigned arithmetic wraps modulo 2^32, so the fixed seed gives the same texels on every
        // run. The upper 16 bits are used because the low bits of such a generator repeat after
        // short periods.
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint16_t>(state >> 16);
    };
    // Widths 1 and 7 never fill a group of eight, 8, 16 and 320 divide into whole groups, and 9
    // and 23 leave one and seven texels over.
    for (const int width : {1, 7, 8, 9, 16, 23, 320}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const ImageRef size(width, 3);
        CVD::Image<PackedDGM> dgmWide(ImageRef(width + 5, 3));
        CVD::Image<PackedGG> ggWide(ImageRef(width + 5, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width + 5; ++x) {
                // Braced initialisers are evaluated left to right, so the order of the draws, and
                // with it the test data, is fixed.
                dgmWide[ImageRef(x, y)] = PackedDGM{next(), static_cast<std::uint8_t>(next()),
                                                    static_cast<std::uint8_t>(next()), static_cast<std::int16_t>(next()),
                                                    static_cast<std::int16_t>(next())};
                ggWide[ImageRef(x, y)] = PackedGG{next(), next(), static_cast<std::int16_t>(next()),
                                                  static_cast<std::int16_t>(next())};
            }
        // Views that start one texel in, so that rows are not where a stride of the width puts them.
        const CVD::SubImage<PackedDGM> dgm(dgmWide.data() + 1, size, dgmWide.stride());
        // The view covers columns 1 to width of the wide image, leaving one column before it and
        // four after.
        const CVD::SubImage<PackedGG> gg(ggWide.data() + 1, size, ggWide.stride());
        CVD::Image<unsigned short> depth(size, 0), grey(size, 0);
        CVD::Image<unsigned char> weight(size, 0);
        CVD::extractPackedDepth(dgm, depth);
        CVD::extractPackedDepth(gg, grey);
        CVD::extractPackedGrey(gg, weight);
        CVD::Image<unsigned short> greyTogether(size, 0);
        CVD::Image<unsigned char> weightTogether(size, 0);
        CVD::extractPackedGreyAndWeight(gg, greyTogether, weightTogether);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const ImageRef p(x, y);
                ASSERT_EQ(depth[p], dgm[p].depth) << x << ", " << y;
                ASSERT_EQ(grey[p], gg[p].grey) << x << ", " << y;
                // Only the low byte of the weight survives the narrowing: a weight of 300 comes
                // back as 44.
                ASSERT_EQ(weight[p], static_cast<unsigned char>(gg[p].weight)) << x << ", " << y;
                ASSERT_EQ(greyTogether[p], grey[p]) << x << ", " << y;
                ASSERT_EQ(weightTogether[p], weight[p]) << x << ", " << y;
            }
    }
}

TEST(SampleDepthBilinearStrict, NeedsAllFourPixelsAndStaysInsideTheImage)
{
    CVD::Image<unsigned short> depth(ImageRef(16, 32), 1000);
    EXPECT_FLOAT_EQ(CVD::sampleDepthBilinearStrict(depth, 10.25f, 20.5f), 1000.0f);
    depth[ImageRef(11, 21)] = 0;
    // The sample reads columns 10 and 11 of rows 20 and 21. The hole at (11, 21) has a share of
    // 0.25 * 0.5 = 0.125, and blending it in would give 875, a false depth, so the whole sample
    // becomes 0.
    EXPECT_EQ(CVD::sampleDepthBilinearStrict(depth, 10.25f, 20.5f), 0.0f);
    depth[ImageRef(11, 21)] = 2000;
    // (1000 * 0.75 + 2000 * 0.25) * 0.5 + 1000 * 0.5
    EXPECT_FLOAT_EQ(CVD::sampleDepthBilinearStrict(depth, 10.25f, 20.5f), 1125.0f);
    // Column 15 is the last one, so x = 15.5 lacks its right neighbour. Below, x = -0.5 needs
    // column -1, although a plain cast to int would turn it into 0.
    EXPECT_EQ(CVD::sampleDepthBilinearStrict(depth, 15.5f, 3.0f), 0.0f);
    EXPECT_EQ(CVD::sampleDepthBilinearStrict(depth, -0.5f, 3.0f), 0.0f);
}

TEST(FloatScratchBuffer, ComesClearedFromAStackAllocatorAndGoesBack)
{
    PerThreadStackBufferAllocator allocator;
    CVD::AllocatorBuffer<float> buffer;
    CVD::acquireAllocatorBuffer(buffer, 64, &allocator, 16, -1);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_EQ(buffer.count, 64u);
    EXPECT_EQ(buffer.data[63], 0.0f);
    CVD::releaseAllocatorBuffer(buffer);
    EXPECT_EQ(buffer.data, nullptr);
    // The chunk stays in the allocator after the release, but no buffer is left in it.
    EXPECT_EQ(allocator.chunks().front()->bufferCount(), 0u);

    // A request for zero elements is valid and leaves the buffer empty. The buffer was released
    // before being reused here.
    CVD::acquireAllocatorBuffer(buffer, 0, &allocator, 16, -1);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.count, 0u);
}

TEST(ColourizeDepth, RunsFromRedThroughGreenToBlue)
{
    // The range of 4500 splits into four steps of 1125, which puts yellow at 1625, green at 2750
    // and cyan at 3875. 9000 and 100 clamp to the end colours, while 0 means no depth and stays
    // black instead of clamping to red.
    const auto depth = imageOf<unsigned short>(8, 1, {500, 1625, 2750, 3875, 5000, 9000, 100, 0});
    CVD::Image<CVD::Rgb<unsigned char>> out(ImageRef(8, 1));
    CVD::colourizeDepth(depth, 500, 5000, out);
    const CVD::Rgb<unsigned char> expected[] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255},
                                                {0, 0, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0}};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[ImageRef(x, 0)], expected[x]) << depth[ImageRef(x, 0)];
}

TEST(ShadeColoursByGrey, ScalesBySquareRootOfGreyAndWorksInPlace)
{
    const auto grey = imageOf<unsigned char>(3, 1, {0, 255, 64});
    CVD::Image<CVD::Rgb<unsigned char>> colour(ImageRef(3, 1), CVD::Rgb<unsigned char>(200, 100, 10));
    CVD::shadeColoursByGrey(grey, colour, colour);
    EXPECT_EQ(colour[ImageRef(0, 0)], (CVD::Rgb<unsigned char>(0, 0, 0)));
    EXPECT_EQ(colour[ImageRef(1, 0)], (CVD::Rgb<unsigned char>(200, 100, 10)));
    // sqrt(64 / 255) = 0.50098
    EXPECT_EQ(colour[ImageRef(2, 0)], (CVD::Rgb<unsigned char>(100, 50, 5)));
}

TEST(RotationFromDirection, BuildsTheFrameAroundTheDirection)
{
    TooN::SE3<double> pose;
    // The direction has length 2, so the unit columns expected below also show that it is
    // normalised.
    CVD::rotationFromDirection(pose, TooN::makeVector(0.0f, 0.0f, 2.0f), false);
    const TooN::Matrix<3, 3, double> r = pose.get_rotation().get_matrix();
    const double expected[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};  // columns r, d, s
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r(i, j), expected[i][j], 1e-7) << i << "," << j;
    EXPECT_EQ(TooN::norm(pose.get_translation()), 0.0);

    CVD::rotationFromDirection(pose, TooN::makeVector(0.0f, 0.0f, 1.0f), true);
    // With the flag set the columns are r, s, -d. The sign of d has to change, because r, s, d
    // would be a reflection with determinant -1 and not a rotation.
    EXPECT_NEAR(pose.get_rotation().get_matrix()(1, 1), -1.0, 1e-7);  // s = (0, -1, 0) second
    EXPECT_NEAR(pose.get_rotation().get_matrix()(2, 2), -1.0, 1e-7);  // -d third

    // No frame exists along the x axis: the identity.
    CVD::rotationFromDirection(pose, TooN::makeVector(3.0f, 0.0f, 0.0f), false);
    EXPECT_NEAR(pose.get_rotation().get_matrix()(0, 0), 1.0, 1e-12);
    // The pose still held -1 here from the call before, so a 1 shows that the identity is written
    // and the old rotation is not just left in place.
    EXPECT_NEAR(pose.get_rotation().get_matrix()(1, 1), 1.0, 1e-12);
}

} // namespace
