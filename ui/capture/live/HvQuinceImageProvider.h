#pragma once

// Serves the colour images of the current scan's key frames to QML
// ("image://quinceImages/[lowres|highres|rgba/...]<index>") and small
// magnifier sections for the 3D view. It follows the scene announcements of
// the engine thread and reads key frames directly, under the scene-busy gate,
// so filtering or cropping never frees an image while it is read.

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QSize>
#include <QStringList>

#include <boost/weak_ptr.hpp>

#include <mutex>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "ui/bridge/HvGeneralResources.h"

class HvApiItem;
class TarnOperator;

class HvQuinceImageProvider : public QObject, public QQuickImageProvider {
    Q_OBJECT
    Q_PROPERTY(int numQuinces READ getNumQuinces NOTIFY numQuincesChanged)
    Q_PROPERTY(QStringList stringList READ getStringList NOTIFY stringListChanged)
    Q_PROPERTY(QStringList stringListLowRes READ getStringListLowRes NOTIFY stringListChanged)
    Q_PROPERTY(QSize expectedImageSizeLowRes READ expectedImageSizeLowRes WRITE setExpectedImageSizeLowRes NOTIFY
                   expectedImageSizeLowResChanged)
    Q_PROPERTY(QSize expectedImageSizeHighRes READ expectedImageSizeHighRes WRITE setExpectedImageSizeHighRes NOTIFY
                   expectedImageSizeHighResChanged)
public:
    // Where the root item is found (the program's holder of QML-made objects).
    static void setRootItemProvider(std::function<HvApiItem*()> provider);

    HvQuinceImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    QSize expectedImageSizeLowRes() const;
    void setExpectedImageSizeLowRes(const QSize& size);
    QSize expectedImageSizeHighRes() const;
    void setExpectedImageSizeHighRes(const QSize& size);

    // Fills `out` with key frame `index` as RGBA; false when there is no
    // scene or no such key frame.
    bool fetchQuinceRgba(int index, bool highRes, bool depthAlpha, CVD::Image<CVD::Rgba<unsigned char>>& out);

    Q_INVOKABLE int getNumQuinces() const;
    Q_INVOKABLE QStringList getStringList() const;
    Q_INVOKABLE QStringList getStringListLowRes() const;
    Q_INVOKABLE void connectToApi();
    Q_INVOKABLE bool isAppendableFrame(int index);
    Q_INVOKABLE QImage getImageSectionRGBA(int quinceIndex, float x0, float y0, int width, int height, bool center);
    Q_INVOKABLE int getCenterAlpha(QImage rImg);

signals:
    void receivedFileLoadIntent(QString filePath);
    void numQuincesChanged();
    void stringListChanged();
    void expectedImageSizeLowResChanged();
    void expectedImageSizeHighResChanged();

public slots:
    void onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState state);
    void onStartSceneLoad();
    void onSceneHasChanged(boost::weak_ptr<TarnOperator> scene);
    void onSceneContentHasChanged();

private:
    boost::shared_ptr<TarnOperator> lockScene() const;
    void setNumQuinces(int count);

    // Guards the scene reference, the count and the sizes, which the GUI
    // thread writes and the image-loading thread reads.
    mutable std::mutex stateMutex_;
    boost::weak_ptr<TarnOperator> scene_;
    int numQuinces_ = 0;
    QSize expectedImageSizeLowRes_{0, 0};
    QSize expectedImageSizeHighRes_{0, 0};
};

// Blends each pixel with its right, then each row with the one below, in
// 8-bit fixed point; the last column and row keep their values.
void shiftSubPixel(QImage& image, float fx, float fy);
