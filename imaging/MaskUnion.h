#pragma once

#include "imaging/SubImage.h"

namespace CVD {

// destination = first | second, byte by byte, over the top-left region the
// three images share (smallest width and height); each image is walked with
// its own row stride and nothing outside that region is touched. The
// destination may be one of the sources (a mask added into a working mask in
// place).
void bitwiseOrImages(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                     SubImage<unsigned char>& destination);

} // namespace CVD
