/*
 * Tests the scale bar set from construction through editing, resetting and copying to reading
 * while another thread writes. Bars are changed through callbacks given to editBarAt or editBars
 * and read through copies or accessors. Two neighbours are covered as well: the reset of the
 * principal plane analysis, and the length correction, whose temperature is a setting shared
 * outside the set.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "scene/measure/PrincipalPlaneAnalysis.h"
#include "scene/measure/ScaleBarSet.h"

using brunson::ScaleBarColor;
using brunson::ScaleBarSet;

TEST(ScaleBarSet, ColoursCycleAndNominalLengthsAreOptional)
{
    // Three bars share two colours, so bar 2 wraps round to colour 2 % 2 = 0, the red one. The
    // single nominal length belongs to bar 0, and -1 reports that bar 1 has none.
    const ScaleBarSet set({{1, 2}, {3, 4}, {5, 6}}, {100.0f}, {ScaleBarColor{1, 0, 0, 1, 0}, ScaleBarColor{0, 1, 0, 1, 0}},
                          {250.0f});
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(set.colourOf(2).red, 1.0f);
    EXPECT_EQ(set.colourOf(1).green, 1.0f);
    EXPECT_EQ(set.nominalLengthOf(0), 250.0f);
    EXPECT_EQ(set.nominalLengthOf(1), -1.0f);
}

// Each call empties one of the three required lists. The nominal lengths are empty in all three,
// which is allowed and so not the cause of the exception.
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
    analysis.groupA[1] = 4.0f;
    EXPECT_TRUE(analysis.hasPlanes());
    analysis.reset();
    EXPECT_FALSE(analysis.hasPlanes());
    EXPECT_EQ(analysis.pose.get_scale(), 1.0);
    EXPECT_EQ(analysis.groupA[1], 0.0f);
}

TEST(ScaleBarSet, BarsTakeLengthsColoursAndTagColours)
{
    ScaleBarSet set({{537, 551}, {531, 532}}, {1200.0f, 2200.0f},
                    {ScaleBarColor{0.7f, 0.0f, 0.1f, 0.55f, 3}}, {2200.0f});
    const brunson::ScaleBar first = set.constBarAt(0);
    // A nominal length presets the accepted length but does not count as acceptance; bar 1,
    // without one, starts at 0.
    EXPECT_EQ(first.acceptedLength, 2200.0);
    EXPECT_EQ(first.acceptance, brunson::BAR_NOT_ACCEPTED);
    EXPECT_EQ(set.constBarAt(1).acceptedLength, 0.0);
    EXPECT_EQ(set.colorAt(1).extra, 3);
    // Tag 532 belongs to bar 1, so it takes that bar's colour, whereas tag 9 is in no pair and
    // gets the fallback colour.
    EXPECT_EQ(set.colorForTag(532).red, 0.7f);
    const ScaleBarColor unused = set.colorForTag(9);
    EXPECT_EQ((std::array<float, 4>{unused.red, unused.green, unused.blue, unused.alpha}),
              (std::array<float, 4>{1.0f, 0.75f, 0.35f, 0.8f}));
    EXPECT_EQ(set.getIdPairs(), (std::vector<ScaleBarSet::TagPair>{{537, 551}, {531, 532}}));
    EXPECT_THROW(set.constBarAt(2), GSInternalException);
    EXPECT_THROW(set.colorAt(-1), GSInternalException);

    // A reset waits for a new measurement unless the user chose the length.
    set.editBarAt(1, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(4200.0); });
    // Bar 0 gets an observation and a measured length so that the reset has something to clear.
    set.editBarAt(0, [](brunson::ScaleBar& bar) { bar.observations1 = {1}; bar.measuredLength = 5.0; });
    set.resetMeasurements();
    EXPECT_EQ(set.constBarAt(0).acceptance, brunson::BAR_INCOMPLETE);
    EXPECT_TRUE(set.constBarAt(0).observations1.empty());
    EXPECT_EQ(set.constBarAt(1).acceptance, brunson::BAR_USER_SET);
    // A negative length withdraws the user's choice: the bar returns to not accepted, and its
    // length becomes 0 rather than -1.
    set.editBarAt(1, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(-1.0); });
    EXPECT_EQ(set.constBarAt(1).acceptance, brunson::BAR_NOT_ACCEPTED);
    EXPECT_EQ(set.constBarAt(1).acceptedLength, 0.0);
}

TEST(ScaleBarSet, CopiesCarryTheBarsState)
{
    ScaleBarSet set({{1, 2}}, {100.0f}, {ScaleBarColor{}}, {});
    set.editBarAt(0, [](brunson::ScaleBar& bar) { bar.setAcceptedLength(150.0); });
    ScaleBarSet copy = set;
    EXPECT_EQ(copy.constBarAt(0).acceptance, brunson::BAR_USER_SET);
    // Assignment has to replace the bars entirely, including their number, which goes from one to
    // two.
    copy = ScaleBarSet({{3, 4}, {5, 6}}, {1.0f}, {ScaleBarColor{}}, {});
    EXPECT_EQ(copy.bars().size(), 2u);
}

TEST(ScaleBarTemperature, LengthsGrowWithTheTemperature)
{
    // The temperature outlives this test, so it is kept here and put back below; otherwise later
    // length checks would run at 30 degrees.
    const double before = brunson::correctionTemperature();
    EXPECT_EQ(before, 20.0);
    brunson::setCorrectionTemperature(30.0);
    // 1200 × 10 degrees × 2.36e-5 per degree = 0.2832. At 20 degrees the correction vanishes.
    EXPECT_NEAR(brunson::correctLengthForTemperature(1200.0), 1200.2832, 1e-9);
    brunson::ScaleBar bar(1, 2, 1200.0f);
    EXPECT_EQ(bar.correctedLength(), brunson::correctLengthForTemperature(1200.0));
    brunson::setCorrectionTemperature(before);
    EXPECT_EQ(brunson::correctLengthForTemperature(1200.0), 1200.0);
}

// The engine thread evaluates while the interface and renderer read: a
// reader's copy shows one evaluation's state, never half of two.
TEST(ScaleBarSet, ReadersCopyWholeStatesWhileTheEngineEdits)
{
    ScaleBarSet set({{1, 2}, {3, 4}, {5, 6}}, {100.0f}, {ScaleBarColor{}}, {});
    std::atomic<bool> done{false};
    std::thread engine([&] {
        for (int round = 1; round <= 2000; ++round)
            set.editBars([round](std::vector<brunson::ScaleBar>& bars) {
                for (brunson::ScaleBar& bar : bars)
                    bar.measuredLength = round;
            });
        done = true;
    });
    int torn = 0;
    while (!done) {
        const std::vector<brunson::ScaleBar> bars = set.bars();
        // The writer fills the bars from first to last, so a copy taken in the middle of an edit
        // would show bar 0 a round ahead of bar 2.
        torn += bars[0].measuredLength != bars[2].measuredLength ? 1 : 0;
    }
    // Joining first ensures that the final state, round 2000, is the one read below.
    engine.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(set.constBarAt(1).measuredLength, 2000.0);
}
