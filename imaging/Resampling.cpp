#include "imaging/Resampling.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "core/InternalError.h"
#include "imaging/HalfSampling.h"
#include "imaging/ImageRows.h"
#include "imaging/OperationErrors.h"

namespace CVD {

namespace {

bool largeEnoughToResample(ImageRef size)
{
    return size.x >= 2 && size.y >= 2 && static_cast<std::int64_t>(size.x) * size.y > 3;
}

// `x >> shift` and `x << shift` for non-negative x and any shift, without the
// undefined shifts by 32 or more (or into the sign bit).
int shiftedDown(int x, int shift)
{
    return shift >= 31 ? 0 : x >> shift;
}

std::int64_t shiftedUp(int x, int shift)
{
    if (x <= 0)
        return 0;
    return shift >= 32 ? INT64_MAX : static_cast<std::int64_t>(x) << shift;
}

unsigned char blendChannel(unsigned char p00, unsigned char p10, unsigned char p01, unsigned char p11, float fx,
                           float fy)
{
    const int top =
        static_cast<int>(static_cast<float>(p10) * fx) + static_cast<int>(static_cast<float>(p00) * (1.0f - fx));
    const int bottom =
        static_cast<int>(static_cast<float>(p11) * fx) + static_cast<int>(static_cast<float>(p01) * (1.0f - fx));
    return static_cast<unsigned char>(static_cast<int>(static_cast<float>(top) * (1.0f - fy)) +
                                      static_cast<int>(static_cast<float>(bottom) * fy));
}

// The four pixels around a sample position and the fractions within them.
template <typename T>
struct Neighbourhood {
    T p00, p10, p01, p11;
    float fx, fy;
};

// A position on the last column or row has no neighbour to its right or
// below; rounding a coordinate just inside to float can land there. Basing the
// blend one pixel earlier with a fraction of 1 gives the same value (the
// missing neighbour would have had weight 0) without reading past the image.
template <typename T>
Neighbourhood<T> neighbourhoodAt(const SubImage<T>& image, float x, float y)
{
    const int x0 = std::min(static_cast<int>(x), image.size().x - 2);
    const int y0 = std::min(static_cast<int>(y), image.size().y - 2);
    const T* top = rowOf(image, y0) + x0;
    const T* bottom = top + image.stride();
    return Neighbourhood<T>{top[0], top[1], bottom[0], bottom[1], x - static_cast<float>(x0),
                            y - static_cast<float>(y0)};
}

Rgb<unsigned char> blend(const Neighbourhood<Rgb<unsigned char>>& n)
{
    return Rgb<unsigned char>(blendChannel(n.p00.red, n.p10.red, n.p01.red, n.p11.red, n.fx, n.fy),
                              blendChannel(n.p00.green, n.p10.green, n.p01.green, n.p11.green, n.fx, n.fy),
                              blendChannel(n.p00.blue, n.p10.blue, n.p01.blue, n.p11.blue, n.fx, n.fy));
}

unsigned short blend(const Neighbourhood<unsigned short>& n)
{
    const float p00 = n.p00, p10 = n.p10, p01 = n.p01, p11 = n.p11;
    const float value =
        (p00 * (1.0f - n.fx) + p10 * n.fx) * (1.0f - n.fy) + (p11 * n.fx + p01 * (1.0f - n.fx)) * n.fy;
    return static_cast<unsigned short>(static_cast<int>(value));
}

template <typename T>
void checkResampleSizes(const SubImage<T>& source, const SubImage<T>& destination, const char* function, int line)
{
    if (!largeEnoughToResample(source.size()) || !largeEnoughToResample(destination.size())) {
        gs::raiseInternalError(GS_SCRAMBLED("Images too small to resample (at least 2 x 2 needed):"),
                               GS_SCRAMBLED_SOURCE_FILE(), function, line,
                               detail::sizesText(source.size(), destination.size()));
    }
}

} // namespace

template <typename T>
T sampleBilinear(const SubImage<T>& image, float x, float y)
{
    return blend(neighbourhoodAt(image, x, y));
}

template <typename T>
T sampleBilinearMasked(const SubImage<T>& image, const T& noData, float x, float y)
{
    const Neighbourhood<T> n = neighbourhoodAt(image, x, y);
    if (n.p00 == noData || n.p10 == noData || n.p01 == noData || n.p11 == noData)
        return noData;
    return blend(n);
}

template Rgb<unsigned char> sampleBilinear<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, float, float);
template unsigned short sampleBilinear<unsigned short>(const SubImage<unsigned short>&, float, float);
template Rgb<unsigned char> sampleBilinearMasked<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&,
                                                                     const Rgb<unsigned char>&, float, float);
template unsigned short sampleBilinearMasked<unsigned short>(const SubImage<unsigned short>&, const unsigned short&,
                                                             float, float);

template <typename T>
void resampleToSize(const SubImage<T>& source, SubImage<T>& destination, const T* fill, bool bilinear,
                    int* borderColumns, int* borderRows, const T* noData)
{
    checkResampleSizes(source, destination, __func__, __LINE__);
    if (fill == nullptr)
        GS_RAISE_INTERNAL_ERROR("Resampling needs a fill value", __LINE__);
    if (borderColumns != nullptr)
        *borderColumns = 0;
    if (borderRows != nullptr)
        *borderRows = 0;

    const ImageRef from = source.size();
    const ImageRef to = destination.size();
    const double sx = static_cast<double>(from.x) / to.x;
    const double sy = static_cast<double>(from.y) / to.y;
    int columns = 0;
    int rows = 0;
    for (int i = 0; i < to.y; ++i) {
        const double u = (i + 0.5) * sy - 0.5;
        T* out = rowOf(destination, i);
        for (int j = 0; j < to.x; ++j) {
            const double v = (j + 0.5) * sx - 0.5;
            if (bilinear && (v <= 0.0 || u <= 0.0)) {
                out[j] = *fill;
                if (v <= 0.0)
                    columns = std::max(columns, j + 1);
                if (u <= 0.0)
                    rows = std::max(rows, i + 1);
            } else if (v >= from.x - 1) {
                out[j] = *fill;
                columns = std::max(columns, to.x - j);
            } else if (u >= from.y - 1) {
                out[j] = *fill;
                rows = std::max(rows, to.y - i);
            } else if (!bilinear) {
                out[j] = rowOf(source, static_cast<int>(u + 0.5))[static_cast<int>(v + 0.5)];
            } else if (noData != nullptr) {
                out[j] = sampleBilinearMasked(source, *noData, static_cast<float>(v), static_cast<float>(u));
            } else {
                out[j] = sampleBilinear(source, static_cast<float>(v), static_cast<float>(u));
            }
        }
    }
    if (borderColumns != nullptr)
        *borderColumns = columns;
    if (borderRows != nullptr)
        *borderRows = rows;
}

template void resampleToSize<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&,
                                                 const Rgb<unsigned char>*, bool, int*, int*,
                                                 const Rgb<unsigned char>*);
template void resampleToSize<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned short>&,
                                             const unsigned short*, bool, int*, int*, const unsigned short*);

template <typename T>
void resampleNearest(const SubImage<T>& source, SubImage<T>& destination)
{
    checkResampleSizes(source, destination, __func__, __LINE__);
    const ImageRef from = source.size();
    const ImageRef to = destination.size();
    const double sx = static_cast<double>(from.x) / to.x;
    const double sy = static_cast<double>(from.y) / to.y;
    for (int i = 0; i < to.y; ++i) {
        const int b = static_cast<int>(static_cast<float>(sy * i));
        T* out = rowOf(destination, i);
        for (int j = 0; j < to.x; ++j) {
            // Rounding to float can land exactly on the source's size: such a
            // column or row repeats its neighbour, which i = 0 and j = 0 never do.
            const int c = static_cast<int>(static_cast<float>(sx * j));
            if (c > from.x - 1)
                out[j] = out[j - 1];
            else if (b > from.y - 1)
                out[j] = rowOf(destination, i - 1)[j];
            else
                out[j] = rowOf(source, b)[c];
        }
    }
}

void upsampleNearest(const SubImage<unsigned short>& source, SubImage<unsigned short>& destination)
{
    const ImageRef from = source.size();
    const ImageRef to = destination.size();
    if (from.x < 2 || from.y < 2 || to.x < 2 || to.y < 2)
        GS_RAISE_INTERNAL_ERROR("Nearest resize needs images of at least 2 x 2 pixels", 1766);
    for (int i = 0; i < to.y; ++i) {
        const int b = std::min(static_cast<int>(static_cast<std::int64_t>(i) * from.y / to.y), from.y - 1);
        const unsigned short* in = rowOf(source, b);
        unsigned short* out = rowOf(destination, i);
        for (int j = 0; j < to.x; ++j)
            out[j] = in[std::min(static_cast<int>(static_cast<std::int64_t>(j) * from.x / to.x), from.x - 1)];
    }
}

template void resampleNearest<unsigned char>(const SubImage<unsigned char>&, SubImage<unsigned char>&);
template void resampleNearest<unsigned short>(const SubImage<unsigned short>&, SubImage<unsigned short>&);
template void resampleNearest<Rgb<unsigned char>>(const SubImage<Rgb<unsigned char>>&, SubImage<Rgb<unsigned char>>&);

template <typename T>
bool upsampleReplicate(const SubImage<T>& source, std::uint8_t levels, SubImage<T>& destination)
{
    const int k = levels;
    if (k == 0)
        return true;
    const ImageRef from = source.size();
    const ImageRef to = destination.size();
    if (from.x < shiftedDown(to.x, k) || from.y < shiftedDown(to.y, k))
        return false;
    const int width = static_cast<int>(std::min<std::int64_t>(to.x, shiftedUp(from.x, k)));
    const int height = static_cast<int>(std::min<std::int64_t>(to.y, shiftedUp(from.y, k)));
    for (int y = height - 1; y >= 0; --y) {
        const T* in = rowOf(source, shiftedDown(y, k));
        T* out = rowOf(destination, y);
        for (int x = width - 1; x >= 0; --x)
            out[x] = in[shiftedDown(x, k)];
    }
    return true;
}

template bool upsampleReplicate<unsigned char>(const SubImage<unsigned char>&, std::uint8_t,
                                               SubImage<unsigned char>&);
template bool upsampleReplicate<unsigned short>(const SubImage<unsigned short>&, std::uint8_t,
                                                SubImage<unsigned short>&);

template <typename T>
void replicateBorder(SubImage<T>& image, int n, int flags)
{
    if (n <= 0)
        return;
    const ImageRef size = image.size();
    const bool sideBands = (flags & (BorderLeft | BorderRight)) != 0;
    const bool rowBands = (flags & (BorderTop | BorderBottom)) != 0;
    // Each band copies from the first pixel inside it, which must exist.
    if ((sideBands && n >= size.x) || (rowBands && n >= size.y)) {
        std::ostringstream detail;
        detail << n << " for an image of " << size;
        gs::raiseInternalError(GS_SCRAMBLED("Border band too deep for the image:"), GS_SCRAMBLED_SOURCE_FILE(),
                               __func__, __LINE__, detail.str());
    }
    const int firstRow = (flags & BorderTop) ? n : 0;
    const int endRow = (flags & BorderBottom) ? size.y - n : size.y;
    for (int y = firstRow; y < endRow; ++y) {
        T* row = rowOf(image, y);
        if (flags & BorderLeft)
            for (int x = n - 1; x >= 0; --x)
                row[x] = row[x + 1];
        if (flags & BorderRight)
            for (int x = size.x - n; x < size.x; ++x)
                row[x] = row[x - 1];
    }
    if (flags & BorderTop)
        for (int y = n - 1; y >= 0; --y)
            std::copy_n(rowOf(image, y + 1), size.x, rowOf(image, y));
    if (flags & BorderBottom)
        for (int y = size.y - n; y < size.y; ++y)
            std::copy_n(rowOf(image, y - 1), size.x, rowOf(image, y));
}

template void replicateBorder<Rgb<unsigned char>>(SubImage<Rgb<unsigned char>>&, int, int);

int halfSampleMajority(const SubImage<unsigned char>& source, unsigned char value,
                       SubImage<unsigned char>& destination)
{
    const int width = std::min(source.size().x / 2, destination.size().x);
    const int height = std::min(source.size().y / 2, destination.size().y);
    int count = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* top = rowOf(source, 2 * y);
        const unsigned char* bottom = top + source.stride();
        unsigned char* out = rowOf(destination, y);
        for (int x = 0; x < width; ++x) {
            const int votes = (top[2 * x] == value) + (top[2 * x + 1] == value) + (bottom[2 * x] == value) +
                              (bottom[2 * x + 1] == value);
            const bool majority = votes >= 2;
            out[x] = majority ? value : 0;
            count += majority ? 1 : 0;
        }
    }
    return count;
}

int halfSampleDepthLevel(const SubImage<unsigned short>& source, unsigned short emptyValue, unsigned short invalid,
                         SubImage<unsigned short>& destination, std::uint8_t level)
{
    const int shift = level + 1;
    const int width = std::min({shiftedDown(source.size().x, shift), source.size().x / 2, destination.size().x});
    const int height = std::min({shiftedDown(source.size().y, shift), source.size().y / 2, destination.size().y});
    int emptyCount = 0;
    for (int y = 0; y < height; ++y) {
        const unsigned short* top = rowOf(source, 2 * y);
        const unsigned short* bottom = top + source.stride();
        unsigned short* out = rowOf(destination, y);
        for (int x = 0; x < width; ++x) {
            const unsigned short samples[4] = {top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]};
            std::uint64_t sum = 0;
            int valid = 0;
            for (unsigned short s : samples) {
                if (s != invalid) {
                    sum += s;
                    ++valid;
                }
            }
            if (valid == 0) {
                out[x] = emptyValue;
                ++emptyCount;
            } else if (valid == 4) {
                out[x] = static_cast<unsigned short>(sum >> 2);
            } else {
                out[x] = static_cast<unsigned short>((sum * kDepthMeanReciprocals[valid] + 32767) >> 16);
            }
        }
    }
    return emptyCount;
}

} // namespace CVD
