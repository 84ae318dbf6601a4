/*
 * Turns mouse and touch events into a GestureResult: which touch ids came and went, whether a
 * double tap completed and whether a hold is still possible. A press is recorded twice, as the
 * hold candidate and in a short history. The candidate ends with movement or release, while the
 * history outlives the release so that the next press can be paired with it. Events must arrive in
 * order, since this state carries over from one to the next.
 */
#include "ui/sceneview/camera/GestureRecognizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include <QMouseEvent>
#include <QTouchEvent>

namespace {

double manhattan(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) + std::abs(a.y() - b.y());
}

// Qt's flag for the middle button is 4 but becomes 3 here; other buttons keep their flag value, so
// the back button stays 8.
int buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return static_cast<int>(button);
    }
}

std::vector<int> sortedIds(const QList<QTouchEvent::TouchPoint>& points)
{
    std::vector<int> ids;
    for (const QTouchEvent::TouchPoint& point : points)
        ids.push_back(point.id());
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Both lists must be sorted, as std::set_difference requires: {1, 2} against {2, 3} leaves {1}.
std::vector<int> difference(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(result));
    return result;
}

} // namespace

// The steady clock's epoch is arbitrary, so only differences between two readings mean anything.
GestureClock monotonicGestureClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

GestureRecognizer::GestureRecognizer() : GestureRecognizer(Parameters()) {}

// An empty clock function is replaced by the monotonic one, so mClock can be called without a
// check.
GestureRecognizer::GestureRecognizer(const Parameters& parameters, GestureClock clock)
    : mParameters(parameters), mClock(clock ? std::move(clock) : monotonicGestureClock())
{
}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::startPress(int button, const QPointF& position, std::int64_t now, GestureResult& result)
{
    mHoldCandidate = Press{button, position, now};
    mHistory.push_back(Press{button, position, now});
    result.holdCancelled = false;
}

void GestureRecognizer::checkHold(const QPointF& position, bool tooManyPoints, bool released, std::int64_t now,
                                  GestureResult& result)
{
    if (mHoldCandidate) {
        // With a slop of 30, a move of 20 across and 10 down ends the candidate; 20 and 9 keeps
        // it.
        const bool movedAway = tooManyPoints || manhattan(position, mHoldCandidate->position) >= mParameters.holdSlopPx;
        const bool tooEarly = released && std::abs(now - mHoldCandidate->timeMs) < mParameters.holdMs;
        if (movedAway || tooEarly)
            mHoldCandidate.reset();
    }
    // This also holds when no press came before, so a plain move without a button reports a
    // cancelled hold.
    if (!mHoldCandidate)
        result.holdCancelled = true;
}

// Compares the last two presses by press time, not release time. With the default limits, presses
// 399 ms and 40 + 30 pixels apart pair up; a gap of 400 ms does not. The earlier press gives the
// position.
std::optional<QPointF> GestureRecognizer::findDoubleTap() const
{
    if (mHistory.size() < 2)
        return std::nullopt;
    const Press& a = mHistory[mHistory.size() - 2];
    const Press& b = mHistory.back();
    // A gap below zero can only come from a clock that went back: never a tap.
    const std::int64_t gapMs = b.timeMs - a.timeMs;
    if (gapMs >= 0 && gapMs < mParameters.doubleTapMs && manhattan(a.position, b.position) < mParameters.doubleTapSlopPx)
        return a.position;
    return std::nullopt;
}

// Clearing after a hit keeps a third quick press from pairing with the second: presses at 0, 200
// and 400 ms give one double tap, not two.
void GestureRecognizer::keepHistory(bool doubleTapFound)
{
    if (doubleTapFound)
        mHistory.clear();
    while (mHistory.size() > 2)
        mHistory.pop_front();
}

GestureResult GestureRecognizer::processMouse(const QMouseEvent& event)
{
    GestureResult result;
    result.timeMs = mClock();
    const QPointF position = event.localPos();
    const bool release = event.type() == QEvent::MouseButtonRelease;
    // Qt can deliver the second press of a quick pair as a double-click event; ignoring it would
    // leave the history one press short.
    if (event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick)
        startPress(buttonNumber(event.button()), position, result.timeMs, result);
    else
        checkHold(position, false, release, result.timeMs, result);

    if (release) {
        result.doubleTap = findDoubleTap();
        // A pair with another button still reports doubleTap, but doubleTapButtons then stays {0,
        // 0}.
        if (result.doubleTap && mHistory.size() == 2 && mHistory[0].button == 1 && mHistory[1].button == 1) {
            result.doubleTapButtons[0] = 1;
            result.doubleTapButtons[1] = 1;
        }
    }
    keepHistory(result.doubleTap.has_value());
    // Dropped only now, because checkHold needs the candidate to judge whether the release came
    // too early.
    if (release)
        mHoldCandidate.reset();
    return result;
}

GestureResult GestureRecognizer::processTouch(const QTouchEvent& event)
{
    GestureResult result;
    result.timeMs = mClock();
    const std::vector<int> ids = sortedIds(event.touchPoints());
    const std::vector<int> previous = mPreviousTouchIds.value_or(std::vector<int>());
    result.addedTouchIds = difference(ids, previous);
    result.removedTouchIds = difference(previous, ids);
    mPreviousTouchIds = ids;

    const auto& points = event.touchPoints();
    const QPointF first = points.isEmpty() ? QPointF() : points.first().pos();
    if (event.type() == QEvent::TouchBegin) {
        // A touch counts as button 1 at the first point's position.
        startPress(1, first, result.timeMs, result);
        // A double tap completes at the second touch-down.
        result.doubleTap = findDoubleTap();
    } else if (event.type() == QEvent::TouchUpdate && points.size() > 1) {
        // Two fingers are a camera gesture, never a tap or a hold.
        mHistory.clear();
        result.holdCancelled = true;
        return result;
    } else {
        const bool end = event.type() == QEvent::TouchEnd;
        checkHold(first, points.size() > 1, end, result.timeMs, result);
    }
    keepHistory(result.doubleTap.has_value());
    if (event.type() == QEvent::TouchEnd)
        mHoldCandidate.reset();
    return result;
}
