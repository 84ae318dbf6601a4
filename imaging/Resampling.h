#pragma once

#include <cstdint>

#include "imaging/ImageUtilities.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"

// Serial resampling and border repair: resampling to any size with a fill
// value and a report of the filled border bands, nearest-neighbour
// resampling, enlargement by pixel replication, replication of border bands,
// a majority-vote halving of masks and a depth halving of a power-of-two part
// of its source. The destination is always written in place, never resized.

namespace CVD {

// Sides of replicateBorder, the same bits as fillBorder's.
enum BorderFlags : int {
    BorderRight = kBorderRight,
    BorderLeft = kBorderLeft,
    BorderBottom = kBorderBottom,
    BorderTop = kBorderTop,
};

// Resamples the source onto the destination, destination pixel (j, i) looking
// at source position ((j + 0.5) sx - 0.5, (i + 0.5) sy - 0.5) with sx =
// source width / destination width (likewise sy). Positions whose bilinear
// neighbours would leave the source get *fill (bilinear: at or left of column
// 0, at or above row 0, at or beyond the last column or row; nearest: at or
// beyond the last column or row), and the widest band of such columns
// (either side) and rows (top or bottom) is reported through borderColumns and
// borderRows when given. With noData, a bilinear sample touching a noData
// pixel is noData. Both images need at least 4 pixels and sides of 2 (internal
// error otherwise, nothing written); fill must be given.
// Instances: Rgb<unsigned char> and unsigned short.
template <typename T>
void resampleToSize(const SubImage<T>& source, SubImage<T>& destination, const T* fill, bool bilinear,
                    int* borderColumns, int* borderRows, const T* noData);

// Bilinear samples at (x, y); the pixel right of and below the truncated
// position must exist. Rgb truncates after every product (each blend can lose
// a unit per product), 16-bit depth once at the end.
template <typename T>
T sampleBilinear(const SubImage<T>& image, float x, float y);
// noData when any of the four pixels is noData.
template <typename T>
T sampleBilinearMasked(const SubImage<T>& image, const T& noData, float x, float y);

// Destination (j, i) = source (int(float(sx j)), int(float(sy i))); a column or
// row that falls beyond the source repeats the destination pixel to its left
// or above. Same size rule as resampleToSize. Instances: unsigned char,
// unsigned short and Rgb<unsigned char>.
template <typename T>
void resampleNearest(const SubImage<T>& source, SubImage<T>& destination);

// Nearest-neighbour resize of 16-bit images: destination (x, y) takes source
// (trunc(x sw / dw), trunc(y sh / dh)), in integers. Both images at least
// 2 x 2 (internal error otherwise).
void upsampleNearest(const SubImage<unsigned short>& source, SubImage<unsigned short>& destination);

// Every source pixel becomes a 2^levels-square block of the destination, over
// min(destination, source << levels). False, writing nothing, when the source
// is smaller than destination >> levels. Walks backwards, so the source may
// be the top-left part of the destination's own buffer. levels 0: true, no
// effect. Instances: unsigned char and unsigned short.
template <typename T>
bool upsampleReplicate(const SubImage<T>& source, std::uint8_t levels, SubImage<T>& destination);

// Bands n pixels deep on the chosen sides take the value of the first pixel
// inside them: left and right bands first (over the rows not in a top or
// bottom band), then whole rows, so corners take the replicated side values.
// n <= 0 does nothing; a band that leaves no pixel inside to copy from is an
// internal error. Instance: Rgb<unsigned char>.
template <typename T>
void replicateBorder(SubImage<T>& image, int n, int flags);

// Destination (x, y) = value when at least two of the source block (2x, 2y) ..
// (2x + 1, 2y + 1) equal value, else 0, over min(source / 2, destination).
// Returns the number of destination pixels set to value.
int halfSampleMajority(const SubImage<unsigned char>& source, unsigned char value,
                       SubImage<unsigned char>& destination);

// The 2 x 2 depth mean of the valid samples (those not equal to invalid; four
// give their sum >> 2, one to three their 16.16 fixed-point mean), emptyValue
// for blocks without valid samples, over min(source >> (level + 1), source / 2,
// destination) pixels: a source whose content fills its top-left (size >>
// level) part is halved from that part only. Returns the number of
// destination pixels that got emptyValue.
int halfSampleDepthLevel(const SubImage<unsigned short>& source, unsigned short emptyValue, unsigned short invalid,
                         SubImage<unsigned short>& destination, std::uint8_t level);

} // namespace CVD
