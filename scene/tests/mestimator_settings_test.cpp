/*
 * Pins down the cutoff values that the M-estimator settings return for a level, an iteration and
 * the start and end levels. Fixed schedules are compared with literal numbers, while the custom
 * sequence is driven through its public step and its tables. A last test checks a projection
 * matrix helper.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/GSException.h"
#include "scene/MestimatorSettings.h"

namespace {

TEST(MestimatorSettings, ProcessWideSchedulesFollowLevelAndIteration)
{
    const MestimatorSettings& base = defaultMestimatorSettings;
    EXPECT_EQ(base.factorA(), 2.4);
    EXPECT_EQ(base.cutoffFactor(), 3.8);
    EXPECT_EQ(base.limitA(), 25);
    // The arguments are level, iteration, start level, end level and number of iterations.
    EXPECT_EQ(base.minCutoff(0, 7, 3, 0, 8), 40);
    EXPECT_EQ(base.limitB(), 159);
    EXPECT_EQ(base.maxCutoff(0, 7, 3), 159);

    // Track, away from the start level: 40, 40, 20, 13, 10, 10; at it: 40.
    const MestimatorSettings& track = defaultMestimatorSettingsTrack;
    // The numbers match 40 / iteration in whole numbers with a floor of 10: 40 / 3 = 13, and 40 /
    // 5 = 8 is raised to 10. Iteration 0 gives 40.
    const int trackSchedule[] = {40, 40, 20, 13, 10, 10};
    for (int iteration = 0; iteration < 6; ++iteration) {
        EXPECT_EQ(track.minCutoff(1, iteration, 3, 0, 6), trackSchedule[iteration]) << "iteration " << iteration;
        EXPECT_EQ(track.minCutoff(3, iteration, 3, 0, 6), 40) << "iteration " << iteration;
    }

    const MestimatorSettings& frame2Frame = defaultMestimatorSettingsFrame2Frame;
    EXPECT_EQ(frame2Frame.minCutoff(0, 0, 3, 0, 5), 20);
    EXPECT_EQ(frame2Frame.minCutoff(0, 0, 1, 0, 5), 40);
    EXPECT_EQ(frame2Frame.minCutoff(1, 0, 3, 0, 5), 40);
    EXPECT_EQ(frame2Frame.maxCutoff(1, 0, 2), 113);
    EXPECT_EQ(frame2Frame.maxCutoff(2, 0, 2), 159);
}

TEST(MestimatorSettings, RelocalizationTightensOnTheLastIterationOfTheEndLevel)
{
    const MestimatorSettingsRelocalization reloc;
    struct Case {
        int level, iteration, startLevel, endLevel, iterations, expected;
    };
    // Iteration 4 is the last of 5 and gives 14 at end level 0, where iteration 3 gives 13. Level
    // 1 is not the end level and stays at 40.
    for (const Case& c : {Case{0, 4, 2, 0, 5, 14}, Case{0, 3, 2, 0, 5, 13}, Case{1, 4, 2, 0, 5, 40},
                          Case{0, 1, 2, 0, 5, 40}})
        EXPECT_EQ(reloc.minCutoff(c.level, c.iteration, c.startLevel, c.endLevel, c.iterations), c.expected)
            << c.level << " " << c.iteration;
    EXPECT_EQ(reloc.maxCutoff(0, 0, 2), 159);
}

TEST(MestimatorSettings, CustomSequenceReadsTablesByStepAndRefusesBadShapes)
{
    // 15 steps are accepted below, so 16 is just past the limit.
    EXPECT_THROW(MestimatorSettingsCustomSequence(16, 1), GSInternalException);
    EXPECT_THROW(MestimatorSettingsCustomSequence(4, 0), GSInternalException);
    EXPECT_THROW(MestimatorSettingsCustomSequence(0, 1), GSInternalException);

    MestimatorSettingsCustomSequence sequence(15, 1);
    EXPECT_EQ(sequence.steps, 15);
    EXPECT_EQ(sequence.totalSteps, 15);
    sequence.step = 14;
    EXPECT_EQ(sequence.minCutoff(0, 0, 0, 0, 1), 40);
    EXPECT_EQ(sequence.maxCutoff(0, 0, 0), 159);
    EXPECT_EQ(sequence.cutoffFactor(), 3.8);

    // Static, so the pointers handed to the setters stay valid longer than the sequence.
    static const std::array<std::int32_t, 3> cutoffs = {28, 18, 1};
    static const std::array<double, 3> factors = {3.5, 3.0, 2.5};
    sequence.setMinCutoffTable({3, cutoffs.data()});
    sequence.setMaxCutoffTable({3, cutoffs.data()});
    sequence.setCutoffFactorTable({3, factors.data()});
    sequence.step = 1;
    EXPECT_EQ(sequence.minCutoff(0, 0, 0, 0, 1), 18);
    EXPECT_EQ(sequence.cutoffFactor(), 3.0);
    sequence.step = 7;  // beyond the table: its last entry
    EXPECT_EQ(sequence.maxCutoff(0, 0, 0), 1);
    EXPECT_EQ(sequence.cutoffFactor(), 2.5);
    sequence.step = -1;  // compared as unsigned: also the last entry
    EXPECT_EQ(sequence.minCutoff(0, 0, 0, 0, 1), 1);

    // An empty table would be read past its end: refused, the old one stays.
    EXPECT_THROW(sequence.setMinCutoffTable({0, cutoffs.data()}), GSInternalException);
    EXPECT_THROW(sequence.setCutoffFactorTable({0, factors.data()}), GSInternalException);
    // The step is still -1, so this reads the last entry of the table set earlier.
    EXPECT_EQ(sequence.minCutoff(0, 0, 0, 0, 1), 1);
}

TEST(MestimatorSettings, PerspectiveProjectionIsTheFrustumMatrix)
{
    float m[16];
    makePerspectiveProjection(-1.0f, 3.0f, -2.0f, 2.0f, 1.0f, 11.0f, m);
    // Column-major: 2 * 1 / 4 = 0.5 on the diagonal, (3 - 1) / 4 = 0.5 for the off-centre x range,
    // -12 / 10 = -1.2 and -22 / 10 = -2.2 for depth.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0, -1.2f, -1.0f, 0, 0, -2.2f, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
}

} // namespace
