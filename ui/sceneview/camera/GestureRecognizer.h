#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>

class QMouseEvent;
class QTouchEvent;

// Milliseconds on a monotonic clock. Gesture times must never jump back (the
// wall clock does at midnight and on clock changes, which would fake double
// taps), and tests inject their own clock.
using GestureClock = std::function<std::int64_t()>;
GestureClock monotonicGestureClock();

struct GestureResult
{
    std::int64_t timeMs = 0;
    std::vector<int> addedTouchIds;
    std::vector<int> removedTouchIds;
    std::optional<QPointF> doubleTap;
    int doubleTapButtons[2] = {0, 0};
    bool holdCancelled = false;
};

// Recognises double taps and tells whether a press-and-hold in progress is
// still possible; the hold timer itself belongs to the interaction handler.
// Distances are Manhattan lengths in view pixels.
class GestureRecognizer
{
public:
    struct Parameters
    {
        int holdSlopPx = 30;
        int holdMs = 400;
        int doubleTapMs = 400;
        double doubleTapSlopPx = 75.0;
    };

    GestureRecognizer();
    explicit GestureRecognizer(const Parameters& parameters, GestureClock clock = monotonicGestureClock());
    ~GestureRecognizer();

    GestureResult processMouse(const QMouseEvent& event);
    GestureResult processTouch(const QTouchEvent& event);

    int holdSlopPx() const { return mParameters.holdSlopPx; }
    void setHoldSlopPx(int pixels) { mParameters.holdSlopPx = pixels; }
    int holdMs() const { return mParameters.holdMs; }
    std::int64_t now() const { return mClock(); }

private:
    struct Press
    {
        int button = 0;
        QPointF position;
        std::int64_t timeMs = 0;
    };

    void startPress(int button, const QPointF& position, std::int64_t now, GestureResult& result);
    // Kills the hold candidate when the pointer moved too far or (on release)
    // was let go too early; reports a cancelled hold when none remains.
    void checkHold(const QPointF& position, bool tooManyPoints, bool released, std::int64_t now, GestureResult& result);
    std::optional<QPointF> findDoubleTap() const;
    void keepHistory(bool doubleTapFound);

    Parameters mParameters;
    GestureClock mClock;
    std::optional<std::vector<int>> mPreviousTouchIds;
    std::deque<Press> mHistory;
    std::optional<Press> mHoldCandidate;
};
