#pragma once

#include <TooN/TooN.h>

#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/SubImage.h"

class ThreadPool;

// The two-channel exclusion mask of the aligner and the scene optimisation,
// kept and evaluated: outlier classification, per-key-frame outlier counters,
// the bounding box of the unflagged pixels, and the scene optimisation's
// depth correction by a coarse offset field and byte-flag derivation.

namespace CVD {

namespace residual_classification_lines {
inline constexpr int kClassifySizes = 1191;
inline constexpr int kCountSizes = 1203;
inline constexpr int kExceedingSizes = 1268;
inline constexpr int kMaxCountingParts = 16;
} // namespace residual_classification_lines

using FlagPixel = TooN::Vector<2, unsigned char>;

// A pixel rectangle; x1 and y1 are exclusive once a box has been made.
struct Aabb2dInt {
    int x0 = 999999999;
    int y0 = 999999999;
    int x1 = -999999999;
    int y1 = -999999999;
};

// Sets both channels of every pixel.
void fillFlagImage(SubImage<FlagPixel>& mask, FlagPixel value);

// Marks (channel 1 := key) the pixels not yet marked whose magnitude exceeds
// the threshold while the signed residual is positive (negative with
// `negative`), leaving out pixels whose channel 0 equals key when
// alsoChannel0 is set; count = the number newly marked. Striped over at most
// 16 parts; the three images of one size.
void classifyResidualPixels(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                            SubImage<FlagPixel>& mask, int threshold, unsigned char key, bool alsoChannel0,
                            bool negative, int& count, unsigned char parts, ThreadPool* pool);

// Adds 1 to the counter of every unmarked pixel whose key image equals key,
// magnitude exceeds the threshold and signed residual is negative. Counters
// stop at 255 rather than wrap, so a frequent outlier never reads as clean.
// A non-zero block-mask byte (block ((x + offset.x) >> shift, ...)) skips
// 2^shift pixels of the row. Striped; the five images of one size.
void countNegativeOutliers(const SubImage<short>& magnitudes, const SubImage<short>& signedResiduals,
                           const SubImage<FlagPixel>& mask, const SubImage<unsigned char>& keyImage,
                           SubImage<unsigned char>& counts, int threshold, unsigned char key,
                           const Image<unsigned char>* blockMask, int shift, ImageRef offset, unsigned char parts,
                           ThreadPool* pool);

// Widens `box` (the empty box on entry) by every pixel whose channel 1
// differs from key, at (x, y) + offset, then makes x1 and y1 exclusive.
// Striped over at most 16 parts (pass offset (0, 0) then).
void unflaggedBoundingBox(const SubImage<TooN::Vector<2, unsigned int>>& coordinates, unsigned int key,
                          Aabb2dInt& box, ImageRef offset, unsigned char parts, ThreadPool* pool);

// Corrects depth by the bilinear sample of a 2^shift times coarser offset
// field where the four mask cells allow it; 0 below 100 mm, outside the
// field and at masked cells. Results saturate at 65535 and never go below 0.
// offset.y is the first row of the depth view in the whole image. Striped
// over the depth image.
void applyDepthOffsetField(const SubImage<float>& offsets, const SubImage<unsigned char>& offsetMask,
                           unsigned char key, unsigned char shift, SubImage<unsigned short>& depth,
                           unsigned char parts, ThreadPool* pool, ImageRef offset);

// out = 1 where first >= threshold or first > second, else 0. Striped; the
// three images of one size.
void markExceedingBytes(const SubImage<unsigned char>& first, const SubImage<unsigned char>& second,
                        SubImage<unsigned char>& out, unsigned int threshold, unsigned char parts, ThreadPool* pool);

} // namespace CVD
