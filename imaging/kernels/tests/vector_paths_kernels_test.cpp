#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include "imaging/Histograms.h"
#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/IntensityPyramids.h"
#include "imaging/kernels/OcclusionGradients.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/tests/VectorPathSupport.h"

// The grey-pyramid kernels with a vector path give the bytes of their
// portable reference path (see VectorPathSupport.h).

namespace {

using namespace vector_paths;
using striped_tests::Padded;
using CVD::ImageRef;

constexpr unsigned short kGreyKey = 65535;

// Grey levels around the histogram's last bin, the key and full-scale sums.
unsigned short specialGrey(std::mt19937& rng)
{
    switch (rng() % 6) {
    case 0:
        return kGreyKey;
    case 1:
        return static_cast<unsigned short>(250 + rng() % 12);
    case 2:
        return static_cast<unsigned short>(rng());
    default:
        return static_cast<unsigned short>(rng() % 256);
    }
}

const KernelCase kGreyLevels[] = {
    {"HalfSampleMean",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         source.fill(rng, Runs<unsigned short>(specialGrey));
         Padded<unsigned short> destination(s.size, rng);
         CVD::halfSampleMean<unsigned short>(source.view(), destination.view(), 0);
         return destination.bytes();
     }},
    {"EqualiseKeepingKey",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> image(s.size, rng);
         image.fill(rng, Runs<unsigned short>(specialGrey));
         std::int32_t bins[CVD::kHistogramBins];
         CVD::buildDepthHistogram(image.view(), kGreyKey, bins, 1, nullptr);
         CVD::equalizeGreyHistogram(image.view(), bins, &kGreyKey);
         return image.bytes();
     }},
    {"EqualiseEverything",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> image(s.size, rng);
         image.fill(rng, Runs<unsigned short>(specialGrey));
         std::int32_t bins[CVD::kHistogramBins];
         CVD::histogram<unsigned short>(image.view(), bins);
         CVD::equalizeGreyHistogram(image.view(), bins, nullptr);
         return image.bytes();
     }},
};

class GreyLevelPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(GreyLevelPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, GreyLevelPaths, testing::ValuesIn(kGreyLevels), caseName);

// ---- depth edges and occlusion repair ----

// Depth in runs (surfaces, holes, 65535) and its inverse, as the frame
// preparation makes them.
struct DepthAndInverse {
    DepthAndInverse(const Shape& shape, std::mt19937& rng) : depth(shape.size, rng), inverse(shape.size, rng)
    {
        depth.fill(rng, Runs<unsigned short>([](std::mt19937& r) { return specialDepth(r, 0); }));
        CVD::depthToInverseDepth(depth.view(), inverse.view(), 1000.0f, 1, nullptr);
    }

    Padded<unsigned short> depth;
    Padded<float> inverse;
};

const KernelCase kDepthEdges[] = {
    {"InverseDepth",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         return DepthAndInverse(s, rng).inverse.bytes();
     }},
    {"MarkDepthEdges",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         DepthAndInverse input(s, rng);
         Padded<unsigned char> mask(s.size, rng);
         mask.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 3); });
         CVD::markDepthEdges(input.inverse.view(), input.depth.view(), 7, 0.05f, 10, 300, mask.view(), s.parts,
                             s.pool);
         return mask.bytes();
     }},
    {"MarkDepthEdgesLimitsBeyondSteps",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         DepthAndInverse input(s, rng);
         Padded<unsigned char> mask(s.size, rng);
         CVD::markDepthEdges(input.inverse.view(), input.depth.view(), 255, 0.2f, 0xFFFFFFF0u, 0xFFFFFFFFu,
                             mask.view(), 1, nullptr);
         return mask.bytes();
     }},
    // Masked pixels in runs and alone, beside every kind of depth; the
    // output starts with stray marks that the rule must keep or reset.
    {"MarkDepthEdgesMasked",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         DepthAndInverse input(s, rng);
         Padded<unsigned char> invalid(s.size, rng);
         invalid.fill(rng, Runs<unsigned char>([](std::mt19937& r) { return static_cast<unsigned char>(r() % 3); }));
         Padded<unsigned char> out(s.size, rng);
         out.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 3); });
         if (s.size.x >= 2 && s.size.y >= 2)
             CVD::markDepthEdgesMasked(input.inverse.view(), input.depth.view(), invalid.view(), 1, 0.05f, 10, 300,
                                       out.view(), false, s.parts, s.pool);
         return out.bytes();
     }},
    {"MarkDepthEdgesMaskedNoStepLimits",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         DepthAndInverse input(s, rng);
         Padded<unsigned char> invalid(s.size, rng);
         invalid.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 5 == 0 ? 2 : 0); });
         Padded<unsigned char> out(s.size, rng);
         if (s.size.x >= 2 && s.size.y >= 2)
             CVD::markDepthEdgesMasked(input.inverse.view(), input.depth.view(), invalid.view(), 2, 0.0f, 0, 0,
                                       out.view(), false, s.parts, s.pool);
         return out.bytes();
     }},
    {"RepairOcclusionGradients",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         DepthAndInverse input(s, rng);
         Padded<unsigned char> mask(s.size, rng);
         Padded<TooN::Vector<2, unsigned char>> flags(s.size, rng);
         flags.fill(rng, [](std::mt19937& r) {
             return TooN::makeVector<unsigned char>(static_cast<unsigned char>(r() % 4 == 0),
                                                    static_cast<unsigned char>(r() % 4 == 0));
         });
         Padded<TooN::Vector<2, short>> a(s.size, rng);
         Padded<TooN::Vector<2, short>> b(s.size, rng);
         CVD::repairOcclusionGradients(input.depth.view(), input.inverse.view(), 1, 1, mask.view(), flags.view(),
                                       a.view(), b.view());
         return striped_tests::joined({mask.bytes(), flags.bytes(), a.bytes(), b.bytes()});
     }},
};

class DepthEdgePaths : public testing::TestWithParam<KernelCase> {};

TEST_P(DepthEdgePaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, DepthEdgePaths, testing::ValuesIn(kDepthEdges), caseName);

// ---- texel packing ----

// The packing moves eight texels at a time: on random rows of 21 (two steps
// and a remainder) every field of every texel is its own source value.
TEST(TexelPackingRows, EveryFieldOfEveryTexelIsItsSource)
{
    std::mt19937 rng(5);
    const ImageRef size(21, 3);
    Padded<unsigned short> depth(size, rng);
    Padded<TooN::Vector<2, unsigned char>> greyMask(size, rng);
    Padded<TooN::Vector<2, short>> gradients(size, rng);
    Padded<unsigned char> grey(size, rng);
    Padded<CVD::PackedDGM> dgm(size, rng);
    Padded<CVD::PackedGG> gg(size, rng);
    CVD::packDepthGreyMaskGradient(depth.view(), greyMask.view(), gradients.view(), dgm.view(), 1, nullptr);
    CVD::packDepthGreyGradient(depth.view(), gradients.view(), grey.view(), gg.view(), 1, nullptr);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const ImageRef p(x, y);
            const auto& m = greyMask.view()[p];
            const auto& g = gradients.view()[p];
            ASSERT_EQ(dgm.view()[p], (CVD::PackedDGM{depth.view()[p], m[0], m[1], g[0], g[1]})) << x << ", " << y;
            ASSERT_EQ(gg.view()[p], (CVD::PackedGG{depth.view()[p], grey.view()[p], g[0], g[1]})) << x << ", " << y;
        }
}

} // namespace
