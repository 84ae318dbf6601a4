/*
 * Copies, compares, smooths and resamples image views row by row, reaching pixels through rowOf,
 * which steps by a stride counted in elements. highFrequencyRms smooths a private copy and lets
 * subtractImage turn it into the residual that it measures. resamplePointImage maps each
 * destination pixel to a clamped source position and then takes the nearest point or hands over to
 * the bilinear helpers. Those helpers check no bounds themselves, so a direct caller has to keep
 * positions inside the image. No state is kept between calls.
 */
#include "sensors/calibration/processing/CalibrationImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "imaging/BoxFilter.h"
#include "imaging/ManagedImage.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/kernels/IntensityPyramids.h"

namespace calibration_ops {

namespace {

// The row number is widened before the multiplication, so the offset is computed in pointer width
// and not in int.
template <typename T>
T* rowOf(CVD::SubImage<T>& image, int y)
{
    return image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
}
template <typename T>
const T* rowOf(const CVD::SubImage<T>& image, int y)
{
    return image.data() + static_cast<std::ptrdiff_t>(y) * image.stride();
}

inline const Point& at(const CVD::SubImage<Point>& image, int x, int y)
{
    return rowOf(image, y)[x];
}

// The comparison is exact, so an invalid marker has to reach the pixels unrounded. A marker
// containing NaN would never match, because NaN differs from itself.
inline bool samePoint(const Point& a, const Point& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// NaN needs its own branch: std::max and std::min would both pass it through here, and the callers
// later convert the result to int, which is undefined for NaN.
inline float clampedSample(double t, double limit)
{
    if (std::isnan(t))
        return 0.0f;
    return static_cast<float>(std::min(std::max(t, 0.0), limit));
}

} // namespace

void buildDoublePyramid(const CVD::SubImage<double>& image, int firstLevel, SimpleImagePyramid<double>& pyramid)
{
    // Scaling the size up makes level firstLevel come out at the image's own size: an 80 x 60
    // image with firstLevel 2 asks for a 320 x 240 level 0.
    pyramid.allocate(CVD::ImageRef(image.size().x << firstLevel, image.size().y << firstLevel), firstLevel);
    CVD::SubImage<double>& top = pyramid.getImageAtLevel(firstLevel);
    for (int y = 0; y < std::min(top.size().y, image.size().y); ++y)
        std::memcpy(rowOf(top, y), rowOf(image, y), sizeof(double) * std::min(top.size().x, image.size().x));
    // Each level is computed from the one just filled, so the levels must be visited in ascending
    // order.
    for (int level = firstLevel + 1; level <= 9 && pyramid.hasLevel(level); ++level)
        CVD::halfSampleMean<double>(pyramid.getImageAtLevel(level - 1), pyramid.getImageAtLevel(level), 0);
}

void fillImageBorder(CVD::SubImage<unsigned short>& image, unsigned short value, int width, int sides)
{
    CVD::fillBorder<unsigned short>(image, value, width, sides);
}

template <typename T>
void maxWithConstant(const CVD::SubImage<T>& source, T bound, CVD::SubImage<T>& destination)
{
    const int w = std::min(source.size().x, destination.size().x);
    const int h = std::min(source.size().y, destination.size().y);
    for (int y = 0; y < h; ++y) {
        const T* in = rowOf(source, y);
        T* out = rowOf(destination, y);
        // The order of the comparison matters: with a NaN pixel it is false and the pixel is kept,
        // whereas testing in[x] > bound would replace it by the bound.
        for (int x = 0; x < w; ++x)
            out[x] = bound > in[x] ? bound : in[x];
    }
}

template <typename T>
void subtractImage(const CVD::SubImage<T>& a, const CVD::SubImage<T>& b, CVD::SubImage<T>& destination, int offset)
{
    const int w = std::min({a.size().x, b.size().x, destination.size().x});
    const int h = std::min({a.size().y, b.size().y, destination.size().y});
    const T shift = static_cast<T>(offset);
    for (int y = 0; y < h; ++y) {
        const T* inA = rowOf(a, y);
        const T* inB = rowOf(b, y);
        T* out = rowOf(destination, y);
        // Each result depends only on the two pixels at the same position, which is what lets the
        // destination be one of the inputs.
        for (int x = 0; x < w; ++x)
            out[x] = inA[x] - (inB[x] + shift);
    }
}

double highFrequencyRms(const CVD::SubImage<double>& image, int boxSize, int passes, BufferAllocator* allocator)
{
    const CVD::ImageRef size = image.size();
    if (size.x <= 0 || size.y <= 0)
        GS_RAISE_INTERNAL_ERROR("High-frequency measure of an empty image", __LINE__);
    // The window is passed on as an 8-bit number; 256 would wrap to 0.
    if (boxSize < 0 || boxSize > 255)
        GS_RAISE_INTERNAL_ERROR("High-frequency box size out of range", __LINE__);
    CVD::ManagedImage<double> smooth(size, allocator);
    for (int y = 0; y < size.y; ++y)
        std::memcpy(rowOf(smooth, y), rowOf(image, y), sizeof(double) * size.x);
    double factor = 1.0;
    const auto window = static_cast<std::uint8_t>(boxSize);
    // The filter leaves plain window sums, so each pass adds a factor 1 / n² that is applied once
    // after the loop. With a box size of 3 and two passes the sums are scaled by 1/81.
    for (int pass = 0; pass < passes; ++pass) {
        CVD::boxFilter<double>(smooth, window, true, false, nullptr);
        factor *= 1.0 / (static_cast<double>(boxSize) * boxSize);
    }
    CVD::scaleImage<double>(smooth, factor, smooth, false);
    // Overwrites the smoothed copy with image minus smooth, so no second buffer is needed.
    subtractImage<double>(image, smooth, smooth, 0);
    double sum = 0.0;
    for (int y = 0; y < size.y; ++y) {
        const double* row = rowOf(static_cast<const CVD::SubImage<double>&>(smooth), y);
        for (int x = 0; x < size.x; ++x)
            sum += row[x] * row[x];
    }
    return std::sqrt(sum / static_cast<int>(size.x * size.y));
}

// Requires non-negative positions, since the cast truncates towards zero, and a right and lower
// neighbour inside the image. At fractions fx = 0.25 and fy = 0.5 the weights are 0.375 for p00
// and p01 and 0.125 for p10 and p11.
Point bilinearPoint(const CVD::SubImage<Point>& image, float x, float y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    const float fx = x - static_cast<float>(ix);
    const float fy = y - static_cast<float>(iy);
    const Point& p00 = at(image, ix, iy);
    const Point& p10 = at(image, ix + 1, iy);
    const Point& p01 = at(image, ix, iy + 1);
    const Point& p11 = at(image, ix + 1, iy + 1);
    Point result;
    for (int i = 0; i < 3; ++i)
        result[i] = (fx * p10[i] + (1.0f - fx) * p00[i]) * (1.0f - fy) + (fx * p11[i] + (1.0f - fx) * p01[i]) * fy;
    return result;
}

// All four neighbours are tested whatever their weight, so even a position exactly on a valid
// pixel gives the invalid point when a neighbour to the right or below is invalid. This keeps the
// marker from being blended into real coordinates.
Point bilinearPointUnlessInvalid(const CVD::SubImage<Point>& image, const Point& invalid, float x, float y)
{
    const int ix = static_cast<int>(x);
    const int iy = static_cast<int>(y);
    if (samePoint(at(image, ix, iy), invalid) || samePoint(at(image, ix + 1, iy), invalid) ||
        samePoint(at(image, ix, iy + 1), invalid) || samePoint(at(image, ix + 1, iy + 1), invalid))
        return invalid;
    return bilinearPoint(image, x, y);
}

void resamplePointImage(const CVD::SubImage<Point>& source, CVD::SubImage<Point>& destination, bool bilinear,
                        const Point* invalid)
{
    const CVD::ImageRef s = source.size();
    const CVD::ImageRef d = destination.size();
    // A source only one pixel wide or high has no second neighbour to interpolate with, and its
    // limit below would be negative.
    if (s.x < 2 || s.y < 2 || d.x < 2 || d.y < 2)
        GS_RAISE_INTERNAL_ERROR("Point images to resample must be at least 2 x 2", __LINE__);
    const double ry = static_cast<double>(s.y) / d.y;
    const double rx = static_cast<double>(s.x) / d.x;
    // Stopping just short of the last pixel leaves room for the neighbour at +1: for a width of
    // 640 the limit 638.9999 truncates to 638, and 639 is still a column.
    const double limitY = s.y - 1.0001;
    const double limitX = s.x - 1.0001;
    for (int y = 0; y < d.y; ++y) {
        const float ty = clampedSample((y + 0.5) * ry - 0.5, limitY);
        Point* out = rowOf(destination, y);
        for (int x = 0; x < d.x; ++x) {
            // The half-pixel shifts align pixel centres. Going from 4 columns to 2, columns 0 and
            // 1 sample at 0.5 and 2.5; going from 2 to 4, column 0 would fall at -0.25 and is
            // clamped to 0.
            const float tx = clampedSample((x + 0.5) * rx - 0.5, limitX);
            // The nearest lookup ignores `invalid`: a marker is copied like any other point.
            if (!bilinear)
                out[x] = at(source, static_cast<int>(tx + 0.5f), static_cast<int>(ty + 0.5f));
            else if (invalid != nullptr)
                out[x] = bilinearPointUnlessInvalid(source, *invalid, tx, ty);
            else
                out[x] = bilinearPoint(source, tx, ty);
        }
    }
}

// The template bodies are visible only here, so another element type needs its own instantiation
// line or its callers will not link.
template void maxWithConstant<float>(const CVD::SubImage<float>&, float, CVD::SubImage<float>&);
template void subtractImage<double>(const CVD::SubImage<double>&, const CVD::SubImage<double>&,
                                    CVD::SubImage<double>&, int);

} // namespace calibration_ops
