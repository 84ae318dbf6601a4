/*
 * Checks the balancing of the photometric and geometric normal equations, and the solve and pose
 * update that follow, against numbers worked out by hand. Each row of the balancing table starts
 * from a fresh pair of small systems, scales them in place and compares the reported factors with
 * what the entries really carry. The solver is given a nearly diagonal matrix, so that the
 * expected unknowns are short fractions. The last case covers the packing order, the pose built
 * from a solution vector and the limits applied to frame statistics.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/GSException.h"
#include "tracking/align/AlignmentMath.h"
#include "tracking/align/NormalEquationBalancing.h"

namespace {

using namespace rgbdAlign;

// The right-hand sides are all ones, so after balancing an entry of one is the factor itself.
// applied starts at -7, which no row of the table passes as a weight, so a balance that leaves it
// alone can be told from one that writes it.
struct Systems {
    TooN::Vector<7, double> pr = TooN::Ones;
    TooN::Vector<28, double> pm = TooN::Zeros;
    TooN::Vector<7, double> gr = TooN::Ones;
    TooN::Vector<28, double> gm = TooN::Zeros;
    double weightSum = 10.0;
    float pf = 0, gf = 0, applied = -7;

    Systems(double sigmaP, double sigmaG)
    {
        pm[0] = sigmaP;  // (0, 0)
        gm[0] = sigmaG;
        pm[7] = gm[7] = 0.5;  // (1, 1), below both
    }
    // Scales the vectors, the packed matrices and weightSum in place; a second call on the same
    // object would compound the factors.
    void balance(bool enabled, bool automatic, bool applyWeight, int count, float fixedP, float fixedG,
                 float multiplier, float boost, float weight, float fade, float fadeLimit)
    {
        helpers::balanceNormalEquations(&pr, &pm, &gr, &gm, &weightSum, &pf, &gf, &applied, enabled, automatic,
                                        applyWeight, count, fixedP, fixedG, multiplier, boost, weight, fade,
                                        fadeLimit);
    }
};

TEST(NormalEquationBalancing, TableOfModes)
{
    // In the table -1 leaves a fixed weight, multiplier, boost or fade out of play, and an
    // expected applied of -7 means that no weight was recorded.
    struct Case {
        const char* name;
        bool enabled, automatic, applyWeight;
        float fixedP, fixedG, multiplier, boost, weight, fade, fadeLimit;
        double photometricFactor, geometricFactor;
        float applied;
    };
    // The automatic lift is 8 / (2 + 1e-4 x 8) = 8 / 2.0008, halved together with the geometric
    // system: about 1.999.
    const double lifted = 0.5 * 8.0 / 2.0008;  // sigmaP 2, sigmaG 8
    // With weight 3 the geometric factor is 0.5 x 3 = 1.5; a multiplier of 2 gives 0.5 x 2 = 1
    // instead and the weight goes unrecorded. The fade runs down from 0.8 to its limit: 0.9 with
    // limit 1.0 leaves (1.0 - 0.9) / (1.0 - 0.8) = 0.5, and 1.2 lies past the limit and leaves 0.
    const Case cases[] = {
        {"fixed weights", true, true, true, 1, 1, -1, -1, 3, -1, 1, 1.0, 1.0, -7},
        {"fixed weights 2 and 0.25", false, false, false, 2, 0.25f, -1, -1, 3, -1, 1, 2.0, 0.25, -7},
        {"balancing off drops photometric", false, true, true, -1, -1, -1, -1, 3, -1, 1, 0.0, 1.0, -7},
        {"automatic lift", true, true, false, -1, -1, -1, -1, 3, -1, 1, lifted, 0.5, -7},
        {"automatic lift with weight", true, true, true, -1, -1, -1, -1, 3, -1, 1, lifted, 1.5, 3},
        {"multiplier replaces weight", true, true, true, -1, -1, 2, -1, 3, -1, 1, lifted, 1.0, -7},
        {"boost", true, true, false, -1, -1, -1, 2, 3, -1, 1, 2 * lifted, 0.5, -7},
        {"weight only", true, false, true, -1, -1, -1, -1, 3, -1, 1, 1.0, 3.0, 3},
        {"fade halves", true, false, false, -1, -1, -1, -1, 3, 0.9f, 1.0f, 0.5, 1.0, -7},
        {"fade zeroes", true, false, false, -1, -1, -1, -1, 3, 1.2f, 1.0f, 0.0, 1.0, -7},
        {"fade below 0.8 keeps", true, false, false, -1, -1, -1, -1, 3, 0.7f, 1.0f, 1.0, 1.0, -7},
        {"fade limit 0.8 never fades", true, false, false, -1, -1, -1, -1, 3, 5.0f, 0.8f, 1.0, 1.0, -7},
    };
    for (const Case& c : cases) {
        Systems s(2.0, 8.0);
        s.balance(c.enabled, c.automatic, c.applyWeight, 6, c.fixedP, c.fixedG, c.multiplier, c.boost, c.weight,
                  c.fade, c.fadeLimit);
        EXPECT_NEAR(s.pf, c.photometricFactor, 1e-5) << c.name;
        EXPECT_NEAR(s.gf, c.geometricFactor, 1e-6) << c.name;
        EXPECT_EQ(s.applied, c.applied) << c.name;
        // Every entry of each system carries exactly its reported factor.
        EXPECT_NEAR(s.pr[3], c.photometricFactor, 1e-5) << c.name;
        EXPECT_NEAR(s.pm[0], 2.0 * c.photometricFactor, 1e-5) << c.name;
        EXPECT_NEAR(s.gr[6], c.geometricFactor, 1e-6) << c.name;
        EXPECT_NEAR(s.gm[0], 8.0 * c.geometricFactor, 1e-6) << c.name;
        // The weight sum goes with the geometric system, so a factor of 1.5 turns 10 into 15
        // whatever the photometric factor is.
        EXPECT_NEAR(s.weightSum, 10.0 * c.geometricFactor, 1e-5) << c.name;
    }
    EXPECT_NEAR(lifted, 1.999, 1e-3);
}

TEST(NormalEquationBalancing, BalanceFactorEdges)
{
    TooN::Vector<28, double> zero = TooN::Zeros, g = TooN::Zeros, p = TooN::Zeros;
    g[0] = 8.0;
    // 8 / (0 + 1e-4 x 8) = 10000: the small share of the geometric entry in the divisor keeps an
    // empty photometric system from dividing by zero.
    EXPECT_NEAR(helpers::photometricBalanceFactor(6, g, 1.0, zero), 1e4, 1e-6);  // zero photometric system
    p[0] = 20.0;
    // The ratio 8 / 20.0008 is about 0.4, below the 1.5 passed in, which acts as the lower bound.
    EXPECT_DOUBLE_EQ(helpers::photometricBalanceFactor(7, g, 1.5, p), 1.5);  // never scaled down
    p[0] = 2.0;
    g[13] = 9.0;  // (2, 2) lies in the 3 x 3 block as well
    EXPECT_NEAR(helpers::photometricBalanceFactor(3, g, 1.0, p), 9.0 / (2.0 + 9e-4), 1e-9);
    EXPECT_THROW(helpers::photometricBalanceFactor(4, g, 1.0, p), GSInternalException);
}

TEST(AlignmentSolve, LeadingBlocksAndRefusedCounts)
{
    TooN::Matrix<7, 7, double> m = TooN::Identity;
    for (int i = 0; i < 7; ++i)
        m(i, i) = i + 1.0;
    m(0, 1) = m(1, 0) = 0.5;
    TooN::Vector<7, double> rhs = TooN::makeVector(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);

    // With the coupling of 0.5 the first two unknowns are 1 / 1.75 and 1.5 / 1.75; the third
    // stands alone as 3 / 3.
    const TooN::Vector<7, double> three = solveAlignmentSystem(m, rhs, 3);
    // The 3 x 3 block solved for rhs 0..2, placed at the rotation entries.
    const double det = 1.0 * 2.0 - 0.25;
    EXPECT_NEAR(three[3], (1.0 * 2.0 - 0.5 * 2.0) / det, 1e-12);
    EXPECT_NEAR(three[4], (1.0 * 2.0 - 0.5 * 1.0) / det, 1e-12);
    EXPECT_NEAR(three[5], 1.0, 1e-12);
    for (int i : {0, 1, 2, 6})
        EXPECT_EQ(three[i], 0.0) << i;

    const TooN::Vector<7, double> six = solveAlignmentSystem(m, rhs, 6);
    EXPECT_NEAR(six[5], 1.0, 1e-12);
    EXPECT_EQ(six[6], 0.0);
    const TooN::Vector<7, double> seven = solveAlignmentSystem(m, rhs, 7);
    EXPECT_NEAR(seven[6], 1.0, 1e-12);
    // An unsupported count gives a zero vector here, where photometricBalanceFactor throws.
    for (int count : {4, 5, 0, 8})
        EXPECT_EQ(TooN::norm_sq(solveAlignmentSystem(m, rhs, count)), 0.0) << count;

    // A zero pivot leaves something the caller must catch.
    const TooN::Matrix<7, 7, double> singular = TooN::Zeros;
    EXPECT_FALSE(isFiniteVector7(solveAlignmentSystem(singular, rhs, 6)));
}

TEST(AlignmentSolve, UpdatesPackingAndFrameTests)
{
    const TooN::Vector<7, double> v = TooN::makeVector(1.0, 2.0, 3.0, 0.01, 0.02, 0.03, 0.1);
    // A count of 3 must take the rotation alone, though v also holds a translation and a scale.
    const TooN::SIM3<double> rot = parameterUpdate(v, 3);
    EXPECT_EQ(TooN::norm_sq(rot.get_translation()), 0.0);
    EXPECT_EQ(rot.get_scale(), 1.0);
    EXPECT_NEAR(TooN::norm(rot.get_rotation().ln() - v.slice<3, 3>()), 0.0, 1e-12);
    const TooN::SIM3<double> rigid = parameterUpdate(v, 6);
    EXPECT_EQ(rigid.get_scale(), 1.0);
    // The small rotation hardly changes the length of (1, 2, 3), about 3.74, so 3 is a loose lower
    // bound.
    EXPECT_GT(TooN::norm(rigid.get_translation()), 3.0);
    EXPECT_NEAR(parameterUpdate(v, 7).get_scale(), std::exp(0.1), 1e-12);
    // An unsupported count gives the identity, whose logarithm is zero.
    EXPECT_EQ(TooN::norm_sq(parameterUpdate(v, 5).ln()), 0.0);

    TooN::Vector<28, double> packed;
    for (int i = 0; i < 28; ++i)
        packed[i] = i;
    const TooN::Matrix<7, 7, double> full = expandPackedMatrix(packed);
    // The upper triangle is packed row by row: row 0 takes 0 to 6, so (1, 1) is 7; row 2 starts at
    // 13, so (2, 5) is 13 + 3 = 16.
    EXPECT_EQ(full(1, 1), 7.0);
    EXPECT_EQ(full(6, 6), 27.0);
    EXPECT_EQ(full(5, 2), full(2, 5));
    EXPECT_EQ(full(2, 5), 16.0);

    FrameDepthStats a, b;
    // Both ends of the range, 80 and 176, count as inside.
    for (float grey : {79.9f, 80.0f, 176.0f, 176.1f}) {
        a.meanIntensity = grey;
        EXPECT_EQ(brightnessInRange(a), grey >= 80.0f && grey <= 176.0f) << grey;
    }
    a.score = 100;
    a.invalidDepthFraction = 0.5f;
    a.meanDepth = 1;
    b.score = 6650;
    b.invalidDepthFraction = 0.25f;
    b.meanDepth = 9;
    // Merges the larger score and the larger invalid fraction into a; the mean depth of a stays 1
    // although b has 9.
    maxStats(a, b);
    EXPECT_EQ(a.score, 6650.0f);
    EXPECT_EQ(a.invalidDepthFraction, 0.5f);
    EXPECT_EQ(a.meanDepth, 1.0f);
    // 6650 lies midway on the slope between full weight 1 and the lowest weight 0.2.
    EXPECT_NEAR(scoreWeight(a), 0.6f, 1e-6);
    a.score = 1000;
    EXPECT_EQ(scoreWeight(a), 1.0f);
    a.score = 9000;
    EXPECT_NEAR(scoreWeight(a), 0.2f, 1e-6);

    TooN::SIM3<double> pose;
    EXPECT_TRUE(isFinitePose(pose));
    pose.get_translation()[1] = NAN;
    EXPECT_FALSE(isFinitePose(pose));
}

} // namespace
