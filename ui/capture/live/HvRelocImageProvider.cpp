/*
 * Serves the pictures of a running scan's relocaliser frames by index, and parses ids for the
 * other image provider as well. onSceneChanged stores a raw engine pointer under engineMutex_, and
 * requestImage copies a frame under that mutex and the relocaliser's own, in this order. Scaling,
 * size updates and signals come after both are released, so a receiver may call back into the
 * provider. The expected size has its own mutex and can be read without waiting for a frame copy.
 */
#include "ui/capture/live/HvRelocImageProvider.h"

#include <cstring>

#include "core/Tlog.h"
#include "tracking/engine/TarnOperator.h"
#include "tracking/reloc/Relocalizer.h"

QImage placeholderImage()
{
    return QImage(1, 1, QImage::Format_RGB888);
}

// "lowres/7" gives index 7 and the keyword "lowres"; empty parts are skipped, so "lowres//7/"
// gives the same. "-3" parses as well, so callers have to check the range themselves.
bool parseImageIndex(const QString& id, int& index, QStringList* keywords)
{
    QStringList parts = id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    bool ok = false;
    // On text that is not a number toInt stores 0, so index means something only when the result
    // is true.
    index = parts.last().toInt(&ok, 10);
    if (keywords != nullptr) {
        parts.removeLast();
        *keywords = parts;
    }
    return ok;
}

namespace {

QImage toTargetSize(QImage image, const QSize& requestedSize)
{
    const QSize target =
        requestedSize.width() >= 1 && requestedSize.height() >= 1 ? requestedSize : image.size();
    if (target == image.size())
        return image;
    // The aspect ratio is ignored so that the result has exactly the requested size.
    return image.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

} // namespace

HvRelocImageProvider::HvRelocImageProvider() : QQuickImageProvider(QQmlImageProviderBase::Image) {}

QSize HvRelocImageProvider::expectedImageSize() const
{
    std::lock_guard<std::mutex> lock(sizeMutex_);
    return expectedImageSize_;
}

void HvRelocImageProvider::setExpectedImageSize(const QSize& size)
{
    {
        std::lock_guard<std::mutex> lock(sizeMutex_);
        if (size == expectedImageSize_)
            return;
        expectedImageSize_ = size;
    }
    // Sent after the lock is gone, so that a receiver can read expectedImageSize directly.
    emit expectedImageSizeChanged();
}

void HvRelocImageProvider::updateExpectedImageSize(const QSize& size)
{
    // A size without pixels becomes (-1, -1), which QSize reports as invalid; 0 x 480 is stored
    // that way too.
    setExpectedImageSize(size.width() >= 1 && size.height() >= 1 ? size : QSize(-1, -1));
}

void HvRelocImageProvider::onSceneChanged(const TarnOperator* scene)
{
    QSize currentSize;
    {
        // Waits for a read in progress: once this returns with null, nothing
        // here touches the old engine again.
        std::lock_guard<std::mutex> lock(engineMutex_);
        // The slot takes a const pointer, but the relocaliser is reached and locked through a
        // non-const one.
        engine_ = const_cast<TarnOperator*>(scene);
        Tlog::line() << "HvRelocImageProvider::onSceneChanged(" << static_cast<const void*>(scene) << ")" << std::endl;
        if (engine_ != nullptr) {
            if (Relocalizer* reloc = engine_->trackingParts().relocalizer()) {
                // The relocaliser's mutex keeps its frame list and pictures from changing while
                // they are read.
                std::lock_guard<std::mutex> frames(reloc->mutex);
                if (reloc->countUsableFrames() > 0) {
                    const auto& picture = reloc->currentFrame().colour;
                    currentSize = QSize(picture.size().x, picture.size().y);
                }
            }
        }
    }
    // currentSize starts as (-1, -1) and stays invalid if there was no usable frame, which leaves
    // the earlier expected size in place.
    if (scene != nullptr && currentSize.isValid())
        updateExpectedImageSize(currentSize);
}

QImage HvRelocImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    QImage result = placeholderImage();
    QSize pictureSize;
    bool served = false;
    {
        std::lock_guard<std::mutex> lock(engineMutex_);
        Relocalizer* reloc = engine_ != nullptr ? engine_->trackingParts().relocalizer() : nullptr;
        int index = -1;
        if (reloc == nullptr) {
            Tlog::line() << "HvRelocImageProvider::requestImage: no scan" << std::endl;
        } else if (!parseImageIndex(id, index)) {
            // The loader thread must not see an exception: the id is refused here.
            Tlog::line().markError() << "HvRelocImageProvider::requestImage: id without an index: "
                                     << id.toStdString() << " (HvRelocImageProvider.cpp)" << std::endl;
        } else {
            std::lock_guard<std::mutex> frames(reloc->mutex);
            const int usable = reloc->countUsableFrames();
            // Usable frames and stored frames are separate counts, and the index must be below
            // both before frame() is called.
            if (index < 0 || index >= usable || index >= reloc->frameCount()) {
                Tlog::line() << "HvRelocImageProvider::requestImage: index " << index << " of 0 .. " << usable - 1
                             << std::endl;
            } else {
                const auto& picture = reloc->frame(index).colour;
                const int w = picture.size().x;
                const int h = picture.size().y;
                if (w > 0 && h > 0) {
                    // A deep copy, since the image is used after the locks are released and the
                    // relocaliser may then change its frame.
                    QImage copy(w, h, QImage::Format_RGBA8888);
                    for (int y = 0; y < h; ++y)
                        std::memcpy(copy.scanLine(y), picture.data() + static_cast<std::ptrdiff_t>(y) * picture.stride(),
                                    static_cast<std::size_t>(w) * 4);
                    result = copy;
                    pictureSize = QSize(w, h);
                    served = true;
                } else {
                    Tlog::line() << "HvRelocImageProvider::requestImage: frame " << index << " has no picture"
                                 << std::endl;
                }
            }
        }
    }
    if (served) {
        // Reached just for a real picture: a placeholder changes neither the expected size nor its
        // own 1 x 1 size.
        updateExpectedImageSize(pictureSize);
        result = toTargetSize(result, requestedSize);
    }
    if (size != nullptr)
        *size = result.size();
    return result;
}
