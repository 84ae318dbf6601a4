#include "ui/annotations/models/PhotoThumbnail.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstring>

#include "imaging/io/HiResShot.h"
#include "ui/annotations/AnnotationFields.h"

namespace annotation_photos {

namespace {

// Bytes per row of a QImage of this width and format (rows are padded to
// 32 bits); 0 for a format without pixels.
std::int64_t thumbnailRowBytes(std::int64_t width, QImage::Format format)
{
    const std::int64_t bits = QImage::toPixelFormat(format).bitsPerPixel();
    return ((width * bits + 31) / 32) * 4;
}

bool isPixelFormat(int format)
{
    return format > QImage::Format_Invalid && format < QImage::NImageFormats;
}

// The decoder fills a cut JPEG up with grey and calls it a success; a
// complete stream has its end marker after the last scan's start (inside
// scan data a 0xFF byte is always followed by 0x00 or a restart marker).
bool jpegStreamComplete(const QByteArray& bytes)
{
    const int scanStart = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return scanStart >= 0 && bytes.indexOf(QByteArray("\xFF\xD9", 2), scanStart + 2) >= 0;
}

QImage decodeWithReader(QBuffer& buffer, const QByteArray& formatHint)
{
    QImageReader reader(&buffer, formatHint);
    reader.setDecideFormatFromContent(true);
    const QSize announced = reader.size();
    // A reader that cannot tell the size before decoding gets no chance to
    // allocate a huge image either.
    if (!announced.isValid() || announced.width() > kDecodableSideLimit || announced.height() > kDecodableSideLimit)
        return QImage();
    QImage image;
    if (!reader.read(&image))
        return QImage();
    const bool jpeg = buffer.data().startsWith(QByteArray("\xFF\xD8", 2));
    if (jpeg && !jpegStreamComplete(buffer.data()))
        return QImage();
    return image;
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
    if (bytes.isEmpty())
        return QImage();
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    return decodeWithReader(buffer, formatHint);
}

QImage decodePhoto(const AnnotationPhotoData& photo)
{
    const QByteArray bytes = QByteArray::fromRawData(photo.imageData.data(), static_cast<int>(photo.imageData.size()));
    return decodePhoto(bytes, QByteArray::fromStdString(photo.mimeType));
}

bool thumbnailCacheFits(const AnnotationPhotoData& photo)
{
    if (!isPixelFormat(photo.thumbFormat) || photo.thumbWidth < 1 || photo.thumbHeight < 1 ||
        photo.thumbWidth > kThumbnailLongSideLimit || photo.thumbHeight > kThumbnailLongSideLimit)
        return false;
    const std::int64_t rowBytes =
        thumbnailRowBytes(photo.thumbWidth, static_cast<QImage::Format>(photo.thumbFormat));
    return rowBytes > 0 && static_cast<std::int64_t>(photo.thumbData.size()) == rowBytes * photo.thumbHeight;
}

QImage cachedThumbnail(const AnnotationPhotoData& photo)
{
    if (!thumbnailCacheFits(photo))
        return QImage();
    QImage image(photo.thumbWidth, photo.thumbHeight, static_cast<QImage::Format>(photo.thumbFormat));
    if (image.isNull() || static_cast<std::size_t>(image.sizeInBytes()) != photo.thumbData.size())
        return QImage();
    std::memcpy(image.bits(), photo.thumbData.data(), photo.thumbData.size());
    return image;
}

void storeThumbnail(AnnotationPhotoData& photo, const QImage& thumbnail)
{
    photo.setThumbnail(reinterpret_cast<const char*>(thumbnail.constBits()), static_cast<int>(thumbnail.sizeInBytes()),
                       thumbnail.width(), thumbnail.height(), static_cast<int>(thumbnail.format()));
}

} // namespace annotation_photos
