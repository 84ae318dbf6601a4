#pragma once

#include <QImage>

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

// Gallery pictures are kept small: at most 170000 pixels (a larger picture is
// halved in both directions) and 16 bits a pixel.

// Each pixel as alpha, red, green, blue nibbles from the top (the upper four
// bits of each channel, not multiplied by alpha). Images of different sizes
// are an internal error.
void convertRgbaToArgb4444(const CVD::SubImage<CVD::Rgba<unsigned char>>& source,
                           CVD::SubImage<unsigned short>& destination);

// The picture in thumbnail form (Format_ARGB4444_Premultiplied, owning its
// pixels); a null image for a picture without pixels.
QImage thumbnailFormOf(const CVD::Image<CVD::Rgba<unsigned char>>& picture);
