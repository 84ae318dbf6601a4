// The tracking layer's pass behind the scene optimisation's dense term.
// (Kept out of the unity batch: the scene's term header and the engine's
// control-target records name one type each.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <tuple>
#include <utility>

#include <TooN/Cholesky.h>
#include <TooN/so3.h>

#include "core/GSException.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/TrackingHooks.h"
#include "tracking/align/CentralEstimation.h"
#include "tracking/align/DenseAlignmentPass.h"
#include "tracking/engine/tests/DenseTestScenes.h"

namespace {

constexpr double kPassDegree = M_PI / 180.0;

// The first two key frames of a noisy room, with B's pose relative to A
// moved off the true one by `mm` and `degrees` in random directions.
struct DisplacedPair {
    DisplacedPair(unsigned seed, double mm, double degrees)
    {
        dense_test_scenes::buildNoisyRoom(scene, 2);
        std::mt19937 random(seed);
        start = dense_test_scenes::movedPose(a().mPose, mm, degrees * kPassDegree, random) * b().mPose.inverse();
    }
    Quince& a() { return *scene.mQuinces[0]; }
    Quince& b() { return *scene.mQuinces[1]; }

    Scene scene;
    TooN::SIM3<double> start;
};

// The Frobenius norm of m - e relative to that of e.
double relativeDifference(const TooN::Matrix<6, 6, double>& m, const TooN::Matrix<6, 6, double>& e)
{
    double d = 0.0, n = 0.0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            d += (m(r, c) - e(r, c)) * (m(r, c) - e(r, c));
            n += e(r, c) * e(r, c);
        }
    return std::sqrt(d / n);
}

// The pass's step goes downhill: one Gauss-Newton step of mode 0 (A's pose)
// or mode 4 (B's pose) lowers the alignment residual of the displaced pair;
// the second pass keeps the first pass's weights; other modes are refused.
TEST(DenseAlignmentTerm, EachModesStepLowersTheResidual)
{
    installDenseAlignmentTerm();
    Scene scene;
    dense_test_scenes::buildNoisyRoom(scene, 2);
    Quince& a = *scene.mQuinces[0];
    Quince& b = *scene.mQuinces[1];
    std::mt19937 random(7);
    const TooN::SIM3<double> movedA = dense_test_scenes::movedPose(a.mPose, 8.0, 0.5 * kPassDegree, random);
    const TooN::SIM3<double> movedB = dense_test_scenes::movedPose(b.mPose, 8.0, 0.5 * kPassDegree, random);
    const MestimatorSettings& settings = scene_hooks::defaultMestimatorSettings();
    const auto step = [](const optimization_terms::DenseAlignmentPass& pass) {
        const TooN::SE3<double> s = TooN::SE3<double>::exp(TooN::Cholesky<6, double>(pass.H).backsub(pass.g));
        return TooN::SIM3<double>(s.get_rotation(), s.get_translation(), 1.0);
    };
    const auto pass = [&](const TooN::SIM3<double>& poseA, const TooN::SIM3<double>& poseB, int mode, int level,
                          const float* kept) {
        return rgbdAlign::denseAlignmentPass(a.alignmentReference(), b.alignmentTarget(), poseA * poseB.inverse(),
                                             mode, level, kept, settings, a.mTrackerState);
    };
    for (const int level : {3, 2, 1}) {
        SCOPED_TRACE(level);
        const optimization_terms::DenseAlignmentPass first = pass(movedA, b.mPose, 0, level, nullptr);
        ASSERT_TRUE(first.ok);
        EXPECT_GT(first.usedFraction, 0.3);
        ASSERT_EQ(first.derivatives[1].size(), std::size_t((640 >> level) * (480 >> level)));
        EXPECT_LT(pass(step(first) * movedA, b.mPose, 0, level, nullptr).residual, first.residual);

        const float kept[2] = {first.kept[0], first.kept[1]};
        const optimization_terms::DenseAlignmentPass second = pass(a.mPose, movedB, 4, level, kept);
        ASSERT_TRUE(second.ok);
        EXPECT_FLOAT_EQ(second.kept[0], kept[0]);
        EXPECT_FLOAT_EQ(second.kept[1], kept[1]);
        EXPECT_LT(pass(a.mPose, step(second) * movedB, 4, level, kept).residual, second.residual);
    }
    EXPECT_THROW(pass(a.mPose, b.mPose, 1, 2, nullptr), GSInternalException);
}

// A pair of noise-free key frames at their true relative pose stays there:
// five Gauss-Newton steps of B's pass move B less than 1.5 mm and 0.06
// degrees at every level of the coarse solve. (Near pixels weighed up by their
// depth and undamped depth-edge pixels once walked it 4 to 6 mm and up to
// 0.2 degrees away at levels 3 and 2.)
TEST(DenseAlignmentTerm, KeepsANoiseFreePairAtItsTruePose)
{
    installDenseAlignmentTerm();
    Scene scene;
    dense_test_scenes::buildRoom(scene, 2, CVD::ImageRef(640, 480), synthetic::NoiseLevel::None);
    Quince& a = *scene.mQuinces[0];
    Quince& b = *scene.mQuinces[1];
    const MestimatorSettings& settings = scene_hooks::defaultMestimatorSettings();
    for (const int level : {3, 2, 1}) {
        SCOPED_TRACE(level);
        TooN::SIM3<double> poseB = b.mPose;
        for (int step = 0; step < 5; ++step) {
            const optimization_terms::DenseAlignmentPass pass =
                rgbdAlign::denseAlignmentPass(a.alignmentReference(), b.alignmentTarget(), a.mPose * poseB.inverse(),
                                              4, level, nullptr, settings, a.mTrackerState);
            ASSERT_TRUE(pass.ok);
            const TooN::SE3<double> s = TooN::SE3<double>::exp(TooN::Cholesky<6, double>(pass.H).backsub(pass.g));
            poseB = TooN::SIM3<double>(s.get_rotation(), s.get_translation(), 1.0) * poseB;
        }
        const TooN::SIM3<double> offset = poseB * b.mInversePose;
        EXPECT_LT(TooN::norm(offset.get_translation()), 1.5);
        EXPECT_LT(TooN::norm(offset.get_rotation().ln()) / kPassDegree, 0.06);
    }
}

// Both passes at one pose describe one residual: B's derivatives are A's
// carried through the relative pose (a left change of B's pose is a change
// of A's pose by minus its adjoint), so mode 4's system and the cross term
// of the per-pixel rows follow from mode 0's.
TEST(DenseAlignmentTerm, ModeFourAndTheCrossTermFollowFromModeZero)
{
    installDenseAlignmentTerm();
    DisplacedPair pair(11, 3.0, 0.2);
    Quince& a = pair.a();
    Quince& b = pair.b();
    const TooN::SIM3<double>& start = pair.start;
    const MestimatorSettings& settings = scene_hooks::defaultMestimatorSettings();
    const optimization_terms::DenseAlignmentPass first =
        rgbdAlign::denseAlignmentPass(a.alignmentReference(), b.alignmentTarget(), start, 0, 1, nullptr, settings,
                                      a.mTrackerState);
    ASSERT_TRUE(first.ok);
    const optimization_terms::DenseAlignmentPass second =
        rgbdAlign::denseAlignmentPass(a.alignmentReference(), b.alignmentTarget(), start, 4, 1, first.kept, settings,
                                      a.mTrackerState);
    ASSERT_TRUE(second.ok);

    TooN::Matrix<6, 6, double> adjoint;
    const TooN::SE3<double> relative(start.get_rotation(), start.get_translation());
    for (int c = 0; c < 6; ++c) {
        TooN::Vector<6, double> e = TooN::Zeros;
        e[c] = 1.0;
        adjoint.T()[c] = relative.adjoint(e);
    }
    TooN::Matrix<6, 6, double> cross = TooN::Zeros;
    for (int family = 0; family < 2; ++family)
        for (std::size_t i = 0; i < first.derivatives[family].size(); ++i)
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c)
                    cross(r, c) += first.kept[family] * double(first.derivatives[family][i][r]) *
                                   second.derivatives[family][i][c];
    EXPECT_LT(relativeDifference(second.H, adjoint.T() * first.H * adjoint), 0.02);
    EXPECT_LT(relativeDifference(cross, -(first.H * adjoint)), 0.02);
    const TooN::Vector<6, double> g = -(adjoint.T() * first.g);
    EXPECT_LT(TooN::norm(second.g - g), 0.02 * TooN::norm(g));
}

// A's pass with `second` makes B's pass from the same evaluation: the same
// system, factors and figures to the bit as the two passes run one after the
// other, and the cross products of the two passes' rows, summed in pixel
// order, in place of the rows. A failed first pass makes no second one.
TEST(DenseAlignmentTerm, PairedPassesEqualTheTwoPassesBitForBit)
{
    installDenseAlignmentTerm();
    const rgbdAlign::helpers::ScopedPairedSecondSystem ownRows(rgbdAlign::helpers::PairedSecondSystem::OwnRows);
    DisplacedPair pair(5, 6.0, 0.4);
    Quince& a = pair.a();
    Quince& b = pair.b();
    const TooN::SIM3<double>& start = pair.start;
    const MestimatorSettings& settings = scene_hooks::defaultMestimatorSettings();
    const auto expectSame = [](const optimization_terms::DenseAlignmentPass& made,
                               const optimization_terms::DenseAlignmentPass& alone) {
        EXPECT_EQ(made.ok, alone.ok);
        EXPECT_EQ(made.residual, alone.residual);
        EXPECT_EQ(made.usedFraction, alone.usedFraction);
        EXPECT_EQ(made.secondOutput, alone.secondOutput);
        EXPECT_EQ(made.kept[0], alone.kept[0]);
        EXPECT_EQ(made.kept[1], alone.kept[1]);
        for (int r = 0; r < 6; ++r) {
            EXPECT_EQ(made.g[r], alone.g[r]);
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(made.H(r, c), alone.H(r, c)) << r << ", " << c;
        }
    };
    for (const int level : {3, 2, 1}) {
        SCOPED_TRACE(level);
        const optimization_terms::DenseAlignmentPass first = rgbdAlign::denseAlignmentPass(
            a.alignmentReference(), b.alignmentTarget(), start, 0, level, nullptr, settings, a.mTrackerState);
        ASSERT_TRUE(first.ok);
        const optimization_terms::DenseAlignmentPass second = rgbdAlign::denseAlignmentPass(
            a.alignmentReference(), b.alignmentTarget(), start, 4, level, first.kept, settings, a.mTrackerState);
        ASSERT_TRUE(second.ok);
        std::optional<optimization_terms::DenseAlignmentPass> made;
        const optimization_terms::DenseAlignmentPass paired = rgbdAlign::denseAlignmentPass(
            a.alignmentReference(), b.alignmentTarget(), start, 0, level, nullptr, settings, a.mTrackerState, &made);
        expectSame(paired, first);
        EXPECT_TRUE(paired.derivatives[0].empty() && paired.derivatives[1].empty());
        ASSERT_TRUE(made.has_value());
        expectSame(*made, second);
        ASSERT_TRUE(made->hasCross);
        EXPECT_TRUE(made->derivatives[0].empty() && made->derivatives[1].empty());
        for (int family = 0; family < 2; ++family) {
            double sum[6][6] = {};
            for (std::size_t i = 0; i < first.derivatives[family].size(); ++i) {
                const TooN::Vector<7, float>& u = first.derivatives[family][i];
                if (u[0] == 0.0f && u[1] == 0.0f && u[2] == 0.0f && u[3] == 0.0f && u[4] == 0.0f && u[5] == 0.0f)
                    continue;
                for (int r = 0; r < 6; ++r)
                    for (int c = 0; c < 6; ++c)
                        sum[r][c] += double(u[r]) * double(second.derivatives[family][i][c]);
            }
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c)
                    EXPECT_EQ(made->cross[family](r, c), sum[r][c]) << family << ": " << r << ", " << c;
        }
    }
    // Moved 100 m aside, no pixel overlaps: A's pass is refused and B's is
    // not made.
    const TooN::SIM3<double> far =
        TooN::SIM3<double>(TooN::SO3<double>(), TooN::makeVector(1e5, 0.0, 0.0), 1.0) * start;
    std::optional<optimization_terms::DenseAlignmentPass> made;
    const optimization_terms::DenseAlignmentPass refused = rgbdAlign::denseAlignmentPass(
        a.alignmentReference(), b.alignmentTarget(), far, 0, 2, nullptr, settings, a.mTrackerState, &made);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(made.has_value());
}

// By default (the program's form) A's pass makes B's system and the cross
// products from its own system, carried through the relative pose's adjoint,
// instead of building B's rows: A's pass stays as it was to the bit, and B's
// system and the cross products stay those of B's own rows but for rounding,
// at every level and for a pair displaced both ways.
TEST(DenseAlignmentTerm, PairedPassThroughTheAdjointKeepsBsOwnRowsSystem)
{
    using rgbdAlign::helpers::PairedSecondSystem;
    using rgbdAlign::helpers::ScopedPairedSecondSystem;
    EXPECT_EQ(rgbdAlign::helpers::pairedSecondSystem(), PairedSecondSystem::ThroughPoseAdjoint);
    installDenseAlignmentTerm();
    const MestimatorSettings& settings = scene_hooks::defaultMestimatorSettings();
    double worstH = 0.0, worstG = 0.0, worstCross = 0.0;
    for (const auto& [seed, mm, degrees] : {std::tuple{5u, 6.0, 0.4}, std::tuple{13u, 25.0, 1.5}}) {
        DisplacedPair pair(seed, mm, degrees);
        for (const int level : {3, 2, 1}) {
            SCOPED_TRACE(level);
            const auto paired = [&](PairedSecondSystem form) {
                const ScopedPairedSecondSystem scoped(form);
                std::optional<optimization_terms::DenseAlignmentPass> made;
                optimization_terms::DenseAlignmentPass first =
                    rgbdAlign::denseAlignmentPass(pair.a().alignmentReference(), pair.b().alignmentTarget(),
                                                  pair.start, 0, level, nullptr, settings, pair.a().mTrackerState,
                                                  &made);
                EXPECT_TRUE(first.ok && made.has_value() && made->ok && made->hasCross);
                return std::pair{first, made.value_or(optimization_terms::DenseAlignmentPass{})};
            };
            const auto [ownA, ownB] = paired(PairedSecondSystem::OwnRows);
            const auto [adjointA, adjointB] = paired(PairedSecondSystem::ThroughPoseAdjoint);
            for (int r = 0; r < 6; ++r) {
                EXPECT_EQ(adjointA.g[r], ownA.g[r]);
                for (int c = 0; c < 6; ++c)
                    EXPECT_EQ(adjointA.H(r, c), ownA.H(r, c)) << r << ", " << c;
            }
            EXPECT_EQ(adjointB.kept[0], ownB.kept[0]);
            EXPECT_EQ(adjointB.kept[1], ownB.kept[1]);
            EXPECT_EQ(adjointB.residual, ownB.residual);
            EXPECT_EQ(adjointB.usedFraction, ownB.usedFraction);
            worstH = std::max(worstH, relativeDifference(adjointB.H, ownB.H));
            worstG = std::max(worstG, TooN::norm(adjointB.g - ownB.g) / TooN::norm(ownB.g));
            for (int family = 0; family < 2; ++family)
                worstCross = std::max(worstCross, relativeDifference(adjointB.cross[family], ownB.cross[family]));
        }
    }
    std::cout << "B's system through the adjoint against its own rows: H " << worstH << ", g " << worstG
              << ", cross products " << worstCross << " (relative)" << std::endl;
    EXPECT_LT(worstH, 1e-6);
    EXPECT_LT(worstG, 1e-6);
    EXPECT_LT(worstCross, 1e-6);
}

} // namespace
