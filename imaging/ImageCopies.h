#pragma once

#include <TooN/TooN.h>

#include <cstdint>

#include "imaging/FormatConversions.h"
#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

// Serial moves of pixels between images: overlap copies, exact copies into a
// reference-counted image, dropping and sizing buffers, single components of
// two- and three-component pixels, and the histogram stretch of 8-bit images.

namespace CVD {

// Copies the overlap (smaller width and height, top-left) row by row; true.
// Instances: unsigned char, unsigned short, Rgb<unsigned char>, double, float,
// int, TooN::Vector<3, float>.
template <typename T>
bool copyImageOverlap(const SubImage<T>& source, SubImage<T>& destination);

// Makes destination an exact copy of source: nothing when the source has no
// pixels (the destination keeps its contents and size); otherwise the
// destination gets the source's size and pixels. Images sharing the
// destination's buffer keep their pixels: a shared buffer is replaced by a
// fresh one before the copy. The source may be (a part of) the destination.
// Instances: unsigned char, unsigned short, Rgb<unsigned char>,
// TooN::Vector<2, unsigned char>.
template <typename T>
void copyImage(const SubImage<T>& source, Image<T>& destination);

// Drops the image's share of its buffer (freeing it when it was the last
// holder); the image is left empty, 0 x 0. Instances: unsigned char, unsigned
// short.
template <typename T>
void releaseImage(Image<T>& image);

// A new buffer of `size` when the image's size differs; nothing otherwise,
// even when the buffer is shared. Instance: Rgba<unsigned char>.
template <typename T>
void ensureSize(Image<T>& image, ImageRef size);

// Components of two-component pixels, over the overlap of the images.
void setFirstComponent(SubImage<TooN::Vector<2, unsigned char>>& destination, const SubImage<unsigned char>& source);
void setSecondComponent(SubImage<TooN::Vector<2, unsigned char>>& destination, const SubImage<unsigned char>& source);
// Component 1 becomes value where it or the mask pixel is non-zero, else 0.
void markSecondComponent(SubImage<TooN::Vector<2, unsigned char>>& destination, const SubImage<unsigned char>& mask,
                         unsigned char value);
// Over the overlap of all three images.
void interleaveComponents(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                          SubImage<TooN::Vector<2, unsigned char>>& destination);
// destination = component `index` of the source (sign-extended for short). An
// index outside the pixel's components is an internal error, nothing written.
void extractComponent(const SubImage<TooN::Vector<2, unsigned char>>& source, int index,
                      SubImage<unsigned char>& destination);
void extractComponent(const SubImage<TooN::Vector<3, short>>& source, int index, SubImage<int>& destination);

// The error of a conversion between pixel types that have no conversion rule:
// a report naming the images' sizes, then GSInternalException.
[[noreturn]] void raiseUnsupportedImageCopy(ImageRef sourceSize, ImageRef destinationSize, ImageRef overlap,
                                            const char* function);

template <typename S, typename D>
[[noreturn]] void throwUnsupportedImageCopy(const SubImage<S>& source, const SubImage<D>& destination,
                                            ImageRef overlap)
{
    raiseUnsupportedImageCopy(source.size(), destination.size(), overlap, __func__);
}

// Depth into pairs of shorts has no rule: always the unsupported-copy error.
template <>
bool convertImage<unsigned short, TooN::Vector<2, short>>(const SubImage<unsigned short>& source,
                                                           SubImage<TooN::Vector<2, short>>& destination);

// Stretches the image's values over 0..255 by its cumulative histogram:
// `histogram` (256 counts of this image, see Histograms.h) is turned into its
// running sums in place; pixels of the lowest occupied bin become 0, those of
// the highest 255. An image whose pixels all lie in one bin stays unchanged.
// Instances: unsigned char; unsigned short, whose pixels of 65535 are left
// untouched and whose values above 255 fall into the last bin.
template <typename T>
void equalizeImageHistogram(SubImage<T>& image, std::int32_t* histogram);

} // namespace CVD
