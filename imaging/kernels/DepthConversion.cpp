/*
 * Turns depth images of four sample types into 16-bit depth, at full size or halved.
 * convertDepthImage chooses between the two paths; each checks the sizes first, then either works
 * through the rows itself or hands stripes of the destination to the thread pool. Small helpers do
 * the arithmetic for one sample or one 2 x 2 block, in floating or fixed point depending on the
 * source type. Nothing is kept between calls, and each destination pixel is computed from source
 * samples alone, so stripes do not depend on one another.
 */
#include "imaging/kernels/DepthConversion.h"

#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "imaging/ParallelFrame.h"

namespace CVD {

namespace {

// The 16-bit value of a rounded result, 0 where it does not fit.
template <typename F> unsigned short storeDepth(F rounded)
{
    // Negated comparison: NaN lands on 0 too.
    if (!(rounded >= F(0)) || rounded >= F(65536))
        return 0;
    // Callers have already added one half, so this truncation completes the rounding: 2.3456 at
    // scale 1000 arrives as 2346.1 and is stored as 2346.
    return static_cast<unsigned short>(static_cast<std::int64_t>(rounded));
}

// The arithmetic type is chosen at compile time from the sample type. 16-bit samples are exact in
// float, but an int above 16777216 may lose its low bits before it is scaled.
template <typename T> unsigned short convertSample(T s, float scale)
{
    if constexpr (std::is_same_v<T, double>)
        return storeDepth(double(scale) * s + 0.5);
    else if constexpr (std::is_same_v<T, float>)
        return storeDepth(scale * s + 0.5f);
    else
        return storeDepth(float(s) * scale + 0.5f);
}

// The fixed-point scale of the integer halving; 0 (all blocks invalid) for a
// scale that does not fit, so a wild depth scale cannot overflow.
std::int64_t fixedScale(float scale)
{
    // Written as a negated comparison so that NaN is refused along with huge and infinite scales.
    // Below the limit, scale * 65536 stays under 6.6e13 and fits the 64-bit cast.
    if (!(std::fabs(scale) < 1.0e9f))
        return 0;
    // The cast truncates toward zero, so the half takes the sign of the scale: 0.1 becomes 6553.6
    // + 0.5, stored as 6554.
    return scale > 0.0f ? std::int64_t(scale * 65536.0f + 0.5f) : std::int64_t(scale * 65536.0f - 0.5f);
}

// Zero samples add nothing to the sum and are left out of the count, so holes do not pull the mean
// down. For 1000, 0, 1003, 1004 at scale 1, the sum 3007 gives (3007 * 21845 + 0x7FFF) >> 16 =
// 1002. A negative int counts as a valid sample.
template <typename T> unsigned short halfIntegerBlock(const T* row0, const T* row1, int x, std::int64_t q)
{
    // Entry n is 65536 / n in 16.16 fixed point. Entry 0 is never read because an empty block
    // returns early, and a full block shifts instead of using a weight.
    static constexpr std::int64_t w[4] = {0, 65536, 32768, 21845};
    const T a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
    const int count = int(a != 0) + int(b != 0) + int(c != 0) + int(d != 0);
    if (count == 0)
        return 0;
    const std::int64_t sum = std::int64_t(a) + std::int64_t(b) + std::int64_t(c) + std::int64_t(d);
    const std::int64_t t = (sum * q) >> 16;
    // Four valid samples are truncated while fewer are rounded: a sum of 4007 gives 1001, although
    // the mean is 1001.75.
    const std::int64_t value = count == 4 ? (t >> 2) : ((t * w[count] + 0x7FFF) >> 16);
    return value < 0 || value > 65535 ? 0 : static_cast<unsigned short>(value);
}

// NaN compares unequal to 0, so it counts as a sample and makes the sum NaN; storeDepth then turns
// the whole block into 0.
unsigned short halfFloatBlock(const float* row0, const float* row1, int x, float scale)
{
    static constexpr float w[5] = {0.0f, 1.0f, 0.5f, 0.33333334f, 0.25f};
    const float a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
    const int count = int(a != 0) + int(b != 0) + int(c != 0) + int(d != 0);
    if (count == 0)
        return 0;
    const float sum = a + b + c + d;
    return storeDepth(std::trunc(sum * w[count] * scale + 0.5f));
}

unsigned short halfDoubleBlock(const double* row0, const double* row1, int x, double scale)
{
    static constexpr double w[5] = {0.0, 1.0, 0.5, 1.0 / 3.0, 0.25};
    // Samples are narrowed before the zero test, so a double too small for float counts as
    // missing.
    const float a = float(row0[2 * x]), b = float(row0[2 * x + 1]), c = float(row1[2 * x]), d = float(row1[2 * x + 1]);
    const int count = int(a != 0) + int(b != 0) + int(c != 0) + int(d != 0);
    if (count == 0)
        return 0;
    const float sum = a + b + c + d;
    const float scaled = float(double(sum) * w[count] * scale);
    return storeDepth(std::trunc(scaled + 0.5f));
}

// Only the destination's rows are walked; rowOffset says where they lie in the complete half-size
// image. With rowOffset 120, destination row 0 reads source rows 240 and 241. Rows are reached
// through the stride, so views into wider images work.
template <typename T, typename Scale>
void halfRows(const SubImage<T>& source, SubImage<unsigned short>& destination, Scale scale, int rowOffset)
{
    const ImageRef size = destination.size();
    [[maybe_unused]] const std::int64_t q = fixedScale(float(scale));
    for (int y = 0; y < size.y; ++y) {
        const T* row0 = source.data() + std::ptrdiff_t(2 * (y + rowOffset)) * source.stride();
        const T* row1 = row0 + source.stride();
        unsigned short* out = destination.data() + std::ptrdiff_t(y) * destination.stride();
        for (int x = 0; x < size.x; ++x) {
            if constexpr (std::is_same_v<T, float>)
                out[x] = halfFloatBlock(row0, row1, x, float(scale));
            else if constexpr (std::is_same_v<T, double>)
                out[x] = halfDoubleBlock(row0, row1, x, double(scale));
            else
                out[x] = halfIntegerBlock(row0, row1, x, q);
        }
    }
}

// One stripe of the halving: the whole source, the stripe's first row as offset.
template <typename T, typename Scale>
void halfStripe(const SubImage<T>& source, SubImage<unsigned short>& destination, Scale scale, ImageRef offset,
                unsigned char, ThreadPool*)
{
    // The source arrives uncut because one destination row needs two source rows; offset.y places
    // the stripe within it. Sizes were checked by halfSampleDepthToU16 before the stripes started.
    halfRows(source, destination, scale, offset.y);
}

template <typename T, typename Scale>
void checkHalfSizes(const SubImage<T>& source, const SubImage<unsigned short>& destination, int rowOffset)
{
    // Odd sizes round down: a 641 x 481 source gives 320 x 240, and its last column and row are
    // not read.
    const ImageRef half(int(double(source.size().x) * 0.5), int(double(source.size().y) * 0.5));
    const ImageRef size = destination.size();
    // With a positive offset the destination may be a band of the half image: at half height 240
    // and offset 200, up to 40 rows fit. A negative offset is refused.
    const bool fits = rowOffset == 0 ? size == half
                                     : rowOffset > 0 && size.x == half.x && size.y >= 0 && rowOffset + size.y <= half.y;
    if (!fits)
        GS_RAISE_INTERNAL_ERROR("Half-sampled depth destination is not half the source",
                                depth_conversion_lines::kHalfSizes);
}

} // namespace

std::int64_t toFixed16(double x)
{
    // Zero takes the second branch, where -0.5 truncates to 0.
    return x > 0.0 ? std::int64_t(x * 65536.0 + 0.5) : std::int64_t(x * 65536.0 - 0.5);
}

template <typename T>
void convertDepthToU16(const SubImage<T>& source, SubImage<unsigned short>& destination, float scale,
                       unsigned char parts, ThreadPool* pool)
{
    if (source.size() != destination.size())
        GS_RAISE_INTERNAL_ERROR("Depth conversion needs source and destination of one size",
                                depth_conversion_lines::kConvertSizes);
    // Each stripe calls this same function with frame::onePart and so runs the loop below. The
    // size check has to come first, since source and destination are cut separately and their
    // stripes must pair up row for row.
    if (runsInParallel(parts, pool))
        return frame::runInStripes(&convertDepthToU16<T>, parts, *pool, frame::cut(source), frame::cut(destination),
                                   scale, frame::onePart, pool);
    const ImageRef size = destination.size();
    for (int y = 0; y < size.y; ++y) {
        const T* in = source.data() + std::ptrdiff_t(y) * source.stride();
        unsigned short* out = destination.data() + std::ptrdiff_t(y) * destination.stride();
        for (int x = 0; x < size.x; ++x)
            out[x] = convertSample(in[x], scale);
    }
}

template <typename T, typename Scale>
void halfSampleDepthToU16(const SubImage<T>& source, SubImage<unsigned short>& destination, Scale scale, int rowOffset,
                          unsigned char parts, ThreadPool* pool)
{
    checkHalfSizes<T, Scale>(source, destination, rowOffset);
    // A destination with fewer rows than parts is halved serially.
    if (runsInParallel(parts, pool) && destination.size().y >= parts)
        return frame::runInStripes(&halfStripe<T, Scale>, parts, *pool, source, frame::cut(destination), scale,
                                   frame::stripeOffset(ImageRef(0, rowOffset)), frame::onePart, pool);
    halfRows(source, destination, scale, rowOffset);
}

void convertDepthImage(const SubImage<unsigned short>& source, SubImage<unsigned short>& destination, bool half,
                       double scale, unsigned char parts, ThreadPool* pool)
{
    if (half)
        halfSampleDepthToU16(source, destination, float(scale), 0, parts, pool);
    else
        convertDepthToU16(source, destination, float(scale), parts, pool);
}

void convertDepthImage(const SubImage<int>& source, SubImage<unsigned short>& destination, bool half, double scale,
                       unsigned char parts, ThreadPool* pool)
{
    if (half)
        halfSampleDepthToU16(source, destination, float(scale), 0, parts, pool);
    else
        convertDepthToU16(source, destination, float(scale), parts, pool);
}

void convertDepthImage(const SubImage<float>& source, SubImage<unsigned short>& destination, bool half, float scale,
                       unsigned char parts, ThreadPool* pool)
{
    if (half)
        halfSampleDepthToU16(source, destination, scale, 0, parts, pool);
    else
        convertDepthToU16(source, destination, scale, parts, pool);
}

void convertDepthImage(const SubImage<double>& source, SubImage<unsigned short>& destination, bool half, double scale,
                       unsigned char parts, ThreadPool* pool)
{
    // The plain path narrows the scale to float, and convertSample widens it again, so 0.1
    // multiplies as about 0.1000000015 there but as the double 0.1 when halving.
    if (half)
        halfSampleDepthToU16(source, destination, scale, 0, parts, pool);
    else
        convertDepthToU16(source, destination, float(scale), parts, pool);
}

// The header only declares the templates, so other translation units can link just the
// combinations instantiated here. A new sample type needs its own lines, with the scale type its
// callers pass.
template void convertDepthToU16(const SubImage<unsigned short>&, SubImage<unsigned short>&, float, unsigned char,
                                ThreadPool*);
template void convertDepthToU16(const SubImage<int>&, SubImage<unsigned short>&, float, unsigned char, ThreadPool*);
template void convertDepthToU16(const SubImage<float>&, SubImage<unsigned short>&, float, unsigned char, ThreadPool*);
template void convertDepthToU16(const SubImage<double>&, SubImage<unsigned short>&, float, unsigned char, ThreadPool*);
template void halfSampleDepthToU16(const SubImage<unsigned short>&, SubImage<unsigned short>&, float, int,
                                   unsigned char, ThreadPool*);
template void halfSampleDepthToU16(const SubImage<int>&, SubImage<unsigned short>&, float, int, unsigned char,
                                   ThreadPool*);
template void halfSampleDepthToU16(const SubImage<float>&, SubImage<unsigned short>&, float, int, unsigned char,
                                   ThreadPool*);
template void halfSampleDepthToU16(const SubImage<double>&, SubImage<unsigned short>&, double, int, unsigned char,
                                   ThreadPool*);

} // namespace CVD
