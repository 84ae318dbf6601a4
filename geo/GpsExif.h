#pragma once

#include <string>

#include "imaging/io/JpegBlob.h"
#include "geo/GnssData.h"

// Writes a JPEG picture to a file; when the picture has a GNSS fix, an EXIF
// APP1 segment with its position, altitude and time goes right after the
// start-of-image marker, in place of a JFIF or earlier EXIF segment there.
//
// True when the file was written (with or without the EXIF segment). False,
// with an error line, when the blob is no JPEG stream, the EXIF block cannot
// be built or does not fit its segment, the target exists but is no regular
// file, or any write fails (a full disk included). The new file is written
// beside the target and renamed over it at the end, so after a failure an
// existing file is left byte for byte as it was and no new one appears.
bool saveJpegWithGpsExif(const std::string& path, const GnssData& fix, const JPEGBlob& jpeg);
