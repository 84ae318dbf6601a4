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

} // namespace
