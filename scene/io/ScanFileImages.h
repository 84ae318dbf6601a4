#pragma once

// Images inside scan-file blocks: PNG bytes behind a u32 length (0 = no
// image). Sides are bounded before anything is decoded or encoded.

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "scene/io/BlockCoding.h"

namespace scanfile {

// Writers raise GSInternalException when an image is larger than the scan
// file allows or its PNG cannot be made: a save never drops an image.
void putImage(BlockWriter& out, const CVD::Image<CVD::Rgb<unsigned char>>& image);
void putImage(BlockWriter& out, const CVD::Image<CVD::Rgba<unsigned char>>& image);
void putImage(BlockWriter& out, const CVD::Image<unsigned short>& image);
void putImage(BlockWriter& out, const CVD::Image<unsigned char>& image);

// Readers raise ReadException code 3 for an image that does not decode or
// whose header gives a side outside 1 ... 8192 (code 1 when its length runs
// past the block). An empty entry gives an empty image.
void getImage(BlockReader& in, CVD::Image<CVD::Rgb<unsigned char>>& image);
void getImage(BlockReader& in, CVD::Image<CVD::Rgba<unsigned char>>& image);
void getImage(BlockReader& in, CVD::Image<unsigned short>& image);
void getImage(BlockReader& in, CVD::Image<unsigned char>& image);

} // namespace scanfile
