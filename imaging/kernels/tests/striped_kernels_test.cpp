/*
 * Checks image kernels by running them on the same input with different part counts and comparing
 * the resulting bytes. A table of named cases holds one function per kernel variant; it seeds a
 * generator from the Run it is given, builds its images, calls the kernel with that run's parts
 * and pool, and returns the bytes of the image written. The parameterised test hands one case at a
 * time to expectStripedEqualsSerial. Because a case rebuilds its images from the seed, no state
 * passes between runs. Two further tests call kernels directly on the shared pool, for a failure
 * inside a stripe and for an image with too few rows.
 */
#include <gtest/gtest.h>

#include <TooN/TooN.h>

#include <cstdint>
#include <random>
#include <stdexcept>

#include "imaging/kernels/DepthEdges.h"
#include "imaging/kernels/DepthOutlierFilter.h"
#include "imaging/kernels/KeyFrameConversions.h"
#include "imaging/kernels/PackedTexels.h"
#include "imaging/kernels/SparseDepthRemoval.h"
#include "imaging/kernels/WeightImages.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "sensors/WeightImageFunction.h"

// Every striped kernel gives, for 1, 2, 4 and 20 parts on a real pool,
// exactly the bytes of its serial run: random images whose views have a stride
// larger than their width and a height that the part counts do not divide,
// with the bytes around the views compared too.

using namespace striped_tests;
using namespace kernel_tests;
using Flags = TooN::Vector<2, unsigned char>;
using Gradient = TooN::Vector<2, short>;

namespace {

// 43 rows leave 1, 3 and 3 rows over for 2, 4 and 20 parts, so stripes cannot all be equally high.
const ImageRef kSize(37, 43);

// Returns a fresh generator, so runs with equal seeds draw the same sequence. The images of a case
// share it, which makes the order of constructions and fills part of the input.
std::mt19937 rngOf(const Run& run)
{
    return std::mt19937(run.seed);
}

// Depth 0 means no measurement and stays 0 instead of becoming infinity; a depth of 2000 gives
// 0.5.
float inverseOf(unsigned short depth)
{
    return depth == 0 ? 0.0f : 1000.0f / depth;
}

// Depth and its inverse, with holes and jumps.
struct DepthPair {
    Padded<unsigned short> depth;
    Padded<float> inverse;
    // The inverse is computed only after depth has been filled, so that both views describe the
    // same surface and have their holes, 0 in both, at the same pixels.
    DepthPair(ImageRef size, std::mt19937& rng) : depth(size, rng), inverse(size, rng)
    {
        depth.fill(rng, randomDepth);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                inverse.view()[ImageRef(x, y)] = inverseOf(depth.view()[ImageRef(x, y)]);
    }
};

// A centred weight function whose value depends on both coordinates.
class RampWeights : public WeightImageFunction {
public:
    explicit RampWeights(ImageRef size) : WeightImageFunction(size) {}
    unsigned char weight(const ImageRef& p, int) const override
    {
        // The sum wraps at 256: pixel (1, 1) gives 20, while (36, 42) gives 252 + 546 = 798 and so
        // 30. Moving by one row changes the value by 13 modulo 256, so a stripe rendered with a
        // wrong row start would show.
        return static_cast<unsigned char>((p.x * 7 + p.y * 13) & 0xFF);
    }
};

std::vector<StripedCase> stripedKernels()
{
    std::vector<StripedCase> cases;
    cases.push_back({"mapIntRangeToBytes", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<int> source(kSize, rng);
                         // Values run from -100 to 299 and so leave the source range 0 to 173 on
                         // both sides. The cast comes before the subtraction because the generator
                         // is unsigned, and a small remainder minus 100 would wrap.
                         source.fill(rng, [](std::mt19937& r) { return static_cast<int>(r() % 400) - 100; });
                         Padded<unsigned char> out(kSize, rng);
                         CVD::mapIntRangeToBytes(source.view(), 0, 173, 0, 255, out.view(), ImageRef(0, 0),
                                                 run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"normalsToSignedBytes", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<TooN::Vector<3, float>> normals(kSize, rng);
                         normals.fill(rng, [](std::mt19937& r) {
                             // Components reach beyond -1 to 1, so the conversion also meets
                             // values no unit normal has.
                             std::uniform_real_distribution<float> u(-1.5f, 1.5f);
                             return TooN::makeVector(u(r), u(r), u(r));
                         });
                         Padded<TooN::Vector<3, signed char>> packed(kSize, rng);
                         CVD::normalsToSignedBytes(normals.view(), packed.view(), run.parts, run.pool);
                         return packed.bytes();
                     }});
    cases.push_back({"depthToInverseDepth", [](const Run& run) {
                         // Only frames above 500000 pixels are striped.
                         const ImageRef large(1001, 503);
                         // 1001 x 503 is 503503 pixels, just above that limit; kSize has only 1591
                         // and would not be striped. The 503 rows again leave 1, 3 and 3 over for
                         // 2, 4 and 20 parts.
                         std::mt19937 rng = rngOf(run);
                         Padded<unsigned short> depth(large, rng);
                         depth.fill(rng, randomDepth);
                         Padded<float> out(large, rng);
                         CVD::depthToInverseDepth(depth.view(), out.view(), 1000.0f, run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"markDepthEdges", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         DepthPair pair(kSize, rng);
                         Padded<unsigned char> mask(kSize, rng);
                         mask.fill(rng, [](std::mt19937&) { return static_cast<unsigned char>(0); });
                         CVD::markDepthEdges(pair.inverse.view(), pair.depth.view(), 1, 0.02f, 25, 400, mask.view(),
                                             run.parts, run.pool);
                         return mask.bytes();
                     }});
    cases.push_back({"packDepthGreyMaskGradient", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         // Nothing is filled here: the kernel reads what the Padded constructors
                         // left in the views.
                         Padded<unsigned short> depth(kSize, rng);
                         Padded<Flags> flags(kSize, rng);
                         Padded<Gradient> gradients(kSize, rng);
                         Padded<PackedDGM> out(kSize, rng);
                         CVD::packDepthGreyMaskGradient(depth.view(), flags.view(), gradients.view(), out.view(),
                                                        run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"packDepthGreyGradient", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<unsigned short> grey(kSize, rng);
                         Padded<Gradient> gradients(kSize, rng);
                         Padded<unsigned char> weights(kSize, rng);
                         Padded<PackedGG> out(kSize, rng);
                         CVD::packDepthGreyGradient(grey.view(), gradients.view(), weights.view(), out.view(),
                                                    run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"mergeFlagComponents", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<Flags> flags(kSize, rng);
                         // Works in place, so the input image is also the result. Building it anew
                         // in each run keeps one run's output from becoming the next one's input.
                         CVD::mergeFlagComponents(flags.view(), run.parts, run.pool);
                         return flags.bytes();
                     }});
    cases.push_back({"renderWeightImage", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<unsigned char> out(kSize, rng);
                         const RampWeights weights(kSize);
                         CVD::renderWeightImage(weights, out.view(), ImageRef(3, 5), run.parts, run.pool);
                         return out.bytes();
                     }});
    // The number in the name keeps the two cases apart. The lambda runs long after this loop has
    // ended, so it must capture type by value.
    for (int type : {0, 1})
        cases.push_back({"removeDepthOutliers" + std::to_string(type), [type](const Run& run) {
                             std::mt19937 rng = rngOf(run);
                             Padded<unsigned short> depth(kSize, rng);
                             depth.fill(rng, randomDepth);
                             // A coarse surface two levels down, with holes.
                             const ImageRef coarse(kSize.x >> 2, kSize.y >> 2);
                             Padded<float> surface(coarse, rng);
                             // The surface holds inverse depths, not depths, with 0 for a hole.
                             surface.fill(rng, [](std::mt19937& r) { return inverseOf(randomDepth(r)); });
                             CVD::removeDepthOutliers(depth.view(), surface.view(), 2, 0.03f,
                                                      static_cast<CVD::DepthBSRemovalType>(type), ImageRef(0, 0),
                                                      run.parts, run.pool, nullptr);
                             return depth.bytes();
                         }});
    // Both functions take the same arguments, so one lambda serves both; grow is captured by value
    // for the same reason as type above.
    for (bool grow : {true, false})
        cases.push_back({grow ? "growKeyRegion4" : "shrinkKeyRegion4", [grow](const Run& run) {
                             std::mt19937 rng = rngOf(run);
                             Padded<unsigned char> source(kSize, rng);
                             source.fill(rng, [](std::mt19937& r) { return r() % 3 == 0 ? 0 : 255; });
                             Padded<unsigned char> destination(kSize, rng);
                             (grow ? CVD::growKeyRegion4 : CVD::shrinkKeyRegion4)(
                                 source.view(), destination.view(), 0, 255, 0, run.parts, run.pool);
                             return destination.bytes();
                         }});
    cases.push_back({"removeDepthByDensity", [](const Run& run) {
                         std::mt19937 rng = rngOf(run);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<unsigned char> opened(kSize, rng);
                         opened.fill(rng, [](std::mt19937& r) { return r() % 2 == 0 ? 0 : 255; });
                         // An odd-sized density image: reads past it clamp.
                         Padded<unsigned char> density(ImageRef(kSize.x >> 2, kSize.y >> 2), rng);
                         // The density image is 9 x 10. Shifting the last pixel (36, 42) right by
                         // 2 gives (9, 10), one past its last column 8 and last row 9. The depth
                         // image is changed in place and returned.
                         CVD::removeDepthByDensity(depth.view(), opened.view(), density.view(), 2, 75, 0, run.parts,
                                                   run.pool);
                         return depth.bytes();
                     }});
    return cases;
}

class StripedKernel : public testing::TestWithParam<StripedCase> {};

TEST_P(StripedKernel, EveryPartCountGivesTheSerialResult)
{
    kernel_tests::expectStripedEqualsSerial(GetParam(), kSize.y);
}

// Registration only stores the cases; the kernels run later, in the test body.
INSTANTIATE_TEST_SUITE_P(Kernels, StripedKernel, testing::ValuesIn(stripedKernels()), caseName);

// A weight function that fails on the first rows, which a worker renders.
class FailingWeights : public WeightImageFunction {
public:
    explicit FailingWeights(ImageRef size) : WeightImageFunction(size) {}
    unsigned char weight(const ImageRef& p, int) const override
    {
        // Only rows 0 and 1 throw. With 43 rows in 4 parts they belong to the first stripe, and
        // the others can finish.
        if (p.y < 2)
            throw std::runtime_error("weight failed");
        return 1;
    }
};

TEST(StripedKernelFailure, AFailureOnAWorkerReachesTheCallerAndThePoolStaysUsable)
{
    // Starts at 0, so a 1 in the last row can only come from a stripe that ran. The stripes write
    // to this local image, hence the call must not leave by exception while any is still running.
    CVD::Image<unsigned char> out(kSize, 0);
    const FailingWeights failing(kSize);
    EXPECT_THROW(CVD::renderWeightImage(failing, out, ImageRef(0, 0), 4, &sharedPool()), std::runtime_error);
    // The stripes that did not fail still ran to the end before the rethrow.
    EXPECT_EQ(out[ImageRef(0, kSize.y - 1)], 1);

    const RampWeights working(kSize);
    CVD::renderWeightImage(working, out, ImageRef(0, 0), 4, &sharedPool());
    // 1 * 7 + 1 * 13 = 20. This pixel lies in the stripe that failed before, so the value shows
    // that the same pool now renders it.
    EXPECT_EQ(out[ImageRef(1, 1)], 20);
}

TEST(StripedKernelFailure, TooFewRowsForThePartsAreRefusedBeforeAnythingIsWritten)
{
    // Three rows cannot give four parts one row each. The mask starts at 7 so that a write of
    // another value is visible.
    CVD::Image<unsigned char> mask(ImageRef(10, 3), 7);
    CVD::Image<unsigned short> depth(ImageRef(10, 3), 0);
    CVD::Image<float> inverse(ImageRef(10, 3), 0.0f);
    expectInternalError(512, [&] {
        CVD::markDepthEdges(inverse, depth, 1, 0.02f, 25, 400, mask, 4, &sharedPool());
    });
    // Looks at the middle row, the only one with a neighbour both above and below.
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(mask[ImageRef(x, 1)], 7);
}

} // namespace
