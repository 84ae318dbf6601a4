/*
 * Checks the store of touch points behind the multi-finger gestures. Each entry pairs a previous
 * with a current position: smoothing moves the current one, and a commit brings the previous one
 * up to it. The commit is made on a snapshot, which must then be assigned back to the handler to
 * take effect.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "ui/sceneview/camera/MultiTouchDragState.h"

using multitouch::MultiTouchHandler;

TEST(MultiTouchDragState, SmoothingPullsTheCurrentPositionByTheClampedFactor)
{
    struct Case
    {
        double factor;
        double firstX;
        double secondX;
    };
    // 0.4 twice from 0 towards 10: 4 then 6.4; above 1 jumps; negative stays.
    for (const Case& c : {Case{0.4, 4.0, 6.4}, Case{1.5, 10.0, 10.0}, Case{-0.5, 0.0, 0.0}}) {
        MultiTouchHandler touches;
        touches.addOrReset(7, 0.0, 0.0);
        ASSERT_TRUE(touches.smoothTowards(7, 10.0, 0.0, c.factor));
        EXPECT_NEAR(touches.at(0).currentX, c.firstX, 1e-6) << c.factor;
        touches.smoothTowards(7, 10.0, 0.0, c.factor);
        EXPECT_NEAR(touches.at(0).currentX, c.secondX, 1e-6) << c.factor;
        EXPECT_EQ(touches.at(0).previousX, 0.0) << "only a commit moves the previous position";
    }
}

TEST(MultiTouchDragState, UnknownIdsChangeNothingAndKnownIdsAreReset)
{
    MultiTouchHandler touches;
    touches.addOrReset(1, 1.0, 1.0);
    EXPECT_FALSE(touches.smoothTowards(2, 5.0, 5.0, 0.4));
    // Factor 1 jumps to 11 and leaves the previous position at 1, so the reset below is seen to
    // overwrite both.
    touches.smoothTowards(1, 11.0, 1.0, 1.0);
    touches.addOrReset(1, 3.0, 4.0);
    ASSERT_EQ(touches.count(), 1);
    const multitouch::TouchDrag entry = touches.at(0);
    EXPECT_EQ(entry.previousX, 3.0);
    EXPECT_EQ(entry.currentX, 3.0);
    EXPECT_EQ(entry.currentY, 4.0);
}

TEST(MultiTouchDragState, RemovalKeepsOrderAndIndexingPastTheEndThrows)
{
    MultiTouchHandler touches;
    for (int id : {4, 5, 6})
        touches.addOrReset(id, id, 0.0);
    // Removing the first entry shifts 5 and 6 down to indices 0 and 1; the unknown id 99 is
    // ignored.
    touches.remove(4);
    touches.remove(99);
    ASSERT_EQ(touches.count(), 2);
    EXPECT_EQ(touches.at(0).id, 5);
    EXPECT_EQ(touches.at(1).id, 6);
    EXPECT_THROW(touches.at(touches.count()), std::out_of_range);
    EXPECT_THROW(touches.snapshot().at(2), std::out_of_range);
}

TEST(MultiTouchDragState, CommittedSnapshotWrittenBackMovesPreviousPositions)
{
    MultiTouchHandler touches;
    touches.addOrReset(1, 0.0, 0.0);
    touches.smoothTowards(1, 10.0, 20.0, 1.0);
    multitouch::DragState snapshot = touches.snapshot();
    // Moves the live entry back to 0, so the snapshot's 10 can only come from its own copy.
    touches.smoothTowards(1, 0.0, 0.0, 1.0);
    EXPECT_EQ(snapshot.at(0).currentX, 10.0) << "a snapshot is a private copy";
    snapshot.commit();
    touches.assign(snapshot);
    // Self-assignment must keep the entries, as the checks below read them.
    touches.assign(touches);
    EXPECT_EQ(touches.at(0).previousX, 10.0);
    EXPECT_EQ(touches.at(0).previousY, 20.0);
    touches.clear();
    EXPECT_EQ(touches.count(), 0);
}
