#include <gtest/gtest.h>

#include <TooN/sim3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "core/GSException.h"
#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/Image.h"
#include "sensors/CameraHelper.h"
#include "sensors/TarnCamera.h"
#include "tracking/align/CentralEstimation.h"
#include "tracking/align/tests/AlignTestSupport.h"

namespace {

using namespace rgbdAlign::helpers;
using Vec3 = TooN::Vector<3, double>;

// Sums of doubles compared bit for bit, except that two NaNs match: which NaN
// an operation on NaNs gives follows its operand order, which the compiler
// may choose differently in every build.
template <typename Sums>
bool sameBitsOrBothNaN(const Sums& a, const Sums& b)
{
    static_assert(sizeof(Sums) % sizeof(double) == 0);
    for (std::size_t at = 0; at < sizeof(Sums); at += sizeof(double)) {
        double x, y;
        std::memcpy(&x, reinterpret_cast<const char*>(&a) + at, sizeof x);
        std::memcpy(&y, reinterpret_cast<const char*>(&b) + at, sizeof y);
        if (std::memcmp(&x, &y, sizeof x) != 0 && !(std::isnan(x) && std::isnan(y)))
            return false;
    }
    return true;
}

const aligntest::FakeSensor& sensor()
{
    static const aligntest::FakeSensor instance;
    return instance;
}

// The images of one level plus the record that views them.
struct Level {
    Level(const Level&) = delete;
    explicit Level(CVD::ImageRef size)
        : points(size), photometric(size), geometric(size), intensityGradient(size), depthGradient(size),
          flags(size), edgeWeight(size), rays(size), depth(size), rows(static_cast<std::size_t>(std::max(size.x * size.y, 640) * 8))
    {
        aligntest::fill(points, TooN::makeVector(0.0f, 0.0f, 1.0f / 1500.0f));
        aligntest::fill(photometric, 0);
        aligntest::fill(geometric, 0);
        aligntest::fill(intensityGradient, TooN::makeVector<short>(0, 0));
        aligntest::fill(depthGradient, TooN::makeVector<short>(0, 0));
        aligntest::fill(flags, TooN::makeVector<unsigned char>(0, 0));
        aligntest::fill(edgeWeight, 1.0f);
        aligntest::fill(rays, TooN::makeVector(0.0f, 0.0f));
        aligntest::fill(depth, 1500);
        p.points = points;
        p.photometricResidual = photometric;
        p.geometricResidual = geometric;
        p.intensityGradient = intensityGradient;
        p.depthGradient = depthGradient;
        p.flags = flags;
        p.edgeWeight = edgeWeight;
        p.unprojectionMap = rays;
        p.depth = depth;
        p.imageSize = size;
        p.levelCamera[0] = 500.0f;
        p.photometricEnabled = true;
        p.parameterCount = 7;
        p.photometricWeight = 0.5f;
        p.geometricWeight = 0.25f;
        p.rowBuffer = rows.data();
        p.sensorProperties = &sensor();
    }
    // Photometric then geometric rows of pixel 0 (7 parameters).
    std::pair<std::vector<float>, std::vector<float>> rowsOfFirstPixel()
    {
        NormalEquationSums sums;
        std::vector<float> copy(rows.size());
        p.rowCopy = copy.data();
        computeCentralEstimationStripe(p, sums, points.size(), points.size(), CVD::ImageRef(0, 0));
        p.rowCopy = nullptr;
        return {std::vector<float>(copy.begin(), copy.begin() + 8), std::vector<float>(rows.begin(), rows.begin() + 8)};
    }

    CVD::Image<TooN::Vector<3, float>> points;
    CVD::Image<short> photometric, geometric;
    CVD::Image<Gradient> intensityGradient, depthGradient;
    CVD::Image<Flags> flags;
    CVD::Image<float> edgeWeight;
    CVD::Image<TooN::Vector<2, float>> rays;
    CVD::Image<unsigned short> depth;
    std::vector<float> rows;
    CentralEstimationParameters p;
};

// Linear images over pixel positions: value = a + gx u + gy v.
struct Plane {
    double a, gx, gy;
    double at(const TooN::Vector<2, double>& uv) const { return a + gx * uv[0] + gy * uv[1]; }
};

TEST(CentralEstimation, RowsAreWeightedDerivativesOfTheResiduals)
{
    const auto radialModel = std::make_shared<TarnCamera>(
        std::vector<float>{500.0f, 500.0f, 320.0f, 240.0f, 0.08f, -0.15f, 0.05f}, CVD::ImageRef(640, 480), 200, -1.0f);
    const TarnCameraHelper radialHelper(1, 3, radialModel, CVD::ImageRef(640, 480));

    for (const int mode : {0, 4}) {
        for (const bool distorted : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (distorted ? " distorted" : " pinhole"));
            Level level(CVD::ImageRef(1, 1));
            const Plane depthPlane{1500.0, 3.0, -2.0};
            const Plane greyPlane{100.0, -5.0, 7.0};
            aligntest::fill(level.depthGradient, TooN::makeVector<short>(3, -2));
            aligntest::fill(level.intensityGradient, TooN::makeVector<short>(-5, 7));
            aligntest::fill(level.photometric, 12);
            aligntest::fill(level.geometric, -30);

            auto project = [&](const Vec3& p) {
                const TooN::Vector<2, double> n = TooN::makeVector(p[0] / p[2], p[1] / p[2]);
                if (!distorted)
                    return TooN::Vector<2, double>(500.0 * n + TooN::makeVector(320.0, 240.0));
                const TooN::Vector<2, float> px =
                    radialModel->project(TooN::makeVector(static_cast<float>(n[0]), static_cast<float>(n[1])));
                return TooN::makeVector<double>(px[0], px[1]);
            };
            // A normalised position on a node of the derivative table, so the
            // table holds the projection's derivative at exactly this point.
            const double xn = (10.0 - radialHelper.reducedIntrinsics[2]) / radialHelper.reducedIntrinsics[0];
            const double yn = (17.0 - radialHelper.reducedIntrinsics[3]) / radialHelper.reducedIntrinsics[1];

            TooN::SIM3<double> pose;
            Vec3 reference = TooN::Zeros;
            Vec3 current;
            if (mode == 0) {
                current = 1400.0 * TooN::makeVector(xn, yn, 1.0);
            } else {
                pose = TooN::SIM3<double>::exp(TooN::makeVector(20.0, -10.0, 30.0, 0.05, -0.03, 0.02, 0.01));
                // The reference point of depth 1500 whose image through the pose
                // lies on that same ray: its depth is affine in the distance.
                const Vec3 ray = TooN::makeVector(xn, yn, 1.0);
                const double a = (pose.inverse() * Vec3(TooN::Zeros))[2];
                const double b = (pose.inverse() * ray)[2] - a;
                reference = pose.inverse() * Vec3(((1500.0 - a) / b) * ray);
                current = pose * reference;
                aligntest::fill(level.rays, TooN::makeVector(static_cast<float>(reference[0] / reference[2]),
                                                 static_cast<float>(reference[1] / reference[2])));
                aligntest::fill(level.depth, 1500);
                level.p.pose = &pose;
            }
            aligntest::fill(level.points, TooN::makeVector(static_cast<float>(current[0] / current[2]),
                                               static_cast<float>(current[1] / current[2]),
                                               static_cast<float>(1.0 / current[2])));
            level.p.jacobianMode = mode;
            level.p.distortionHelper = distorted ? &radialHelper : nullptr;
            // The derivative table of the level whose size is nearest the level size.
            level.p.imageSize = CVD::ImageRef(640, 480);
            if (distorted) {
                // Table derivatives hold only at the table node; keep the point on it.
                ASSERT_NEAR(current[0] / current[2], xn, 1e-6);
            }
            const auto [photometricRow, geometricRow] = level.rowsOfFirstPixel();

            for (int k = 0; k < 7; ++k) {
                // The distorted projection runs in single precision: larger steps.
                const double eps = distorted ? (k < 3 ? 1.0 : 1e-3) : 1e-4;
                auto moved = [&](double e) {
                    if (mode == 0) {
                        TooN::Vector<7, double> xi = TooN::Zeros;
                        xi[k] = e;
                        return Vec3(TooN::SIM3<double>::exp(xi) * current);
                    }
                    Vec3 delta = TooN::Zeros;
                    if (k < 3)
                        delta[k] = 1.0;
                    else if (k < 6) {
                        Vec3 axis = TooN::Zeros;
                        axis[k - 3] = 1.0;
                        delta = axis ^ reference;
                    } else
                        delta = reference;
                    return Vec3(pose * (reference + e * delta));
                };
                auto geometricResidual = [&](double e) {
                    const Vec3 p = moved(e);
                    return depthPlane.at(project(p)) - p[2];
                };
                auto greyValue = [&](double e) { return greyPlane.at(project(moved(e))); };
                const double sign = mode == 4 ? -1.0 : 1.0;
                const double dGeometric = sign * (geometricResidual(eps) - geometricResidual(-eps)) / (2 * eps);
                const double dGrey = sign * (greyValue(eps) - greyValue(-eps)) / (2 * eps);
                const double tolerance = (distorted ? 3e-3 : 1e-4) * (1.0 + std::abs(dGeometric));
                EXPECT_NEAR(geometricRow[k], 0.25 * dGeometric, 0.25 * tolerance) << "geometric entry " << k;
                if (k < 6 || mode == 0)
                    EXPECT_NEAR(photometricRow[k], 0.5 * dGrey, 0.5 * (distorted ? 3e-3 : 1e-4) * (1.0 + std::abs(dGrey)))
                        << "photometric entry " << k;
                else
                    EXPECT_EQ(photometricRow[k], 0.0f);
            }
            EXPECT_FLOAT_EQ(geometricRow[7], 0.25f * -30.0f);
            EXPECT_FLOAT_EQ(photometricRow[7], 0.5f * 12.0f);
        }
    }
}

TEST(CentralEstimation, RowWeights)
{
    struct Case {
        const char* name;
        std::function<void(Level&)> set;
        bool geometric;
        float expectedWeight;
    };
    const Case cases[] = {
        {"edge damping by the depth gradient",
         [](Level& l) {
             l.p.edgeMode = 1;
             l.p.geometricWeight = 0.1f;
             aligntest::fill(l.flags, TooN::makeVector<unsigned char>(1, 0));
             aligntest::fill(l.depthGradient, TooN::makeVector<short>(30, 40));
         },
         true, 0.1f / (1.0f + 0.1f * 0.59f * 50.0f)},
        {"edge weight image", [](Level& l) {
             l.p.edgeMode = 2;
             aligntest::fill(l.flags, TooN::makeVector<unsigned char>(1, 0));
             aligntest::fill(l.edgeWeight, 0.3f);
         },
         true, 0.25f * 0.3f},
        {"huber above", [](Level& l) { l.p.huberThreshold = 10; aligntest::fill(l.photometric, 40); }, false, 0.5f * 0.25f},
        {"huber below", [](Level& l) { l.p.huberThreshold = 10; aligntest::fill(l.photometric, -40); }, false, 0.5f * 0.25f},
        {"huber at", [](Level& l) { l.p.huberThreshold = 10; aligntest::fill(l.photometric, 10); }, false, 0.5f},
        {"near point capped", [](Level& l) {
             l.p.depthWeighting = true;
             aligntest::fill(l.points, TooN::makeVector(0.0f, 0.0f, 1.0f / 500.0f));
         },
         true, 0.25f * 6.25f},
        {"far point", [](Level& l) {
             l.p.depthWeighting = true;
             aligntest::fill(l.points, TooN::makeVector(0.0f, 0.0f, 1.0f / 4400.0f));
         },
         true, 0.25f * 0.25f},
        {"photometric depth weight from the image depth", [](Level& l) {
             l.p.depthWeighting = true;
             aligntest::fill(l.depth, 4400);
         },
         false, 0.5f * 0.25f},
        {"residual at the photometric limit", [](Level& l) {
             l.p.maxPhotometricResidual = 1000;
             aligntest::fill(l.photometric, 1000);
         },
         false, 0.5f},
        {"residual beyond the photometric limit", [](Level& l) {
             l.p.maxPhotometricResidual = 1000;
             aligntest::fill(l.photometric, 1001);
         },
         false, 0.0f},
    };
    for (const Case& c : cases) {
        Level level(CVD::ImageRef(1, 1));
        aligntest::fill(level.photometric, 8);
        aligntest::fill(level.geometric, 8);
        c.set(level);
        const auto rows = level.rowsOfFirstPixel();
        const std::vector<float>& row = c.geometric ? rows.second : rows.first;
        const float r = c.geometric ? level.geometric[CVD::ImageRef(0, 0)] : level.photometric[CVD::ImageRef(0, 0)];
        EXPECT_NEAR(row[7] / r, c.expectedWeight, 1e-4f) << c.name;
    }
}

// A 40 x 30 level of random content with some excluded pixels.
void randomise(Level& level, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> n(-0.4f, 0.4f), z(1.0f / 3000.0f, 1.0f / 600.0f);
    std::uniform_int_distribution<int> r(-60, 60), flag(0, 9);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const CVD::ImageRef at(x, y);
            level.points[at] = TooN::makeVector(n(rng), n(rng), z(rng));
            level.photometric[at] = static_cast<short>(r(rng));
            level.geometric[at] = static_cast<short>(r(rng));
            level.intensityGradient[at] = TooN::makeVector<short>(r(rng), r(rng));
            level.depthGradient[at] = TooN::makeVector<short>(r(rng), r(rng));
            level.flags[at] = TooN::makeVector<unsigned char>(flag(rng) == 0, flag(rng) == 0);
            level.depth[at] = static_cast<unsigned short>(1000 + 10 * (x + y));
        }
    level.p.depthWeighting = true;
}

TEST(CentralEstimation, BandsAgreeWithOneBandAndAccumulate)
{
    ThreadPool pool(4);
    Level level(CVD::ImageRef(40, 30));
        randomise(level, 3);
    NormalEquationSums serial;
    computeCentralEstimation(level.p, &serial.photometricRhs, &serial.photometricMatrix, &serial.geometricRhs,
                             &serial.geometricMatrix, &serial.weightSum, 1, &pool, level.p.imageSize,
                             CVD::ImageRef(0, 0), false);
    EXPECT_GT(serial.weightSum, 0.0);
    EXPECT_GT(serial.photometricMatrix[0], 0.0);
    for (int parts : {2, 8, 20}) {
        NormalEquationSums banded;
        banded.weightSum = 123.0;  // replaced, not added to
        computeCentralEstimation(level.p, &banded.photometricRhs, &banded.photometricMatrix, &banded.geometricRhs,
                                 &banded.geometricMatrix, &banded.weightSum, static_cast<std::uint8_t>(parts), &pool,
                                 level.p.imageSize, CVD::ImageRef(0, 0), false);
        for (int i = 0; i < 28; ++i) {
            EXPECT_NEAR(banded.geometricMatrix[i], serial.geometricMatrix[i],
                        1e-5 * (1.0 + std::abs(serial.geometricMatrix[i]))) << parts << " parts, entry " << i;
            EXPECT_NEAR(banded.photometricMatrix[i], serial.photometricMatrix[i],
                        1e-5 * (1.0 + std::abs(serial.photometricMatrix[i]))) << parts << " parts, entry " << i;
        }
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(banded.geometricRhs[i], serial.geometricRhs[i], 1e-5 * (1.0 + std::abs(serial.geometricRhs[i])));
        EXPECT_NEAR(banded.weightSum, serial.weightSum, 1e-9 * serial.weightSum);
    }
    // The same bands on fewer threads than bands: the same sums, bit for bit.
    NormalEquationSums eightBands;
    computeCentralEstimation(level.p, &eightBands.photometricRhs, &eightBands.photometricMatrix,
                             &eightBands.geometricRhs, &eightBands.geometricMatrix, &eightBands.weightSum, 8, &pool,
                             level.p.imageSize, CVD::ImageRef(0, 0), false);
    for (int threads : {1, 2, 3}) {
        NormalEquationSums limited;
        computeCentralEstimation(level.p, &limited.photometricRhs, &limited.photometricMatrix, &limited.geometricRhs,
                                 &limited.geometricMatrix, &limited.weightSum, 8, &pool, level.p.imageSize,
                                 CVD::ImageRef(0, 0), false, threads);
        EXPECT_EQ(limited.weightSum, eightBands.weightSum) << threads;
        for (int i = 0; i < 28; ++i) {
            EXPECT_EQ(limited.geometricMatrix[i], eightBands.geometricMatrix[i]) << threads << " threads, " << i;
            EXPECT_EQ(limited.photometricMatrix[i], eightBands.photometricMatrix[i]) << threads << " threads, " << i;
        }
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(limited.geometricRhs[i], eightBands.geometricRhs[i]) << threads << " threads, " << i;
            EXPECT_EQ(limited.photometricRhs[i], eightBands.photometricRhs[i]) << threads << " threads, " << i;
        }
    }
    // Accumulating a second run doubles everything.
    NormalEquationSums twice = serial;
    computeCentralEstimation(level.p, &twice.photometricRhs, &twice.photometricMatrix, &twice.geometricRhs,
                             &twice.geometricMatrix, &twice.weightSum, 4, &pool, level.p.imageSize,
                             CVD::ImageRef(0, 0), true);
    EXPECT_NEAR(twice.geometricMatrix[27], 2 * serial.geometricMatrix[27], 1e-5 * std::abs(serial.geometricMatrix[27]));
    EXPECT_NEAR(twice.weightSum, 2 * serial.weightSum, 1e-9 * serial.weightSum);
}

TEST(CentralEstimation, ParameterCountsSwitchesAndRefusedModes)
{
    {
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 5);
        level.p.parameterCount = 3;
        NormalEquationSums s;
        computeCentralEstimationStripe(level.p, s, level.p.imageSize, level.p.imageSize, CVD::ImageRef(0, 0));
        for (int i = 0; i < 28; ++i) {
            const bool inBlock = i == 0 || i == 1 || i == 2 || i == 7 || i == 8 || i == 13;
            EXPECT_EQ(s.geometricMatrix[i] != 0.0, inBlock) << i;
        }
        for (int i = 3; i < 7; ++i)
            EXPECT_EQ(s.geometricRhs[i], 0.0);
    }
    {
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 6);
        level.p.parameterCount = 6;
        NormalEquationSums s;
        computeCentralEstimationStripe(level.p, s, level.p.imageSize, level.p.imageSize, CVD::ImageRef(0, 0));
        EXPECT_EQ(s.geometricRhs[6], 0.0);
        for (int row = 0; row < 7; ++row)
            EXPECT_EQ(s.geometricMatrix[packedIndex(row, 6)], 0.0);
        EXPECT_NE(s.geometricMatrix[packedIndex(5, 5)], 0.0);
    }
    {
        // Every pixel excluded: zero systems, zero weight sum.
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 7);
        aligntest::fill(level.flags, TooN::makeVector<unsigned char>(1, 1));
        NormalEquationSums s;
        computeCentralEstimationStripe(level.p, s, level.p.imageSize, level.p.imageSize, CVD::ImageRef(0, 0));
        EXPECT_EQ(TooN::norm_sq(s.geometricMatrix) + TooN::norm_sq(s.photometricMatrix), 0.0);
        EXPECT_EQ(s.weightSum, 0.0);
    }
    {
        // Photometric rows off: zero outputs and a zeroed row copy.
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 8);
        level.p.photometricEnabled = false;
        std::vector<float> copy(level.rows.size(), 5.0f);
        level.p.rowCopy = copy.data();
        NormalEquationSums s;
        s.photometricRhs = TooN::Ones;
        computeCentralEstimationStripe(level.p, s, level.p.imageSize, level.p.imageSize, CVD::ImageRef(0, 0));
        EXPECT_EQ(TooN::norm_sq(s.photometricRhs), 0.0);
        for (float v : copy)
            ASSERT_EQ(v, 0.0f);
    }
    for (int mode : {3, 5}) {
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 9);
        TooN::SIM3<double> pose;
        level.p.pose = &pose;
        level.p.jacobianMode = mode;
        NormalEquationSums s;
        EXPECT_THROW(computeCentralEstimationStripe(level.p, s, level.p.imageSize, level.p.imageSize,
                                                    CVD::ImageRef(0, 0)),
                     GSInternalException)
            << mode;
    }
}

// Each image row is built and summed before the next one is built. The sums
// must be those of building a band's rows first and summing them after, bit
// for bit (the band-wise sum of the kept rows is that two-pass form), for
// every parameter count, for bands that start inside the image, and with the
// rows built in a scratch row instead of the caller's buffer.
TEST(CentralEstimation, RowByRowSumsEqualTheTwoPassSumsBitForBit)
{
    struct Case {
        int parameterCount;
        int jacobianMode;
        CVD::ImageRef bandOrigin, bandSize;
    };
    const Case cases[] = {{7, 0, {0, 0}, {40, 30}}, {6, 0, {0, 7}, {40, 11}}, {3, 0, {0, 29}, {40, 1}},
                          {6, 4, {0, 3}, {40, 20}}, {7, 4, {0, 0}, {40, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parameterCount << " parameters, mode " << c.jacobianMode << ", rows "
                                        << c.bandOrigin.y << " + " << c.bandSize.y);
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 11);
        TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
        level.p.pose = &pose;
        level.p.parameterCount = c.parameterCount;
        level.p.jacobianMode = c.jacobianMode;
        level.p.edgeMode = 1;
        level.p.huberThreshold = 40;
        std::vector<float> copy(level.rows.size(), 7.0f);
        level.p.rowCopy = copy.data();
        NormalEquationSums kept;
        computeCentralEstimationStripe(level.p, kept, level.p.imageSize, c.bandSize, c.bandOrigin);

        const int stride = (c.parameterCount == 3 ? 4 : 8) * 40;
        const std::ptrdiff_t first = static_cast<std::ptrdiff_t>(c.bandOrigin.y) * stride;
        const CVD::SubImage<Flags> bandFlags = level.flags.sub_image(c.bandOrigin, c.bandSize);
        NormalEquationSums twoPass;
        accumulateNormalEquations(copy.data() + first, stride, bandFlags, 1, 1, twoPass.photometricRhs,
                                  twoPass.photometricMatrix, c.parameterCount);
        accumulateNormalEquations(level.rows.data() + first, stride, bandFlags, 1, 1, twoPass.geometricRhs,
                                  twoPass.geometricMatrix, c.parameterCount);
        EXPECT_GT(kept.geometricMatrix[0], 0.0);
        EXPECT_GT(kept.photometricMatrix[0], 0.0);
        for (int i = 0; i < 28; ++i) {
            EXPECT_EQ(kept.photometricMatrix[i], twoPass.photometricMatrix[i]) << i;
            EXPECT_EQ(kept.geometricMatrix[i], twoPass.geometricMatrix[i]) << i;
        }
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(kept.photometricRhs[i], twoPass.photometricRhs[i]) << i;
            EXPECT_EQ(kept.geometricRhs[i], twoPass.geometricRhs[i]) << i;
        }

        // Rows not kept: the same sums and weight sum, and the copy of the
        // photometric rows is still made.
        std::vector<float> copyWithoutBuffer(level.rows.size(), 7.0f);
        level.p.rowCopy = copyWithoutBuffer.data();
        level.p.rowBuffer = nullptr;
        NormalEquationSums scratch;
        computeCentralEstimationStripe(level.p, scratch, level.p.imageSize, c.bandSize, c.bandOrigin);
        EXPECT_EQ(scratch.weightSum, kept.weightSum);
        for (int i = 0; i < 28; ++i) {
            EXPECT_EQ(scratch.photometricMatrix[i], kept.photometricMatrix[i]) << i;
            EXPECT_EQ(scratch.geometricMatrix[i], kept.geometricMatrix[i]) << i;
        }
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(scratch.photometricRhs[i], kept.photometricRhs[i]) << i;
            EXPECT_EQ(scratch.geometricRhs[i], kept.geometricRhs[i]) << i;
        }
        EXPECT_EQ(copyWithoutBuffer, copy);
    }
}

// Rows are built four pixels at a time where the Jacobian allows it. Every
// row entry and the weight sum must be those of the pixel-by-pixel form to
// the bit, for each kind of row, parameter count and weighting switch, for
// spans that start inside a row or end with a partial group of four, and
// for the Jacobian through the pose (its vector products lane by lane).
TEST(CentralEstimation, FourPixelRowsEqualPixelByPixelRowsBitForBit)
{
    struct Case {
        const char* name;
        int parameterCount;
        int edgeMode;
        int huberThreshold;
        int maxPhotometricResidual;
        bool depthWeighting;
        int weightImageMode;
        int jacobianMode;
        int x0, count;
        unsigned char photometricSkipComponent = 0;
    };
    const Case cases[] = {
        {"plain, 6 parameters", 6, 0, 0, 200, false, 0, 0, 0, 40},
        {"plain, 7 parameters", 7, 0, 0, 200, false, 0, 0, 0, 40},
        {"rotation only", 3, 0, 0, 200, false, 0, 0, 0, 40},
        {"edge damping", 6, 1, 0, 200, false, 0, 0, 0, 40},
        {"viewpoint weights", 7, 2, 0, 200, false, 0, 0, 0, 40},
        {"Huber weights and residual cap", 6, 0, 20, 45, false, 0, 0, 0, 40},
        {"residual cap alone", 6, 1, 0, 45, false, 0, 0, 0, 40},
        {"photometric rows skipped on the edge flag", 7, 0, 0, 200, false, 0, 0, 0, 40, 1},
        {"depth weighting", 7, 1, 0, 200, true, 0, 0, 0, 40},
        {"image weights", 6, 0, 0, 200, true, 1, 0, 0, 40},
        {"span from column 3, partial group", 6, 1, 30, 200, false, 0, 0, 3, 34},
        {"rotation only, partial group", 3, 1, 0, 200, false, 0, 0, 1, 39},
        {"Jacobian through the pose", 6, 1, 0, 200, false, 0, 4, 0, 40},
        {"through the pose, weighted, partial group", 6, 1, 20, 200, true, 1, 4, 3, 34},
        {"through the pose, rotation only, partial group", 3, 0, 0, 200, false, 0, 4, 1, 39},
        {"through the pose, 7 parameters, residual cap", 7, 0, 0, 45, false, 0, 4, 0, 40},
    };
    const CVD::ImageRef size(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level(size);
        randomise(level, 21);
        level.points[CVD::ImageRef(5, 2)][2] = -1.0f / 800.0f;  // behind the camera: used all the same
        // Rays with zero and negative-zero components, depths of 0 and, in a
        // few groups of four, values that are not finite: the rows through
        // the pose leave out products with zeros only where all are finite.
        std::mt19937 rayRng(9);
        std::uniform_real_distribution<float> ray(-0.5f, 0.5f);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const int pick = (x * 7 + y * 3) % 11;
                const float u = pick == 0 ? 0.0f : pick == 1 ? -0.0f : ray(rayRng);
                const float v = pick == 2 ? -0.0f : pick == 3 ? 0.0f : ray(rayRng);
                level.rays[CVD::ImageRef(x, y)] = TooN::makeVector(u, v);
                if (pick == 4)
                    level.depth[CVD::ImageRef(x, y)] = 0;
            }
        level.rays[CVD::ImageRef(9, 4)][0] = std::numeric_limits<float>::infinity();
        level.rays[CVD::ImageRef(14, 6)][1] = std::numeric_limits<float>::quiet_NaN();
        level.points[CVD::ImageRef(21, 8)][2] = 3e38f;  // a and b overflow
        CVD::Image<unsigned char> weightA(size), weightB(size);
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                weightA[CVD::ImageRef(x, y)] = static_cast<unsigned char>(37 * x + 11 * y);
                weightB[CVD::ImageRef(x, y)] = static_cast<unsigned char>(255 - 13 * x - 7 * y);
            }
        level.p.weightA = weightA;
        level.p.weightB = weightB;
        TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
        level.p.pose = &pose;
        level.p.parameterCount = c.parameterCount;
        level.p.edgeMode = c.edgeMode;
        level.p.huberThreshold = c.huberThreshold;
        level.p.maxPhotometricResidual = c.maxPhotometricResidual;
        level.p.depthWeighting = c.depthWeighting;
        level.p.weightImageMode = c.weightImageMode;
        level.p.jacobianMode = c.jacobianMode;
        level.p.photometricSkipComponent = c.photometricSkipComponent;
        const std::size_t floats = static_cast<std::size_t>(8 * size.x);
        for (const bool geometric : {false, true}) {
            double fastWeights = 0.25, referenceWeights = 0.25;
            bool anyUsed = false;
            for (int y = 0; y < size.y; ++y) {
                std::vector<float> fast(floats, 3.0f), reference(floats, 3.0f);
                buildNormalEquationRows(level.p, geometric, y, c.x0, c.count, fast.data(), fastWeights,
                                        RowForm::Fastest);
                buildNormalEquationRows(level.p, geometric, y, c.x0, c.count, reference.data(), referenceWeights,
                                        RowForm::PixelByPixel);
                ASSERT_EQ(std::memcmp(fast.data(), reference.data(), floats * sizeof(float)), 0)
                    << (geometric ? "geometric" : "photometric") << " rows of image row " << y;
                anyUsed = anyUsed || std::any_of(reference.begin(), reference.end(),
                                                 [](float v) { return v != 0.0f && v != 3.0f; });
            }
            EXPECT_TRUE(anyUsed);
            EXPECT_EQ(std::memcmp(&fastWeights, &referenceWeights, sizeof(double)), 0) << fastWeights;
            if (geometric) {
                EXPECT_GT(referenceWeights, 0.25);
            }
        }
    }
}

// Modes 0 and 4 of an evaluation built one at a time with their rows kept,
// and the cross products of the two modes' rows that a paired build must
// give: each family's products summed in pixel order, pixels whose first
// mode's pose entries are all zero left out.
struct ModesAlone {
    NormalEquationSums sums[2];
    RowCrossProducts cross;
};

ModesAlone eachModeAlone(CentralEstimationParameters p, CVD::ImageRef size)
{
    const int stride = p.flags.size().x;
    const std::size_t floats = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.y) * 8;
    ModesAlone alone;
    std::vector<float> photometricRows[2], geometricRows[2];
    for (int k = 0; k < 2; ++k) {
        photometricRows[k].assign(floats, 0.0f);
        geometricRows[k].assign(floats, 0.0f);
        p.jacobianMode = k == 0 ? 0 : 4;
        p.rowBuffer = geometricRows[k].data();
        p.rowCopy = photometricRows[k].data();
        NormalEquationSums& s = alone.sums[k];
        computeCentralEstimation(p, &s.photometricRhs, &s.photometricMatrix, &s.geometricRhs, &s.geometricMatrix,
                                 &s.weightSum, 1, nullptr, size, CVD::ImageRef(0, 0), false);
    }
    for (int family = 0; family < 2; ++family) {
        const std::vector<float>& a = family == 0 ? photometricRows[0] : geometricRows[0];
        const std::vector<float>& b = family == 0 ? photometricRows[1] : geometricRows[1];
        double(&sum)[6][6] = family == 0 ? alone.cross.photometric : alone.cross.geometric;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const float* u = a.data() + static_cast<std::ptrdiff_t>(y * stride + x) * 8;
                const float* v = b.data() + static_cast<std::ptrdiff_t>(y * stride + x) * 8;
                if (u[0] == 0.0f && u[1] == 0.0f && u[2] == 0.0f && u[3] == 0.0f && u[4] == 0.0f && u[5] == 0.0f)
                    continue;
                for (int row = 0; row < 6; ++row)
                    for (int col = 0; col < 6; ++col)
                        sum[row][col] += double(u[row]) * double(v[col]);
            }
    }
    return alone;
}

// Both Jacobian modes of one evaluation in one go: each system and weight
// sum is that of its own one-band build to the bit, and the cross products
// are those of the two builds' kept rows, for plain and for weighted rows (the two lane-wise
// forms), a width with a partial group of four, and without photometric rows.
TEST(CentralEstimation, PairedModesEqualTwoBuildsAndTheirRowsCrossed)
{
    const ScopedPairedSecondSystem ownRows(PairedSecondSystem::OwnRows);
    struct Case {
        const char* name;
        int edgeMode;
        int huberThreshold;
        bool depthWeighting;
        int weightImageMode;
        int width;
        bool photometric;
    };
    const Case cases[] = {
        {"plain rows, edge damping", 1, 0, false, 0, 40, true},
        {"weighted rows, partial group", 1, 20, true, 1, 38, true},
        {"no photometric rows", 0, 0, false, 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level(CVD::ImageRef(40, 30));
        randomise(level, 17);
        // Below row 10 the groups of four pixels take every pattern of used
        // and excluded pixels, and every seventh pixel is over the
        // photometric cap (unused there, its flags not excluding it).
        for (int y = 10; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int pattern = ((x / 4) * 5 + y) % 16;
                level.flags[CVD::ImageRef(x, y)][1] = ((pattern >> (x % 4)) & 1) != 0 ? 0 : 1;
                if ((x + 3 * y) % 7 == 0)
                    level.photometric[CVD::ImageRef(x, y)] = static_cast<short>(x % 2 == 0 ? 250 : -250);
            }
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> ray(-0.5f, 0.5f);
        CVD::Image<unsigned char> weightA(CVD::ImageRef(40, 30)), weightB(CVD::ImageRef(40, 30));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                level.rays[CVD::ImageRef(x, y)] = TooN::makeVector(ray(rng), ray(rng));
                weightA[CVD::ImageRef(x, y)] = static_cast<unsigned char>(37 * x + 11 * y);
                weightB[CVD::ImageRef(x, y)] = static_cast<unsigned char>(255 - 13 * x - 7 * y);
            }
        level.p.weightA = weightA;
        level.p.weightB = weightB;
        TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
        level.p.pose = &pose;
        level.p.parameterCount = 6;
        level.p.edgeMode = c.edgeMode;
        level.p.huberThreshold = c.huberThreshold;
        level.p.depthWeighting = c.depthWeighting;
        level.p.weightImageMode = c.weightImageMode;
        level.p.photometricEnabled = c.photometric;
        const CVD::ImageRef size(c.width, 30);

        const ModesAlone alone = eachModeAlone(level.p, size);
        level.p.jacobianMode = 0;
        level.p.rowBuffer = nullptr;
        level.p.rowCopy = nullptr;
        NormalEquationSums paired[2];
        RowCrossProducts cross;
        computeCentralEstimationPair(level.p, 4, paired[0], paired[1], cross, size);

        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(std::memcmp(&paired[k], &alone.sums[k], sizeof(NormalEquationSums)), 0) << "mode " << 4 * k;
            EXPECT_GT(alone.sums[k].geometricMatrix[0], 0.0);
            EXPECT_EQ(alone.sums[k].photometricMatrix[0] > 0.0, c.photometric);
        }
        for (int family = 0; family < 2; ++family) {
            const double(&expected)[6][6] = family == 0 ? alone.cross.photometric : alone.cross.geometric;
            const double(&got)[6][6] = family == 0 ? cross.photometric : cross.geometric;
            EXPECT_EQ(std::memcmp(got, expected, sizeof expected), 0) << "family " << family;
            EXPECT_EQ(got[0][0] != 0.0, family == 1 || c.photometric) << "family " << family;
        }

        // Through the adjoint the first system is still its own build's to
        // the bit, for weighted rows too (built by the one-mode builder), and
        // the second is carried from it.
        const ScopedPairedSecondSystem adjoint(PairedSecondSystem::ThroughPoseAdjoint);
        computeCentralEstimationPair(level.p, 4, paired[0], paired[1], cross, size);
        EXPECT_EQ(std::memcmp(&paired[0], &alone.sums[0], sizeof(NormalEquationSums)), 0) << "mode 0, adjoint";
        NormalEquationSums carried;
        RowCrossProducts carriedCross;
        throughPoseSystemFromPlain(paired[0], pose, carried, carriedCross);
        EXPECT_EQ(std::memcmp(&paired[1], &carried, sizeof carried), 0);
        EXPECT_EQ(std::memcmp(&cross, &carriedCross, sizeof cross), 0);
    }
}

// Random points, residuals, gradients (a tenth flat), rays (with signed
// zeros) and depths (zero with the fourth ray pick) over the whole level;
// each pixel's flags from `flagsAt`, which may draw from the same picks.
void fillRandomLevel(Level& level, unsigned seed,
                     const std::function<TooN::Vector<2, unsigned char>(int, int, const std::function<int()>&)>& flagsAt)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> n(-0.4f, 0.4f), z(1.0f / 3000.0f, 1.0f / 600.0f);
    std::uniform_int_distribution<int> r(-60, 60), pickFrom(0, 9), wide(-400, 400);
    const std::function<int()> pick = [&] { return pickFrom(rng); };
    const CVD::ImageRef size = level.points.size();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef at(x, y);
            level.points[at] = TooN::makeVector(n(rng), n(rng), z(rng));
            level.photometric[at] = static_cast<short>(pick() == 0 ? wide(rng) : r(rng));
            level.geometric[at] = static_cast<short>(r(rng));
            const bool flat = pick() == 0;
            level.intensityGradient[at] = flat ? TooN::makeVector<short>(0, 0) : TooN::makeVector<short>(r(rng), r(rng));
            level.depthGradient[at] = flat ? TooN::makeVector<short>(0, 0) : TooN::makeVector<short>(r(rng), r(rng));
            level.flags[at] = flagsAt(x, y, pick);
            const int ray = pick();
            level.rays[at] = TooN::makeVector(ray == 0 ? -0.0f : n(rng), ray == 1 ? -0.0f : ray == 2 ? 0.0f : n(rng));
            level.depth[at] = static_cast<unsigned short>(ray == 3 ? 0 : 800 + 13 * x + 7 * y);
        }
}

// The vector paths sum rows eight entries at a time and cross them four at
// a time; the paired build leaves out groups of four without a used pixel.
// Every sum, weight sum and cross product must be the portable path's to
// the bit: for plain and weighted rows, with whole groups and single pixels
// excluded or over the photometric cap, zero gradients and zero weights (rows
// of +0 and -0 that are used), rays of -0, a partial group at the end, and
// rows that overflow or are undefined; with both modes' own rows and with the
// second system carried through the adjoint.
TEST(CentralEstimation, VectorPathsGiveThePortableSumsBitForBit)
{
    struct Case {
        const char* name;
        int huberThreshold;
        bool depthWeighting;
        float photometricWeight, geometricWeight;
        int width;
        bool nonFinite;
    };
    const Case cases[] = {
        {"plain rows", 0, false, 0.5f, 0.25f, 44, false},
        {"weighted rows, partial group", 20, true, 0.5f, 0.25f, 42, false},
        {"zero weights", 0, false, 0.0f, -0.0f, 44, false},
        {"rows that overflow or are undefined", 0, false, 0.5f, 0.25f, 44, true},
    };
    const CVD::ImageRef full(44, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level(full);
        // Whole groups of four excluded in a pattern, single pixels at random.
        fillRandomLevel(level, 31, [](int x, int y, const std::function<int()>& pick) {
            const bool groupExcluded = ((x / 4) + y) % 3 == 0;
            const bool first = pick() < 3;
            return TooN::makeVector<unsigned char>(first, groupExcluded || pick() == 0);
        });
        if (c.nonFinite) {
            level.rays[CVD::ImageRef(9, 4)][0] = std::numeric_limits<float>::infinity();
            level.rays[CVD::ImageRef(14, 7)][1] = std::numeric_limits<float>::quiet_NaN();
            level.points[CVD::ImageRef(21, 8)][2] = 3e38f;
            for (const CVD::ImageRef at : {CVD::ImageRef(9, 4), CVD::ImageRef(14, 7), CVD::ImageRef(21, 8)})
                level.flags[at][1] = 0;
        }
        TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
        level.p.pose = &pose;
        level.p.edgeMode = 1;
        level.p.huberThreshold = c.huberThreshold;
        level.p.depthWeighting = c.depthWeighting;
        level.p.photometricWeight = c.photometricWeight;
        level.p.geometricWeight = c.geometricWeight;
        const CVD::ImageRef size(c.width, full.y);

        struct Sums {
            NormalEquationSums paired[2];
            RowCrossProducts cross;
            NormalEquationSums stripe[2][2];  // 6 and 7 parameters, rows kept or not
        };
        const auto sumsOnPath = [&](CVD::simd::Path path) {
            const CVD::simd::ScopedPathLimit limit(path);
            Sums out;
            level.p.parameterCount = 6;
            level.p.jacobianMode = 0;
            level.p.rowBuffer = nullptr;
            computeCentralEstimationPair(level.p, 4, out.paired[0], out.paired[1], out.cross, size);
            for (int k = 0; k < 2; ++k)
                for (const bool kept : {false, true}) {
                    level.p.parameterCount = k == 0 ? 6 : 7;
                    level.p.jacobianMode = 4;
                    level.p.rowBuffer = kept ? level.rows.data() : nullptr;
                    computeCentralEstimationStripe(level.p, out.stripe[k][kept ? 1 : 0], size, size,
                                                   CVD::ImageRef(0, 0));
                }
            level.p.rowBuffer = level.rows.data();
            return out;
        };
        for (const PairedSecondSystem form : {PairedSecondSystem::OwnRows, PairedSecondSystem::ThroughPoseAdjoint}) {
            SCOPED_TRACE(form == PairedSecondSystem::OwnRows ? "own rows" : "through the adjoint");
            const ScopedPairedSecondSystem pairedForm(form);
            const Sums portable = sumsOnPath(CVD::simd::Path::kPortable);
            EXPECT_EQ(std::isnan(portable.cross.geometric[0][0]), c.nonFinite);
            EXPECT_EQ(portable.paired[0].geometricMatrix[0] == 0.0, c.geometricWeight == 0.0f);
            for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
                SCOPED_TRACE(CVD::simd::pathName(path));
                const Sums vector = sumsOnPath(path);
                for (int k = 0; k < 2; ++k) {
                    EXPECT_TRUE(sameBitsOrBothNaN(vector.paired[k], portable.paired[k])) << "paired, mode " << 4 * k;
                    for (int kept = 0; kept < 2; ++kept)
                        EXPECT_TRUE(sameBitsOrBothNaN(vector.stripe[k][kept], portable.stripe[k][kept]))
                            << "one mode, " << (k == 0 ? 6 : 7) << " parameters" << (kept == 1 ? ", rows kept" : "");
                    EXPECT_TRUE(sameBitsOrBothNaN(vector.stripe[k][0], vector.stripe[k][1]))
                        << "one mode, " << (k == 0 ? 6 : 7) << " parameters, rows kept or not";
                }
                EXPECT_TRUE(sameBitsOrBothNaN(vector.cross, portable.cross)) << "cross products";
            }
        }
    }
}

// The paired build makes both kinds' rows of an image row in one pass, the
// geometry they share computed once, each kind keeping its own groups of
// four. Its sums, weight sums and cross products must be those of separate
// builds of each mode to the bit: with the kinds skipping on different flag
// components (groups used by one kind only), rows over two chunks of pixels
// with a partial group at the end, rays of +0 and -0, zero depths, values
// that overflow or are undefined (among them one infinite ray alone, which
// leaves some sums finite and shows a group built with the wrong products),
// zero weights, and without photometric rows. So must each mode's alone, its
// rows not kept, in bands.
TEST(CentralEstimation, PairedKindsFromOnePassEqualSeparateBuildsBitForBit)
{
    struct Case {
        const char* name;
        int edgeMode;
        unsigned char photometricSkipComponent;
        float photometricWeight, geometricWeight;
        bool photometric;
        bool nonFinite;
        bool infiniteRayOnly = false;
    };
    const Case cases[] = {
        {"kinds skip on different flags, edge damping", 1, 1, 0.5f, 0.25f, true, false},
        {"values that overflow or are undefined", 1, 1, 0.5f, 0.25f, true, true},
        {"zero weights, no damping", 0, 0, 0.0f, -0.0f, true, false},
        {"no photometric rows", 1, 0, 0.5f, 0.25f, false, true},
        {"one infinite ray", 1, 1, 0.5f, 0.25f, true, true, true},
    };
    constexpr int kWidth = 150, kHeight = 12;  // two chunks of 64 pixels and a partial group
    const CVD::ImageRef size(kWidth, kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level(size);
        // Whole groups excluded by one component or the other, or by both,
        // and single pixels at random.
        fillRandomLevel(level, 43, [](int x, int y, const std::function<int()>& pick) {
            const int group = ((x / 4) + 2 * y) % 5;
            const bool first = group == 1 || group == 3 || pick() < 2;
            return TooN::makeVector<unsigned char>(first, group == 2 || group == 3 || pick() == 0);
        });
        if (c.nonFinite) {
            level.rays[CVD::ImageRef(9, 4)][0] = std::numeric_limits<float>::infinity();
            level.flags[CVD::ImageRef(9, 4)] = TooN::makeVector<unsigned char>(1, 0);
            if (!c.infiniteRayOnly) {
                level.rays[CVD::ImageRef(70, 7)][1] = std::numeric_limits<float>::quiet_NaN();
                level.points[CVD::ImageRef(133, 8)][2] = 3e38f;
                for (const CVD::ImageRef at : {CVD::ImageRef(70, 7), CVD::ImageRef(133, 8)})
                    level.flags[at] = TooN::makeVector<unsigned char>(1, 0);
            }
        }
        TooN::SIM3<double> pose = TooN::SIM3<double>::exp(TooN::makeVector(5.0, -3.0, 8.0, 0.02, -0.01, 0.03, 0.0));
        level.p.pose = &pose;
        level.p.parameterCount = 6;
        level.p.edgeMode = c.edgeMode;
        level.p.photometricSkipComponent = c.photometricSkipComponent;
        level.p.photometricWeight = c.photometricWeight;
        level.p.geometricWeight = c.geometricWeight;
        level.p.photometricEnabled = c.photometric;

        // Each mode alone (built pixel group by pixel group for one kind at
        // a time).
        const ModesAlone alone = eachModeAlone(level.p, size);
        const RowCrossProducts& expected = alone.cross;
        bool undefined = false;
        for (const auto& row : expected.geometric)
            for (const double v : row)
                undefined = undefined || std::isnan(v);
        EXPECT_EQ(undefined, c.nonFinite);
        EXPECT_EQ(alone.sums[0].weightSum == 0.0, c.geometricWeight == 0.0f);
        EXPECT_EQ(alone.sums[1].photometricMatrix[0] != 0.0, c.photometric && c.photometricWeight != 0.0f);

        level.p.jacobianMode = 0;
        level.p.rowBuffer = nullptr;
        level.p.rowCopy = nullptr;
        for (const CVD::simd::Path path : CVD::simd::supportedPaths()) {
            SCOPED_TRACE(CVD::simd::pathName(path));
            const CVD::simd::ScopedPathLimit limit(path);
            NormalEquationSums paired[2];
            RowCrossProducts cross;
            {
                const ScopedPairedSecondSystem ownRows(PairedSecondSystem::OwnRows);
                computeCentralEstimationPair(level.p, 4, paired[0], paired[1], cross, size);
            }
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(std::memcmp(&paired[k], &alone.sums[k], sizeof(NormalEquationSums)), 0) << "mode " << 4 * k;
            EXPECT_EQ(std::memcmp(cross.photometric, expected.photometric, sizeof expected.photometric), 0);
            EXPECT_EQ(std::memcmp(cross.geometric, expected.geometric, sizeof expected.geometric), 0);

            // Through the adjoint only the first mode's rows are built: its
            // sums are still those of its own build to the bit.
            const ScopedPairedSecondSystem adjoint(PairedSecondSystem::ThroughPoseAdjoint);
            computeCentralEstimationPair(level.p, 4, paired[0], paired[1], cross, size);
            EXPECT_EQ(std::memcmp(&paired[0], &alone.sums[0], sizeof(NormalEquationSums)), 0) << "mode 0, adjoint";

            // Either mode alone with its rows not kept (built and summed for
            // the used groups only) in bands: each band's sums are those of
            // the kept rows of its image rows.
            for (int k = 0; k < 2; ++k) {
                CentralEstimationParameters one = level.p;
                one.jacobianMode = k == 0 ? 0 : 4;
                const auto band = [&](CentralEstimationParameters q, int firstRow, int rows) {
                    NormalEquationSums out;
                    std::vector<float> kept(static_cast<std::size_t>(kWidth * kHeight * 8), 0.0f);
                    q.rowBuffer = rows < 0 ? kept.data() : nullptr;
                    const int n = rows < 0 ? -rows : rows;
                    computeCentralEstimationStripe(q, out, size, CVD::ImageRef(kWidth, n), CVD::ImageRef(0, firstRow));
                    return out;
                };
                for (const auto& [firstRow, rows] : {std::pair{0, kHeight}, std::pair{5, 4}}) {
                    const NormalEquationSums notKept = band(one, firstRow, rows);
                    const NormalEquationSums keptRows = band(one, firstRow, -rows);
                    EXPECT_TRUE(sameBitsOrBothNaN(notKept, keptRows))
                        << "mode " << one.jacobianMode << " alone, rows " << firstRow << " on";
                }
            }
        }
    }
}

} // namespace
