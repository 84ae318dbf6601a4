#pragma once

#include <cstdint>

#include "imaging/io/JpegBlob.h"

// Pictures inside a scan file are outside input: a crafted file must not make
// a load allocate more than its bytes can justify.

// The largest width and height of any picture a scan file holds.
inline constexpr std::int32_t kMaxStoredImageSide = 8192;

// JPEG pictures of a scan file (a key frame's high-resolution colour, the
// photographs and their thumbnails): within the file's sides, backed by
// enough bytes, and never patched up when cut short.
inline constexpr JpegLimits kStoredJpegLimits{kMaxStoredImageSide, true, true};
