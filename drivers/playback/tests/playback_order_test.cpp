#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "drivers/playback/PlaybackOrder.h"

namespace {

using playback::PlaybackOrder;

// Past its end a recording plays back the way it came and then forth again:
// each frame is a neighbour of the one before (no jump from the last frame
// to the first), each end frame plays once at its turn, and every step
// lasts as long as the recorded step it plays, so the times keep rising.
// The recorded steps are uneven, as a real camera's are.
TEST(PlaybackOrder, PlaysForthAndBackWithRisingTimesThatKeepTheRecordedSteps)
{
    const std::vector<double> recorded = {10.0, 10.03, 10.07, 10.10};
    const PlaybackOrder order(recorded, 1.0 / 30.0);
    const std::vector<std::size_t> frames = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2};
    for (std::uint64_t step = 0; step < frames.size(); ++step)
        EXPECT_EQ(order.frameAt(step), frames[step]) << "step " << step;
    EXPECT_DOUBLE_EQ(order.timeAt(0), 10.0) << "the first frame at its recorded time";
    for (std::uint64_t step = 1; step < frames.size(); ++step) {
        const double recordedStep = std::abs(recorded[frames[step]] - recorded[frames[step - 1]]);
        EXPECT_NEAR(order.timeAt(step) - order.timeAt(step - 1), recordedStep, 1e-9) << "step " << step;
    }
    // Far on, after many passes, still in order and on time.
    const std::uint64_t far = 3 * 1000001;
    EXPECT_EQ(order.frameAt(far), 3u) << "an odd pass begins at the last frame";
    EXPECT_NEAR(order.timeAt(far + 1) - order.timeAt(far), 0.03, 1e-6);
    EXPECT_NEAR(order.timeAt(far), 10.0 + 1000001 * 0.1, 1e-6);
}

// What was recorded between two frames (a depth frame a little after its
// colour frame, motion samples) keeps its place between them on either
// pass: on a backward pass it comes before the earlier recorded frame.
TEST(PlaybackOrder, TimesBetweenFramesFollowTheirPass)
{
    const PlaybackOrder order({0.0, 0.1, 0.2}, 0.1);
    ASSERT_FALSE(order.backwardsAt(1));
    EXPECT_DOUBLE_EQ(order.playTime(1, 0.15), 0.15);
    // Step 3 plays frame 1 backwards, at 0.3; 0.15 was recorded between
    // frames 1 and 2, which this pass plays before frame 1.
    ASSERT_TRUE(order.backwardsAt(3));
    ASSERT_EQ(order.frameAt(3), 1u);
    EXPECT_DOUBLE_EQ(order.timeAt(3), 0.3);
    EXPECT_NEAR(order.playTime(3, 0.15), 0.25, 1e-12);
    EXPECT_GT(order.playTime(3, 0.15), order.timeAt(2));
}

// A recording of one frame plays it again and again, a period apart; one of
// two frames goes to and fro.
TEST(PlaybackOrder, OneOrTwoFrames)
{
    const PlaybackOrder one({5.0}, 0.2);
    for (std::uint64_t step = 0; step < 4; ++step) {
        EXPECT_EQ(one.frameAt(step), 0u);
        EXPECT_NEAR(one.timeAt(step), 5.0 + 0.2 * static_cast<double>(step), 1e-12);
    }
    const PlaybackOrder two({1.0, 1.5}, 0.2);
    for (std::uint64_t step = 0; step < 5; ++step) {
        EXPECT_EQ(two.frameAt(step), step % 2) << "step " << step;
        EXPECT_NEAR(two.timeAt(step), 1.0 + 0.5 * static_cast<double>(step), 1e-12) << "step " << step;
    }
}

} // namespace
