#pragma once

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "imaging/pyramids/SimpleImagePyramid.h"

class BufferAllocator;

// Small serial image operations that the depth correction and the
// calibration computation share. Unless said otherwise they work on the
// common (overlapping) size of their images.
namespace calibration_ops {

using Point = TooN::Vector<3, float>;

// Allocates the pyramid for the level-0 size (image << firstLevel), copies the
// image into level firstLevel and fills every further non-empty level with the
// 2 x 2 means of the one above (halfSampleMean).
void buildDoublePyramid(const CVD::SubImage<double>& image, int firstLevel, SimpleImagePyramid<double>& pyramid);

// Bands of `width` rows / columns set to value; side bits 8 top rows, 4 bottom
// rows, 2 left columns, 1 right columns (the column bands cover the rows
// between the row bands that are set). Bands deeper than the image stop at it.
void fillImageBorder(CVD::SubImage<unsigned short>& image, unsigned short value, int width, int sides);

// destination = bound where bound > source, else source (NaN stays NaN).
template <typename T>
void maxWithConstant(const CVD::SubImage<T>& source, T bound, CVD::SubImage<T>& destination);

// destination = A - (B + offset) over the smallest of the three sizes; the
// destination may be A or B.
template <typename T>
void subtractImage(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, CVD::SubImage<T>& destination, int offset);

// Root mean square of the image minus its `passes` times repeated n x n box
// mean (edge replication). 0 for a constant image.
double highFrequencyRms(const CVD::SubImage<double>& image, int boxSize, int passes, BufferAllocator* allocator);

// Resamples an image of 3-D points at pixel centres, sample positions kept
// inside the source (not a number becomes 0). Bilinear with an invalid point:
// any neighbour equal to it in all three components gives the invalid point.
// Both images must be at least 2 x 2, else an internal error.
void resamplePointImage(const CVD::SubImage<Point>& source, CVD::SubImage<Point>& destination, bool bilinear,
                        const Point* invalid);

Point bilinearPoint(const CVD::SubImage<Point>& image, float x, float y);
Point bilinearPointUnlessInvalid(const CVD::SubImage<Point>& image, const Point& invalid, float x, float y);

} // namespace calibration_ops
