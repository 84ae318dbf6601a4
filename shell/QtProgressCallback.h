#pragma once

#include <QObject>

#include "shell/BusyProgressReason.h"
#include "core/ProgressHandler.h"

namespace qtutils {

// Turns engine progress into a Qt signal, mapped into [start, end] so that one
// engine job can drive a sub-range of a longer progress bar. report() runs on
// the engine thread or a worker; receivers on the GUI thread get it queued.
class QtProgressCallback : public QObject, public ProgressCallback {
    Q_OBJECT
public:
    QtProgressCallback(QObject* parent, float start, float end, BusyProgressReason reason);
    QtProgressCallback(QObject* parent, BusyProgressReason reason);

    void report(float fraction) override;

signals:
    void progress(float prog, BusyProgressReason reason);

private:
    float start_;
    float end_;
    BusyProgressReason reason_;
};

} // namespace qtutils
