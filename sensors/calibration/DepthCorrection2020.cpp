#include "sensors/calibration/DepthCorrection2020.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/InternalError.h"
#include "imaging/DepthHoleFilling.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "imaging/SerialPixelOperations.h"
#include "sensors/calibration/DepthUndistortionMap.h"

namespace {

constexpr float kMinDepth = 10.0f;
constexpr float kMaxDepth = 65535.0f;
constexpr long kHalfSizeMapPixels = 50000;
// The half-size input of the map ignores 0 and means above this.
constexpr int kHalfSampleMaxDepth = 30000;

struct TiltPlane {
    float nx = 0.0f;
    float ny = 0.0f;
    float nz = 1.0f;
    bool perPixel = false;

    explicit TiltPlane(const DepthCorrectionFactors& f)
    {
        nz = 1.0f / std::sqrt(f.tiltX * f.tiltX + f.tiltY * f.tiltY + 1.0f);
        nx = -f.tiltX * nz;
        ny = -f.tiltY * nz;
        perPixel = f.hasTilt();
    }
    float factor(const TooN::Vector<2, float>& ray) const { return 1.0f / (nx * ray[0] + ny * ray[1] + nz); }
};

// trunc(clamp(value, 0, 65535)); a result that is not finite is no depth.
inline unsigned short toDepth(float value)
{
    if (!(value > 0.0f) || value == std::numeric_limits<float>::infinity())
        return 0;
    return static_cast<unsigned short>(std::min(value, kMaxDepth));
}

enum class ScaleKind { Linear, Blended, BlendedWhenNear };

template <ScaleKind kind>
void correctRows(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                 const CVD::SubImage<float>* map, int shift, const DepthCorrectionFactors& f,
                 CVD::SubImage<unsigned short>& output, int rowOffset)
{
    const TiltPlane plane(f);
    const bool blend = kind == ScaleKind::Blended || (kind == ScaleKind::BlendedWhenNear && f.scaleNear != 1.0f);
    for (int y = 0; y < input.size().y; ++y) {
        const unsigned short* in = input.data() + static_cast<std::ptrdiff_t>(y) * input.stride();
        const TooN::Vector<2, float>* rays = unprojection.data() + static_cast<std::ptrdiff_t>(y) * unprojection.stride();
        unsigned short* o = output.data() + static_cast<std::ptrdiff_t>(y) * output.stride();
        const float* m = map ? map->data() + static_cast<std::ptrdiff_t>((y + rowOffset) >> shift) * map->stride()
                             : nullptr;
        for (int x = 0; x < input.size().x; ++x) {
            const float v = in[x];
            if (v < kMinDepth) {
                o[x] = 0;
                continue;
            }
            const float scale = blend ? f.blendedScale(v) : f.scale;
            const float offset = m ? m[x >> shift] : 0.0f;
            const float tilt = plane.perPixel ? plane.factor(rays[x]) : 1.0f;
            o[x] = toDepth(scale * plane.nz * (v + offset) * tilt + f.zOffset + 0.5f);
        }
    }
}

void checkKernelSizes(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                      const CVD::SubImage<unsigned short>& output)
{
    if (input.size() != output.size() || unprojection.size() != input.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction images differ in size", __LINE__);
}

void runUnmapped(void (*kernel)(const CVD::SubImage<unsigned short>&, const UnprojectionMapView&,
                                const DepthCorrectionFactors&, CVD::SubImage<unsigned short>&, unsigned char,
                                ThreadPool*),
                 const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                 const DepthCorrectionFactors& factors, CVD::SubImage<unsigned short>& output, unsigned char stripes,
                 ThreadPool* pool)
{
    if (input.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    using namespace CVD::frame;
    runInStripes(kernel, stripes, *pool, cut(input), cut(unprojection), factors, cut(output), onePart, pool);
}

} // namespace

DepthCorrectionFactors DepthCorrectionFactors::from(const DepthCorrectionParams& params,
                                                    const DepthCorrectionSteps& steps)
{
    DepthCorrectionFactors f;
    if (steps.applyTilt) {
        f.tiltX = static_cast<float>(params.tilt[0]);
        f.tiltY = static_cast<float>(params.tilt[1]);
    }
    if (steps.applyScale)
        f.scale = static_cast<float>(params.scaleFactor);
    if (steps.applyScaleBlend)
        f.scaleNear = static_cast<float>(params.scaleFactorSR);
    if (steps.applyZOffset)
        f.zOffset = static_cast<float>(params.zOffset * 1000.0);
    return f;
}

bool DepthCorrectionFactors::hasTilt() const
{
    return std::fabs(tiltX) > 1e-7f || std::fabs(tiltY) > 1e-7f;
}

void correctDepthWithMap(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                         const CVD::SubImage<float>& map, int shift, const DepthCorrectionFactors& factors,
                         CVD::SubImage<unsigned short>& output, int rowOffset, unsigned char stripes,
                         ThreadPool* pool)
{
    if (CVD::runsInParallel(stripes, pool)) {
        if (input.size() != output.size())
            GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
        const int stripeHeight = input.size().y / stripes;
        using namespace CVD::frame;
        return runInStripes(&correctDepthWithMap, stripes, *pool, cut(input), cut(unprojection), map, shift, factors,
                            cut(output), perStripe([=](int k) { return rowOffset + k * stripeHeight; }), onePart,
                            pool);
    }
    checkKernelSizes(input, unprojection, output);
    if (shift < 0 || shift > 15)
        GS_RAISE_INTERNAL_ERROR("Depth correction map shift out of range", __LINE__);
    // The map must hold a pixel for every image pixel, also the last row and
    // column of an odd size.
    if (input.size().x > (map.size().x << shift) || rowOffset < 0 ||
        rowOffset + input.size().y > (map.size().y << shift))
        GS_RAISE_INTERNAL_ERROR("Depth correction map does not cover the image", __LINE__);
    correctRows<ScaleKind::BlendedWhenNear>(input, unprojection, &map, shift, factors, output, rowOffset);
}

void correctDepthBlended(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                         const DepthCorrectionFactors& factors, CVD::SubImage<unsigned short>& output,
                         unsigned char stripes, ThreadPool* pool)
{
    if (CVD::runsInParallel(stripes, pool))
        return runUnmapped(&correctDepthBlended, input, unprojection, factors, output, stripes, pool);
    checkKernelSizes(input, unprojection, output);
    correctRows<ScaleKind::Blended>(input, unprojection, nullptr, 0, factors, output, 0);
}

void correctDepthLinear(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                        const DepthCorrectionFactors& factors, CVD::SubImage<unsigned short>& output,
                        unsigned char stripes, ThreadPool* pool)
{
    if (CVD::runsInParallel(stripes, pool))
        return runUnmapped(&correctDepthLinear, input, unprojection, factors, output, stripes, pool);
    checkKernelSizes(input, unprojection, output);
    correctRows<ScaleKind::Linear>(input, unprojection, nullptr, 0, factors, output, 0);
}

bool applyDepthCorrection2020(const DepthCorrectionParams& params, const CVD::SubImage<unsigned short>& input,
                              const UnprojectionMapView& unprojection, const DepthCorrectionSteps& steps,
                              DepthUndistortionData* patterns, BufferAllocator* allocator,
                              CVD::SubImage<unsigned short>& output, unsigned char stripes, ThreadPool* pool)
{
    const CVD::ImageRef size = input.size();
    if (size != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    if (unprojection.size() != size)
        GS_RAISE_INTERNAL_ERROR("Unprojection map does not have the depth image's size", __LINE__);
    const DepthCorrectionFactors factors = DepthCorrectionFactors::from(params, steps);

    // Every kernel reads a pixel before it writes the same pixel, and the
    // half-size map input is made before any pixel is written, so the output
    // is written directly even when it is the input.
    if (patterns != nullptr && !patterns->patterns.empty()) {
        if (allocator == nullptr)
            GS_RAISE_INTERNAL_ERROR("Depth correction needs a buffer allocator", __LINE__);
        const bool halfSize = static_cast<long>(size.x) * size.y >= kHalfSizeMapPixels;
        const int shift = halfSize ? 1 : 0;
        CVD::ManagedImage<unsigned short> half(halfSize ? CVD::ImageRef(size.x / 2, size.y / 2)
                                                        : CVD::ImageRef(0, 0),
                                               allocator);
        if (halfSize)
            CVD::halfSampleDepthParallel(input, 0, kHalfSampleMaxDepth, half, 0, stripes, pool);
        const CVD::SubImage<unsigned short>& mapSource =
            halfSize ? static_cast<const CVD::SubImage<unsigned short>&>(half) : input;
        CVD::ManagedImage<float> map(undistortionMapSize(size, shift), allocator);
        map.zero();
        fillUndistortionMap(*patterns, mapSource, map, stripes, pool);
        correctDepthWithMap(input, unprojection, map, shift, factors, output, 0, stripes, pool);
    } else if (steps.applyScaleBlend && factors.scaleNear != 1.0f) {
        correctDepthBlended(input, unprojection, factors, output, stripes, pool);
    } else {
        correctDepthLinear(input, unprojection, factors, output, stripes, pool);
    }
    return true;
}

void correctDepthTilt(CVD::SubImage<float>& depth, const UnprojectionMapView& unprojection,
                      const DepthCorrectionFactors& factors)
{
    if (unprojection.size() != depth.size())
        GS_RAISE_INTERNAL_ERROR("Unprojection map does not have the depth image's size", __LINE__);
    const TiltPlane plane(factors);
    for (int y = 0; y < depth.size().y; ++y) {
        float* d = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        const TooN::Vector<2, float>* rays = unprojection.data() + static_cast<std::ptrdiff_t>(y) * unprojection.stride();
        for (int x = 0; x < depth.size().x; ++x) {
            float v = d[x];
            if (v >= kMinDepth)
                v = plane.nz * v * plane.factor(rays[x]);
            d[x] = std::min(std::max(v, 0.0f), kMaxDepth);
        }
    }
}

void blendDepthScale(CVD::SubImage<float>& depth, const DepthCorrectionFactors& factors)
{
    for (int y = 0; y < depth.size().y; ++y) {
        float* d = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        for (int x = 0; x < depth.size().x; ++x)
            if (d[x] >= kMinDepth)
                d[x] = factors.blendedScale(d[x]) * d[x];
    }
}

void convertDepthToU16(const CVD::SubImage<float>& depth, CVD::SubImage<unsigned short>& output)
{
    if (depth.size() != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth conversion images differ in size", __LINE__);
    for (int y = 0; y < depth.size().y; ++y) {
        const float* d = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        unsigned short* o = output.data() + static_cast<std::ptrdiff_t>(y) * output.stride();
        for (int x = 0; x < depth.size().x; ++x) {
            const float v = d[x];
            o[x] = std::isnan(v) ? 0 : static_cast<unsigned short>(std::min(std::max(v, 0.0f), kMaxDepth) + 0.5f);
        }
    }
}

namespace {

void addZOffset(CVD::SubImage<float>& depth, float offset)
{
    for (int y = 0; y < depth.size().y; ++y) {
        float* d = depth.data() + static_cast<std::ptrdiff_t>(y) * depth.stride();
        for (int x = 0; x < depth.size().x; ++x) {
            const float moved = d[x] + offset;
            d[x] = (d[x] < 1.0f || moved < 1.0f || moved > kMaxDepth) ? 0.0f : moved;
        }
    }
}

} // namespace

bool DepthCorrectionParams::applyDepthCorrection2020Float(const CVD::SubImage<unsigned short>& input,
                                                          const UnprojectionMapView& unprojection,
                                                          const DepthCorrectionSteps& steps,
                                                          DepthUndistortionData* patterns,
                                                          BufferAllocator* allocator,
                                                          CVD::SubImage<unsigned short>& output,
                                                          unsigned char stripes, ThreadPool* pool) const
{
    const CVD::ImageRef size = input.size();
    if (size != output.size())
        GS_RAISE_INTERNAL_ERROR("Depth correction input and output differ in size", __LINE__);
    if (unprojection.size() != size)
        GS_RAISE_INTERNAL_ERROR("Unprojection map does not have the depth image's size", __LINE__);
    const DepthCorrectionFactors f = DepthCorrectionFactors::from(*this, steps);

    CVD::Image<float> depth(size);
    CVD::convertImage<unsigned short, float>(input, depth);
    bool applied = false;
    if (patterns != nullptr && !patterns->patterns.empty()) {
        patterns->undistort(depth, depth, allocator, stripes, pool);
        applied = true;
    }
    if (steps.applyTilt && (f.tiltX != 0.0f || f.tiltY != 0.0f)) {
        correctDepthTilt(depth, unprojection, f);
        applied = true;
    }
    if (steps.applyScaleBlend && f.scaleNear != 1.0f) {
        blendDepthScale(depth, f);
        applied = true;
    } else if (steps.applyScale && f.scale != 1.0f) {
        CVD::scaleImage<float>(depth, f.scale, depth, false);
        applied = true;
    }
    if (steps.applyZOffset && f.zOffset != 0.0f) {
        addZOffset(depth, f.zOffset);
        applied = true;
    }
    convertDepthToU16(depth, output);
    return applied;
}
