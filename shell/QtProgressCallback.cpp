/*
 * Maps each fraction linearly and without clamping before emitting it: with start 0.5 and end
 * 0.75, a report of 0.5 is emitted as 0.625.
 */
#include "shell/QtProgressCallback.h"

namespace qtutils {

QtProgressCallback::QtProgressCallback(QObject* parent, float start, float end, BusyProgressReason reason)
    : QObject(parent), start_(start), end_(end), reason_(reason)
{
}

QtProgressCallback::QtProgressCallback(QObject* parent, BusyProgressReason reason)
    : QtProgressCallback(parent, 0.0f, 1.0f, reason)
{
}

void QtProgressCallback::report(float fraction)
{
    emit progress(start_ + (end_ - start_) * fraction, reason_);
}

} // namespace qtutils
