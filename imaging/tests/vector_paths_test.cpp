#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

#include <TooN/TooN.h>

#include "imaging/BoxFilter.h"
#include "imaging/ColourConversions.h"
#include "imaging/ColourResampling.h"
#include "imaging/CpuDispatch.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/FormatConversions.h"
#include "imaging/HalfSampling.h"
#include "imaging/Histograms.h"
#include "imaging/ImageGradients.h"
#include "imaging/tests/VectorPathSupport.h"

// Every kernel with a vector path gives the bytes of its portable reference
// path (see VectorPathSupport.h), and the dispatch can be forced back onto
// the reference.

namespace {

using namespace vector_paths;
using striped_tests::Padded;
using CVD::ImageRef;
using CVD::SubImage;
using Rgb8 = CVD::Rgb<unsigned char>;
using Bgrx8 = CVD::Bgrx<unsigned char>;

const Rgb8 kKey = CVD::kNoColourKey;

TEST(CpuDispatch, ForcedPortableIsTheActivePathUntilTheLimitIsLifted)
{
    const CVD::simd::Path before = CVD::simd::activePath();
    {
        const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
        EXPECT_EQ(CVD::simd::activePath(), CVD::simd::Path::kPortable);
        EXPECT_FALSE(CVD::simd::useAvx2());
        EXPECT_FALSE(CVD::simd::useSse41());
    }
    EXPECT_EQ(CVD::simd::activePath(), before);
    const CVD::simd::ScopedPathLimit best(CVD::simd::Path::kAvx2);
    EXPECT_EQ(CVD::simd::activePath(), CVD::simd::supportedPath());
}

// Each supported path can be forced on its own: an SSE4.1 limit on an AVX2
// processor keeps the kernels off their AVX2 paths.
TEST(CpuDispatch, EachSupportedPathCanBeForced)
{
    const std::vector<CVD::simd::Path> paths = CVD::simd::supportedPaths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), CVD::simd::Path::kPortable);
    EXPECT_EQ(paths.back(), CVD::simd::supportedPath());
    for (const CVD::simd::Path path : paths) {
        const CVD::simd::ScopedPathLimit limit(path);
        EXPECT_EQ(CVD::simd::activePath(), path) << CVD::simd::pathName(path);
        EXPECT_EQ(CVD::simd::useAvx2(), path == CVD::simd::Path::kAvx2);
        EXPECT_EQ(CVD::simd::useSse41(), path == CVD::simd::Path::kSse41);
    }
}

// ---- colour conversions ----

Padded<Rgb8> colourSource(const Shape& shape, std::mt19937& rng)
{
    Padded<Rgb8> source(shape.size, rng);
    source.fill(rng, Runs<Rgb8>([](std::mt19937& r) { return specialColour(r, kKey); }));
    return source;
}

template <typename D, typename Convert>
Bytes colourToGrey(const Shape& shape, Convert convert)
{
    std::mt19937 rng(shape.seed);
    Padded<Rgb8> source = colourSource(shape, rng);
    Padded<D> destination(shape.size, rng);
    convert(source.view(), destination.view(), shape);
    return destination.bytes();
}

const KernelCase kColourConversions[] = {
    {"RgbToGrey",
     [](const Shape& s) {
         return colourToGrey<unsigned char>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToGrey(in, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToU16WithKey",
     [](const Shape& s) {
         return colourToGrey<unsigned short>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToU16WithKey(in, kKey, 65535, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToLuminance",
     [](const Shape& s) {
         return colourToGrey<unsigned char>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToLuminance(in, out, sh.parts, sh.pool);
         });
     }},
    {"RgbToLuminanceWithKey",
     [](const Shape& s) {
         return colourToGrey<unsigned short>(s, [](auto& in, auto& out, const Shape& sh) {
             CVD::convertRgbToLuminanceWithKey(in, kKey, 65535, out, sh.parts, sh.pool);
         });
     }},
    {"BgrxToLuminance",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<Bgrx8> source(s.size, rng); // random bytes: every channel value, any fourth byte
         Padded<unsigned short> destination(s.size, rng);
         CVD::convertBgrxToLuminance(source.view(), destination.view(), s.parts, s.pool);
         return destination.bytes();
     }},
    {"Nv21ToRgb",
     [](const Shape& s) {
         // Luma rows 2 h, then h chroma rows of V, U pairs; random bytes.
         std::mt19937 rng(s.seed);
         Padded<unsigned char> source(ImageRef(2 * s.size.x, 3 * s.size.y), rng);
         Padded<Rgb8> destination(ImageRef(2 * s.size.x, 2 * s.size.y), rng);
         CVD::convertNv21ToRgb(source.view(), destination.view(), ImageRef(), s.parts, s.pool);
         return destination.bytes();
     }},
    {"Yuv422ToRgb",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<CVD::Yuv422Xn> source(s.size, rng); // random bytes: every luma and chroma
         Padded<Rgb8> destination(ImageRef(2 * s.size.x, s.size.y), rng);
         CVD::convertYuv422ToRgb(source.view(), destination.view(), s.parts, s.pool);
         return destination.bytes();
     }},
};

class ColourConversionPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(ColourConversionPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

// The vector NV21 conversion regroups the fixed-point sums into 16 bits;
// every luma, U and V byte together, both rows of each chroma row.
TEST(Nv21Paths, EveryByteTripleMatchesThePortablePath)
{
    // Chroma row r holds V = r / 64 and U = pair index; its two luma rows
    // hold the luma values 4 (r % 64) .. 4 (r % 64) + 3 in each pair's 2 x 2.
    const int width = 512;
    const int rows = 2 * 256 * 64;
    CVD::Image<unsigned char> frame(ImageRef(width, rows + rows / 2));
    for (int r = 0; r < rows / 2; ++r) {
        const int lumaBase = 4 * (r % 64);
        for (int x = 0; x < width; ++x) {
            frame[ImageRef(x, 2 * r)] = static_cast<unsigned char>(lumaBase + x % 2);
            frame[ImageRef(x, 2 * r + 1)] = static_cast<unsigned char>(lumaBase + 2 + x % 2);
            frame[ImageRef(x, rows + r)] = static_cast<unsigned char>(x % 2 == 0 ? r / 64 : x / 2);
        }
    }
    CVD::Image<Rgb8> reference(ImageRef(width, rows));
    {
        const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
        CVD::convertNv21ToRgb(frame, reference, ImageRef(), 1, nullptr);
    }
    for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
        const CVD::simd::ScopedPathLimit limit(path);
        CVD::Image<Rgb8> colour(ImageRef(width, rows));
        CVD::convertNv21ToRgb(frame, colour, ImageRef(), 1, nullptr);
        EXPECT_EQ(std::memcmp(reference.data(), colour.data(), sizeof(Rgb8) * width * rows), 0) << CVD::simd::pathName(path);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColourConversionPaths, testing::ValuesIn(kColourConversions), caseName);

// The float luminance on every one of the 2^24 colours, one row per (red,
// green) pair, each path against the reference: the vector rows leave out
// the limits to 0..255, which must never change a result.
TEST(ColourConversionPaths, LuminanceOfEveryColourEqualsPortable)
{
    const std::vector<CVD::simd::Path> paths = CVD::simd::supportedPaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "this processor runs the portable path only";
    CVD::Image<Rgb8> colours(ImageRef(256, 256 * 256));
    for (int y = 0; y < 256 * 256; ++y)
        for (int blue = 0; blue < 256; ++blue)
            colours[ImageRef(blue, y)] = Rgb8(static_cast<unsigned char>(y >> 8), static_cast<unsigned char>(y & 0xFF),
                                              static_cast<unsigned char>(blue));
    const auto convert = [&colours](auto& grey, auto& keyed) {
        CVD::convertRgbToLuminance(colours, grey, 1, nullptr);
        CVD::convertRgbToLuminanceWithKey(colours, kKey, 65535, keyed, 1, nullptr);
    };
    CVD::Image<unsigned char> reference(colours.size());
    CVD::Image<unsigned short> keyedReference(colours.size());
    {
        const CVD::simd::ScopedPathLimit portable(CVD::simd::Path::kPortable);
        convert(reference, keyedReference);
    }
    for (std::size_t p = 1; p < paths.size(); ++p) {
        const CVD::simd::ScopedPathLimit limit(paths[p]);
        CVD::Image<unsigned char> grey(colours.size());
        CVD::Image<unsigned short> keyed(colours.size());
        convert(grey, keyed);
        EXPECT_EQ(std::memcmp(grey.data(), reference.data(), static_cast<std::size_t>(256) * 256 * 256), 0)
            << CVD::simd::pathName(paths[p]);
        EXPECT_EQ(std::memcmp(keyed.data(), keyedReference.data(), sizeof(unsigned short) * 256 * 256 * 256),
                  0)
            << CVD::simd::pathName(paths[p]);
    }
}

// ---- bilinear colour resizing ----

// Destination = max(2, size), source = max(2, size * numerator / denominator
// + 1): reductions and enlargements of uneven ratios. Stripes get two rows
// each or the run is serial.
template <typename T = Rgb8>
Bytes resizedColour(const Shape& shape, int numerator, int denominator)
{
    auto scaled = [&](int n) { return std::max(2, n * numerator / denominator + 1); };
    const ImageRef to(std::max(2, shape.size.x), std::max(2, shape.size.y));
    const ImageRef from(scaled(to.x), scaled(to.y));
    std::mt19937 rng(shape.seed);
    Padded<T> source(from, rng);
    if constexpr (std::is_same_v<T, Rgb8>)
        source.fill(rng, Runs<Rgb8>([](std::mt19937& r) { return specialColour(r, kKey); }));
    Padded<T> destination(to, rng);
    const bool striped = shape.parts > 1 && to.y / shape.parts >= 2;
    CVD::resizeBilinear<T>(source.view(), destination.view(), 0, 0.0, striped ? shape.parts : 1,
                           striped ? shape.pool : nullptr);
    return destination.bytes();
}

// Grey sources are random bytes.
const KernelCase kColourResizing[] = {
    {"FourThirdsDown", [](const Shape& s) { return resizedColour(s, 4, 3); }},
    {"ThreeAndAHalfDown", [](const Shape& s) { return resizedColour(s, 7, 2); }},
    {"EightFifthsDown", [](const Shape& s) { return resizedColour(s, 8, 5); }},
    {"FiveThirdsUp", [](const Shape& s) { return resizedColour(s, 3, 5); }},
    {"SameSize", [](const Shape& s) { return resizedColour(s, 1, 1); }},
    {"GreyFourThirdsDown", [](const Shape& s) { return resizedColour<unsigned char>(s, 4, 3); }},
    {"GreyThreeAndAHalfDown", [](const Shape& s) { return resizedColour<unsigned char>(s, 7, 2); }},
    {"GreyFiveThirdsUp", [](const Shape& s) { return resizedColour<unsigned char>(s, 3, 5); }},
    {"GreySameSize", [](const Shape& s) { return resizedColour<unsigned char>(s, 1, 1); }},
};

class ColourResizingPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(ColourResizingPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColourResizingPaths, testing::ValuesIn(kColourResizing), caseName);

// ---- box halving of byte images ----

// A source of twice the destination's size plus an odd column and row, of
// random bytes (every channel value, any fourth byte), halved from the
// second block row and column on.
template <typename S, typename D, typename Halve>
Bytes boxHalved(const Shape& shape, Halve halve)
{
    std::mt19937 rng(shape.seed);
    Padded<S> source(ImageRef(2 * shape.size.x + 3, 2 * shape.size.y + 3), rng);
    Padded<D> destination(shape.size, rng);
    const bool striped = shape.parts > 1 && shape.size.y >= shape.parts;
    halve(source.view(), destination.view(), striped ? shape.parts : 1, striped ? shape.pool : nullptr);
    return destination.bytes();
}

const KernelCase kBoxHalving[] = {
    {"Grey",
     [](const Shape& s) {
         return boxHalved<unsigned char, unsigned char>(s, [](auto& in, auto& out, std::uint8_t parts, ThreadPool* pool) {
             CVD::halfSample<unsigned char>(in, out, ImageRef(1, 1), parts, pool);
         });
     }},
    {"Rgb",
     [](const Shape& s) {
         return boxHalved<Rgb8, Rgb8>(s, [](auto& in, auto& out, std::uint8_t parts, ThreadPool* pool) {
             CVD::halfSample<Rgb8>(in, out, ImageRef(1, 1), parts, pool);
         });
     }},
    {"Rgba",
     [](const Shape& s) {
         using Rgba8 = CVD::Rgba<unsigned char>;
         return boxHalved<Rgba8, Rgba8>(s, [](auto& in, auto& out, std::uint8_t parts, ThreadPool* pool) {
             CVD::halfSample<Rgba8>(in, out, ImageRef(1, 1), parts, pool);
         });
     }},
    {"BgrxToRgb",
     [](const Shape& s) {
         return boxHalved<Bgrx8, Rgb8>(s, [](auto& in, auto& out, std::uint8_t parts, ThreadPool* pool) {
             CVD::halfSampleBgrxToRgb(in, out, ImageRef(1, 1), parts, pool);
         });
     }},
};

class BoxHalvingPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(BoxHalvingPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, BoxHalvingPaths, testing::ValuesIn(kBoxHalving), caseName);

// ---- depth halving, range clamping, hole filling and histogram ----

// A source of twice the destination's size plus an odd column and row.
Padded<unsigned short> depthSource(const Shape& shape, std::mt19937& rng, unsigned short invalid)
{
    Padded<unsigned short> source(ImageRef(2 * shape.size.x + 1, 2 * shape.size.y + 1), rng);
    source.fill(rng, Runs<unsigned short>([invalid](std::mt19937& r) { return specialDepth(r, invalid); }));
    return source;
}

template <typename Halve>
Bytes halvedDepth(const Shape& shape, unsigned short invalid, Halve halve)
{
    std::mt19937 rng(shape.seed);
    Padded<unsigned short> source = depthSource(shape, rng, invalid);
    Padded<unsigned short> destination(shape.size, rng);
    halve(source.view(), destination.view(), shape);
    return destination.bytes();
}

const KernelCase kDepthKernels[] = {
    {"PlainInvalidZero",
     [](const Shape& s) {
         return halvedDepth(s, 0, [](auto& in, auto& out, const Shape& sh) {
             CVD::halfSampleDepthParallel(in, 0, 10000, out, 0, sh.parts, sh.pool);
         });
     }},
    {"PlainInvalidFFFFNoLimit",
     [](const Shape& s) {
         return halvedDepth(s, 65535, [](auto& in, auto& out, const Shape& sh) {
             CVD::halfSampleDepthParallel(in, 65535, 65535, out, 0, sh.parts, sh.pool);
         });
     }},
    {"ClampedInvalidZero",
     [](const Shape& s) {
         return halvedDepth(s, 0, [](auto& in, auto& out, const Shape& sh) {
             const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f, 25.0f, 150.0f};
             CVD::halfSampleDiscontinuityClamped(in, params, 0, out, ImageRef(), sh.parts, sh.pool);
         });
     }},
    {"ClampedSurfacesAndHoles",
     [](const Shape& s) {
         // Runs of a near surface, a far one beyond 2^15, holes and depths
         // just above 0 (holes beside them are small steps), with a little
         // noise and now and then a step at either threshold: groups of
         // plain blocks, groups with holes and groups needing the float test
         // or a partial mean, side by side.
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         Runs<unsigned short> surfaces([](std::mt19937& r) -> unsigned short {
             const unsigned kind = r() % 20;
             return kind < 9 ? 1200 : kind < 15 ? 40000 : kind < 18 ? 0 : 12;
         });
         source.fill(rng, [&surfaces](std::mt19937& r) -> unsigned short {
             const unsigned short surface = surfaces(r);
             if (surface == 0)
                 return 0;
             static constexpr unsigned short kSteps[] = {24, 25, 26, 149, 150, 151};
             return static_cast<unsigned short>(surface + (r() % 256 == 0 ? kSteps[r() % 6] : r() % 4));
         });
         Padded<unsigned short> destination(s.size, rng);
         const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f, 25.0f, 150.0f};
         CVD::halfSampleDiscontinuityClamped(source.view(), params, 0, destination.view(), ImageRef(), s.parts,
                                             s.pool);
         return destination.bytes();
     }},
    {"ClampedRampsAroundTheThresholds",
     [](const Shape& s) {
         // Blocks rising by dx to the right and dy downwards, or falling so:
         // their largest step is the larger of the two, their range the sum,
         // so ramps near the thresholds have a range beyond them (and where
         // dx and dy differ the mean is not the median). In runs of equal
         // blocks whole groups share a ramp, with now and then a hole.
         struct Ramp {
             int dx, dy;
         };
         static constexpr Ramp kRamps[] = {{12, 12},  {12, 13},  {24, 0},   {24, 12},   {25, 0},    {13, 25},  {75, 75},
                                           {100, 150}, {140, 150}, {150, 0}, {150, 150}, {150, 151}, {151, 140}};
         static constexpr unsigned short kBases[] = {1200, 40000, 30};
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         source.fill(rng, [](std::mt19937& r) { return striped_tests::randomDepth(r); });
         SubImage<unsigned short>& v = source.view();
         Ramp ramp{};
         unsigned short base = 0;
         bool falling = false;
         int left = 0;
         for (int by = 0; by < s.size.y; ++by)
             for (int bx = 0; bx < s.size.x; ++bx) {
                 if (left-- == 0) {
                     ramp = kRamps[rng() % std::size(kRamps)];
                     base = kBases[rng() % std::size(kBases)];
                     falling = rng() % 2 == 0;
                     left = static_cast<int>(rng() % 40);
                 }
                 for (int i = 0; i < 4; ++i) {
                     const int dx = i % 2, dy = i / 2;
                     const int rise = dx * ramp.dx + dy * ramp.dy;
                     const int depth = falling ? base + ramp.dx + ramp.dy - rise : base + rise;
                     v[ImageRef(2 * bx + dx, 2 * by + dy)] =
                         rng() % 64 == 0 ? 0 : static_cast<unsigned short>(depth);
                 }
             }
         Padded<unsigned short> destination(s.size, rng);
         const CVD::ClampedDiscontinuityParams params{1000.0f, 0.02f, 25.0f, 150.0f};
         CVD::halfSampleDiscontinuityClamped(source.view(), params, 0, destination.view(), ImageRef(), s.parts,
                                             s.pool);
         return destination.bytes();
     }},
    {"ClampedInvalidFFFFWithOffset",
     [](const Shape& s) {
         return halvedDepth(s, 65535, [](auto& in, auto& out, const Shape& sh) {
             // Blocks from the second column and row of blocks on.
             SubImage<unsigned short> part = out.sub_image(ImageRef(0, 0), ImageRef(std::max(0, out.size().x - 1),
                                                                                      std::max(0, out.size().y - 1)));
             const CVD::ClampedDiscontinuityParams params{1000.0f, 0.005f, 3.0f, 400.0f};
             const auto parts = static_cast<std::uint8_t>(std::clamp<int>(part.size().y, 1, sh.parts));
             CVD::halfSampleDiscontinuityClamped(in, params, 65535, part, ImageRef(1, 1), parts,
                                                 parts > 1 ? sh.pool : nullptr);
         });
     }},
    {"ClampedThresholdsAtTheLimits",
     [](const Shape& s) {
         // No jump small, every jump large; then every block small, no jump large.
         std::vector<unsigned char> bytes;
         for (const CVD::ClampedDiscontinuityParams params :
              {CVD::ClampedDiscontinuityParams{1000.0f, 0.01f, 0.0f, -5.0f},
               CVD::ClampedDiscontinuityParams{1000.0f, 0.01f, 70000.0f, 100000.0f},
               CVD::ClampedDiscontinuityParams{1000.0f, 0.01f, 1.0f, 65535.0f}}) {
             const Bytes run =
                 halvedDepth(s, 0, [&params](auto& in, auto& out, const Shape& sh) {
                     CVD::halfSampleDiscontinuityClamped(in, params, 0, out, ImageRef(), sh.parts, sh.pool);
                 });
             bytes.insert(bytes.end(), run.begin(), run.end());
         }
         return bytes;
     }},
    {"ClampedRangeInPlace",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> image = depthSource(s, rng, 0);
         CVD::clampDepthRange(4000, 300, image.view(), s.parts, s.pool);
         return image.bytes();
     }},
    {"ClampedRangeCopyWithoutUpperLimit",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source = depthSource(s, rng, 65535);
         Padded<unsigned short> destination(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         CVD::clampDepthRangeCopy(source.view(), 0, 1001, destination.view(), s.parts, s.pool);
         return destination.bytes();
     }},
    {"HoleFilling",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source = depthSource(s, rng, 0);
         Padded<unsigned short> destination(ImageRef(2 * s.size.x + 1, 2 * s.size.y + 1), rng);
         CVD::fillDepthHoles3x3(source.view(), 0, 1300, destination.view());
         return destination.bytes();
     }},
    {"SerialInvalidZero",
     [](const Shape& s) {
         return halvedDepth(s, 0, [](auto& in, auto& out, const Shape&) { CVD::halfSampleDepth(in, 0, 1200, out); });
     }},
    {"NonZeroCount",
     [](const Shape& s) {
         // Long runs of zeros (holes) among the special depths.
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source = depthSource(s, rng, 0);
         const std::int32_t count = CVD::countNonZero<unsigned short>(source.view());
         const auto* bytes = reinterpret_cast<const unsigned char*>(&count);
         return Bytes(bytes, bytes + sizeof count);
     }},
    {"HistogramWithoutKeyFFFF",
     [](const Shape& s) {
         std::mt19937 rng(s.seed);
         Padded<unsigned short> source = depthSource(s, rng, 65535);
         std::int32_t bins[CVD::kHistogramBins];
         CVD::buildDepthHistogram(source.view(), 65535, bins, s.parts, s.pool);
         const auto* bytes = reinterpret_cast<const unsigned char*>(bins);
         return Bytes(bytes, bytes + sizeof bins);
     }},
};

class DepthKernelPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(DepthKernelPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, DepthKernelPaths, testing::ValuesIn(kDepthKernels), caseName);

// ---- box filter ----

// Float depth with holes, far values, small fractions and negative values;
// the window and edge modes of each case. Serial only.
float boxSample(std::mt19937& r)
{
    switch (r() % 5) {
    case 0:
        return 0.0f;
    case 1:
        return 65535.0f;
    case 2:
        return -static_cast<float>(r() % 1000) / 7.0f;
    default:
        return 1000.0f + static_cast<float>(r() % 50) / 3.0f;
    }
}

// Ints of every size, sums that wrap included.
int boxSample(std::mt19937& r, int)
{
    return r() % 3 == 0 ? static_cast<int>(r()) : static_cast<int>(r() % 2000) - 1000;
}

template <typename T>
Bytes boxFiltered(const Shape& shape, int window, bool replicate, bool normalise)
{
    std::mt19937 rng(shape.seed);
    Padded<T> image(shape.size, rng);
    image.fill(rng, Runs<T>([](std::mt19937& r) {
                   if constexpr (std::is_same_v<T, int>)
                       return boxSample(r, 0);
                   else if constexpr (std::is_same_v<T, float>)
                       return boxSample(r);
                   else if constexpr (std::is_same_v<T, double>)
                       return static_cast<double>(boxSample(r)) / 3.0;
                   else
                       return T(TooN::makeVector(boxSample(r), boxSample(r), boxSample(r)));
               }));
    CVD::boxFilter<T>(image.view(), static_cast<std::uint8_t>(window), replicate, normalise, nullptr);
    return image.bytes();
}

using Colour3 = TooN::Vector<3, float>;

const KernelCase kBoxFilters[] = {
    {"Mean3Replicated", [](const Shape& s) { return boxFiltered<float>(s, 3, true, true); }},
    {"Sum2Zeroed", [](const Shape& s) { return boxFiltered<float>(s, 2, false, false); }},
    {"Mean4Zeroed", [](const Shape& s) { return boxFiltered<float>(s, 4, false, true); }},
    {"Sum7Replicated", [](const Shape& s) { return boxFiltered<float>(s, 7, true, false); }},
    {"Mean21Replicated", [](const Shape& s) { return boxFiltered<float>(s, 21, true, true); }},
    {"IntMean3Replicated", [](const Shape& s) { return boxFiltered<int>(s, 3, true, true); }},
    {"IntSum5Zeroed", [](const Shape& s) { return boxFiltered<int>(s, 5, false, false); }},
    {"ThreeFloatMean3Replicated", [](const Shape& s) { return boxFiltered<Colour3>(s, 3, true, true); }},
    {"ThreeFloatSum4Zeroed", [](const Shape& s) { return boxFiltered<Colour3>(s, 4, false, false); }},
    {"DoubleMean3Replicated", [](const Shape& s) { return boxFiltered<double>(s, 3, true, true); }},
    {"DoubleSum6Zeroed", [](const Shape& s) { return boxFiltered<double>(s, 6, false, false); }},
    {"Mean41Replicated", [](const Shape& s) { return boxFiltered<float>(s, 41, true, true); }},
    {"DoubleSum41Zeroed", [](const Shape& s) { return boxFiltered<double>(s, 41, false, false); }},
    {"Mean101Replicated", [](const Shape& s) { return boxFiltered<float>(s, 101, true, true); }},
};

class BoxFilterPaths : public testing::TestWithParam<KernelCase> {};

// Also wider than one block of columns of the vertical pass, narrower than
// the rows the horizontal pass takes at once (their sums once overran the
// caller's scratch there), and tall enough for windows reaching back over
// several blocks of rows (8 to 32 of them).
TEST_P(BoxFilterPaths, VectorEqualsPortable)
{
    std::vector<ImageRef> sizes = oddSizes();
    sizes.push_back(ImageRef(203, 19));
    sizes.push_back(ImageRef(5, 17));
    sizes.push_back(ImageRef(45, 61));
    sizes.push_back(ImageRef(107, 131));
    expectVectorEqualsPortable(GetParam(), sizes);
}

INSTANTIATE_TEST_SUITE_P(Kernels, BoxFilterPaths, testing::ValuesIn(kBoxFilters), caseName);

// ---- gradients ----

// Gradients of rows rowOffset .. rowOffset + height - 1 of a source two rows
// taller than the destination: with offset 0 the source's top row is among
// them, with 1 only rows with both vertical neighbours.
Bytes gradientsOf(const Shape& shape, unsigned short invalid, int rowOffset)
{
    std::mt19937 rng(shape.seed);
    Padded<unsigned short> source(ImageRef(shape.size.x, shape.size.y + 2), rng);
    source.fill(rng, Runs<unsigned short>([invalid](std::mt19937& r) { return specialDepth(r, invalid); }));
    Padded<TooN::Vector<2, short>> gradients(shape.size, rng);
    Padded<unsigned char> mask(shape.size, rng);
    CVD::computeDepthGradients(source.view(), gradients.view(), invalid, mask.view(), ImageRef(0, rowOffset),
                               shape.parts, shape.pool);
    return striped_tests::joined({gradients.bytes(), mask.bytes()});
}

const KernelCase kGradients[] = {
    {"InteriorRowsInvalidZero", [](const Shape& s) { return gradientsOf(s, 0, 1); }},
    {"FromTopRowInvalidFFFF", [](const Shape& s) { return gradientsOf(s, 65535, 0); }},
};

class GradientPaths : public testing::TestWithParam<KernelCase> {};

TEST_P(GradientPaths, VectorEqualsPortable)
{
    expectVectorEqualsPortable(GetParam(), oddSizes());
}

INSTANTIATE_TEST_SUITE_P(Kernels, GradientPaths, testing::ValuesIn(kGradients), caseName);

} // namespace
