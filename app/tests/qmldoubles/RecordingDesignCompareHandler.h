#pragma once

#include <QString>
#include <QVariantList>

#include "ui/design/workflow/DesignCompareHandler.h"

namespace qmltest {

// The design-compare overlay's workflow on views that show no scene: the
// worker of a start cannot reach a scene there, so the start is recorded and
// its first step entered at once; a chosen design file is recorded instead of
// read. Every other call is the real handler's.
class RecordingDesignCompareHandler : public DesignCompareHandler {
    Q_OBJECT
    // One entry per start: whether it was online.
    Q_PROPERTY(QVariantList startCalls READ startCalls NOTIFY callsRecorded)
    // One entry per design file: [path, units scale].
    Q_PROPERTY(QVariantList designFileCalls READ designFileCalls NOTIFY callsRecorded)
public:
    explicit RecordingDesignCompareHandler(QObject* parent = nullptr);

    void startAsync(bool online) override;
    bool loadDesignFileAndGoNext(QString path, float manualUnitsSetting) override;

    QVariantList startCalls() const { return startCalls_; }
    QVariantList designFileCalls() const { return designFileCalls_; }

signals:
    void callsRecorded();

private:
    QVariantList startCalls_;
    QVariantList designFileCalls_;
};

}  // namespace qmltest
