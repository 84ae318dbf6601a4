/*
 * Answers QML's requests for annotation photos and keeps the pixel size the views should expect. A
 * request id is split into row and field, the kept weak scene pointer is locked, and the photo's
 * bytes are copied out under read access so that decoding holds no lock on the list. A thumbnail
 * comes from the cache inside the photo when that fits; otherwise it is decoded and then stored
 * there under write access. connectToApi wires up the scene signals; until onFileLoaded has
 * delivered a scene, requests get the placeholder. stateMutex_ covers the scene pointer and both
 * sizes, and is released before a change is signalled.
 */
#include "ui/annotations/models/HvPhotoAnnotationProvider.h"

#include <QStringList>

#include <exception>
#include <memory>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/AnnotationImageSupport.h"
#include "ui/annotations/models/PhotoThumbnail.h"
#include "ui/bridge/HvApiItem.h"

namespace {

constexpr int kPhotoNoRootItemLine = 1401;
const QString kPhotoUrlBase = QStringLiteral("image://photoAnnotations/");

// The photo an annotation serves for a field number: an unfinished
// annotation its own, whatever the number; others that of a photo field.
AnnotationPhotoData* servedPhoto(SceneAnnotation& annotation, int field)
{
    // Tested before the range check because SceneAnnotationModel asks for field 0 of an unfinished
    // annotation, and that number must not depend on its field count.
    if (auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(&annotation))
        return &unfinished->photo;
    if (field < 0 || field >= annotation.getFieldCount())
        return nullptr;
    // Both the class and the stated field type have to say photo; either one alone gives null.
    auto* photoField = dynamic_cast<AnnotationFieldPhoto*>(annotation.fields()[static_cast<std::size_t>(field)].get());
    return photoField != nullptr && photoField->fieldType() == AnnotationFieldBase::Photo ? &photoField->photo
                                                                                        : nullptr;
}

// What a request copies out of the annotation list, so that decoding runs
// without holding the list.
struct PhotoCopy {
    // Keeps the annotation alive once the list is released, so the finished thumbnail can still be
    // written to it even if it has left the list by then.
    std::shared_ptr<SceneAnnotation> owner;
    QByteArray bytes;
    QByteArray format;
    // Stays null for a full-size request and for a cache that does not fit; bytes and format are
    // filled only in those cases.
    QImage cachedThumbnail;
};

} // namespace

bool HvPhotoAnnotationProvider::parseId(const QString& id, PhotoId& out)
{
    // Empty parts are dropped, so doubled slashes do not shift the numbers.
    const QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return false;
    PhotoId parsed;
    parsed.thumbnail = parts.contains(QStringLiteral("thumb"));
    bool annotationOk = false;
    bool fieldOk = false;
    // With three or more parts the row is the second: "thumb/12/3" gives row 12, field 3, while
    // "12/3" gives the same without the thumbnail. "thumb/5" has only two parts, so "thumb" is
    // read as the row, fails as a number and the id is refused.
    parsed.annotation = (parts.size() >= 3 ? parts[1] : parts[0]).toInt(&annotationOk, 10);
    parsed.field = parts.last().toInt(&fieldOk, 10);
    if (!annotationOk || !fieldOk)
        return false;
    // Written only on success; after a refusal the caller still has its own values.
    out = parsed;
    return true;
}

HvPhotoAnnotationProvider::HvPhotoAnnotationProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{
}

HvPhotoAnnotationProvider::~HvPhotoAnnotationProvider() = default;

// The returned pointer keeps the engine alive after the mutex is released. It is null before a
// scene was loaded and after the scene has gone.
boost::shared_ptr<TarnOperator> HvPhotoAnnotationProvider::lockScene() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return scene_.lock();
}

QSize HvPhotoAnnotationProvider::expectedImageSize() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageSize_;
}

QSize HvPhotoAnnotationProvider::expectedImageThumbSize() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return expectedImageThumbSize_;
}

void HvPhotoAnnotationProvider::setExpectedImageSize(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (size == expectedImageSize_)
            return;
        expectedImageSize_ = size;
    }
    // Emitted after the block has released the mutex: a directly connected slot that reads
    // expectedImageSize() locks it again, and std::mutex is not recursive, so emitting inside
    // would deadlock.
    emit expectedImageSizeChanged();
}

void HvPhotoAnnotationProvider::setExpectedImageThumbSize(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (size == expectedImageThumbSize_)
            return;
        expectedImageThumbSize_ = size;
    }
    emit expectedImageSizeChanged();
}

QString HvPhotoAnnotationProvider::getFieldURL(int index, int indexField)
{
    return kPhotoUrlBase + QString::number(index) + "/" + QString::number(indexField);
}

QString HvPhotoAnnotationProvider::getFieldURLThumbnail(int index, int indexField)
{
    return kPhotoUrlBase + "thumb/" + QString::number(index) + "/" + QString::number(indexField);
}

void HvPhotoAnnotationProvider::connectToApi()
{
    guardSlot("HvPhotoAnnotationProvider::connectToApi", [&] {
        HvApiItem* api = annotation_images::rootItem();
        if (api == nullptr || api->generalResources() == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvPhotoAnnotationProvider::connectToApi: no root item", kPhotoNoRootItemLine);
        HvGeneralResources* general = api->generalResources();
        // Qt refuses a second identical unique connection, so calling connectToApi again does not
        // make the slots run twice per signal.
        const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
        connect(general, &HvGeneralResources::newSceneLoaded, this, &HvPhotoAnnotationProvider::onFileLoaded, unique);
        connect(general, &HvGeneralResources::sceneContentHasChanged, this,
                &HvPhotoAnnotationProvider::onSceneContentHasChanged, unique);
        // Signal to signal: the load intent is passed on to this object's own listeners.
        connect(api, &HvApiItem::receivedFileLoadIntent, this, &HvPhotoAnnotationProvider::receivedFileLoadIntent,
                unique);
    });
}

void HvPhotoAnnotationProvider::onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        // Stored before the root item is checked, so image requests already find the new scene
        // even when the part below raises an error.
        scene_ = scene;
    }
    guardSlot("HvPhotoAnnotationProvider::onFileLoaded", [&] {
        if (annotation_images::rootItem() == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvPhotoAnnotationProvider::onFileLoaded: no root item", kPhotoNoRootItemLine);
        refreshExpectedSizes(scene.lock());
    });
}

void HvPhotoAnnotationProvider::onSceneContentHasChanged()
{
    // Runs the load path again with the scene already kept, which measures the first photo anew.
    onFileLoaded(lockScene(), SceneState{});
}

void HvPhotoAnnotationProvider::refreshExpectedSizes(const boost::shared_ptr<TarnOperator>& scene)
{
    // A scene that went away counts as one without photos.
    QSize first(0, 0);
    if (scene) {
        GuardedValue<SceneAnnotationSet>::ReadAccess access(scene->sceneModel().mShared.annotations);
        for (const auto& annotation : access->annotations) {
            if (annotation == nullptr || annotation->type() != SceneAnnotation::Photo ||
                dynamic_cast<const SceneAnnotationPhoto*>(annotation.get()) == nullptr)
                continue;
            if (const AnnotationPhotoData* photo = annotation->photoData())
                first = QSize(photo->width, photo->height);
            // Stops at the first photo annotation even when it carries no photo data, in which
            // case the size stays 0 x 0. With a point, a 4000 x 3000 photo and an 800 x 600 photo
            // in the list, the result is 4000 x 3000.
            break;
        }
    }
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        changed = first != expectedImageSize_;
        expectedImageSize_ = first;
        expectedImageThumbSize_ = first;
    }
    if (changed)
        emit expectedImageSizeChanged();
}

QImage HvPhotoAnnotationProvider::loadPhoto(TarnOperator& scene, const PhotoId& id)
{
    PhotoCopy copy;
    {
        GuardedValue<SceneAnnotationSet>::ReadAccess access(scene.sceneModel().mShared.annotations);
        const auto& annotations = access->annotations;
        // Checked again although requestImage compared the row with the count: it gave up its
        // access in between, and the list may have shrunk.
        if (id.annotation < 0 || static_cast<std::size_t>(id.annotation) >= annotations.size() ||
            annotations[static_cast<std::size_t>(id.annotation)] == nullptr)
            return QImage();
        copy.owner = annotations[static_cast<std::size_t>(id.annotation)];
        const AnnotationPhotoData* photo = servedPhoto(*copy.owner, id.field);
        if (photo == nullptr)
            return QImage();
        if (id.thumbnail)
            copy.cachedThumbnail = annotation_photos::cachedThumbnail(*photo);
        if (copy.cachedThumbnail.isNull()) {
            // This constructor copies the bytes, so they stay valid when the access ends and the
            // photo is edited or removed.
            copy.bytes = QByteArray(photo->imageData.data(), static_cast<int>(photo->imageData.size()));
            copy.format = QByteArray::fromStdString(photo->mimeType);
        }
    }
    if (!copy.cachedThumbnail.isNull())
        return annotation_images::withKeyColourTransparent(copy.cachedThumbnail);
    if (!id.thumbnail) {
        const QImage decoded = annotation_photos::decodePhoto(copy.bytes, copy.format);
        return decoded.isNull() ? QImage() : annotation_images::withKeyColourTransparent(decoded);
    }
    const QImage thumbnail = annotation_photos::decodeThumbnail(copy.bytes, copy.format);
    if (thumbnail.isNull())
        return QImage();
    {
        // The annotation may have been edited meanwhile: the cache goes into
        // the photo it serves now, and only when that still has no cache.
        GuardedValue<SceneAnnotationSet>::WriteAccess access(scene.sceneModel().mShared.annotations);
        // Two loading threads can decode the same thumbnail at once; the later one finds a fitting
        // cache here and leaves it.
        if (AnnotationPhotoData* photo = servedPhoto(*copy.owner, id.field);
            photo != nullptr && !annotation_photos::thumbnailCacheFits(*photo))
            annotation_photos::storeThumbnail(*photo, thumbnail);
    }
    // The cache receives the pixels before the key colour is made transparent, which is why the
    // cached path above applies that step too.
    return annotation_images::withKeyColourTransparent(thumbnail);
}

QImage HvPhotoAnnotationProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    if (Tlog::instance().level() >= 2)
        Tlog::line() << "requestImage: " << id.toStdString() << std::endl;
    const auto answer = [&](const QImage& image) { return annotation_images::toRequestedSize(image, requestedSize, size); };
    if (annotation_images::rootItem() == nullptr)
        return annotation_images::placeholder(size);
    PhotoId photoId;
    // Held until the request is answered, so the engine cannot be destroyed while its annotations
    // are read or decoded.
    const boost::shared_ptr<TarnOperator> scene = lockScene();
    if (!parseId(id, photoId) || !scene) {
        Tlog::line().markError() << "HvPhotoAnnotationProvider::requestImage: "
                                 << (scene ? "malformed id " : "no scene for id ") << id.toStdString()
                                 << " (HvPhotoAnnotationProvider.cpp)" << std::endl;
        return annotation_images::placeholder(size);
    }
    // If the count cannot be read because of an exception, it stays 0 and the request ends in the
    // out-of-range branch below.
    int count = 0;
    bool loaded = false;
    QImage image;
    try {
        {
            // Limited to its own block because loadPhoto takes read access, and possibly write
            // access, to the same list.
            GuardedValue<SceneAnnotationSet>::ReadAccess access(scene->sceneModel().mShared.annotations);
            count = static_cast<int>(access->annotations.size());
        }
        if (photoId.annotation >= 0 && photoId.annotation < count) {
            image = loadPhoto(*scene, photoId);
            loaded = !image.isNull();
        }
    } catch (const std::exception& error) {
        // Reported and not passed on: loaded is still false, so the request goes on to a
        // placeholder.
        reportException(std::string("Exception in slot - \"HvPhotoAnnotationProvider::loadPhoto\": ") + error.what());
    } catch (...) {
        reportSlotException("HvPhotoAnnotationProvider::loadPhoto");
    }
    if (photoId.annotation < 0 || photoId.annotation >= count) {
        Tlog::line() << "HvPhotoAnnotationProvider::requestImage line " << __LINE__ << ": annotation "
                     << photoId.annotation << " outside 0 .. " << count - 1 << std::endl;
        return annotation_images::placeholder(size);
    }
    if (!loaded) {
        // No photo there, or bytes that do not decode (cut, corrupt, or a
        // header announcing a picture too large to decode).
        Tlog::line() << "HvPhotoAnnotationProvider::requestImage line " << __LINE__ << ": no photo for "
                     << id.toStdString() << std::endl;
        return annotation_images::placeholder(size);
    }
    return answer(image);
}
