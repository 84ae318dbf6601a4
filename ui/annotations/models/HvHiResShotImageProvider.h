#pragma once

// Serves the current scan's hi-res shots to QML ("image://hiResShotImages/
// [thumb/]<index>"), tells the views how many there are and what size to
// expect, and exports shots and sensor frames (key-frame colour images) with
// their pose lists into a folder, one file per call.
//
// Every image, served or exported, is fetched from the engine thread with a
// blocking call that copies it under the scene's locks. Requests are served
// on the QML engine's image-loading threads; the export, which QML calls file
// by file on the interface thread, waits there for each image, so it waits
// for whatever the engine thread is running at the time.

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>
#include <QStringList>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <mutex>

#include "imaging/io/JpegBlob.h"
#include "scene/options/SceneExportOptions.h"
#include "ui/bridge/HvGeneralResources.h"

class TarnOperator;

class HvHiResShotImageProvider : public QObject, public QQuickImageProvider {
    Q_OBJECT
    Q_PROPERTY(int numHiResShots READ getNumHiResShots NOTIFY numHiResShotsChanged)
    Q_PROPERTY(QStringList stringList READ getStringList NOTIFY stringListChanged)
    Q_PROPERTY(QStringList stringListThumbnails READ getStringListThumbnails NOTIFY stringListChanged)
    Q_PROPERTY(QSize expectedImageSize READ expectedImageSize WRITE setExpectedImageSize NOTIFY
                   expectedImageSizeChanged)
    Q_PROPERTY(QSize expectedImageThumbSize READ expectedImageThumbSize WRITE setExpectedImageThumbSize NOTIFY
                   expectedImageSizeChanged)
public:
    HvHiResShotImageProvider();
    ~HvHiResShotImageProvider() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    QSize expectedImageSize() const;
    void setExpectedImageSize(const QSize& size);
    QSize expectedImageThumbSize() const;
    void setExpectedImageThumbSize(const QSize& size);

    // A shot fetched from the engine thread and decoded, key colour
    // transparent; null when there is no such shot or it does not decode.
    QImage loadShotImage(int index, bool thumbnail);
    // Key frame `index` as RGBA with key-colour pixels (0, 0, 0, 0), high
    // resolution preferred, fetched from the engine thread; null when there
    // is none.
    QImage loadSensorFrameImage(int index);

    Q_INVOKABLE int getNumHiResShots() const;
    Q_INVOKABLE int getNumSensorFrames() const;
    Q_INVOKABLE QStringList getStringList() const;
    Q_INVOKABLE QStringList getStringListThumbnails() const;
    Q_INVOKABLE QString getURL(int index) const;
    Q_INVOKABLE QString getURLThumbnail(int index) const;
    Q_INVOKABLE void connectToApi();

    // The export (HvHiResShotExport.cpp).
    Q_INVOKABLE bool saveImagePoseTextTo(QString path, bool override, OutputTransformCode outputTransformCode,
                                         double unitDenominator, bool isSensorFrames);
    Q_INVOKABLE bool testPoseFilePathExists(QString path, bool isSensorFrames);
    Q_INVOKABLE bool saveImageTo(int index, QString path, bool override, bool isSensorFrame);
    Q_INVOKABLE bool testImageExistsInPath(int index, QString path, bool isSensorFrame);
    Q_INVOKABLE QString getSavePoseToFileName(QString path, bool isSensorFrames);
    Q_INVOKABLE QString getSaveToFileName(int index, QString path, bool isSensorFrame);

signals:
    void receivedFileLoadIntent(QString filePath);
    void numHiResShotsChanged();
    void stringListChanged();
    void expectedImageSizeChanged();

public slots:
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void onSceneContentHasChanged();

private:
    boost::shared_ptr<TarnOperator> lockScene() const;
    void readShotCountAndSizes(const boost::shared_ptr<TarnOperator>& scene);
    // The scan's base name: its name without folders, cut at the first dot.
    QString sceneBaseName() const;
    bool writeSensorFrame(TarnOperator& current, int index, const QString& fileName, bool override);
    bool writeShot(TarnOperator& current, int index, const QString& fileName, bool override);

    // Guards the kept scene, the count and the sizes: the GUI thread writes
    // them while the image-loading threads read them.
    mutable std::mutex stateMutex_;
    boost::weak_ptr<TarnOperator> scene_;
    int numHiResShots_ = 0;
    QSize expectedImageSize_{0, 0};
    QSize expectedImageThumbSize_{0, 0};
};
