/*
 * Answers QML's image requests by parsing the id, having the engine thread copy the shot's JPEG,
 * and decoding, keying and scaling it on the requesting thread. connectToApi must run once the
 * root item exists; from then on scene signals refresh the kept scene, shot count and sizes, which
 * requests and property reads use. That kept state is shared between threads under one mutex,
 * which is let go before a signal is emitted. A request that fails gets the placeholder instead of
 * a null image.
 */
#include "ui/annotations/models/HvHiResShotImageProvider.h"

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/HiResShotFiles.h"
#include "ui/bridge/HvApiItem.h"

namespace {

constexpr int kShotsNoRootItemLine = 1411;
// Qt strips this prefix and passes the rest to requestImage as the id, so the name in it must be
// the one the provider is registered under.
const QString kShotUrlBase = QStringLiteral("image://hiResShotImages/");

QSize blobSize(const JPEGBlob& blob)
{
    return QSize(blob.width(), blob.height());
}

} // namespace

// Forcing asynchronous loading keeps QML's requests off the interface thread, which matters
// because loadShotImage blocks until the engine thread has answered.
HvHiResShotImageProvider::HvHiResShotImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

HvHiResShotImageProvider::~HvHiResShotImageProvider() = default;

// The mutex covers only the promotion; the caller then works on its own shared pointer. The mutex
// is not recursive, so do not call this while holding it.
boost::shared_ptr<TarnOperator> HvHiResShotImageProvider::lockScene() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return scene_.lock();
}

QSize HvHiResShotImageProvider::expectedImageSize() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageSize_;
}

QSize HvHiResShotImageProvider::expectedImageThumbSize() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageThumbSize_;
}

void HvHiResShotImageProvider::setExpectedImageSize(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Setting an equal size ends here without a signal, which stops two-way bindings from
        // looping.
        if (size == expectedImageSize_)
            return;
        expectedImageSize_ = size;
    }
    // Emitted after the lock is released: a directly connected slot that reads the property takes
    // the same mutex and would deadlock.
    emit expectedImageSizeChanged();
}

void HvHiResShotImageProvider::setExpectedImageThumbSize(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (size == expectedImageThumbSize_)
            return;
        expectedImageThumbSize_ = size;
    }
    emit expectedImageSizeChanged();
}

int HvHiResShotImageProvider::getNumHiResShots() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return numHiResShots_;
}

// Not cached: each call counts the key frames of the kept scene, and gives 0 once that scene has
// gone.
int HvHiResShotImageProvider::getNumSensorFrames() const
{
    const boost::shared_ptr<TarnOperator> scene = lockScene();
    return scene ? hires_shot_files::keyFrameCount(*scene) : 0;
}

QString HvHiResShotImageProvider::getURL(int index) const
{
    return kShotUrlBase + QString::number(index);
}

// The id part for shot 4 is "thumb/4"; requestImage tells thumbnails by that first part.
QString HvHiResShotImageProvider::getURLThumbnail(int index) const
{
    return kShotUrlBase + "thumb/" + QString::number(index);
}

QStringList HvHiResShotImageProvider::getStringList() const
{
    QStringList list;
    for (int i = 0; i < getNumHiResShots(); ++i)
        list << getURL(i);
    Tlog::line() << "HvHiResShotImageProvider::getStringList" << " return " << list.size() << " entries!" << std::endl;
    return list;
}

QStringList HvHiResShotImageProvider::getStringListThumbnails() const
{
    QStringList list;
    for (int i = 0; i < getNumHiResShots(); ++i)
        list << getURLThumbnail(i);
    Tlog::line() << "HvHiResShotImageProvider::getStringListThumbnails" << " return " << list.size() << " entries!"
                 << std::endl;
    return list;
}

void HvHiResShotImageProvider::connectToApi()
{
    guardSlot("HvHiResShotImageProvider::connectToApi", [&] {
        HvApiItem* api = annotation_images::rootItem();
        if (api == nullptr || api->generalResources() == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvHiResShotImageProvider::connectToApi: no root item", kShotsNoRootItemLine);
        HvGeneralResources* general = api->generalResources();
        // Queued delivery lets the slots run from this object's event loop instead of inside the
        // emitting call, and the unique flag keeps a repeated connectToApi from connecting twice.
        const auto queued = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
        connect(general, &HvGeneralResources::newSceneLoaded, this, &HvHiResShotImageProvider::onFileLoaded, queued);
        connect(general, &HvGeneralResources::sceneContentHasChanged, this,
                &HvHiResShotImageProvider::onSceneContentHasChanged, queued);
        connect(api, &HvApiItem::receivedFileLoadIntent, this, &HvHiResShotImageProvider::receivedFileLoadIntent,
                static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection));
    });
}

void HvHiResShotImageProvider::onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState)
{
    guardSlot("HvHiResShotImageProvider::onFileLoaded", [&] {
        if (annotation_images::rootItem() == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvHiResShotImageProvider::onFileLoaded: no root item", kShotsNoRootItemLine);
        {
            // The scene is stored first, so that views reacting to the signals sent below already
            // reach the new one through lockScene.
            std::lock_guard<std::mutex> lock(stateMutex_);
            scene_ = scene;
        }
        readShotCountAndSizes(scene.lock());
    });
}

void HvHiResShotImageProvider::onSceneContentHasChanged()
{
    // The shared pointer lives until the call returns, so the scene cannot vanish halfway;
    // onFileLoaded ignores the state argument.
    onFileLoaded(lockScene(), SceneState{});
}

// Takes the first shot's sizes as the expectation for all. The shot list's access ends before
// stateMutex_ is taken, so the two are not held together here. Going from 12 shots of 4000 x 3000
// to no scene gives count 0 and size 0 x 0, and both signals fire.
void HvHiResShotImageProvider::readShotCountAndSizes(const boost::shared_ptr<TarnOperator>& scene)
{
    // A scene that went away counts as one without shots.
    int count = 0;
    QSize full(0, 0);
    QSize thumb(0, 0);
    if (scene) {
        GuardedValue<SceneHiResShotSet>::ReadAccess shots(scene->sceneModel().mShared.hiResShots);
        count = static_cast<int>(shots->shots.size());
        if (count > 0) {
            full = blobSize(shots->shots.front().image);
            thumb = blobSize(shots->shots.front().thumbnail);
        }
    }
    bool countChanged = false;
    bool sizeChanged = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        countChanged = count != numHiResShots_;
        sizeChanged = full != expectedImageSize_;
        numHiResShots_ = count;
        expectedImageSize_ = full;
        expectedImageThumbSize_ = thumb;
    }
    if (countChanged)
        emit numHiResShotsChanged();
    if (sizeChanged)
        emit expectedImageSizeChanged();
}

QImage HvHiResShotImageProvider::loadShotImage(int index, bool thumbnail)
{
    HvApiItem* api = annotation_images::rootItem();
    HvGeneralResources* general = api != nullptr ? api->generalResources() : nullptr;
    if (general == nullptr || !general->hasScene())
        return QImage();
    JPEGBlob blob;
    // The engine thread copies the bytes under the scene's locks while this
    // (image-loading) thread waits.
    const bool invoked = invokeAndWait(general, [&] {
        if (thumbnail)
            general->fetchHiResShotThumbnail_FromBackEnd(index, blob);
        else
            general->fetchHiResShot_FromBackEnd(index, blob);
    });
    if (!invoked || blob.size() == 0)
        return QImage();
    const QImage decoded = hires_shot_files::decodeShotJpeg(blob);
    return decoded.isNull() ? QImage() : annotation_images::withKeyColourTransparent(decoded);
}

QImage HvHiResShotImageProvider::loadSensorFrameImage(int index)
{
    HvApiItem* api = annotation_images::rootItem();
    HvGeneralResources* general = api != nullptr ? api->generalResources() : nullptr;
    if (general == nullptr)
        return QImage();
    CVD::Image<CVD::Rgb<unsigned char>> colour;
    // As for the shots: the engine thread copies the key frame's colour
    // (the high-resolution one where it has one) with the scene held busy.
    bool copied = false;
    const bool invoked =
        invokeAndWait(general, [&] { copied = general->fetchQuinceRGB_FromBackEnd(index, true, colour); });
    // Two separate failures: the call may not have run, or it ran and had no frame to copy.
    if (!invoked || !copied)
        return QImage();
    return hires_shot_files::keyedRgbaImage(colour);
}

QImage HvHiResShotImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    if (annotation_images::rootItem() == nullptr)
        return annotation_images::placeholder(size);
    // "thumb/7" splits into two parts and asks for thumbnail 7, "7" for the full shot; empty parts
    // from doubled slashes are dropped.
    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool numeric = false;
    const int parsed = parts.isEmpty() ? 0 : parts.last().toInt(&numeric, 10);
    // An id without a number counts as index 0 for the range check; with shots present it passes
    // that and is turned away by the numeric test below.
    const int index = numeric ? parsed : 0;
    const int count = getNumHiResShots();
    if (index < 0 || index >= count) {
        Tlog::line() << "HvHiResShotImageProvider::requestImage line " << __LINE__ << ": index " << index
                     << " outside 0 .. " << count - 1 << std::endl;
        return annotation_images::placeholder(size);
    }
    const bool thumbnail = parts.size() >= 2 && parts.first() == QLatin1String("thumb");
    if (!numeric) {
        Tlog::line().markError() << "HvHiResShotImageProvider::requestImage: id without an index: " << id.toStdString()
                                 << " (HvHiResShotImageProvider.cpp)" << std::endl;
        return annotation_images::placeholder(size);
    }
    const QImage image = loadShotImage(index, thumbnail);
    if (image.isNull()) {
        Tlog::line() << "HvHiResShotImageProvider::requestImage line " << __LINE__ << ": shot " << index
                     << " could not be loaded" << std::endl;
        return annotation_images::placeholder(size);
    }
    return annotation_images::toRequestedSize(image, requestedSize, size);
}
