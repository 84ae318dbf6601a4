/*
 * Works out thumbnail sizes, makes thumbnails from images or from encoded bytes, keeps them as raw
 * pixels in the photo, and words the refusal of pictures that are not accepted. Decoding passes
 * through decodeGuardedPhoto with one shared set of limits, and decodeThumbnail asks for the
 * announced size first. storeThumbnail and thumbnailCacheFits have to agree on the row layout,
 * since cachedThumbnail copies the stored bytes straight into a QImage once the check has passed.
 */
#include "ui/annotations/models/PhotoThumbnail.h"

#include <algorithm>
#include <cstring>

#include <QCoreApplication>
#include <QFile>

#include "imaging/io/HiResShot.h"
#include "scene/StoredPictureLimits.h"
#include "shell/FileTypes.h"
#include "scene/annotations/PhotoDecoding.h"
#include "scene/annotations/AnnotationFields.h"

namespace annotation_photos {

namespace {

// Bytes per row of a QImage of this width and format (rows are padded to
// 32 bits); 0 for a format without pixels.
std::int64_t thumbnailRowBytes(std::int64_t width, QImage::Format format)
{
    const std::int64_t bits = QImage::toPixelFormat(format).bitsPerPixel();
    // Rounds up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes for 15 bytes of pixels.
    return ((width * bits + 31) / 32) * 4;
}

bool isPixelFormat(int format)
{
    // The format is kept as a plain int in the photo, so it is checked here before being cast to
    // the enum; both end markers are excluded.
    return format > QImage::Format_Invalid && format < QImage::NImageFormats;
}

} // namespace

QSize thumbnailSizeFor(int width, int height)
{
    if (width < 1 || height < 1)
        return QSize();
    const CVD::ImageRef size = thumbnailSize(CVD::ImageRef(width, height));
    return QSize(size.x, size.y);
}

void generateThumbnail(const QImage& input, QImage& output)
{
    if (input.width() < 1 || input.height() < 1)
        return;
    const QSize size = thumbnailSizeFor(input.width(), input.height());
    // The fast pass does the bulk of the reduction; the smooth pass from
    // twice the size removes the aliasing the fast pass leaves.
    const QImage twice = input.scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    output = twice.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodePhoto(const QByteArray& bytes, const QByteArray& formatHint)
{
    return decodeGuardedPhoto(bytes, formatHint, kStoredJpegLimits);
}

QImage decodeThumbnail(const QByteArray& bytes, const QByteArray& formatHint)
{
    const QSize announced = announcedPhotoSize(bytes, formatHint, kStoredJpegLimits);
    if (!announced.isValid())
        return QImage();
    const QSize size = thumbnailSizeFor(announced.width(), announced.height());
    // Decoded at twice the size, then smoothed, as generateThumbnail does.
    const QSize twice = (size * 2).boundedTo(announced);
    const QImage decoded = decodeGuardedPhoto(bytes, formatHint, kStoredJpegLimits, twice);
    if (decoded.isNull())
        return QImage();
    return decoded.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodePhoto(const AnnotationPhotoData& photo)
{
    // Wraps the photo's bytes without copying, so imageData must stay unchanged until the call
    // below returns.
    const QByteArray bytes = QByteArray::fromRawData(photo.imageData.data(), static_cast<int>(photo.imageData.size()));
    return decodePhoto(bytes, QByteArray::fromStdString(photo.mimeType));
}

namespace {

QString acceptedPhotos()
{
    // One arg() call fills both places, since it replaces every occurrence of %1.
    return QCoreApplication::translate("SceneAnnotationModel",
                                       "PNG, JPEG and BMP pictures of at most %1 × %1 pixels are accepted.")
        .arg(kMaxStoredImageSide);
}

} // namespace

QString photoRefusal(const QByteArray& bytes, const QByteArray& formatHint)
{
    // Unlike announcedPhotoSize, this call is given no limits, so the size of an oversized picture
    // can be named in the message.
    const QSize size = headerPhotoSize(bytes, formatHint);
    if (size.isValid() && (size.width() > kMaxStoredImageSide || size.height() > kMaxStoredImageSide))
        return QCoreApplication::translate("SceneAnnotationModel",
                                           "The photo is %1 × %2 pixels, too large to keep with the scan.")
                   .arg(size.width())
                   .arg(size.height()) +
               QLatin1Char(' ') + acceptedPhotos();
    return QCoreApplication::translate("SceneAnnotationModel",
                                       "The file is no picture the program can read, or it is damaged.") +
           QLatin1Char(' ') + acceptedPhotos();
}

QString photoFileRefusal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("SceneAnnotationModel", "The photo could not be opened: %1")
            .arg(file.errorString());
    const QByteArray bytes = file.readAll();
    const QByteArray hint = preferredSuffixForFileName(path).toLatin1();
    if (announcedPhotoSize(bytes, hint, kStoredJpegLimits).isValid())
        return QString();
    return photoRefusal(bytes, hint);
}

bool thumbnailCacheFits(const AnnotationPhotoData& photo)
{
    if (!isPixelFormat(photo.thumbFormat) || photo.thumbWidth < 1 || photo.thumbHeight < 1 ||
        photo.thumbWidth > kThumbnailLongSideLimit || photo.thumbHeight > kThumbnailLongSideLimit)
        return false;
    const std::int64_t rowBytes =
        thumbnailRowBytes(photo.thumbWidth, static_cast<QImage::Format>(photo.thumbFormat));
    // The sizes must match exactly: 192 x 144 at 32 bits needs 768 * 144 = 110,592 bytes. The
    // arithmetic is 64-bit and both sides are already bounded, so the product cannot overflow.
    return rowBytes > 0 && static_cast<std::int64_t>(photo.thumbData.size()) == rowBytes * photo.thumbHeight;
}

QImage cachedThumbnail(const AnnotationPhotoData& photo)
{
    if (!thumbnailCacheFits(photo))
        return QImage();
    QImage image(photo.thumbWidth, photo.thumbHeight, static_cast<QImage::Format>(photo.thumbFormat));
    // QImage chooses its own row length and is null when allocation fails; the copy below is right
    // only if its total equals the stored byte count.
    if (image.isNull() || static_cast<std::size_t>(image.sizeInBytes()) != photo.thumbData.size())
        return QImage();
    std::memcpy(image.bits(), photo.thumbData.data(), photo.thumbData.size());
    return image;
}

void storeThumbnail(AnnotationPhotoData& photo, const QImage& thumbnail)
{
    // sizeInBytes() includes the row padding, which thumbnailRowBytes counts as well.
    photo.setThumbnail(reinterpret_cast<const char*>(thumbnail.constBits()), static_cast<int>(thumbnail.sizeInBytes()),
                       thumbnail.width(), thumbnail.height(), static_cast<int>(thumbnail.format()));
}

} // namespace annotation_photos
