#pragma once

// The guarded decoding of annotation photo bytes. Photos come from scan
// files and user files, so the size a header announces is checked before
// anything is allocated for it, and a cut or damaged stream gives no image.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include "imaging/io/JpegBlob.h"

namespace annotation_photos {

// Decodes photo bytes with the suffix as format hint (the content decides
// when the hint does not fit). A null image when the bytes are no image, are
// cut or corrupt, announce a side above the limits or, for JPEG, more pixels
// than the limits let their bytes carry. A valid `scaledTo` decodes straight
// at that size (a JPEG decoder then reads only the coarse coefficients it
// needs), so a thumbnail never costs the whole picture.
QImage decodeGuardedPhoto(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits,
                          const QSize& scaledTo = QSize());

// The size the header announces within the limits; an invalid size when it
// cannot be read or fails them.
QSize announcedPhotoSize(const QByteArray& bytes, const QByteArray& formatHint, const JpegLimits& limits);

// The size the header announces, whatever it is (only the header is read);
// an invalid size when no reader knows the bytes.
QSize headerPhotoSize(const QByteArray& bytes, const QByteArray& formatHint);

} // namespace annotation_photos
