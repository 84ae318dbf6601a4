#pragma once

// Serves the photographs of the current scan's annotations to QML
// ("image://photoAnnotations/[thumb/]<annotation>/<field>") and tells the
// views the pixel size to expect. Photos stay encoded in the annotations and
// are decoded per request; a thumbnail is made once and kept in the photo.
//
// Requests are always served on the QML engine's image-loading threads, so a
// large photo never stalls the interface while it decodes.

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <mutex>

#include "ui/bridge/HvGeneralResources.h"

class TarnOperator;

class HvPhotoAnnotationProvider : public QObject, public QQuickImageProvider {
    Q_OBJECT
    Q_PROPERTY(QSize expectedImageSize READ expectedImageSize WRITE setExpectedImageSize NOTIFY
                   expectedImageSizeChanged)
    Q_PROPERTY(QSize expectedImageThumbSize READ expectedImageThumbSize WRITE setExpectedImageThumbSize NOTIFY
                   expectedImageSizeChanged)
public:
    // An id split into its parts: annotation row, field number, thumbnail.
    struct PhotoId {
        int annotation = -1;
        int field = -1;
        bool thumbnail = false;
    };
    // False for a malformed id (fewer than two parts, or indices that are no
    // decimal integers).
    static bool parseId(const QString& id, PhotoId& out);

    HvPhotoAnnotationProvider();
    ~HvPhotoAnnotationProvider() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    QSize expectedImageSize() const;
    void setExpectedImageSize(const QSize& size);
    QSize expectedImageThumbSize() const;
    void setExpectedImageThumbSize(const QSize& size);

    Q_INVOKABLE QString getFieldURL(int index, int indexField);
    Q_INVOKABLE QString getFieldURLThumbnail(int index, int indexField);
    Q_INVOKABLE void connectToApi();

signals:
    void receivedFileLoadIntent(QString filePath);
    void expectedImageSizeChanged();

public slots:
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void onSceneContentHasChanged();

private:
    boost::shared_ptr<TarnOperator> lockScene() const;
    // The photo of (annotation, field) decoded, or its thumbnail; null when
    // there is none or it does not decode.
    QImage loadPhoto(TarnOperator& scene, const PhotoId& id);
    void refreshExpectedSizes(const boost::shared_ptr<TarnOperator>& scene);

    // Guards the kept scene and the sizes: the GUI thread writes them while
    // the image-loading threads read them.
    mutable std::mutex stateMutex_;
    boost::weak_ptr<TarnOperator> scene_;
    QSize expectedImageSize_{0, 0};
    QSize expectedImageThumbSize_{0, 0};
};
