#pragma once

#include "imaging/Image.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

class BufferAllocator;

template <typename T>
class SimpleImagePyramid;

// The grey (intensity) pyramids of frames and key frames, built by one routine
// into an array of images or into a SimpleImagePyramid. The first level built
// can be histogram-equalised and smoothed; the coarser levels are half-sampled
// from it; pixels carrying the key value (a masked-out colour) are left out of
// every mean; the mean intensity of the level nearest 70 pixels is reported.
//
// A negative key means there is none. Levels: `first` is the level whose
// resolution the source has; keepFrom = first copies the source into level
// `first`, any other keepFrom half-samples it into level first + 1, and the
// coarser levels follow while the level before has a half width of at least
// 4, a half area of at least 10 and a height of at least 8. Everything runs on
// the calling thread; scratch images come from the allocator.

namespace CVD {

// Builds into levels[0 .. n - 1]; returns the index of the last level built.
// firstLevelImage, when given and of the first built level's size, is copied
// in place of the source; firstLevelCopy receives the first built level
// before equalisation and smoothing. meanIntensity may be null.
int buildIntensityPyramid(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                          bool smooth, BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                          float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                          Image<unsigned short>* firstLevelCopy);

// The same into a pyramid, up to endLevel - 1, reallocating it (base size
// source size * 2^first, lowest level keepFrom) when it cannot hold the first
// built level at the required size.
int buildSimpleIntensityPyramid(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                                bool smooth, BufferAllocator* allocator, SimpleImagePyramid<unsigned short>& pyramid,
                                int endLevel, float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                                Image<unsigned short>* firstLevelCopy);

// buildIntensityPyramid, then every level below keepFrom and after the last
// level built is released.
int buildIntensityLevels(const SubImage<unsigned short>& source, int key, int first, int keepFrom, bool equalise,
                         bool smooth, BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                         float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                         Image<unsigned short>* firstLevelCopy);

// buildIntensityLevels on the grey image of a colour image, (r + 2g + b) / 4
// with the key colour turned into `key`.
int buildIntensityLevelsFromColour(const Image<Rgb<unsigned char>>& colour, Rgb<unsigned char> keyColour,
                                   unsigned short key, int first, int keepFrom, bool equalise, bool smooth,
                                   BufferAllocator* allocator, Image<unsigned short>* levels, int n,
                                   float* meanIntensity, const Image<unsigned short>* firstLevelImage,
                                   Image<unsigned short>* firstLevelCopy);

// Makes sure the pyramid holds level keepFrom at the source's size (else
// allocates it for base size source * 2^first from level keepFrom), then
// buildSimpleIntensityPyramid up to the pyramid's last level.
int buildSimpleIntensityPyramidAllocating(const SubImage<unsigned short>& source, int key, int first, int keepFrom,
                                          bool equalise, bool smooth, BufferAllocator* allocator,
                                          SimpleImagePyramid<unsigned short>& pyramid, float* meanIntensity,
                                          const Image<unsigned short>* firstLevelImage,
                                          Image<unsigned short>* firstLevelCopy);

// destination(x, y) = trunc(0.25 * sum of the 2 x 2 block at (2x, 2y)) over
// min(destination, source >> (shift + 1)); a block sum beyond 16 bits
// saturates at 65535. Instance: unsigned short. Returns true. The double
// specialisation gives the exact 0.25 x sum of each block over
// min(destination, source >> (shift + 1), source >> 1).
template <typename T>
bool halfSampleMean(const SubImage<T>& source, SubImage<T>& destination, int shift);
template <>
bool halfSampleMean<double>(const SubImage<double>& source, SubImage<double>& destination, int shift);

// destination = source * factor + 0.5 over the overlap, in single precision;
// the images may be one. Instance: float.
template <typename T>
void scaleAddHalf(const SubImage<T>& source, T factor, SubImage<T>& destination);

// Histogram equalisation of a grey level to 0 ... 255 from its 256-bin
// histogram (values above 255 counted in bin 255); pixels equal to
// *untouched keep their value.
void equalizeGreyHistogram(SubImage<unsigned short>& image, const int* bins, const unsigned short* untouched);

} // namespace CVD
