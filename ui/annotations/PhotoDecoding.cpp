#include "ui/annotations/PhotoDecoding.h"

#include <QBuffer>
#include <QImageReader>

namespace annotation_photos {

namespace {

bool isJpeg(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\xFF\xD8", 2));
}

// The decoder fills a cut JPEG up with grey and calls it a success; a
// complete stream has its end marker after the last scan's start (inside
// scan data a 0xFF byte is always followed by 0x00 or a restart marker).
bool jpegStreamComplete(const QByteArray& bytes)
{
    const int scanStart = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return scanStart >= 0 && bytes.indexOf(QByteArray("\xFF\xD9", 2), scanStart + 2) >= 0;
}

// Beyond the readers' own checks: a JPEG header must be readable by the
// codec the stored pictures use and be backed by enough bytes.
bool jpegHeaderPasses(const QByteArray& bytes, const JpegLimits& limits)
{
    const auto size =
        jpegHeaderSize(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    return size && jpegSizeRefusal(size->x, size->y, static_cast<std::uint64_t>(bytes.size()), limits).empty();
}

QSize checkedSize(QImageReader& reader, const QByteArray& bytes, const JpegLimits& limits)
{
    const QSize announced = reader.size();
    // A reader that cannot tell the size before decoding gets no chance to
    // allocate a huge image either.
    if (!announced.isValid() || announced.width() < 1 || announced.height() < 1 ||
        announced.width() > limits.maxSide || announced.height() > limits.maxSide)
        return QSize();
    if (isJpeg(bytes) && !jpegHeaderPasses(bytes, limits))
        return QSize();
    return announced;
}

} // namespace

QSize announcedPhotoSize(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer, formatHint);
    reader.setDecideFormatFromContent(true);
    return checkedSize(reader, bytes, limits);
}

QImage decodeGuardedPhoto(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits,
                          const QSize& scaledTo)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, formatHint);
    reader.setDecideFormatFromContent(true);
    if (!checkedSize(reader, bytes, limits).isValid())
        return QImage();
    if (isJpeg(bytes) && !jpegStreamComplete(bytes))
        return QImage();
    if (scaledTo.isValid() && !scaledTo.isEmpty())
        reader.setScaledSize(scaledTo);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

} // namespace annotation_photos
