#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstring>
#include <random>
#include <vector>

#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/Image.h"
#include "imaging/tests/StripedTestSupport.h"

using CVD::ImageRef;

namespace {

constexpr int kNoLimit = 999999999;

CVD::Image<unsigned short> depthImage(int width, int height, std::initializer_list<unsigned short> values)
{
    CVD::Image<unsigned short> image(ImageRef(width, height));
    auto value = values.begin();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image[ImageRef(x, y)] = *value++;
    return image;
}

// The 2 x 2 rule of halfSampleDepth, written out independently of it.
unsigned short halvedBlock(const unsigned short (&v)[4], unsigned short invalid, int maxDepth)
{
    int count = 0;
    long long sum = 0;
    for (unsigned short value : v)
        if (value != invalid) {
            ++count;
            sum += value;
        }
    if (count == 4)
        return static_cast<unsigned short>(sum >> 2);
    if (count == 0)
        return invalid;
    const long long reciprocals[4] = {0, 65536, 32768, 21843};
    const long long mean = (sum * reciprocals[count] + 32767) >> 16;
    return mean <= maxDepth ? static_cast<unsigned short>(mean) : invalid;
}

unsigned short filledCentre(const CVD::Image<unsigned short>& source, int maxDepth)
{
    CVD::Image<unsigned short> result(source.size(), 1);
    CVD::fillDepthHoles3x3(source, 0, maxDepth, result);
    return result[ImageRef(1, 1)];
}

TEST(DepthHoleFilling, HolesTakeTheFixedPointMeanOfTheirValidNeighbours)
{
    // Eight valid neighbours: their sum >> 3.
    EXPECT_EQ(filledCentre(depthImage(3, 3, {1000, 1001, 1002, 1003, 0, 1000, 1001, 1002, 1003}), kNoLimit), 1001);
    // Three neighbours of 5000: 15000 x 21843 rounds to 4999, not 5000.
    EXPECT_EQ(filledCentre(depthImage(3, 3, {5000, 0, 0, 5000, 0, 0, 5000, 0, 0}), kNoLimit), 4999);
    EXPECT_EQ(filledCentre(depthImage(3, 3, {1000, 0, 0, 1000, 0, 0, 1000, 0, 0}), kNoLimit), 1000);
    // Above the limit, or nothing to take from: the hole stays.
    EXPECT_EQ(filledCentre(depthImage(3, 3, {5000, 0, 0, 5000, 0, 0, 5000, 0, 0}), 4000), 0);
    EXPECT_EQ(filledCentre(depthImage(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}), kNoLimit), 0);
    // Five valid neighbours (13107) and seven (9362).
    EXPECT_EQ(filledCentre(depthImage(3, 3, {1000, 1000, 1000, 1000, 0, 1000, 0, 0, 0}), kNoLimit), 1000);
    EXPECT_EQ(filledCentre(depthImage(3, 3, {700, 700, 700, 700, 0, 700, 700, 700, 0}), kNoLimit),
              (4900 * 9362 + 32767) >> 16);
}

TEST(DepthHoleFilling, CornerAndEdgeHolesUseTheNeighboursInsideTheImage)
{
    // Corner (0, 0): three neighbours of 3000; edge (1, 2): five summing to 15000.
    const CVD::Image<unsigned short> source =
        depthImage(3, 3, {0, 3000, 3000, 3000, 3000, 3000, 1000, 0, 5000});
    CVD::Image<unsigned short> result(source.size(), 1);
    CVD::fillDepthHoles3x3(source, 0, kNoLimit, result);
    EXPECT_EQ(result[ImageRef(0, 0)], (9000 * 21843 + 32767) >> 16); // 2999
    EXPECT_EQ(result[ImageRef(1, 2)], (15000 * 13107 + 32767) >> 16); // 3000
    EXPECT_EQ(result[ImageRef(2, 2)], 5000);

    // In a 2 x 2 image every pixel is a corner.
    const CVD::Image<unsigned short> tiny = depthImage(2, 2, {0, 1000, 1000, 1000});
    CVD::Image<unsigned short> tinyResult(tiny.size(), 1);
    CVD::fillDepthHoles3x3(tiny, 0, kNoLimit, tinyResult);
    EXPECT_EQ(tinyResult[ImageRef(0, 0)], (3000 * 21843 + 32767) >> 16);
}

TEST(DepthHoleFilling, FilledHolesNeverFeedEachOther)
{
    const CVD::Image<unsigned short> source =
        depthImage(4, 1 + 2, {2000, 0, 0, 4000, 2000, 0, 0, 4000, 2000, 0, 0, 4000});
    CVD::Image<unsigned short> result(source.size(), 1);
    CVD::fillDepthHoles3x3(source, 0, kNoLimit, result);
    EXPECT_EQ(result[ImageRef(1, 1)], 2000);
    EXPECT_EQ(result[ImageRef(2, 1)], 4000);
}

// Random depth with runs of holes, both invalid values and several limits:
// every pixel follows the 3 x 3 rule (read from the source alone), whether
// the rows are filled serially or in stripes on a pool, and whatever the
// destination holds beyond the source.
TEST(DepthHoleFilling, RandomHolesFollowTheNeighbourhoodRuleSeriallyAndInStripes)
{
    std::mt19937 rng(23);
    ThreadPool pool(4);
    const long long reciprocals[9] = {0, 65536, 32768, 21843, 16384, 13107, 10923, 9362, 8192};
    for (const unsigned short invalid : {static_cast<unsigned short>(0), static_cast<unsigned short>(65535)}) {
        for (const ImageRef size : {ImageRef(2, 2), ImageRef(17, 3), ImageRef(53, 21), ImageRef(160, 41)}) {
            SCOPED_TRACE(testing::Message() << invalid << " " << size);
            CVD::Image<unsigned short> source(size);
            bool inHole = false;
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    if (rng() % 7 == 0)
                        inHole = !inHole;
                    // Some depths lie above the smaller limits.
                    const unsigned depth = rng() % 3 == 0 ? 60000 + rng() % 5000 : 300 + rng() % 5000;
                    source[ImageRef(x, y)] = inHole ? invalid : static_cast<unsigned short>(depth);
                }
            for (const int maxDepth : {4000, 65535, kNoLimit}) {
                auto rule = [&](int x, int y) -> unsigned short {
                    const unsigned short own = source[ImageRef(x, y)];
                    if (own != invalid)
                        return own;
                    long long sum = 0;
                    int count = 0;
                    for (int ny = y - 1; ny <= y + 1; ++ny)
                        for (int nx = x - 1; nx <= x + 1; ++nx) {
                            if (nx < 0 || ny < 0 || nx >= size.x || ny >= size.y || (nx == x && ny == y))
                                continue;
                            const unsigned short v = source[ImageRef(nx, ny)];
                            if (v != invalid) {
                                sum += v;
                                ++count;
                            }
                        }
                    if (count == 0)
                        return invalid;
                    const bool interior = x > 0 && y > 0 && x < size.x - 1 && y < size.y - 1;
                    const long long mean = interior && count == 8 ? sum >> 3 : (sum * reciprocals[count] + 32767) >> 16;
                    return mean <= maxDepth ? static_cast<unsigned short>(mean) : invalid;
                };
                for (unsigned char parts = 1; parts <= 4; ++parts) {
                    // One row more than the source: the extra row is left alone.
                    CVD::Image<unsigned short> result(ImageRef(size.x, size.y + 1), 7);
                    if (parts == 1)
                        CVD::fillDepthHoles3x3(source, invalid, maxDepth, result);
                    else
                        CVD::fillDepthHoles3x3(source, invalid, maxDepth, result, parts, &pool);
                    for (int y = 0; y < size.y; ++y)
                        for (int x = 0; x < size.x; ++x)
                            ASSERT_EQ(result[ImageRef(x, y)], rule(x, y))
                                << x << ", " << y << " limit " << maxDepth << " parts " << int(parts);
                    for (int x = 0; x < size.x; ++x)
                        ASSERT_EQ(result[ImageRef(x, size.y)], 7);
                }
            }
        }
    }
}

TEST(DepthHoleFilling, AnOverlapBelowTwoByTwoIsRefused)
{
    CVD::Image<unsigned short> source(ImageRef(5, 5), 1000);
    CVD::Image<unsigned short> thin(ImageRef(1, 5), 0);
    striped_tests::expectInternalError(2310, [&] { CVD::fillDepthHoles3x3(source, 0, kNoLimit, thin); });
}

TEST(DepthHoleFilling, HalfSamplingMeansTheValidDepthsOfEachBlock)
{
    struct Case {
        std::initializer_list<unsigned short> block;
        int maxDepth;
        unsigned short expected;
    };
    const Case cases[] = {
        {{1000, 1001, 0, 0}, kNoLimit, 1000},
        {{0, 0, 1234, 0}, kNoLimit, 1234},
        {{5000, 5000, 5000, 0}, kNoLimit, 4999},
        {{0, 0, 0, 0}, kNoLimit, 0},
        {{9000, 9001, 9002, 9003}, 5000, 9001}, // a full block ignores the limit
        {{9000, 9000, 0, 0}, 5000, 0},
    };
    // Each block alone, and repeated along a row long enough for the rows to
    // be reduced several pixels at a time.
    for (int blocks : {1, 19}) {
        for (const Case& c : cases) {
            CVD::Image<unsigned short> source(ImageRef(2 * blocks, 2));
            for (int k = 0; k < blocks; ++k) {
                auto value = c.block.begin();
                for (ImageRef p : {ImageRef(0, 0), ImageRef(1, 0), ImageRef(0, 1), ImageRef(1, 1)})
                    source[ImageRef(2 * k, 0) + p] = *value++;
            }
            CVD::Image<unsigned short> serial(ImageRef(blocks, 1), 1);
            CVD::halfSampleDepth(source, 0, c.maxDepth, serial);
            CVD::Image<unsigned short> parallelForm(ImageRef(blocks, 1), 1);
            CVD::halfSampleDepthParallel(source, 0, c.maxDepth, parallelForm, 0, 1, nullptr);
            for (int k = 0; k < blocks; ++k) {
                EXPECT_EQ(serial[ImageRef(k, 0)], c.expected) << blocks << " blocks, block " << k;
                EXPECT_EQ(parallelForm[ImageRef(k, 0)], c.expected) << blocks << " blocks, block " << k;
            }
        }
    }
}

// Random blocks mixing every count of valid samples, extreme depths and
// limits: each destination pixel follows the rule for its block alone.
TEST(DepthHoleFilling, HalfSamplingOfRandomBlocksFollowsTheBlockRule)
{
    std::mt19937 rng(17);
    // Invalid values from both ends of the range: the grey pyramids mark
    // their key pixels with 65535.
    for (const unsigned short invalid : {static_cast<unsigned short>(0), static_cast<unsigned short>(65535)}) {
        SCOPED_TRACE(invalid);
        auto sample = [&rng, invalid]() -> unsigned short {
            const unsigned kind = rng() % 4;
            return kind == 0   ? invalid
                   : kind == 1 ? static_cast<unsigned short>(65535 - rng() % 3)
                               : static_cast<unsigned short>(rng());
        };
        auto blockRule = [invalid](const unsigned short (&v)[4], int maxDepth) {
            return halvedBlock(v, invalid, maxDepth);
        };
        CVD::Image<unsigned short> source(ImageRef(2 * 37, 2 * 5));
        for (int y = 0; y < source.size().y; ++y)
            for (int x = 0; x < source.size().x; ++x)
                source[ImageRef(x, y)] = sample();
        for (int maxDepth : {-1, 0, 30000, 65535, kNoLimit}) {
            CVD::Image<unsigned short> half(ImageRef(37, 5), 1);
            CVD::halfSampleDepth(source, invalid, maxDepth, half);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    const unsigned short block[4] = {source[ImageRef(2 * x, 2 * y)], source[ImageRef(2 * x + 1, 2 * y)],
                                                     source[ImageRef(2 * x, 2 * y + 1)],
                                                     source[ImageRef(2 * x + 1, 2 * y + 1)]};
                    ASSERT_EQ(half[ImageRef(x, y)], blockRule(block, maxDepth)) << x << ", " << y << " limit " << maxDepth;
                }
        }
    }
}

// Blocks of every validity pattern with every sum their valid samples can
// have, split evenly and greedily (one sample as large as it can be): every
// mean each count of samples can give, against limits at and around the
// ends of the range and invalid markers at both ends and in the middle.
std::vector<std::array<unsigned short, 4>> blocksOfEverySum(unsigned short invalid)
{
    std::vector<std::array<unsigned short, 4>> blocks;
    for (unsigned pattern = 0; pattern < 16; ++pattern) {
        std::vector<int> validSlots;
        for (int slot = 0; slot < 4; ++slot)
            if ((pattern >> slot & 1) == 0)
                validSlots.push_back(slot);
        const int count = static_cast<int>(validSlots.size());
        for (int sum = 0; sum <= 65535 * count; ++sum) {
            for (const bool greedy : {false, true}) {
                std::array<int, 4> values{};
                int left = sum;
                for (int i = 0; i < count; ++i) {
                    values[i] = greedy ? std::min(left, 65535) : (left + (count - i - 1)) / (count - i);
                    left -= values[i];
                }
                // A valid sample must not hold the marker: move one unit to or
                // from a neighbour, which keeps the sum.
                for (int i = 0; i < count; ++i) {
                    if (values[i] != invalid || count == 1)
                        continue;
                    const int j = (i + 1) % count;
                    const int step = values[i] < 65535 && values[j] > 0 && values[j] - 1 != invalid ? 1 : -1;
                    values[i] += step;
                    values[j] -= step;
                }
                std::array<unsigned short, 4> block{};
                block.fill(invalid);
                bool representable = true;
                for (int i = 0; i < count; ++i) {
                    representable = representable && values[i] >= 0 && values[i] <= 65535 && values[i] != invalid;
                    block[validSlots[i]] = static_cast<unsigned short>(values[i]);
                }
                if (representable)
                    blocks.push_back(block);
            }
        }
    }
    return blocks;
}

TEST(DepthHoleFilling, HalfSamplingOnEveryPathFollowsTheBlockRuleForEverySum)
{
    for (const unsigned short invalid : {0, 1, 0x8000, 0xFFFF}) {
        SCOPED_TRACE(invalid);
        const std::vector<std::array<unsigned short, 4>> blocks = blocksOfEverySum(invalid);
        const int width = static_cast<int>(blocks.size());
        CVD::Image<unsigned short> source(ImageRef(2 * width, 2));
        for (int x = 0; x < width; ++x) {
            source[ImageRef(2 * x, 0)] = blocks[x][0];
            source[ImageRef(2 * x + 1, 0)] = blocks[x][1];
            source[ImageRef(2 * x, 1)] = blocks[x][2];
            source[ImageRef(2 * x + 1, 1)] = blocks[x][3];
        }
        for (const int maxDepth : {std::numeric_limits<int>::min(), -1, 0, 21845, 65534, 65535,
                                   std::numeric_limits<int>::max()}) {
            SCOPED_TRACE(maxDepth);
            std::vector<unsigned short> expected(width);
            for (int x = 0; x < width; ++x)
                expected[x] = halvedBlock({blocks[x][0], blocks[x][1], blocks[x][2], blocks[x][3]}, invalid, maxDepth);
            for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
                SCOPED_TRACE(CVD::simd::pathName(path));
                const CVD::simd::ScopedPathLimit limit(path);
                CVD::Image<unsigned short> half(ImageRef(width, 1), 1);
                CVD::halfSampleDepth(source, invalid, maxDepth, half);
                int wrong = 0;
                for (int x = 0; x < width && wrong < 5; ++x)
                    if (half[ImageRef(x, 0)] != expected[x]) {
                        ADD_FAILURE() << blocks[x][0] << " " << blocks[x][1] << " / " << blocks[x][2] << " "
                                      << blocks[x][3] << ": " << half[ImageRef(x, 0)] << ", not " << expected[x];
                        ++wrong;
                    }
            }
        }
    }
}

TEST(DepthHoleFilling, ParallelHalfSamplingEqualsTheSerialOneForEveryPartCount)
{
    std::mt19937 rng(11);
    CVD::Image<unsigned short> source(ImageRef(64, 46));
    for (int y = 0; y < 46; ++y)
        for (int x = 0; x < 64; ++x)
            source[ImageRef(x, y)] = striped_tests::randomDepth(rng);
    CVD::Image<unsigned short> serial(ImageRef(32, 23), 1);
    CVD::halfSampleDepth(source, 0, 3000, serial);
    ThreadPool pool(4);
    for (unsigned char parts = 1; parts <= 4; ++parts) {
        CVD::Image<unsigned short> result(ImageRef(32, 23), 2);
        CVD::halfSampleDepthParallel(source, 0, 3000, result, 0, parts, &pool);
        EXPECT_EQ(std::memcmp(result.data(), serial.data(), 32 * 23 * sizeof(unsigned short)), 0) << int(parts);
    }
}

TEST(DepthHoleFilling, HalfSamplingRefusesSourcesThatDoNotHoldTheBlocks)
{
    ThreadPool pool(2);
    CVD::Image<unsigned short> source(ImageRef(8, 8), 1000);
    CVD::Image<unsigned short> half(ImageRef(4, 4), 1);
    striped_tests::expectInternalError(872,
                                       [&] { CVD::halfSampleDepthParallel(source, 0, kNoLimit, half, 1, 2, &pool); });
    striped_tests::expectInternalError(
        872, [&] { CVD::halfSampleDepthParallel(source, 0, kNoLimit, half, -1, 1, nullptr); });
    EXPECT_EQ(half[ImageRef(0, 0)], 1);
    CVD::Image<float> floats(ImageRef(8, 8), 1.0f);
    CVD::Image<float> floatHalf(ImageRef(4, 4), 7.0f);
    striped_tests::expectInternalError(
        808, [&] { CVD::halfSampleDepthFloat(floats, 0.0f, 10.0f, floatHalf, 1, 2, &pool); });
    EXPECT_EQ(floatHalf[ImageRef(0, 0)], 7.0f);
    // What fits is written: a taller destination gets four rows.
    CVD::Image<float> tall(ImageRef(4, 6), 7.0f);
    CVD::halfSampleDepthFloat(floats, 0.0f, 10.0f, tall, 0, 2, &pool);
    EXPECT_EQ(tall[ImageRef(3, 3)], 1.0f);
    EXPECT_EQ(tall[ImageRef(3, 4)], 7.0f);
}

TEST(DepthHoleFilling, FloatHalfSamplingUsesItsOwnFactors)
{
    const float nan = std::nanf("");
    struct Case {
        float a, b, c, d;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 2.0f, 3.0f, 4.0f, 2.5f},
        {3.0f, 3.0f, 3.0f, 0.0f, 9.0f * 0.3333f},
        {2.0f, 0.0f, 4.0f, 0.0f, 3.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {6.0f, 6.0f, 0.0f, 0.0f, 0.0f}, // 6 exceeds the limit 5
        {9.0f, 9.0f, 9.0f, 9.0f, 9.0f}, // a full block does not
    };
    for (const Case& c : cases) {
        CVD::Image<float> source(ImageRef(2, 2));
        source[ImageRef(0, 0)] = c.a;
        source[ImageRef(1, 0)] = c.b;
        source[ImageRef(0, 1)] = c.c;
        source[ImageRef(1, 1)] = c.d;
        CVD::Image<float> half(ImageRef(1, 1), -1.0f);
        CVD::halfSampleDepthFloat(source, 0.0f, 5.0f, half, 0, 1, nullptr);
        EXPECT_EQ(half[ImageRef(0, 0)], c.expected);
    }
    // A NaN sample is not the invalid value: it counts, and the mean is NaN.
    CVD::Image<float> withNan(ImageRef(2, 2), 0.0f);
    withNan[ImageRef(0, 0)] = nan;
    CVD::Image<float> half(ImageRef(1, 1), -1.0f);
    CVD::halfSampleDepthFloat(withNan, 0.0f, 5.0f, half, 0, 1, nullptr);
    EXPECT_TRUE(std::isnan(half[ImageRef(0, 0)]));
}

TEST(DepthHoleFilling, DepthPatchAtAWholePixelCopiesTheBlockAroundIt)
{
    CVD::Image<unsigned short> source(ImageRef(30, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            source[ImageRef(x, y)] = static_cast<unsigned short>(1000 + 37 * x + 3 * y);
    CVD::Image<unsigned short> patch(ImageRef(5, 5), 1);
    ASSERT_TRUE(CVD::sampleDepthPatch(source, 0, 10 * 65536, 10 * 65536, patch));
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(patch[ImageRef(j, i)], source[ImageRef(8 + j, 8 + i)]);
    // Half a pixel to the right: the mean of two neighbours (an odd sum's half
    // stays below .5 by the rounding term of 32767 / 2^32).
    ASSERT_TRUE(CVD::sampleDepthPatch(source, 0, 10 * 65536 + 32768, 10 * 65536, patch));
    EXPECT_EQ(patch[ImageRef(0, 0)], (source[ImageRef(8, 8)] + source[ImageRef(9, 8)]) / 2);
    // An invalid neighbour makes the pixel invalid.
    source[ImageRef(9, 8)] = 0;
    ASSERT_TRUE(CVD::sampleDepthPatch(source, 0, 10 * 65536, 10 * 65536, patch));
    EXPECT_EQ(patch[ImageRef(0, 0)], 0);
}

TEST(DepthHoleFilling, DepthPatchLimits)
{
    CVD::Image<unsigned short> source(ImageRef(30, 20), 1000);
    CVD::Image<unsigned short> patch(ImageRef(5, 5), 1);
    struct Case {
        int centreX, centreY;
        bool inside;
    };
    const Case cases[] = {
        {2 * 65536, 2 * 65536, true},
        {2 * 65536 - 655, 2 * 65536, false},    // x = 1.99
        {2 * 65536, 2 * 65536 - 1, false},
        {28 * 65536 - 65537, 10 * 65536, true},  // the x limit is inclusive
        {28 * 65536 - 65536, 10 * 65536, false},
        {10 * 65536, 18 * 65536 - 65538, true},  // the y limit is exclusive
        {10 * 65536, 18 * 65536 - 65537, false},
        {-5, 10 * 65536, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVD::sampleDepthPatch(source, 0, c.centreX, c.centreY, patch), c.inside)
            << c.centreX << ", " << c.centreY;
}

} // namespace
