/*
 * Sends synthetic Qt mouse and touch events to a gesture recogniser and checks what it reports:
 * double taps, cancelled holds and changes of touch ids. The fixture owns both the recogniser and
 * the clock it reads, so a test sets the time, sends an event through a helper and inspects the
 * returned result. The recogniser remembers earlier events, so the order of calls and times within
 * a test matters.
 */
#include <cstdint>

#include <QMouseEvent>
#include <QTouchEvent>
#include <gtest/gtest.h>

#include "ui/sceneview/camera/GestureRecognizer.h"

namespace {

// The recogniser's times come from this hand-driven clock.
struct GestureFixture : ::testing::Test
{
    std::int64_t nowMs = 100000;
    GestureRecognizer recognizer{GestureRecognizer::Parameters(), [this] { return nowMs; }};

    GestureResult mouse(QEvent::Type type, QPointF position, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        const QMouseEvent event(type, position, button, held, Qt::NoModifier);
        return recognizer.processMouse(event);
    }
    // atMs is the time of the press; the release follows 50 ms later. Only the release's result is
    // returned, so that is where a mouse double tap is looked for.
    GestureResult click(QPointF position, std::int64_t atMs, Qt::MouseButton button = Qt::LeftButton)
    {
        nowMs = atMs;
        mouse(QEvent::MouseButtonPress, position, button);
        nowMs += 50;
        return mouse(QEvent::MouseButtonRelease, position, button);
    }
    // positions must be at least as long as ids, which sets the loop's length. The event state is
    // TouchPointMoved whatever the type, so new and lifted fingers show only in the ids.
    GestureResult touch(QEvent::Type type, const QList<QPointF>& positions, const QList<int>& ids)
    {
        QList<QTouchEvent::TouchPoint> points;
        for (int i = 0; i < ids.size(); ++i) {
            QTouchEvent::TouchPoint point(ids[i]);
            point.setPos(positions[i]);
            points.append(point);
        }
        QTouchEvent event(type, nullptr, Qt::NoModifier, Qt::TouchPointMoved, points);
        return recognizer.processTouch(event);
    }
};

} // namespace

TEST_F(GestureFixture, DoubleTapNeedsTwoNearPressesWithinTheTime)
{
    struct Case
    {
        std::int64_t gapMs;
        QPointF second;
        Qt::MouseButton secondButton;
        bool found;
        int buttons;
    };
    // A left then a right click still counts, but both button entries are then 0. A gap of 450 ms,
    // or an offset of 50 + 30 px, gives no double tap.
    const Case cases[] = {
        {300, QPointF(110, 100), Qt::LeftButton, true, 1},
        {300, QPointF(105, 105), Qt::RightButton, true, 0},
        {450, QPointF(100, 100), Qt::LeftButton, false, 0},
        {300, QPointF(150, 130), Qt::LeftButton, false, 0},
    };
    for (const Case& c : cases) {
        GestureRecognizer fresh(GestureRecognizer::Parameters(), [this] { return nowMs; });
        // Gives each case an empty history, so clicks of the case before cannot pair with its
        // first click. Both recognisers read the fixture's nowMs.
        std::swap(recognizer, fresh);
        click(QPointF(100, 100), 1000);
        const GestureResult result = click(c.second, 1000 + c.gapMs, c.secondButton);
        ASSERT_EQ(result.doubleTap.has_value(), c.found) << c.gapMs;
        if (c.found) {
            EXPECT_EQ(*result.doubleTap, QPointF(100, 100)) << "the first press's position";
        }
        EXPECT_EQ(result.doubleTapButtons[0], c.buttons);
        EXPECT_EQ(result.doubleTapButtons[1], c.buttons);
    }
}

TEST_F(GestureFixture, ATripleClickIsOneDoubleTapNotTwo)
{
    click(QPointF(10, 10), 1000);
    EXPECT_TRUE(click(QPointF(10, 10), 1200).doubleTap);
    EXPECT_FALSE(click(QPointF(10, 10), 1400).doubleTap) << "a double tap empties the history";
}

TEST_F(GestureFixture, HoldIsCancelledByAnEarlyReleaseOrMovingAsFarAsTheSlop)
{
    nowMs = 0;
    EXPECT_FALSE(mouse(QEvent::MouseButtonPress, QPointF(50, 50)).holdCancelled);
    nowMs = 350;
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, QPointF(50, 50)).holdCancelled);

    nowMs = 5000;
    mouse(QEvent::MouseButtonPress, QPointF(50, 50));
    // Held for 500 ms, this press survives its release, unlike the 350 ms one above.
    nowMs = 5500;
    EXPECT_FALSE(mouse(QEvent::MouseMove, QPointF(60, 69)).holdCancelled) << "29 px Manhattan";
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, QPointF(50, 50)).holdCancelled);

    nowMs = 9000;
    mouse(QEvent::MouseButtonPress, QPointF(50, 50));
    // The clock stands still after the press, so distance alone cancels here.
    EXPECT_TRUE(mouse(QEvent::MouseMove, QPointF(70, 60)).holdCancelled) << "30 px Manhattan";
    EXPECT_TRUE(mouse(QEvent::MouseMove, QPointF(50, 50)).holdCancelled) << "a dead hold stays dead";
}

TEST_F(GestureFixture, AClockGoingBackDoesNotFakeADoubleTap)
{
    click(QPointF(10, 10), 5000);
    // The gap is -1000 ms, which would pass a check against an upper limit alone.
    EXPECT_FALSE(click(QPointF(10, 10), 4000).doubleTap);
}

TEST_F(GestureFixture, TouchDoubleTapAtTheSecondTouchDownAndTouchIdBookkeeping)
{
    nowMs = 0;
    GestureResult first = touch(QEvent::TouchBegin, {QPointF(20, 20)}, {1});
    EXPECT_EQ(first.addedTouchIds, std::vector<int>{1});
    touch(QEvent::TouchEnd, {QPointF(20, 20)}, {1});
    nowMs = 300;
    const GestureResult second = touch(QEvent::TouchBegin, {QPointF(25, 22)}, {1});
    ASSERT_TRUE(second.doubleTap);
    EXPECT_EQ(*second.doubleTap, QPointF(20, 20));
    EXPECT_EQ(second.doubleTapButtons[0], 0) << "buttons are for the mouse only";

    const GestureResult two = touch(QEvent::TouchUpdate, {QPointF(25, 22), QPointF(90, 90)}, {1, 2});
    EXPECT_TRUE(two.holdCancelled);
    // Finger 1 is gone and finger 3 is new, while finger 2 stays and is reported in neither list.
    const GestureResult moved = touch(QEvent::TouchUpdate, {QPointF(90, 90), QPointF(95, 95)}, {2, 3});
    EXPECT_EQ(moved.addedTouchIds, std::vector<int>{3});
    EXPECT_EQ(moved.removedTouchIds, std::vector<int>{1});
    touch(QEvent::TouchEnd, {QPointF(90, 90)}, {2});

    nowMs = 1000;
    touch(QEvent::TouchBegin, {QPointF(25, 22)}, {5});
    touch(QEvent::TouchUpdate, {QPointF(25, 22), QPointF(60, 60)}, {5, 6});
    touch(QEvent::TouchEnd, {QPointF(25, 22)}, {5});
    // Only 200 ms after the last touch-down and at the same spot, so time and distance would allow
    // a double tap.
    nowMs = 1200;
    EXPECT_FALSE(touch(QEvent::TouchBegin, {QPointF(25, 22)}, {7}).doubleTap)
        << "the second finger emptied the history";
}
