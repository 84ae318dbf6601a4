/*
 * Checks the stair-case status rules and their two helper calculations with tables of hand-made
 * inputs. Each row changes little from a passing state, so the expected code shows which rule
 * decided, and rows that break several rules show which comes first.
 */
#include <gtest/gtest.h>

#include "tracking/cpu/StairCaseStatus.h"

namespace {

TEST(StairCaseStatus, RulesInOrder)
{
    struct Case {
        const char* what;
        StairCaseInputs inputs;
        int expected;
    };
    // A target T needs T + 1 planes in each of five clusters. Too few in the first gives 2, a
    // mismatch in a later one gives 1. The closeness row averages (0.2 + 0.2 + 0.1) / 3 = 0.167,
    // above the limit of 0.15.
    const std::vector<Case> cases = {
        {"no clusters, target 2", {false, 0, {}, 2, {}}, 2},
        {"no target", {false, 0, {0.1f}, 0, {}}, 0},
        {"4 missed relocalisations are not yet too many", {false, 4, {}, 2, {}}, 2},
        {"5 missed relocalisations", {false, 5, {}, 2, {3, 3, 3, 3, 3}}, 4},
        {"optimised wins over lost tracking", {true, 9, {1.0f}, 2, {}}, 6},
        {"too close on average", {false, 0, {0.2f, 0.2f, 0.1f}, 2, {3, 3, 3, 3, 3}}, 5},
        {"closeness exactly 0.15 is fine", {false, 0, {0.15f}, 0, {}}, 0},
        {"landings and walls at T + 1 planes", {false, 0, {}, 2, {3, 3, 3, 3, 3}}, 0},
        {"a wall with more planes", {false, 0, {}, 2, {3, 3, 4, 3, 3}}, 1},
        {"a wall missing", {false, 0, {}, 2, {3, 3, 3, 3}}, 1},
        {"too few landing planes", {false, 0, {}, 2, {2, 3, 3, 3, 3}}, 2},
        {"empty clusters count as 0, not -1", {false, 0, {}, 1, {2, 0, 2, 2, 2}}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stairCaseStatus(c.inputs), c.expected) << c.what;
}

// Closeness grows from 0 at the close-range limit to 1 at half of it.
TEST(StairCaseStatus, KeyFrameClosenessAtItsBoundaries)
{
    struct Case {
        const char* what;
        bool tracking;
        float limit, nearDepth, expected;
    };
    // Closeness is (limit - depth) / (limit / 2), held between 0 and 1: 600 gives 200 / 400 = 0.5,
    // and 100 would give 1.75. A limit of 0 or below gives 0, which also avoids dividing by zero.
    const std::vector<Case> cases = {
        {"at the limit", true, 800.0f, 800.0f, 0.0f},
        {"beyond the limit", true, 800.0f, 801.0f, 0.0f},
        {"halfway in", true, 800.0f, 600.0f, 0.5f},
        {"at half the limit", true, 800.0f, 400.0f, 1.0f},
        {"nearer than half: clamped", true, 800.0f, 100.0f, 1.0f},
        {"not tracking", false, 800.0f, 400.0f, 0.0f},
        {"no limit set", true, -1.0f, 400.0f, 0.0f},
        {"limit 0", true, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(keyFrameCloseness(c.tracking, c.limit, c.nearDepth), c.expected) << c.what;
}

TEST(StairCaseStatus, CompletedPlanesArePaddedToFiveClusters)
{
    EXPECT_EQ(completedPlanesPerCluster({}), (std::vector<int>{0, 0, 0, 0, 0}));
    // Each count drops by one but not below 0, so 3, 0, 1 become 2, 0, 0 before padding. Five is a
    // minimum length: six clusters stay six.
    EXPECT_EQ(completedPlanesPerCluster({3, 0, 1}), (std::vector<int>{2, 0, 0, 0, 0}));
    EXPECT_EQ(completedPlanesPerCluster({2, 2, 2, 2, 2, 4}), (std::vector<int>{1, 1, 1, 1, 1, 3}));
}

} // namespace
