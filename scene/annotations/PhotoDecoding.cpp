#include "scene/annotations/PhotoDecoding.h"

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

// A reader over the bytes (shared, not copied) that lets the content decide
// the format, and the size it announces within the limits (invalid when it
// cannot tell it or it fails them: then it gets no chance to allocate).
class LimitedReader {
public:
    LimitedReader(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits)
    {
        buffer_.setData(bytes);
        if (bytes.isEmpty() || !buffer_.open(QIODevice::ReadOnly))
            return;
        reader_.setDevice(&buffer_);
        reader_.setFormat(formatHint);
        reader_.setDecideFormatFromContent(true);
        const QSize announced = reader_.size();
        if (!announced.isValid() || announced.width() < 1 || announced.height() < 1 ||
            announced.width() > limits.maxSide || announced.height() > limits.maxSide)
            return;
        if (isJpeg(bytes) && !jpegHeaderPasses(bytes, limits))
            return;
        size_ = announced;
    }

    QSize size() const { return size_; }
    QImageReader& reader() { return reader_; }

private:
    QBuffer buffer_;
    QImageReader reader_;
    QSize size_;
};

} // namespace

QSize announcedPhotoSize(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits)
{
    return LimitedReader(bytes, formatHint, limits).size();
}

QSize headerPhotoSize(const QByteArray& bytes, const QByteArray& formatHint)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QSize();
    QImageReader reader(&buffer, formatHint);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

QImage decodeGuardedPhoto(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits,
                          const QSize& scaledTo)
{
    LimitedReader limited(bytes, formatHint, limits);
    if (!limited.size().isValid())
        return QImage();
    if (isJpeg(bytes) && !jpegStreamComplete(bytes))
        return QImage();
    if (scaledTo.isValid() && !scaledTo.isEmpty())
        limited.reader().setScaledSize(scaledTo);
    QImage image;
    if (!limited.reader().read(&image))
        return QImage();
    return image;
}

} // namespace annotation_photos
