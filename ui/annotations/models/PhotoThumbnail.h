#pragma once

// Thumbnails of annotation photographs, shared by the photo import of the
// annotation model and the photo image provider, and the guarded decoding of
// stored photo bytes. Photo bytes come from scan files and user files, so
// sizes are checked before anything is allocated for them.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

struct AnnotationPhotoData;

namespace annotation_photos {

// The thumbnail size of a w x h picture (thumbnailSize of the hi-res shots:
// the shorter side 144, the longer one in proportion and at most 14,400); an
// empty size for a side below 1.
QSize thumbnailSizeFor(int width, int height);

// The thumbnail of `input`: scaled fast to twice the thumbnail size, then
// smoothly to it. An input without pixels leaves `output` as it was.
void generateThumbnail(const QImage& input, QImage& output);

// Decodes photo bytes with the limits of every picture a scan file holds
// (decodeGuardedPhoto with kStoredJpegLimits).
QImage decodePhoto(const QByteArray& bytes, const QByteArray& formatHint);
QImage decodePhoto(const AnnotationPhotoData& photo);

// Why decodePhoto gives no image for these bytes, in words for the user:
// the photo's size against the largest a scan keeps, or that it is no
// picture the program reads (or a damaged one), with what is accepted.
QString photoRefusal(const QByteArray& bytes, const QByteArray& formatHint);
// The refusal of a photo file, judged from its header (the pixels are not
// decoded): empty when its size and format are accepted.
QString photoFileRefusal(const QString& path);
// The thumbnail of photo bytes, decoded at its size rather than whole; null
// where decodePhoto would be.
QImage decodeThumbnail(const QByteArray& bytes, const QByteArray& formatHint);

// Whether the photo's thumbnail cache holds exactly one image of its stated
// size and pixel format; a cache that does not fit is made anew.
bool thumbnailCacheFits(const AnnotationPhotoData& photo);
// The cached thumbnail as an image (deep copy); null when the cache does not fit.
QImage cachedThumbnail(const AnnotationPhotoData& photo);
// Stores the thumbnail's pixels, size and format in the photo's cache.
void storeThumbnail(AnnotationPhotoData& photo, const QImage& thumbnail);

} // namespace annotation_photos
