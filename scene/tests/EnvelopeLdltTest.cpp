#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <TooN/sim3.h>

#include "scene/EnvelopeLdlt.h"
#include "scene/OptimizationTerms.h"
#include "scene/Quince.h"

namespace {

using Matrix = TooN::Matrix<TooN::Dynamic, TooN::Dynamic, double>;
using Vector = TooN::Vector<TooN::Dynamic, double>;

constexpr double kTurn = 6.283185307179586;
// The driver's damping and the relative-pose term's lever arm.
constexpr double kDriverDamping = 2.0e-7;
constexpr float kAxisLengthMm = 500.0f;

bool sameBits(const Vector& a, const Vector& b)
{
    return a.size() == b.size() &&
           (a.size() == 0 ||
            std::memcmp(a.get_data_ptr(), b.get_data_ptr(), sizeof(double) * static_cast<std::size_t>(a.size())) == 0);
}

// Both solvers on the same system: same rank, and a solution equal bit for
// bit (signs of zeros and NaN payloads included).
void expectSameSolve(const Matrix& A, const Vector& b, const std::string& what)
{
    SCOPED_TRACE(what);
    const SymmetricSolve dense = solveSymmetricDensely(A, b);
    const SymmetricSolve envelope = solveSymmetricByEnvelope(A, b);
    EXPECT_EQ(envelope.rank, dense.rank);
    EXPECT_TRUE(sameBits(envelope.x, dense.x));
}

SymmetricSolve solvedFor(const Matrix& A, const Vector& b) { return solveSymmetricByEnvelope(A, b); }

TooN::SIM3<double> lapPose(int index, int count)
{
    const double angle = 2.0 * kTurn * index / count;
    TooN::SIM3<double> pose;
    pose.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.1 * std::sin(angle), 0.0, angle));
    pose.get_translation() = TooN::makeVector(1500.0 * std::cos(angle), 1500.0 * std::sin(angle), 80.0 * std::sin(5 * angle));
    return pose;
}

TooN::SIM3<double> jitter(const TooN::SIM3<double>& pose, std::mt19937_64& random, double mm, double radians)
{
    std::normal_distribution<double> normal(0.0, 1.0);
    const TooN::Vector<7, double> twist = TooN::makeVector(mm * normal(random), mm * normal(random), mm * normal(random),
                                                           radians * normal(random), radians * normal(random),
                                                           radians * normal(random), 0.0);
    return TooN::SIM3<double>::exp(twist) * pose;
}

// The normal equations of the relative-pose solve as the driver builds
// them: two laps of key frames, chained, the lap closed, every second key
// frame of the first lap tied to its twin of the second; the first key
// frame held. The key frames sit off their measured places (drift), and
// `blockOrder` says which block each free key frame takes.
struct PoseGraphSystem {
    std::vector<std::unique_ptr<Quince>> keyFrames;
    Matrix H;
    Vector g;

    PoseGraphSystem(int count, bool shuffledBlocks) : H(6 * (count - 1), 6 * (count - 1)), g(6 * (count - 1))
    {
        std::mt19937_64 random(7000 + static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            keyFrames.push_back(std::make_unique<Quince>(jitter(lapPose(i, count), random, 20.0, 0.02)));
            keyFrames.back()->optimizationState().pose = keyFrames.back()->mPose;
        }
        std::vector<int> blocks(static_cast<std::size_t>(count - 1));
        std::iota(blocks.begin(), blocks.end(), 0);
        if (shuffledBlocks)
            std::shuffle(blocks.begin(), blocks.end(), random);
        keyFrames[0]->optimizationState().blockIndex = -1;
        for (int i = 1; i < count; ++i)
            keyFrames[static_cast<std::size_t>(i)]->optimizationState().blockIndex = blocks[static_cast<std::size_t>(i - 1)];

        H = TooN::Zeros;
        g = TooN::Zeros;
        NormalEquations system{H.get_data_ptr(), H.num_cols(), g.get_data_ptr()};
        double cost = 0.0;
        const auto edge = [&](int a, int b) {
            const TooN::SIM3<double> measured =
                jitter(lapPose(a, count) * lapPose(b, count).inverse(), random, 2.0, 0.0026);
            optimization_terms::computeQuincePairResidual(keyFrames[static_cast<std::size_t>(a)]->optimizationState(),
                                                          *keyFrames[static_cast<std::size_t>(b)], measured,
                                                          kAxisLengthMm, system, cost, 1.0, 1.0);
        };
        for (int i = 0; i + 1 < count; ++i)
            edge(i, i + 1);
        edge(count - 1, 0);
        for (int i = 0; i < count / 2; i += 2)
            edge(i, i + count / 2);
        for (int i = 0; i < H.num_rows(); ++i)
            H(i, i) += kDriverDamping;
    }
};

Matrix randomSymmetricPositive(int n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    Matrix M(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            M(r, c) = value(random);
    Matrix A = M * M.T();
    for (int i = 0; i < n; ++i)
        A(i, i) += 0.5;
    return A;
}

Vector rampVector(int n)
{
    Vector b(n);
    for (int i = 0; i < n; ++i)
        b[i] = std::sin(0.7 * i + 0.3) * 100.0;
    return b;
}

TEST(EnvelopeLdlt, PoseGraphStepsAreBitIdenticalToTheDenseDecomposition)
{
    for (const int count : {50, 200}) {
        for (const bool shuffled : {false, true}) {
            const PoseGraphSystem system(count, shuffled);
            const std::string what = std::to_string(count) + (shuffled ? " key frames, shuffled blocks" : " key frames");
            expectSameSolve(system.H, system.g, what);
            const SymmetricSolve solve = solvedFor(system.H, system.g);
            ASSERT_EQ(solve.rank, system.H.num_rows()) << what;
            // The step actually solves the system (this is no degenerate case).
            const Vector residual = system.H * solve.x - system.g;
            EXPECT_LT(std::sqrt(residual * residual), 1e-6 * std::sqrt(system.g * system.g)) << what;
        }
    }
    // An upper half that differs is not read, by either solver.
    PoseGraphSystem lopsided(50, false);
    for (int r = 0; r < lopsided.H.num_rows(); ++r)
        for (int c = r + 1; c < lopsided.H.num_cols(); ++c)
            lopsided.H(r, c) = std::numeric_limits<double>::quiet_NaN();
    expectSameSolve(lopsided.H, lopsided.g, "NaN above the diagonal");
    EXPECT_EQ(solvedFor(lopsided.H, lopsided.g).rank, lopsided.H.num_rows());
    expectSameSolve(randomSymmetricPositive(61, 3), rampVector(61), "a dense system");
}

TEST(EnvelopeLdlt, StopsAtTheSameZeroPivot)
{
    struct Case {
        const char* what;
        int zeroRow;      // this row and column of the pose-graph system set to zero
        bool dependentPair; // rows 0 and 1 made [1 1 0 ...] (pivot 1 becomes exactly 0)
        int expectedRank;
    };
    const Case cases[] = {
        {"a free key frame without terms", 6 * 17 + 2, false, 6 * 17 + 2},
        {"a zero first unknown", 0, false, 0},
        {"two equal rows", -1, true, 1},
    };
    for (const Case& c : cases) {
        PoseGraphSystem system(50, false);
        if (c.zeroRow >= 0)
            for (int k = 0; k < system.H.num_rows(); ++k)
                system.H(c.zeroRow, k) = system.H(k, c.zeroRow) = 0.0;
        if (c.dependentPair)
            for (int r = 0; r < 2; ++r)
                for (int k = 0; k < system.H.num_cols(); ++k)
                    system.H(r, k) = system.H(k, r) = k < 2 ? 1.0 : 0.0;
        expectSameSolve(system.H, system.g, c.what);
        const SymmetricSolve solve = solvedFor(system.H, system.g);
        EXPECT_EQ(solve.rank, c.expectedRank) << c.what;
        EXPECT_EQ(solve.x.size(), 0) << c.what;
    }
}

// Where skipping exact zeros could show (the sign of a zero result) or is
// no longer exact (0 * inf), the answer is still the dense one.
TEST(EnvelopeLdlt, ZerosAndNonFiniteValuesGiveTheDenseAnswer)
{
    const int n = 12;
    Matrix diagonal(n, n);
    diagonal = TooN::Zeros;
    for (int i = 0; i < n; ++i)
        diagonal(i, i) = i % 3 == 0 ? -2.0 : 3.0;
    diagonal(7, 4) = -1.5; // one coupling, so that something is skipped
    Vector zeros(n);
    for (int i = 0; i < n; ++i)
        zeros[i] = i % 2 == 0 ? 0.0 : -0.0;
    expectSameSolve(diagonal, zeros, "signed zero right-hand side");

    Vector mostlyZero = zeros;
    mostlyZero[4] = 1.0;
    expectSameSolve(diagonal, mostlyZero, "a zero solution component beside a coupling");

    const double inf = std::numeric_limits<double>::infinity();
    Matrix infinite = randomSymmetricPositive(n, 5);
    for (int c = 0; c < 6; ++c)
        infinite(9, c) = infinite(c, 9) = 0.0;
    infinite(9, 8) = infinite(8, 9) = inf;
    expectSameSolve(infinite, rampVector(n), "an infinite entry");

    Vector notFinite = rampVector(n);
    notFinite[3] = std::numeric_limits<double>::quiet_NaN();
    expectSameSolve(diagonal, notFinite, "NaN on the right-hand side");

    Matrix overflowing = diagonal;
    overflowing(0, 0) = 1e-200;
    overflowing(1, 0) = overflowing(0, 1) = 1e200; // L(1, 0) overflows
    expectSameSolve(overflowing, rampVector(n), "an overflowing factor");
    expectSameSolve(Matrix(0, 0), Vector(0), "an empty system");
}

} // namespace
