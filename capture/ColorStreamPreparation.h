#pragma once

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BufferAllocator;
class ThreadPool;

// Marks colour pixels without a source; grey images hold 0xFFFF there.
inline const CVD::Rgb<unsigned char> kKeyColor(245, 59, 229);
inline constexpr unsigned short kKeyGrey = 0xFFFF;

using ColorMapPixel = HVVector<2, float, float>;

// Brings an Rgb stream to the output: reduces it by whole octaves towards the
// target (the colour image's size, or `mapSourceSize` with a map), then maps,
// copies or resizes it into `color`, and derives `grey` with the key colour
// kept as 0xFFFF. Outputs must already have their final size.
void prepareColorStreamImages(const CVD::BasicImage<CVD::Rgb<unsigned char>>& source,
                              CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                              BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                              CVD::ImageRef mapSourceSize, ThreadPool* pool);

// The same for an 8-bit grey stream. With `equalize` the reduced image (a
// scratch copy, never the stream itself) is histogram-equalised first.
void prepareGreyStreamImages(const CVD::BasicImage<unsigned char>& source, bool equalize,
                             CVD::BasicImage<CVD::Rgb<unsigned char>>& color, CVD::BasicImage<unsigned short>& grey,
                             BufferAllocator* allocator, const CVD::SubImage<ColorMapPixel>* map,
                             CVD::ImageRef mapSourceSize, ThreadPool* pool);
