/*
 * Checks that a scale bar set answers by bar index even when its colour and nominal length lists
 * are shorter than the list of bars, that it refuses empty required lists, and that a plane
 * analysis can be put back to its starting state.
 */
#include <gtest/gtest.h>

#include "core/GSException.h"
#include "ui/measure/PrincipalPlaneAnalysis.h"
#include "ui/measure/ScaleBarSet.h"

using brunson::ScaleBarColor;
using brunson::ScaleBarSet;

TEST(ScaleBarSet, ColoursCycleAndNominalLengthsAreOptional)
{
    const ScaleBarSet set({{1, 2}, {3, 4}, {5, 6}}, {100.0f}, {ScaleBarColor{1, 0, 0, 1, 0}, ScaleBarColor{0, 1, 0, 1, 0}},
                          {250.0f});
    EXPECT_EQ(set.size(), 3u);
    // Two colours for three bars: bar 2 wraps round to colour 0.
    EXPECT_EQ(set.colourOf(2).red, 1.0f);
    EXPECT_EQ(set.colourOf(1).green, 1.0f);
    EXPECT_EQ(set.nominalLengthOf(0), 250.0f);
    // Only bar 0 was given a nominal length; -1 marks a bar without one.
    EXPECT_EQ(set.nominalLengthOf(1), -1.0f);
}

TEST(ScaleBarSet, RequiredListsMustNotBeEmpty)
{
    const ScaleBarColor red{1, 0, 0, 1, 0};
    EXPECT_THROW(ScaleBarSet({}, {1.0f}, {red}, {}), GSInternalException);
    EXPECT_THROW(ScaleBarSet({{1, 2}}, {}, {red}, {}), GSInternalException);
    EXPECT_THROW(ScaleBarSet({{1, 2}}, {1.0f}, {}, {}), GSInternalException);
}

TEST(PrincipalPlaneAnalysis, ResetRestoresTheInitialValues)
{
    PrincipalPlaneAnalysis analysis;
    analysis.planes.resize(3);
    analysis.pose.get_scale() = 2.0;
    // Planes, pose and group values are all changed first, so a reset that forgets one of them
    // fails.
    analysis.groupA[1] = 4.0f;
    EXPECT_TRUE(analysis.hasPlanes());
    analysis.reset();
    EXPECT_FALSE(analysis.hasPlanes());
    EXPECT_EQ(analysis.pose.get_scale(), 1.0);
    EXPECT_EQ(analysis.groupA[1], 0.0f);
}
