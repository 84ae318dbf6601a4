#pragma once

// Serves the relocalisation frames of the running scan to the scanning screen
// ("image://relocImages/<index>"). The live scanning item announces the
// engine of the running scan, and null before that engine moves or goes; the
// announcement and every read take the same mutex, so a read never outlives
// the engine it reads.

#include <QObject>
#include <QQuickImageProvider>
#include <QSize>

#include <mutex>

class TarnOperator;

class HvRelocImageProvider : public QObject, public QQuickImageProvider {
    Q_OBJECT
    Q_PROPERTY(QSize expectedImageSize READ expectedImageSize WRITE setExpectedImageSize NOTIFY
                   expectedImageSizeChanged)
public:
    HvRelocImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    QSize expectedImageSize() const;
    void setExpectedImageSize(const QSize& size);

signals:
    void expectedImageSizeChanged();
    void sceneChanged();

public slots:
    void onSceneChanged(const TarnOperator* scene);
    void onNumFramesChanged(int) {}

private:
    // Emits from whichever thread made the change; QML gets it queued.
    void updateExpectedImageSize(const QSize& size);

    mutable std::mutex engineMutex_;
    TarnOperator* engine_ = nullptr;
    mutable std::mutex sizeMutex_;
    QSize expectedImageSize_{0, 0};
};

// The placeholder every provider serves for an image it cannot give.
QImage placeholderImage();

// The last "/"-separated part of an id as a decimal index; false when it is
// not one.
bool parseImageIndex(const QString& id, int& index, QStringList* keywords = nullptr);
