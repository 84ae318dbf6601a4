/*
 * Checks the free functions behind the stair-case summary with plain numbers, without a view item
 * or a scan: status code to text, and cluster sizes to landing counts.
 */
#include "ui/sceneview/StairCaseSummary.h"

#include <gtest/gtest.h>

namespace {

// The codes -2 and 7 lie just outside the known range and give an empty text.
TEST(StairCaseSummary, StatusTexts)
{
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {-2, ""},
        {-1, "Invalid State"},
        {0, "Scene is ready for optimization."},
        {1, "Scene is fullfills minimum requirement for optimization, though some walls are missing."},
        {2, "Some landing planes are missing."},
        {3, "Not enough wall planes captured."},
        {4, "Lost tracking too often."},
        {5, "Some areas were too close during scan."},
        {6, "Scene is optimized."},
        {7, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stairCaseStatusText(c.status).toStdString(), c.text) << c.status;
}

TEST(StairCaseSummary, ClusterCountsNeedALandingTarget)
{
    const QVariantList fiveZeros{0, 0, 0, 0, 0};
    EXPECT_EQ(stairCaseClusterCounts({3, 2}, 0), fiveZeros);
    EXPECT_EQ(stairCaseClusterCounts({}, 2), fiveZeros);
    // Each size counts one less, but 0 stays 0, and the list is filled to five: {3, 0, 2} gives 2,
    // 0, 1, 0, 0.
    const QVariantList counts = stairCaseClusterCounts({3, 0, 2}, 2);
    EXPECT_EQ(counts, (QVariantList{2, 0, 1, 0, 0}));
    EXPECT_EQ(counts.front().userType(), QMetaType::Int);
    EXPECT_EQ(completedStairCaseLandings({}), 0);
    // The first cluster alone decides: 4 - 1 = 3.
    EXPECT_EQ(completedStairCaseLandings({4, 2}), 3);
}

} // namespace
