/*
 * Checks that the distance terms of one view add one term for each pair of different targets seen
 * across two views, and nothing when the targets can't be used. Each case builds a fresh TwoViews,
 * runs addTargetDistanceTerms on it and reads the normal equations and cost it wrote. The positive
 * test rebuilds the expected sums by calling addTargetPairTerm directly on a second, identical
 * record.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/optimisation/TargetDistanceTerms.h"
#include "scene/tests/SceneTestSupport.h"

namespace {

TargetObservation observation(int id, float x, float y, float z)
{
    TargetObservation o(0.0f, 0.0f, 1.0f, x, y, z, 1);
    o.cornerIndex = id;
    return o;
}

struct TwoViews {
    SceneFixture f;
    Quince* a;
    Quince* b;
    std::vector<ControlTarget> table{2};
    std::vector<double> H = std::vector<double>(12 * 12, 0.0);
    std::vector<double> g = std::vector<double>(12, 0.0);
    // Built from the raw pointers of H and g, so both must be declared before it: members are
    // initialised in declaration order.
    NormalEquations system{H.data(), 12, g.data()};
    double cost = 0.0;

    TwoViews()
    {
        a = f.add(SceneFixture::poseAt(0.0));
        b = f.add(SceneFixture::poseAt(150.0));
        a->optimizationState().blockIndex = 0;
        b->optimizationState().blockIndex = 1;
        table[0] = {TooN::makeVector(0.0, 0.0, 1000.0), true};
        table[1] = {TooN::makeVector(300.0, 40.0, 1000.0), true};
        // Slightly off the true geometry, so that the terms have residuals.
        a->targetObservations() = {observation(0, 1.0f, 0.0f, 1001.0f), observation(1, 299.0f, 41.0f, 998.0f)};
        // The second pose is shifted by 150, so target 0 at x = 0 appears near -150 and target 1
        // at x = 300 near 150.
        b->targetObservations() = {observation(0, -151.0f, 1.0f, 1000.0f), observation(1, 152.0f, 39.0f, 1003.0f)};
    }

    bool nothingAdded() const
    {
        for (double v : H)
            if (v != 0.0)
                return false;
        return cost == 0.0;
    }
};

TEST(TargetDistanceTerms, OneTermPerPairOfDistinctTargets)
{
    TwoViews terms;
    scene_optimisation::addTargetDistanceTerms(*terms.a, terms.table, terms.f.scene.mQuinces, terms.system,
                                               terms.cost, 2.0, 0.5);
    TwoViews direct;
    const double distance = std::sqrt(300.0 * 300.0 + 40.0 * 40.0);
    const auto& oa = direct.a->targetObservations();
    const auto& ob = direct.b->targetObservations();
    // Only the cross pairs count: 0 with 1 and 1 with 0. Both have the same length, about 302.65.
    optimization_terms::addTargetPairTerm(direct.a->optimizationState(), *direct.b, oa[0], ob[1], distance,
                                          direct.system, direct.cost, 2.0, 0.5);
    optimization_terms::addTargetPairTerm(direct.a->optimizationState(), *direct.b, oa[1], ob[0], distance,
                                          direct.system, direct.cost, 2.0, 0.5);
    // Without this, two empty systems would compare equal and the test would pass for nothing.
    EXPECT_FALSE(direct.nothingAdded());
    EXPECT_EQ(terms.H, direct.H);
    EXPECT_EQ(terms.g, direct.g);
    EXPECT_EQ(terms.cost, direct.cost);
}

TEST(TargetDistanceTerms, UnidentifiedOrInvalidTargetsAddNothing)
{
    TwoViews negative;
    // With target 0 unidentified in both views, only target 1 is left, and a target makes no pair
    // with itself.
    negative.a->targetObservations()[0].cornerIndex = -1;
    negative.b->targetObservations()[0].cornerIndex = -1;
    scene_optimisation::addTargetDistanceTerms(*negative.a, negative.table, negative.f.scene.mQuinces,
                                               negative.system, negative.cost, 1.0, 1.0);
    EXPECT_TRUE(negative.nothingAdded());

    TwoViews invalid;
    // Both cross pairs involve target 1, so clearing its flag removes them both.
    invalid.table[1].surveyed = false;
    scene_optimisation::addTargetDistanceTerms(*invalid.a, invalid.table, invalid.f.scene.mQuinces, invalid.system,
                                               invalid.cost, 1.0, 1.0);
    EXPECT_TRUE(invalid.nothingAdded());

    TwoViews outside; // an identifier beyond the table
    outside.a->targetObservations()[1].cornerIndex = 7;
    outside.b->targetObservations()[1].cornerIndex = 7;
    scene_optimisation::addTargetDistanceTerms(*outside.a, outside.table, outside.f.scene.mQuinces, outside.system,
                                               outside.cost, 1.0, 1.0);
    EXPECT_TRUE(outside.nothingAdded());
}

} // namespace
