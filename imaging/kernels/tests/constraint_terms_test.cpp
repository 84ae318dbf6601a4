#include <gtest/gtest.h>

#include <TooN/TooN.h>
#include <TooN/se3.h>
#include <TooN/sim3.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/kernels/PairConstraintTerms.h"

// The five normal-equation blocks of every constraint term agree with
// Jacobians taken by central finite differences of its residual under left
// twists of A and of B, and the terms vanish where the measurement equals
// the prediction.

namespace {

using Sim3 = TooN::SIM3<double>;
using CVD::ConstraintBlocks;
using CVD::ConstraintPoint;
using CVD::ConstraintRecord;

// A term as a function of the two poses: the residuals, and the blocks.
using Term = std::function<std::vector<float>(const Sim3&, const Sim3&, ConstraintBlocks&)>;

Sim3 twisted(const Sim3& pose, int component, double step)
{
    TooN::Vector<6, double> twist = TooN::Zeros;
    twist[component] = step;
    const TooN::SE3<double> e = TooN::SE3<double>::exp(twist);
    return Sim3(e.get_rotation(), e.get_translation(), 1.0) * pose;
}

// Column k of the prediction's Jacobian: minus the residual's derivative.
TooN::Matrix<TooN::Dynamic, 6, double> numericJacobian(const Term& term, const Sim3& A, const Sim3& B, bool ofA,
                                                       int rows)
{
    constexpr double h = 1e-3;
    TooN::Matrix<TooN::Dynamic, 6, double> J(rows, 6);
    ConstraintBlocks unused;
    for (int k = 0; k < 6; ++k) {
        const std::vector<float> plus = ofA ? term(twisted(A, k, h), B, unused) : term(A, twisted(B, k, h), unused);
        const std::vector<float> minus = ofA ? term(twisted(A, k, -h), B, unused) : term(A, twisted(B, k, -h), unused);
        for (int i = 0; i < rows; ++i)
            J[i][k] = -(static_cast<double>(plus[i]) - minus[i]) / (2 * h);
    }
    return J;
}

template <int R, int C>
void expectNear(const TooN::Matrix<R, C, float>& got, const TooN::Matrix<R, C, double>& want, const std::string& what)
{
    for (int i = 0; i < want.num_rows(); ++i)
        for (int j = 0; j < want.num_cols(); ++j)
            EXPECT_NEAR(got[i][j], want[i][j], 5e-3 * (1.0 + std::abs(want[i][j]))) << what << " " << i << "," << j;
}

void expectBlocksMatchDifferences(const std::string& name, const Term& term, const Sim3& A, const Sim3& B)
{
    ConstraintBlocks blocks;
    const std::vector<float> r = term(A, B, blocks);
    const int n = static_cast<int>(r.size());
    const auto JA = numericJacobian(term, A, B, true, n);
    const auto JB = numericJacobian(term, A, B, false, n);
    TooN::Vector<TooN::Dynamic, double> res(n);
    for (int i = 0; i < n; ++i)
        res[i] = r[i];
    expectNear<6, 6>(blocks.HAA, JA.T() * JA, name + " HAA");
    expectNear<6, 6>(blocks.HBB, JB.T() * JB, name + " HBB");
    expectNear<6, 6>(blocks.HAB, JA.T() * JB, name + " HAB");
    expectNear<6, 1>(blocks.gA.as_col(), (JA.T() * res).as_col(), name + " gA");
    expectNear<6, 1>(blocks.gB.as_col(), (JB.T() * res).as_col(), name + " gB");
}

// Unit relative scale (the B Jacobians leave it out), non-trivial poses.
Sim3 poseA()
{
    return Sim3(TooN::SO3<double>(TooN::makeVector(0.1, -0.2, 0.3)), TooN::makeVector(0.5, -0.3, 0.2), 1.25);
}
Sim3 poseB()
{
    return Sim3(TooN::SO3<double>(TooN::makeVector(-0.05, 0.15, 0.1)), TooN::makeVector(-0.2, 0.1, 0.4), 1.25);
}

const ConstraintPoint kM = TooN::makeVector(0.3f, -0.2f, 2.5f);
const ConstraintPoint kP = TooN::makeVector(-0.1f, 0.4f, 2.0f);
const ConstraintRecord kMs[4] = {TooN::makeVector(0.3f, -0.2f, 2.5f, 0.0f), TooN::makeVector(-0.4f, 0.1f, 3.0f, 0.0f),
                                 TooN::makeVector(0.2f, 0.5f, 2.2f, 0.0f), TooN::makeVector(-0.1f, -0.3f, 2.8f, 0.0f)};
const ConstraintRecord kPs[4] = {TooN::makeVector(0.1f, 0.2f, 2.0f, 9.0f), TooN::makeVector(-0.3f, 0.0f, 2.4f, 9.0f),
                                 TooN::makeVector(0.25f, 0.35f, 1.9f, 9.0f), TooN::makeVector(0.0f, -0.2f, 2.6f, 9.0f)};

TEST(PairConstraintTerms, BlocksMatchFiniteDifferenceJacobians)
{
    const std::pair<std::string, Term> terms[] = {
        {"pointDistance",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             float r = 0;
             CVD::pointDistanceTerm(A, B, 0.7, kM, kP, r, out);
             return std::vector<float>{r};
         }},
        {"pointCorrespondence",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             std::vector<float> r(3);
             CVD::pointCorrespondenceTerm(A, B, kM, kP, r.data(), out);
             return r;
         }},
        {"direction",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             std::vector<float> r(3);
             CVD::directionTerm(A, B, TooN::makeVector(0.0f, 0.6f, 0.8f), TooN::makeVector(0.6f, 0.0f, 0.8f),
                                r.data(), out);
             return r;
         }},
        {"fourPoint",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             std::vector<float> r(12);
             CVD::fourPointTerm(A, B, kMs, kPs, r.data(), out);
             return r;
         }},
        {"fourPointProjection",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             std::vector<float> r(8);
             CVD::fourPointProjectionTerm(A, B, kMs, kPs, r.data(), out);
             return r;
         }},
        {"relativePose",
         [](const Sim3& A, const Sim3& B, ConstraintBlocks& out) {
             std::vector<float> r(12);
             const Sim3 measured(TooN::SO3<double>(TooN::makeVector(0.2, 0.0, -0.1)), TooN::makeVector(0.1, 0.2, 0.3),
                                 1.0);
             CVD::relativePoseTerm(A, B, measured, 0.5f, r.data(), out);
             return r;
         }},
    };
    for (const auto& [name, term] : terms)
        expectBlocksMatchDifferences(name, term, poseA(), poseB());
}

TEST(PairConstraintTerms, ExactMeasurementsGiveZeroResidualsAndGradients)
{
    const Sim3 A = poseA();
    ConstraintBlocks blocks;
    float r3[3];
    CVD::pointCorrespondenceTerm(A, A, kP, kP, r3, blocks);
    for (float r : r3)
        EXPECT_NEAR(r, 0.0f, 1e-6f);
    EXPECT_NEAR(TooN::norm(blocks.gA) + TooN::norm(blocks.gB), 0.0f, 1e-5f);
    EXPECT_NEAR(TooN::norm_fro(blocks.HAB + blocks.HAA), 0.0f, 1e-4f) << "JB = -JA when A = B";

    // m = T p: the distance residual is the distance itself and g = 0.
    const Sim3 T = poseA() * poseB().inverse();
    const TooN::Vector<3, double> q = T * TooN::makeVector<double>(kP[0], kP[1], kP[2]);
    const ConstraintPoint m = TooN::makeVector(static_cast<float>(q[0]), static_cast<float>(q[1]),
                                               static_cast<float>(q[2]));
    float distance = 0;
    CVD::pointDistanceTerm(poseA(), poseB(), 0.7, m, kP, distance, blocks);
    EXPECT_NEAR(distance, 0.7f, 1e-6f);
    EXPECT_EQ(TooN::norm_fro(blocks.HAA) + TooN::norm_fro(blocks.HBB) + TooN::norm_fro(blocks.HAB), 0.0f);

    float r12[12];
    CVD::relativePoseTerm(poseA(), poseB(), T, 0.5f, r12, blocks);
    for (float r : r12)
        EXPECT_NEAR(r, 0.0f, 1e-5f);
}

TEST(PairConstraintTerms, DirectionTermLeavesTranslationBlocksZeroAndBIgnoresScale)
{
    ConstraintBlocks blocks;
    float r[3];
    CVD::directionTerm(poseA(), poseB(), kM, kP, r, blocks);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (i < 3 || j < 3) {
                EXPECT_EQ(blocks.HAA[i][j], 0.0f);
                EXPECT_EQ(blocks.HBB[i][j], 0.0f);
                EXPECT_EQ(blocks.HAB[i][j], 0.0f);
            }

    // Doubling B's scale moves the prediction but not the B Jacobian.
    Sim3 doubled = poseB();
    doubled.get_scale() *= 2.0;
    ConstraintBlocks scaled;
    float r1[3], r2[3];
    CVD::pointCorrespondenceTerm(poseA(), poseB(), kM, kP, r1, blocks);
    CVD::pointCorrespondenceTerm(poseA(), doubled, kM, kP, r2, scaled);
    EXPECT_GT(std::abs(r1[2] - r2[2]), 0.1f);
    EXPECT_NEAR(TooN::norm_fro(blocks.HBB - scaled.HBB), 0.0f, 1e-5f);
}

} // namespace
