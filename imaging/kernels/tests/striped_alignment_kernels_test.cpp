#include <gtest/gtest.h>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include <cstring>
#include <random>
#include <vector>

#include "imaging/Stripes.h"
#include "imaging/kernels/AlignmentResiduals.h"
#include "imaging/kernels/OuterProducts.h"
#include "imaging/kernels/ResidualClassification.h"
#include "imaging/kernels/ResidualStatistics.h"
#include "imaging/kernels/WarpValidity.h"
#include "imaging/kernels/tests/KernelTestSupport.h"
#include "sensors/LinearCamera.h"

// Every striped alignment kernel gives, for 1, 2, 4, 16 and 20 parts on a
// real pool, exactly the bytes of its serial run (reductions folded in
// stripe order), and refuses images of unequal sizes before writing.

using namespace striped_tests;
using namespace kernel_tests;
using CVD::FlagPixel;
using Gradient = TooN::Vector<2, short>;

namespace {

const ImageRef kSize(37, 43);
constexpr int kParts[] = {1, 2, 4, 16, 20};

FlagPixel randomFlags(std::mt19937& rng)
{
    return TooN::makeVector<unsigned char>(rng() % 3 == 0, rng() % 4 == 0);
}

short randomResidual(std::mt19937& rng)
{
    return static_cast<short>(static_cast<int>(rng() % 801) - 400);
}

short randomMagnitude(std::mt19937& rng)
{
    return static_cast<short>(rng() % 256);
}

template <typename T>
Bytes bytesOf(const T& value)
{
    const auto* first = reinterpret_cast<const unsigned char*>(&value);
    return Bytes(first, first + sizeof(T));
}

const LinearCamera& camera()
{
    static const LinearCamera model(ImageRef(74, 86), std::vector<float>{80.0f, 80.0f, 36.5f, 42.5f});
    return model;
}

TooN::SIM3<double> smallMotion()
{
    return TooN::SIM3<double>(TooN::SO3<double>(TooN::makeVector(0.02, -0.01, 0.015)),
                              TooN::makeVector(8.0, -5.0, 12.0), 1.01);
}

std::vector<StripedCase> kernels()
{
    std::vector<StripedCase> cases;
    cases.push_back({"markWarpFoldOver", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<TooN::Vector<2, float>> coords(kSize, rng);
                         coords.fill(rng, [](std::mt19937& r) {
                             return TooN::makeVector<float>(r() % 50, r() % 50);
                         });
                         Padded<TooN::Vector<4, float>> jacobian(kSize, rng);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         int folds = -1;
                         CVD::markWarpFoldOver(coords.view(), jacobian.view(), mask.view(), 1, kSize, folds,
                                               ImageRef(0, 0), run.parts, run.pool);
                         return joined({mask.bytes(), jacobian.bytes(), bytesOf(folds)});
                     }});
    cases.push_back({"rejectInconsistentDepth", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<TooN::Vector<3, float>> points(kSize, rng);
                         points.fill(rng, [](std::mt19937& r) {
                             std::uniform_real_distribution<float> u(-0.4f, 0.4f);
                             return TooN::makeVector(u(r), u(r), 1.0f);
                         });
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         CVD::Image<unsigned short> other(ImageRef(50, 60));
                         for (int y = 0; y < 60; ++y)
                             for (int x = 0; x < 50; ++x)
                                 other[ImageRef(x, y)] = randomDepth(rng);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         CVD::rejectInconsistentDepth(points.view(), depth.view(), other, camera(), smallMotion(),
                                                      mask.view(), 20, 10, 1, run.parts, run.pool);
                         return mask.bytes();
                     }});
    cases.push_back({"markDepthAgreement", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<TooN::Vector<2, float>> rays(kSize, rng);
                         rays.fill(rng, [](std::mt19937& r) {
                             std::uniform_real_distribution<float> u(-0.4f, 0.4f);
                             return TooN::makeVector(u(r), u(r));
                         });
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         CVD::Image<unsigned short> other(ImageRef(37, 43));
                         for (int y = 0; y < 43; ++y)
                             for (int x = 0; x < 37; ++x)
                                 other[ImageRef(x, y)] = static_cast<unsigned short>(1000 + rng() % 30);
                         Padded<unsigned char> out(kSize, rng);
                         CVD::markDepthAgreement(rays.view(), depth.view(), smallMotion(), other, 2000, 20.0f, 1,
                                                 camera(), out.view(), run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"depthNormalisedResidual", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<short> residual(kSize, rng);
                         residual.fill(rng, randomResidual);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         Padded<short> out(kSize, rng);
                         CVD::depthNormalisedResidual(depth.view(), residual.view(), mask.view(), out.view(), 1,
                                                      run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"viewpointChangeWeights", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<TooN::Vector<2, float>> rays(kSize, rng);
                         Padded<TooN::Vector<3, float>> points(kSize, rng);
                         std::uniform_real_distribution<float> u(-0.5f, 0.5f);
                         rays.fill(rng, [&u](std::mt19937& r) { return TooN::makeVector(u(r), u(r)); });
                         points.fill(rng, [&u](std::mt19937& r) { return TooN::makeVector(u(r), u(r), 0.001f); });
                         Padded<float> weights(kSize, rng);
                         CVD::viewpointChangeWeights(mask.view(), depth.view(), rays.view(), points.view(),
                                                     smallMotion(), 1, weights.view(), run.parts, run.pool);
                         return weights.bytes();
                     }});
    cases.push_back({"countOcclusions", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<short> normalised(kSize, rng), residual(kSize, rng);
                         normalised.fill(rng, randomMagnitude);
                         residual.fill(rng, randomResidual);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         CVD::CountOcclusionsConfig config{40, 1, true, true, false, false, 0.0f, 0.0f};
                         int plain = -1;
                         CVD::countOcclusions(normalised.view(), residual.view(), depth.view(), mask.view(), config,
                                              plain, run.parts, run.pool);
                         return bytesOf(plain);
                     }});
    cases.push_back({"weightedResidualLevel", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<Gradient> gradients(kSize, rng);
                         gradients.fill(rng, [](std::mt19937& r) {
                             return TooN::makeVector<short>(static_cast<short>(r() % 61) - 30,
                                                            static_cast<short>(r() % 61) - 30);
                         });
                         Padded<short> residual(kSize, rng);
                         residual.fill(rng, randomResidual);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         CVD::Image<unsigned char> blocks(ImageRef(10, 11));
                         for (int y = 0; y < 11; ++y)
                             for (int x = 0; x < 10; ++x)
                                 blocks[ImageRef(x, y)] = rng() % 5 == 0;
                         Padded<short> out(kSize, rng);
                         CVD::weightedResidualLevel(depth.view(), gradients.view(), residual.view(), mask.view(),
                                                    out.view(), 1, 500.0f, 400, &blocks, 2, ImageRef(0, 0), run.parts,
                                                    run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"depthScaledResidual", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         Padded<short> residual(kSize, rng);
                         residual.fill(rng, randomResidual);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         CVD::Image<unsigned char> blocks(ImageRef(10, 11));
                         for (int y = 0; y < 11; ++y)
                             for (int x = 0; x < 10; ++x)
                                 blocks[ImageRef(x, y)] = rng() % 5 == 0;
                         Padded<short> out(kSize, rng);
                         CVD::depthScaledResidual(depth.view(), residual.view(), mask.view(), out.view(), 1, 500,
                                                  &blocks, 2, ImageRef(0, 0), run.parts, run.pool);
                         return out.bytes();
                     }});
    cases.push_back({"robustOffsetSums", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<short> signedR(kSize, rng), absR(kSize, rng);
                         signedR.fill(rng, randomResidual);
                         for (int y = 0; y < kSize.y; ++y)
                             for (int x = 0; x < kSize.x; ++x)
                                 absR.view()[ImageRef(x, y)] =
                                     static_cast<short>(std::abs(signedR.view()[ImageRef(x, y)]) % 256);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         Padded<unsigned char> mask2(kSize, rng);
                         mask2.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 4 == 0); });
                         double sumW = 0, sumWR = 0;
                         CVD::robustOffsetSums(signedR.view(), absR.view(), mask.view(), mask2.view(), 1, 32767,
                                               40.0f, sumW, sumWR, run.parts, run.pool);
                         // Sums of stripes in stripe order: equal up to the
                         // rounding of the double additions.
                         const float rounded[2] = {static_cast<float>(sumW), static_cast<float>(sumWR)};
                         return bytesOf(rounded);
                     }});
    cases.push_back({"classifyResidualPixels", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<short> magnitude(kSize, rng), residual(kSize, rng);
                         magnitude.fill(rng, randomMagnitude);
                         residual.fill(rng, randomResidual);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         int count = -1;
                         CVD::classifyResidualPixels(magnitude.view(), residual.view(), mask.view(), 100, 1, true,
                                                     false, count, run.parts, run.pool);
                         return joined({mask.bytes(), bytesOf(count)});
                     }});
    cases.push_back({"countNegativeOutliers", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<short> magnitude(kSize, rng), residual(kSize, rng);
                         magnitude.fill(rng, randomMagnitude);
                         residual.fill(rng, randomResidual);
                         Padded<FlagPixel> mask(kSize, rng);
                         mask.fill(rng, randomFlags);
                         Padded<unsigned char> keys(kSize, rng), counts(kSize, rng);
                         keys.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 3 != 0); });
                         CVD::Image<unsigned char> blocks(ImageRef(19, 22));
                         for (int y = 0; y < 22; ++y)
                             for (int x = 0; x < 19; ++x)
                                 blocks[ImageRef(x, y)] = rng() % 6 == 0;
                         CVD::countNegativeOutliers(magnitude.view(), residual.view(), mask.view(), keys.view(),
                                                    counts.view(), 60, 1, &blocks, 1, ImageRef(0, 0), run.parts,
                                                    run.pool);
                         return counts.bytes();
                     }});
    cases.push_back({"unflaggedBoundingBox", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<TooN::Vector<2, unsigned int>> coordinates(kSize, rng);
                         coordinates.fill(rng, [](std::mt19937& r) {
                             return TooN::makeVector(0u, r() % 40 == 0 ? 0u : 1u);
                         });
                         CVD::Aabb2dInt box;
                         CVD::unflaggedBoundingBox(coordinates.view(), 1, box, ImageRef(0, 0), run.parts, run.pool);
                         return bytesOf(box);
                     }});
    cases.push_back({"applyDepthOffsetField", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         CVD::Image<float> offsets(ImageRef(19, 22));
                         CVD::Image<unsigned char> cellMask(offsets.size());
                         for (int y = 0; y < 22; ++y)
                             for (int x = 0; x < 19; ++x) {
                                 offsets[ImageRef(x, y)] = static_cast<float>(static_cast<int>(rng() % 41) - 20);
                                 cellMask[ImageRef(x, y)] = rng() % 7 == 0;
                             }
                         Padded<unsigned short> depth(kSize, rng);
                         depth.fill(rng, randomDepth);
                         CVD::applyDepthOffsetField(offsets, cellMask, 1, 1, depth.view(), run.parts, run.pool,
                                                    ImageRef(0, 0));
                         return depth.bytes();
                     }});
    cases.push_back({"markExceedingBytes", [](const Run& run) {
                         std::mt19937 rng(run.seed);
                         Padded<unsigned char> first(kSize, rng), second(kSize, rng), out(kSize, rng);
                         first.fill(rng, [](std::mt19937& r) { return static_cast<unsigned char>(r() % 4); });
                         CVD::markExceedingBytes(first.view(), second.view(), out.view(), 3, run.parts, run.pool);
                         return out.bytes();
                     }});
    return cases;
}

class StripedAlignmentKernels : public testing::TestWithParam<StripedCase> {};

TEST_P(StripedAlignmentKernels, EveryPartCountGivesTheSerialBytes)
{
    const StripedCase& kernel = GetParam();
    for (unsigned seed : {1u, 2u, 3u}) {
        const Bytes serial = kernel.run(striped_tests::Run{1, nullptr, seed});
        for (int parts : kParts)
            EXPECT_TRUE(kernel.run(striped_tests::Run{static_cast<std::uint8_t>(parts), &sharedPool(), seed}) == serial)
                << kernel.name << ": " << parts << " parts, seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, StripedAlignmentKernels, testing::ValuesIn(kernels()), caseName);

TEST(StripedAlignmentKernels, OuterProductsMatchTheSerialSumUpToRounding)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const ImageRef size(31, 29);
    const int stride = size.x * 8 + 5;
    std::vector<float> first(static_cast<std::size_t>(stride * size.y)), second(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        first[i] = u(rng);
        second[i] = u(rng);
    }
    for (CVD::PoseAlignDof dof : {CVD::kPoseAlignDof3, CVD::kPoseAlignDof6, CVD::kPoseAlignDof7}) {
        TooN::Matrix<7, 7, double> serial, striped;
        CVD::accumulateOuterProducts(first.data(), second.data(), size, stride, serial, dof, 1, nullptr);
        for (int parts : kParts) {
            CVD::accumulateOuterProducts(first.data(), second.data(), size, stride, striped, dof,
                                         static_cast<unsigned char>(parts), &sharedPool());
            EXPECT_LT(TooN::norm_fro(striped - serial), 1e-9) << dof << " " << parts;
        }
        EXPECT_GT(TooN::norm_fro(serial), 1.0);
    }
    TooN::Matrix<7, 7, double> result = TooN::Ones;
    expectInternalError(CVD::stripe_lines::kFewerRowsThanStripes, [&] {
        CVD::accumulateOuterProducts(first.data(), second.data(), ImageRef(31, 5), stride, result,
                                     CVD::kPoseAlignDof6, 8, &sharedPool());
    });
    EXPECT_EQ(TooN::norm_fro(result), 0.0) << "the result is cleared before the refusal";
}

TEST(StripedAlignmentKernels, UnequalSizesAreRefusedBeforeAnyWrite)
{
    const ImageRef size(8, 6), other(8, 5);
    CVD::Image<unsigned short> depth(size, 1000), shortDepth(other, 1000);
    CVD::Image<short> residual(size, 10), out(size, -9), shortResidual(other, 10);
    CVD::Image<FlagPixel> mask(size, TooN::makeVector<unsigned char>(0, 0));
    CVD::Image<TooN::Vector<2, float>> coords(other);
    CVD::Image<TooN::Vector<4, float>> jacobian(size);
    ThreadPool& pool = sharedPool();
    using namespace CVD;
    expectInternalError(alignment_residual_lines::kNormalisedSizes,
                        [&] { depthNormalisedResidual(shortDepth, residual, mask, out, 1, 2, &pool); });
    expectInternalError(alignment_residual_lines::kDepthScaledSizes, [&] {
        depthScaledResidual(depth, shortResidual, mask, out, 1, 500, nullptr, 0, ImageRef(0, 0), 2, &pool);
    });
    int count = 0;
    expectInternalError(warp_validity_lines::kFoldOverSizes, [&] {
        markWarpFoldOver(coords, jacobian, mask, 1, size, count, ImageRef(0, 0), 2, &pool);
    });
    expectInternalError(residual_classification_lines::kClassifySizes, [&] {
        classifyResidualPixels(shortResidual, residual, mask, 1, 1, false, false, count, 2, &pool);
    });
    double sumW = 0, sumWR = 0;
    CVD::Image<unsigned char> mask2(other, 0);
    expectInternalError(residual_statistics_lines::kOffsetSumSizes, [&] {
        robustOffsetSums(residual, residual, mask, mask2, 1, 32767, 10.0f, sumW, sumWR, 2, &pool);
    });
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            ASSERT_EQ(out[ImageRef(x, y)], -9);
            ASSERT_EQ(mask[ImageRef(x, y)][1], 0);
        }
}

} // namespace
