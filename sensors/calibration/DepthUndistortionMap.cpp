#include "sensors/calibration/DepthUndistortionMap.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"

namespace {

using Pattern = DepthUndistortionData::Pattern;

// Depths below this are no measurement.
constexpr float kMinDepth = 10.0f;
// Images of at least this many pixels get their map at half resolution.
constexpr long kHalfSizeMapPixels = 50000;

inline bool isNoDepth(float d)
{
    // NaN fails every comparison, infinity has no bucket: both are no depth.
    return !(d >= kMinDepth) || !std::isfinite(d);
}

// Keeps a sample coordinate inside [0, limit] so that the bilinear sample's
// second row and column exist; a NaN coordinate becomes 0.
inline float clampCoordinate(float value, float limit)
{
    if (std::isnan(value))
        return 0.0f;
    return std::min(std::max(value, 0.0f), limit);
}

inline float bilinearFloat(const CVD::SubImage<float>& image, float a, float b)
{
    const int ia = static_cast<int>(a);
    const int ib = static_cast<int>(b);
    const float fa = a - static_cast<float>(ia);
    const float fb = b - static_cast<float>(ib);
    const float* row0 = image.data() + static_cast<std::ptrdiff_t>(ib) * image.stride() + ia;
    const float* row1 = row0 + image.stride();
    return (fa * row0[1] + (1.0f - fa) * row0[0]) * (1.0f - fb) + (fa * row1[1] + (1.0f - fa) * row1[0]) * fb;
}

inline double bilinearDouble(const CVD::SubImage<double>& image, double a, double b)
{
    const int ia = static_cast<int>(a);
    const int ib = static_cast<int>(b);
    const double fa = a - ia;
    const double fb = b - ib;
    const double* row0 = image.data() + static_cast<std::ptrdiff_t>(ib) * image.stride() + ia;
    const double* row1 = row0 + image.stride();
    return (fa * row0[1] + (1.0 - fa) * row0[0]) * (1.0 - fb) + (fa * row1[1] + (1.0 - fa) * row1[0]) * fb;
}

CVD::ImageRef referenceSize(CVD::ImageRef fullSize, CVD::ImageRef ownSize)
{
    return static_cast<long>(fullSize.x) * fullSize.y > 0 ? fullSize : ownSize;
}

template <typename T>
void checkSameSize(const CVD::SubImage<T>& depth, const CVD::SubImage<float>& out)
{
    if (depth.size() != out.size())
        GS_RAISE_INTERNAL_ERROR("Undistortion map and depth image differ in size", __LINE__);
}

template <typename T>
void stackMapSerial(const CVD::SubImage<T>& depth, float disparityConstant, const CVD::SubImage<float>& stack,
                    const std::vector<Pattern>& patterns, const std::vector<std::int32_t>& distanceIndex,
                    CVD::ImageRef patternSize, CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset)
{
    if (patterns.size() < 2)
        GS_RAISE_INTERNAL_ERROR("Stacked undistortion map needs two or more patterns", __LINE__);
    if (distanceIndex.empty())
        GS_RAISE_INTERNAL_ERROR("Undistortion distance index is empty", __LINE__);
    if (stack.size().x != patternSize.x ||
        static_cast<long>(stack.size().y) != static_cast<long>(patternSize.y) * static_cast<long>(patterns.size()))
        GS_RAISE_INTERNAL_ERROR("Undistortion pattern stack does not match the patterns", __LINE__);
    // The bilinear samples read a second row and column.
    if (patternSize.x < 2 || patternSize.y < 2)
        GS_RAISE_INTERNAL_ERROR("Undistortion patterns are smaller than 2 x 2", __LINE__);

    const CVD::ImageRef reference = referenceSize(fullSize, depth.size());
    const std::pair<double, double> scale(static_cast<double>(patternSize.x) / reference.x,
                                          static_cast<double>(patternSize.y) / reference.y);
    const float limitX = static_cast<float>(patternSize.x - 1.001);
    const float limitY = static_cast<float>(patternSize.y - 1.001);
    const float patternHeight = static_cast<float>(patternSize.y);
    const double lastDistance = std::trunc(patterns.back().distance);
    const int lastBucket = static_cast<int>(distanceIndex.size()) - 1;
    const int lastPair = static_cast<int>(patterns.size()) - 2;

    for (int y = 0; y < depth.size().y; ++y) {
        const T* in = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        float* o = out.data() + static_cast<std::ptrdiff_t>(y) * out.stride();
        const int row = rowOffset + y;
        for (int x = 0; x < depth.size().x; ++x) {
            const float d = static_cast<float>(in[x]);
            if (isNoDepth(d)) {
                o[x] = 0.0f;
                continue;
            }
            // min(L, trunc(d + 0.5)) = trunc(min(L, d + 0.5)) for a whole L;
            // the conversion truncates without a library call.
            const double rounded = std::min(lastDistance, static_cast<double>(d) + 0.5);
            const int bucket = std::min(static_cast<int>(rounded) / 8, lastBucket);
            const int pair = std::clamp(distanceIndex[static_cast<std::size_t>(bucket)], 0, lastPair);
            const Pattern& p = patterns[static_cast<std::size_t>(pair)];
            const auto [u, v] = scalePixelCentre(scale, x, row);
            float t = (disparityConstant / d - p.disparity) * p.inverseDisparityStep;
            const float ax = p.adjustedShift[0];
            const float ay = p.adjustedShift[1];
            // The positions move by the unclamped weight; only the blend is limited.
            const float a0 = clampCoordinate(u - ax * t, limitX);
            const float b0 = clampCoordinate(v - ay * t, limitY);
            const float a1 = clampCoordinate(u + ax * (1.0f - t), limitX);
            const float b1 = clampCoordinate(v + ay * (1.0f - t), limitY);
            t = std::min(std::max(t, 0.0f), 1.0f);
            const float s0 = bilinearFloat(stack, a0, b0 + p.stackRow);
            const float s1 = bilinearFloat(stack, a1, b1 + p.stackRow + patternHeight);
            o[x] = (s0 * (1.0f - t) + s1 * t) * d;
        }
    }
}

template <typename T>
void stackMap(const CVD::SubImage<T>& depth, float disparityConstant, const CVD::SubImage<float>& stack,
              const std::vector<Pattern>& patterns, const std::vector<std::int32_t>& distanceIndex,
              CVD::ImageRef patternSize, CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset,
              unsigned char nParts, ThreadPool* pool)
{
    checkSameSize(depth, out);
    if (!CVD::runsInParallel(nParts, pool))
        return stackMapSerial(depth, disparityConstant, stack, patterns, distanceIndex, patternSize, out, fullSize,
                              rowOffset);
    const int stripeHeight = depth.size().y / nParts;
    const CVD::ImageRef whole = referenceSize(fullSize, depth.size());
    using namespace CVD::frame;
    runInStripes(&stackMap<T>, nParts, *pool, cut(depth), disparityConstant, stack, patterns, distanceIndex,
                 patternSize, cut(out), whole, perStripe([=](int k) { return rowOffset + k * stripeHeight; }),
                 onePart, pool);
}

template <typename T>
void singleMapSerial(const CVD::SubImage<T>& depth, float disparityConstant, bool alongY, const Pattern& pattern,
                     CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset)
{
    const CVD::SubImage<double>& error = pattern.relativeError;
    const CVD::ImageRef size = error.size();
    if (size.x < 2 || size.y < 2)
        GS_RAISE_INTERNAL_ERROR("Undistortion pattern is smaller than 2 x 2", __LINE__);
    const CVD::ImageRef reference = referenceSize(fullSize, depth.size());
    const double sx = static_cast<double>(size.x) / reference.x;
    const double sy = static_cast<double>(size.y) / reference.y;
    const float limitX = static_cast<float>(size.x - 1.001);
    const float limitY = static_cast<float>(size.y - 1.001);

    for (int y = 0; y < depth.size().y; ++y) {
        const T* in = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        float* o = out.data() + static_cast<std::ptrdiff_t>(y) * out.stride();
        const int row = rowOffset + y;
        for (int x = 0; x < depth.size().x; ++x) {
            const float d = static_cast<float>(in[x]);
            if (isNoDepth(d)) {
                o[x] = 0.0f;
                continue;
            }
            float u = static_cast<float>((x + 0.5) * sx - 0.5);
            float v = static_cast<float>((row + 0.5) * sy - 0.5);
            const float disparityChange = disparityConstant / d - pattern.disparity;
            if (alongY)
                v = static_cast<float>(v + disparityChange * sy);
            else
                u = static_cast<float>(u + disparityChange * sx);
            u = clampCoordinate(u, limitX);
            v = clampCoordinate(v, limitY);
            const float value = static_cast<float>(bilinearDouble(error, u, v));
            o[x] = value * d;
        }
    }
}

template <typename T>
void singleMap(const CVD::SubImage<T>& depth, float disparityConstant, bool alongY, const Pattern& pattern,
               CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset, unsigned char nParts,
               ThreadPool* pool)
{
    checkSameSize(depth, out);
    if (!CVD::runsInParallel(nParts, pool))
        return singleMapSerial(depth, disparityConstant, alongY, pattern, out, fullSize, rowOffset);
    const int stripeHeight = depth.size().y / nParts;
    const CVD::ImageRef whole = referenceSize(fullSize, depth.size());
    using namespace CVD::frame;
    runInStripes(&singleMap<T>, nParts, *pool, cut(depth), disparityConstant, alongY, pattern, cut(out), whole,
                 perStripe([=](int k) { return rowOffset + k * stripeHeight; }), onePart, pool);
}

template <typename T>
void fillMap(DepthUndistortionData& set, const CVD::SubImage<T>& depth, CVD::SubImage<float>& map,
             unsigned char nParts, ThreadPool* pool)
{
    if (set.patterns.empty())
        GS_RAISE_INTERNAL_ERROR("Undistortion map asked of an empty pattern set", __LINE__);
    if (map.size().x < depth.size().x || map.size().y < depth.size().y)
        GS_RAISE_INTERNAL_ERROR("Undistortion map is smaller than the depth image", __LINE__);
    set.prepare(depth.size());
    const float disparityConstant =
        static_cast<float>(set.focalLength * set.baseline * (static_cast<double>(depth.size().x) / set.calibrationWidth));
    CVD::SubImage<float> part = map.sub_image(CVD::ImageRef(0, 0), depth.size());
    if (set.patterns.size() < 2)
        singleMap(depth, disparityConstant, set.verticalBaseline, set.patterns.front(), part, CVD::ImageRef(0, 0), 0,
                  nParts, pool);
    else
        stackMap(depth, disparityConstant, set.stackedPatterns, set.patterns, set.distanceIndex,
                 set.patterns.front().relativeError.size(), part, CVD::ImageRef(0, 0), 0, nParts, pool);
}

} // namespace

void computeUndistortionMap(const CVD::SubImage<unsigned short>& depth, float disparityConstant,
                            const CVD::SubImage<float>& stack, const std::vector<Pattern>& patterns,
                            const std::vector<std::int32_t>& distanceIndex, CVD::ImageRef patternSize,
                            CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset, unsigned char nParts,
                            ThreadPool* pool)
{
    stackMap(depth, disparityConstant, stack, patterns, distanceIndex, patternSize, out, fullSize, rowOffset, nParts,
             pool);
}

void computeUndistortionMap(const CVD::SubImage<float>& depth, float disparityConstant,
                            const CVD::SubImage<float>& stack, const std::vector<Pattern>& patterns,
                            const std::vector<std::int32_t>& distanceIndex, CVD::ImageRef patternSize,
                            CVD::SubImage<float>& out, CVD::ImageRef fullSize, int rowOffset, unsigned char nParts,
                            ThreadPool* pool)
{
    stackMap(depth, disparityConstant, stack, patterns, distanceIndex, patternSize, out, fullSize, rowOffset, nParts,
             pool);
}

void computeUndistortionMapSingle(const CVD::SubImage<unsigned short>& depth, float disparityConstant, bool alongY,
                                  const Pattern& pattern, CVD::SubImage<float>& out, CVD::ImageRef fullSize,
                                  int rowOffset, unsigned char nParts, ThreadPool* pool)
{
    singleMap(depth, disparityConstant, alongY, pattern, out, fullSize, rowOffset, nParts, pool);
}

void computeUndistortionMapSingle(const CVD::SubImage<float>& depth, float disparityConstant, bool alongY,
                                  const Pattern& pattern, CVD::SubImage<float>& out, CVD::ImageRef fullSize,
                                  int rowOffset, unsigned char nParts, ThreadPool* pool)
{
    singleMap(depth, disparityConstant, alongY, pattern, out, fullSize, rowOffset, nParts, pool);
}

void fillUndistortionMap(DepthUndistortionData& set, const CVD::SubImage<unsigned short>& depth,
                         CVD::SubImage<float>& map, unsigned char nParts, ThreadPool* pool)
{
    fillMap(set, depth, map, nParts, pool);
}

void fillUndistortionMap(DepthUndistortionData& set, const CVD::SubImage<float>& depth, CVD::SubImage<float>& map,
                         unsigned char nParts, ThreadPool* pool)
{
    fillMap(set, depth, map, nParts, pool);
}

CVD::ImageRef undistortionMapSize(CVD::ImageRef size, int shift)
{
    const int round = (1 << shift) - 1;
    return CVD::ImageRef((size.x + round) >> shift, (size.y + round) >> shift);
}

void addUndistortionMap(const CVD::SubImage<float>& input, const CVD::SubImage<float>& map, int shift,
                        CVD::SubImage<float>& output, int rowOffset, unsigned char stripes, ThreadPool* pool)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Undistortion input and output differ in size", __LINE__);
    if (CVD::runsInParallel(stripes, pool)) {
        const int stripeHeight = input.size().y / stripes;
        using namespace CVD::frame;
        return runInStripes(&addUndistortionMap, stripes, *pool, cut(input), map, shift, cut(output),
                            perStripe([=](int k) { return rowOffset + k * stripeHeight; }), onePart, pool);
    }
    if (shift < 0 || shift > 15)
        GS_RAISE_INTERNAL_ERROR("Undistortion map shift out of range", __LINE__);
    // The map must hold a pixel for every image pixel; an odd size is covered
    // by a map rounded up.
    if (input.size().x > (map.size().x << shift) || rowOffset < 0 ||
        rowOffset + input.size().y > (map.size().y << shift))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Undistortion map does not cover the image", __LINE__,
                                       std::to_string(map.size().x) + " x " + std::to_string(map.size().y));
    for (int y = 0; y < input.size().y; ++y) {
        const float* in = input.data() + static_cast<std::ptrdiff_t>(y) * input.stride();
        float* o = output.data() + static_cast<std::ptrdiff_t>(y) * output.stride();
        const float* m = map.data() + static_cast<std::ptrdiff_t>((y + rowOffset) >> shift) * map.stride();
        for (int x = 0; x < input.size().x; ++x) {
            const float v = in[x];
            o[x] = isNoDepth(v) ? 0.0f : v + m[x >> shift];
        }
    }
}

void DepthUndistortionData::prepare(CVD::ImageRef size)
{
    if (patterns.empty())
        return;
    const CVD::ImageRef patternSize = patterns.front().relativeError.size();
    for (const Pattern& p : patterns)
        if (p.relativeError.size() != patternSize)
            GS_RAISE_INTERNAL_ERROR("Undistortion patterns differ in size", __LINE__);
    if (calibrationWidth <= 0)
        GS_RAISE_INTERNAL_ERROR("Undistortion set has no calibration width", __LINE__);

    const double disparityConstant = baseline * focalLength * (static_cast<double>(size.x) / calibrationWidth);
    for (Pattern& p : patterns)
        p.disparity = static_cast<float>(disparityConstant / p.distance);

    const std::size_t n = patterns.size();
    const int h = patternSize.y;
    const int axis = verticalBaseline ? 1 : 0;
    const double patternConstant = (static_cast<double>(patternSize.x) / calibrationWidth) * baseline * focalLength;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        Pattern& p = patterns[i];
        const Pattern& next = patterns[i + 1];
        p.inverseDisparityStep = 1.0f / (next.disparity - p.disparity);
        p.adjustedShift = p.shift;
        p.adjustedShift[axis] -=
            static_cast<float>(patternConstant / next.distance - patternConstant / p.distance);
        p.stackRow = static_cast<float>(static_cast<long>(i) * h);
    }
    patterns.back().stackRow = static_cast<float>(static_cast<long>(n - 1) * h);
    if (n < 2)
        return;

    const CVD::ImageRef stackSize(patternSize.x, static_cast<int>(n) * h);
    if (stackedPatterns.size() != stackSize)
        stackedPatterns.resize(stackSize);
    for (std::size_t i = 0; i < n; ++i) {
        const CVD::Image<double>& error = patterns[i].relativeError;
        for (int y = 0; y < h; ++y) {
            const double* in = error.data() + static_cast<std::ptrdiff_t>(y) * error.stride();
            float* o = stackedPatterns.data() +
                       (static_cast<std::ptrdiff_t>(i) * h + y) * stackedPatterns.stride();
            for (int x = 0; x < patternSize.x; ++x)
                o[x] = static_cast<float>(in[x]);
        }
    }

    // One entry per 8 mm: the lower pattern of the pair bracketing that
    // distance, advancing at most one pattern per entry and never past the
    // last pair.
    const int entries = static_cast<int>(std::trunc(patterns.back().distance)) / 8 + 1;
    distanceIndex.assign(static_cast<std::size_t>(std::max(entries, 1)), 0);
    std::size_t j = 0;
    for (int k = 0; k < entries; ++k) {
        distanceIndex[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(j);
        if (patterns[j + 1].distance <= 8.0 * k && j + 2 < n)
            ++j;
    }
}

void DepthUndistortionData::undistort(const CVD::SubImage<float>& input, CVD::SubImage<float>& output,
                                      BufferAllocator* allocator, unsigned char stripes, ThreadPool* pool)
{
    const CVD::ImageRef size = input.size();
    if (size != output.size())
        GS_RAISE_INTERNAL_ERROR("Undistortion input and output differ in size", __LINE__);
    if (patterns.empty()) {
        Tlog::line() << "Warning: no undistortion patterns for a depth image of " << size
                     << "; the depth is copied unchanged" << std::endl;
        for (int y = 0; y < size.y; ++y)
            std::copy_n(input.data() + static_cast<std::ptrdiff_t>(y) * input.stride(), size.x,
                        output.data() + static_cast<std::ptrdiff_t>(y) * output.stride());
        return;
    }
    if (allocator == nullptr)
        GS_RAISE_INTERNAL_ERROR("Undistortion needs a buffer allocator", __LINE__);
    const bool halfSize = static_cast<long>(size.x) * size.y >= kHalfSizeMapPixels;
    const int shift = halfSize ? 1 : 0;
    CVD::ManagedImage<float> half(halfSize ? CVD::ImageRef(size.x / 2, size.y / 2) : CVD::ImageRef(0, 0), allocator);
    if (halfSize)
        CVD::halfSampleDepthFloat(input, 0.0f, 999999.9f, half, 0, stripes, pool);
    const CVD::SubImage<float>& mapSource = halfSize ? static_cast<const CVD::SubImage<float>&>(half) : input;
    CVD::ManagedImage<float> map(undistortionMapSize(size, shift), allocator);
    map.zero();
    fillMap(*this, mapSource, map, stripes, pool);
    addUndistortionMap(input, map, shift, output, 0, stripes, pool);
}
