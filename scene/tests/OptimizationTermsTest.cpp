/*
 * Checks what each constraint term adds to a shared normal-equation system: point, relative-pose,
 * target, tag-corner and dense alignment terms. A Pair holds two key frames and a zeroed system; a
 * term writes into it through the NormalEquations view, and the test then compares entries with
 * the raw kernel's blocks or with hand-worked numbers, or demands that nothing changed. The dense
 * tests replace the alignment by a fake set through setSingleAlignmentFunctional, and clear it at
 * the end because the fake refers to their local variables.
 */
#include <gtest/gtest.h>

#include <vector>

#include <TooN/sim3.h>

#include "core/GSException.h"
#include "imaging/kernels/PairConstraintTerms.h"
#include "scene/OptimizationTerms.h"
#include "scene/Quince.h"
#include "scene/MestimatorSettings.h"

namespace {

using namespace optimization_terms;

// The angle is in radians about the y axis, given as a rotation vector.
TooN::SIM3<double> poseAt(double x, double y, double z, double angle = 0.0)
{
    TooN::SIM3<double> pose;
    pose.get_translation() = TooN::makeVector(x, y, z);
    pose.get_rotation() = TooN::SO3<double>(TooN::makeVector(0.0, angle, 0.0));
    return pose;
}

// Two free key frames (blocks 0 and 1) of a 12-parameter system.
struct Pair {
    Quince a{poseAt(0, 0, 0)};
    Quince b{poseAt(100, 20, 5, 0.1)};
    std::vector<double> H = std::vector<double>(144, 0.0);
    std::vector<double> g = std::vector<double>(12, 0.0);
    // This view points into H and g, so both must be declared before it and must not be resized
    // afterwards. A copied Pair would still write into the system of the one it was copied from.
    NormalEquations system{H.data(), 12, g.data()};
    double cost = 0.0;

    Pair()
    {
        // Block k takes rows and columns 6k to 6k + 5: A has 0 to 5 (translation first, then
        // rotation), B has 6 to 11.
        a.mOptimization.blockIndex = 0;
        b.mOptimization.blockIndex = 1;
        // The expected values below are computed from the optimisation state's pose, so B's must
        // start at its real pose and not at a default.
        b.mOptimization.pose = b.mPose;
    }
    double h(int r, int c) const { return H[r * 12 + c]; }
    // Exact comparison is right here, since the entries start at exactly 0.0 and any real
    // contribution moves them. A NaN also counts as touched.
    bool untouched() const
    {
        for (double v : H)
            if (v != 0.0)
                return false;
        for (double v : g)
            if (v != 0.0)
                return false;
        return cost == 0.0;
    }
};

TEST(OptimizationTerms, EqualBlocksAddNothingNotEvenCost)
{
    // The two poses differ by (100, 20, 5) and a turn, so the same point seen from both would give
    // a residual and a cost if the terms did not stop at the equal block indices.
    Pair p;
    p.a.mOptimization.blockIndex = -1;
    p.b.mOptimization.blockIndex = -1;
    const auto point = TooN::makeVector(1.0f, 2.0f, 1000.0f);
    addPointDistanceTerm(p.a.mOptimization, p.b, point, point, 50.0, p.system, p.cost, 1.0, 1.0);
    computeQuincePairResidual(p.a.mOptimization, p.b, poseAt(5, 0, 0), 100.0f, p.system, p.cost, 1.0, 1.0);
    TargetObservation o(0, 0, -1, 1, 2, 1000, 2);
    addTargetObservationPairTerm(p.a.mOptimization, p.b, o, o, false, p.system, p.cost, 1.0, 1.0);
    EXPECT_TRUE(p.untouched());
}

TEST(OptimizationTerms, ScaleDivisorRescalesRotationBlocks)
{
    const TooN::SIM3<double> measured = poseAt(10, -5, 3, 0.05);
    // The kernel called directly gives the unscaled, unweighted blocks from which the expected
    // entries are derived.
    CVD::ConstraintBlocks raw;
    float residual[12];
    Pair reference;
    CVD::relativePoseTerm(reference.a.mOptimization.pose, reference.b.mOptimization.pose, measured, 100.0f, residual,
                          raw);
    for (const double s : {1.0, 2.0}) {
        Pair p;
        const double w = 3.0;
        computeQuincePairResidual(p.a.mOptimization, p.b, measured, 100.0f, p.system, p.cost, s, w);
        // Each rotation index in an entry brings one division by s, and w multiplies once. For s =
        // 2 and w = 3 the rotation entry (4, 4) becomes 3/4 of the raw one, the mixed entry (0, 4)
        // 3/2 and the translation entry (1, 1) 3 times it. The small absolute part of the
        // tolerance serves raw entries that are zero.
        EXPECT_NEAR(p.h(4, 4), w * raw.HAA(4, 4) / (s * s), 1e-3 * std::abs(raw.HAA(4, 4)) + 1e-9);
        EXPECT_NEAR(p.h(0, 4), w * raw.HAA(0, 4) / s, 1e-3 * std::abs(raw.HAA(0, 4)) + 1e-9);
        EXPECT_NEAR(p.h(1, 1), w * raw.HAA(1, 1), 1e-3 * std::abs(raw.HAA(1, 1)) + 1e-9);
        EXPECT_NEAR(p.g[4], w * raw.gA[4] / s, 1e-3 * std::abs(raw.gA[4]) + 1e-9);
        EXPECT_NEAR(p.h(6 + 4, 6 + 4), w * raw.HBB(4, 4) / (s * s), 1e-3 * std::abs(raw.HBB(4, 4)) + 1e-9);
        // The cross block and its transpose.
        EXPECT_NEAR(p.h(0, 6 + 4), w * raw.HAB(0, 4) / s, 1e-3 * std::abs(raw.HAB(0, 4)) + 1e-9);
        EXPECT_NEAR(p.h(6 + 4, 0), p.h(0, 6 + 4), 1e-9);
    }
}

TEST(OptimizationTerms, ControlTargetWeightFallsWithDepth)
{
    struct Row {
        float depth;
        double factor;
    };
    // The rows pin the steps of the weight: full at 1800, half at both 2000 and 2590, a tenth at
    // 3000.
    for (const Row row : {Row{1800.0f, 1.0}, Row{2000.0f, 0.5}, Row{2590.0f, 0.5}, Row{3000.0f, 0.1}}) {
        SCOPED_TRACE(row.depth);
        Pair p;
        TargetObservation o(0, 0, -1, 0, 0, row.depth, 2);
        o.cornerIndex = 0;
        p.a.mTargetObservations = {o};
        // The target sits 10 nearer than the observation on the optical axis, so the residual is
        // 10 along z. At depth 3000 and weight 2 this gives H(0, 0) = 0.2 and g[2] = 2, while the
        // cost stays 10 * 10 = 100.
        const std::vector<ControlTarget> targets{{TooN::makeVector(0.0, 0.0, row.depth - 10.0), true}};
        double cost = 0.0;
        addControlTargetTerms(p.a.mOptimization, TooN::SIM3<double>(), targets, 2.0, p.system, &cost, 1.0);
        EXPECT_NEAR(p.h(0, 0), 2.0 * row.factor, 1e-12);  // J's translation part is the identity
        EXPECT_NEAR(p.g[2], 2.0 * row.factor * 10.0, 1e-6);
        EXPECT_NEAR(cost, 100.0, 1e-6);  // unweighted
    }
    // Unsurveyed targets and fixed key frames add nothing.
    Pair p;
    TargetObservation o(0, 0, -1, 0, 0, 1000, 2);
    o.cornerIndex = 0;
    p.a.mTargetObservations = {o};
    // The first call has a free key frame and a target flagged false, the second a flagged target
    // and a held key frame, so each condition is tested by itself. With a null cost, only H and g
    // could show a change.
    addControlTargetTerms(p.a.mOptimization, TooN::SIM3<double>(), {{TooN::Zeros, false}}, 1.0, p.system, nullptr, 1.0);
    p.a.mOptimization.blockIndex = -1;
    addControlTargetTerms(p.a.mOptimization, TooN::SIM3<double>(), {{TooN::Zeros, true}}, 1.0, p.system, nullptr, 1.0);
    EXPECT_TRUE(p.untouched());
}

TEST(OptimizationTerms, TargetPairCountsLikeOnePointPair)
{
    Pair p;
    TargetObservation oa(0, 0, -1, 10, 20, 1000, 2);
    TargetObservation ob(0, 0, -1, -80, 15, 990, 2);
    addTargetObservationPairTerm(p.a.mOptimization, p.b, oa, ob, false, p.system, p.cost, 1.0, 2.0);
    CVD::ConstraintBlocks blocks;
    float r[3];
    CVD::pointCorrespondenceTerm(p.a.mOptimization.pose, p.b.mOptimization.pose, TooN::makeVector(10.0f, 20.0f, 1000.0f),
                                 TooN::makeVector(-80.0f, 15.0f, 990.0f), r, blocks);
    // The term's weight of 2 multiplies the squared length of the kernel's residual once.
    EXPECT_NEAR(p.cost, 2.0 * (r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1e-3 * p.cost + 1e-9);
    // A bad observation adds nothing.
    Pair q;
    oa.mark = 1;
    addTargetObservationPairTerm(q.a.mOptimization, q.b, oa, ob, false, q.system, q.cost, 1.0, 2.0);
    EXPECT_TRUE(q.untouched());
}

TEST(OptimizationTerms, AprilTagCornersNeverInventMissingTags)
{
    Pair p;
    ScanningAprilTag tag;
    tag.tagID = 8;
    for (int k = 0; k < 4; ++k)
        tag.corners[k] = {float(k * 10), 5.0f, 1000.0f};
    // Missing in B: an internal error, and nothing added.
    p.a.setScanningAprilTag(tag);
    // The two sides are treated differently: a tag missing in B throws, a tag missing in A only
    // returns false. Callers must therefore know that B has the tag before they ask.
    EXPECT_THROW(addAprilTagCornerTerm(p.a.mOptimization, p.b, 8, false, false, false, p.system, p.cost, 1.0, 1.0),
                 GSInternalException);
    EXPECT_TRUE(p.untouched());
    // Missing in A: false, and A's map gains no phantom entry.
    Pair q;
    q.b.setScanningAprilTag(tag);
    EXPECT_FALSE(addAprilTagCornerTerm(q.a.mOptimization, q.b, 8, false, false, false, q.system, q.cost, 1.0, 1.0));
    // A lookup that inserts on a miss would leave a default entry here, which later code could
    // take for a seen tag.
    EXPECT_TRUE(q.a.mScanningAprilTags.empty());
    EXPECT_TRUE(q.untouched());
    // Present in both: added; not valid in one: false.
    q.a.setScanningAprilTag(tag);
    EXPECT_TRUE(addAprilTagCornerTerm(q.a.mOptimization, q.b, 8, true, false, false, q.system, q.cost, 1.0, 1.0));
    EXPECT_GT(q.h(0, 0), 0.0);
    q.b.mScanningAprilTags.at(8).valid = false;
    // The system still holds the contribution added just before, so only the return value is
    // checked.
    EXPECT_FALSE(addAprilTagCornerTerm(q.a.mOptimization, q.b, 8, true, false, false, q.system, q.cost, 1.0, 1.0));
}

TEST(OptimizationTerms, DenseTermUsesTheInstalledAlignment)
{
    Pair p;
    // Only level 2 gets images, the level the term is asked for.
    const auto pack = [](Quince& q) {
        q.mPackedDgm[2] = CVD::Image<PackedDGM>(CVD::ImageRef(8, 6));
        q.mPackedGg[2] = CVD::Image<PackedGG>(CVD::ImageRef(8, 6));
    };
    pack(p.a);
    pack(p.b);
    const MestimatorSettings settings;
    DenseTermOutputs outputs;
    // An empty function counts as not installed, and the term must throw instead of adding nothing
    // silently.
    setSingleAlignmentFunctional({});
    EXPECT_THROW(addDenseAlignmentTerm(p.a.mOptimization, p.b, 2, settings, false, 1.0, p.system, outputs, nullptr),
                 GSInternalException);

    std::vector<int> modes;
    // This fake ignores the optional second pass, so the term has to call again with mode 4 for B.
    // The two modes return different multiples of the identity to show which pass ends in which
    // block.
    setSingleAlignmentFunctional([&](const AlignmentReferenceView& reference, const AlignmentTargetView& target,
                                     const TooN::SIM3<double>&, int mode, int, const float*, const MestimatorSettings&,
                                     TrackerState&, std::optional<DenseAlignmentPass>*) {
        // A's key frame is sampled, B's warped: each view shows its own pixels.
        EXPECT_EQ(reference.packedDgmLevels[2].data(), p.a.mPackedDgm[2].data());
        EXPECT_EQ(target.packedDepthLevels[2].data(), p.b.mPackedDgm[2].data());
        modes.push_back(mode);
        DenseAlignmentPass pass;
        pass.ok = true;
        pass.H = TooN::Identity;
        pass.H *= mode == 0 ? 2.0 : 3.0;
        pass.g = TooN::Ones;
        pass.kept[0] = 1.0f;
        pass.residual = 10.0;
        pass.usedFraction = 0.5;
        pass.secondOutput = 7.0;
        pass.derivatives[0] = {TooN::makeVector<float>(1, 0, 0, 0, 0, 0, 0)};
        return pass;
    });
    std::mutex mutex;
    addDenseAlignmentTerm(p.a.mOptimization, p.b, 2, settings, false, 1.0, p.system, outputs, &mutex);
    EXPECT_EQ(modes, (std::vector<int>{0, 4}));
    EXPECT_EQ(p.h(0, 0), 2.0);
    EXPECT_EQ(p.h(6, 6), 3.0);
    // One derivative row with a leading 1 on both sides and a kept weight of 1 give 1 * 1 * 1 in
    // the cross block, which is mirrored below the diagonal.
    EXPECT_EQ(p.h(0, 6), 1.0);
    EXPECT_EQ(p.h(6, 0), 1.0);
    EXPECT_EQ(outputs.second, 7.0);
    // This is residual times used fraction, 10 * 0.5, and not the sum of both passes, which would
    // be 10.
    EXPECT_EQ(outputs.areaWeightedResidual, 5.0);
    // Skipped: outputs zeroed, nothing added.
    Pair q;
    pack(q.a);
    pack(q.b);
    addDenseAlignmentTerm(q.a.mOptimization, q.b, 2, settings, true, 1.0, q.system, outputs, nullptr);
    EXPECT_TRUE(q.untouched());
    // The value was 7 after the previous call, so a skipped term must overwrite the outputs and
    // not just return.
    EXPECT_EQ(outputs.second, 0.0);
    setSingleAlignmentFunctional({});
}

// A second pass the alignment made along with the first one is taken as B's
// pass (no second call) with its cross products for the cross term; one it
// did not make runs on its own (the test above), as does B's pass of a pair
// whose B is held never asked for.
TEST(OptimizationTerms, DenseTermTakesTheSecondPassMadeWithTheFirst)
{
    const auto pack = [](Quince& q) {
        q.mPackedDgm[2] = CVD::Image<PackedDGM>(CVD::ImageRef(8, 6));
        q.mPackedGg[2] = CVD::Image<PackedGG>(CVD::ImageRef(8, 6));
    };
    const MestimatorSettings settings;
    std::vector<int> modes;
    std::vector<bool> asked;
    setSingleAlignmentFunctional([&](const AlignmentReferenceView&, const AlignmentTargetView&,
                                     const TooN::SIM3<double>&, int mode, int, const float*, const MestimatorSettings&,
                                     TrackerState&, std::optional<DenseAlignmentPass>* second) {
        modes.push_back(mode);
        asked.push_back(second != nullptr);
        DenseAlignmentPass pass;
        pass.ok = true;
        pass.H = TooN::Identity;
        pass.H *= 2.0;
        pass.kept[0] = 0.5f;
        pass.kept[1] = 4.0f;
        pass.residual = 10.0;
        pass.usedFraction = 0.5;
        // A non-null pointer is the request for B's pass; filling the optional is how the
        // alignment says it made one.
        if (second != nullptr) {
            DenseAlignmentPass& made = second->emplace();
            made.ok = true;
            made.H = TooN::Identity;
            made.H *= 3.0;
            made.hasCross = true;
            made.cross[0](0, 1) = 2.0;
            made.cross[1](0, 1) = 1.0;
        }
        return pass;
    });
    Pair p;
    pack(p.a);
    pack(p.b);
    DenseTermOutputs outputs;
    addDenseAlignmentTerm(p.a.mOptimization, p.b, 2, settings, false, 1.0, p.system, outputs, nullptr);
    EXPECT_EQ(modes, (std::vector<int>{0}));
    EXPECT_EQ(asked, (std::vector<bool>{true}));
    EXPECT_EQ(p.h(0, 0), 2.0);
    EXPECT_EQ(p.h(6, 6), 3.0);
    // Each cross matrix is weighted by the first pass's kept value of the same index: 2 * 0.5 + 1
    // * 4 = 5, at A's parameter 0 and B's parameter 1 (column 6 + 1).
    EXPECT_EQ(p.h(0, 7), 2.0 * 0.5 + 1.0 * 4.0);
    EXPECT_EQ(p.h(7, 0), 5.0);
    // The cross matrices are zero at (0, 0), so nothing may appear here; derivative products, as
    // in the test above, are not used.
    EXPECT_EQ(p.h(0, 6), 0.0);

    // B held: A's pass alone, nothing asked of it for B.
    Pair q;
    pack(q.a);
    pack(q.b);
    q.b.mOptimization.blockIndex = -1;
    // The fake appends to both lists, so they are emptied to record this call alone.
    modes.clear();
    asked.clear();
    addDenseAlignmentTerm(q.a.mOptimization, q.b, 2, settings, false, 1.0, q.system, outputs, nullptr);
    EXPECT_EQ(modes, (std::vector<int>{0}));
    EXPECT_EQ(asked, (std::vector<bool>{false}));
    EXPECT_EQ(q.h(0, 0), 2.0);
    EXPECT_EQ(q.h(6, 6), 0.0);
    setSingleAlignmentFunctional({});
}

} // namespace
