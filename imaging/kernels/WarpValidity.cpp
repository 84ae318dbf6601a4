#include "imaging/kernels/WarpValidity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/InternalError.h"
#include "imaging/ImageRows.h"
#include "imaging/ParallelFrame.h"
#include "imaging/geometry/DistortedProjection.h"
#include "imaging/kernels/KernelChecks.h"
#include "imaging/kernels/PoseFloat.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraGeometry.h"

namespace CVD {

namespace {

using Coords = TooN::Vector<2, float>;
using Jacobian = TooN::Vector<4, float>;
using kernels::detail::minOf;

// The Jacobian that marks a pixel without a forward neighbour: determinant 0.
const Jacobian kNoDifference = TooN::makeVector(1.0f, 0.0f, 1.0f, 0.0f);

int clampedParts(unsigned char nParts)
{
    return std::min<int>(nParts, warp_validity_lines::kMaxParts);
}

void markFoldOverSerial(const SubImage<Coords>& coords, SubImage<Jacobian>& jacobian, SubImage<FlagPixel>& mask,
                        unsigned char key, ImageRef fullSize, int& foldCount, ImageRef offset, unsigned char,
                        ThreadPool*)
{
    computeWarpJacobian(coords, jacobian, fullSize, offset);
    const int w = minOf(minOf(coords.size().x, jacobian.size().x), mask.size().x);
    const int h = minOf(minOf(coords.size().y, jacobian.size().y), mask.size().y);
    int count = 0;
    for (int y = 0; y < h; ++y) {
        const Jacobian* j = rowOf(jacobian, y);
        FlagPixel* m = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            const float det = j[x][0] * j[x][3] - j[x][1] * j[x][2];
            if (det < 0.0f && m[x][1] != key)
                ++count;
            if (!(det > 0.0f))
                m[x][1] = static_cast<unsigned char>(m[x][1] | key);
        }
    }
    foldCount = count;
}

struct ScaledCamera {
    LevelIntrinsics k;
    int kind;
    float radiusLimit;
};

// The camera's level-0 intrinsics rescaled to an image `width` pixels wide,
// with the pixel-centre rule.
ScaledCamera cameraForWidth(const BasicCamera& camera, int width)
{
    const CameraIntrinsics& i = camera.levelIntrinsics[0];
    const float sigma = static_cast<float>(width) / static_cast<float>(camera.size.x);
    const float shift = 0.5f * sigma - 0.5f;
    ScaledCamera scaled{{i.fx * sigma, i.fy * sigma, i.cx * sigma + shift, i.cy * sigma + shift, i.k1, i.k2, i.k3,
                         i.p1, i.p2},
                        distortionKind(i),
                        static_cast<float>(camera.maxRadiusSquared)};
    return scaled;
}

void rejectInconsistentSerial(const SubImage<TooN::Vector<3, float>>& points, const SubImage<unsigned short>& depth,
                              const SubImage<unsigned short>& otherDepth, const BasicCamera& otherCamera,
                              const TooN::SIM3<double>& pose, SubImage<FlagPixel>& mask, int behindLimit,
                              int frontLimit, unsigned char key)
{
    const int w = minOf(minOf(points.size().x, depth.size().x), mask.size().x);
    const int h = minOf(minOf(points.size().y, depth.size().y), mask.size().y);
    const kernels::PoseFloat m(pose);
    const ScaledCamera camera = cameraForWidth(otherCamera, w);
    for (int y = 0; y < h; ++y) {
        const TooN::Vector<3, float>* p = rowOf(points, y);
        const unsigned short* d = rowOf(depth, y);
        FlagPixel* flags = rowOf(mask, y);
        for (int x = 0; x < w; ++x) {
            if (d[x] == 0)
                continue;
            const float z = d[x];
            const TooN::Vector<3, float> moved = m.apply(p[x][0] * z, p[x][1] * z, z);
            bool reject = moved[2] <= 1e-5f;
            if (!reject) {
                float px = 0.0f, py = 0.0f;
                projectWithDistortion(camera.k, camera.kind, moved[0] / moved[2], moved[1] / moved[2],
                                      camera.radiusLimit, px, py);
                const int sample = sampleDepthBilinear(otherDepth, px, py);
                if (sample < 100) {
                    reject = true;
                } else {
                    const float s = static_cast<float>(sample);
                    const float r = std::max(-255.0f, std::min(255.0f, (moved[2] - s) * 510.0f / s));
                    reject = r > static_cast<float>(behindLimit) || r < -static_cast<float>(frontLimit);
                }
            }
            if (reject)
                flags[x][1] = key;
        }
    }
}

void rejectInconsistentStripe(const SubImage<TooN::Vector<3, float>>& points, const SubImage<unsigned short>& depth,
                              const SubImage<unsigned short>& otherDepth, const BasicCamera& otherCamera,
                              const TooN::SIM3<double>& pose, SubImage<FlagPixel>& mask, int behindLimit,
                              int frontLimit, unsigned char key, unsigned char, ThreadPool*)
{
    rejectInconsistentSerial(points, depth, otherDepth, otherCamera, pose, mask, behindLimit, frontLimit, key);
}

void markDepthAgreementSerial(const SubImage<Coords>& rays, const SubImage<unsigned short>& depth,
                              const TooN::SIM3<double>& pose, const BasicImage<unsigned short>& otherDepth,
                              int referenceDepth, float threshold, unsigned char flag, const BasicCamera& camera,
                              SubImage<unsigned char>& out)
{
    const int w = minOf(minOf(rays.size().x, depth.size().x), out.size().x);
    const int h = minOf(minOf(rays.size().y, depth.size().y), out.size().y);
    const kernels::PoseFloat m(pose);
    const float limitX = static_cast<float>(otherDepth.size().x) - 1.01f;
    const float limitY = static_cast<float>(otherDepth.size().y) - 1.01f;
    const int level = pyramidLevelForSize(camera.size, otherDepth.size());
    const CameraIntrinsics& k = camera.levelIntrinsics[level];
    const bool linear = camera.isDistortionFree();
    for (int y = 0; y < h; ++y) {
        const Coords* ray = rowOf(rays, y);
        const unsigned short* d = rowOf(depth, y);
        unsigned char* o = rowOf(out, y);
        for (int x = 0; x < w; ++x) {
            o[x] = 0;
            if (d[x] == 0)
                continue;
            const float sd = m.scale * static_cast<float>(d[x]);
            const float px0 = sd * ray[x][0], py0 = sd * ray[x][1];
            const TooN::Vector<3, float> Y = m.rotation * TooN::makeVector(px0, py0, sd) + m.translation;
            if (Y[2] <= 0.0f)
                continue;
            float xn = Y[0] / Y[2], yn = Y[1] / Y[2];
            if (!linear) {
                const float r2 = xn * xn + yn * yn;
                const float f = 1.0f + k.k1 * r2 + k.k2 * r2 * r2 + k.k3 * r2 * r2 * r2;
                xn *= f;
                yn *= f;
            }
            const float px = xn * k.fx + k.cx, py = yn * k.fy + k.cy;
            if (!(px >= 0.0f && py >= 0.0f && px <= limitX && py <= limitY))
                continue;
            const std::uint32_t X16 = static_cast<std::uint32_t>(px * 65536.0f);
            const std::uint32_t Y16 = static_cast<std::uint32_t>(py * 65536.0f);
            const std::uint64_t wx = std::min<std::uint32_t>((X16 & 0xFFFF) + 1, 0xFFFF);
            const std::uint64_t wy = std::min<std::uint32_t>((Y16 & 0xFFFF) + 1, 0xFFFF);
            const ImageRef base(static_cast<int>(X16 >> 16), static_cast<int>(Y16 >> 16));
            const std::uint64_t a = otherDepth[base], b = otherDepth[base + ImageRef(1, 0)];
            const std::uint64_t c = otherDepth[base + ImageRef(0, 1)], e = otherDepth[base + ImageRef(1, 1)];
            if (a == 0 || b == 0 || c == 0 || e == 0)
                continue;
            const std::uint64_t f = (a * (((65536 - wx) * (65536 - wy)) >> 16) + c * (((65536 - wx) * wy) >> 16) +
                                     b * (((65536 - wy) * wx) >> 16) + e * ((wx * wy) >> 16) + 32767) >>
                                    16;
            float score = 255.0f;
            if (f >= 10) {
                const float ff = static_cast<float>(f);
                score = std::min(255.0f, std::fabs(Y[2] - ff) * 510.0f / ff *
                                             std::min(5.0f, static_cast<float>(referenceDepth) / ff));
            }
            o[x] = threshold > score ? flag : 0;
        }
    }
}

void markDepthAgreementStripe(const SubImage<Coords>& rays, const SubImage<unsigned short>& depth,
                              const TooN::SIM3<double>& pose, const BasicImage<unsigned short>& otherDepth,
                              int referenceDepth, float threshold, unsigned char flag, const BasicCamera& camera,
                              SubImage<unsigned char>& out, unsigned char, ThreadPool*)
{
    markDepthAgreementSerial(rays, depth, pose, otherDepth, referenceDepth, threshold, flag, camera, out);
}

} // namespace

int sampleDepthBilinear(const SubImage<unsigned short>& depth, float x, float y)
{
    if (!(x >= 0.0f) || !(y >= 0.0f))
        return 0;
    const int w = depth.size().x, h = depth.size().y;
    if (x > static_cast<float>(w) - 1.001f || y > static_cast<float>(h) - 1.001f)
        return 0;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (ix > w - 2 || iy > h - 2)
        return 0;
    const unsigned short* top = rowOf(depth, iy) + ix;
    const unsigned short* bottom = rowOf(depth, iy + 1) + ix;
    const unsigned short a = top[0], b = top[1], c = bottom[0], e = bottom[1];
    const int valid = (a != 0) + (b != 0) + (c != 0) + (e != 0);
    if (valid == 4) {
        const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
        const float value = (a * (1.0f - fx) + b * fx) * (1.0f - fy) + (c * (1.0f - fx) + e * fx) * fy;
        return static_cast<int>(value + 0.5f);
    }
    if (valid == 0)
        return 0;
    const ImageRef nearest(kernels::roundHalfAway(x), kernels::roundHalfAway(y));
    if (nearest.x < w && nearest.y < h && depth[nearest] != 0)
        return depth[nearest];
    for (unsigned short v : {a, b, c, e})
        if (v != 0)
            return v;
    return 0;
}

void computeWarpJacobian(const SubImage<Coords>& coords, SubImage<Jacobian>& jacobian, ImageRef fullSize,
                         ImageRef offset)
{
    const int w = minOf(coords.size().x, jacobian.size().x);
    const int h = minOf(coords.size().y, jacobian.size().y);
    const int rows = h - std::max(0, offset.y + h - fullSize.y + 1);
    for (int y = 0; y < h; ++y) {
        Jacobian* j = rowOf(jacobian, y);
        if (y >= rows) {
            for (int x = 0; x < w; ++x)
                j[x] = kNoDifference;
            continue;
        }
        const Coords* c = rowOf(coords, y);
        const Coords* below = c + coords.stride();
        for (int x = 0; x + 1 < w; ++x)
            j[x] = TooN::makeVector(c[x + 1][0] - c[x][0], c[x + 1][1] - c[x][1], below[x][0] - c[x][0],
                                    below[x][1] - c[x][1]);
        if (w > 0)
            j[w - 1] = kNoDifference;
    }
}

void markWarpFoldOver(const SubImage<Coords>& coords, SubImage<Jacobian>& jacobian, SubImage<FlagPixel>& mask,
                      unsigned char key, ImageRef fullSize, int& foldCount, ImageRef offset, unsigned char nParts,
                      ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return markFoldOverSerial(coords, jacobian, mask, key, fullSize, foldCount, offset, 1, nullptr);
    KERNEL_REQUIRE_SAME_SIZE(coords.size(), mask.size(), "Fold-over test with coordinates of another size",
                             warp_validity_lines::kFoldOverSizes);
    KERNEL_REQUIRE_SAME_SIZE(jacobian.size(), mask.size(), "Fold-over test with a Jacobian image of another size",
                             warp_validity_lines::kFoldOverSizes);
    const int n = clampedParts(nParts);
    int partial[warp_validity_lines::kMaxParts] = {};
    frame::runInStripes(&markFoldOverSerial, n, *pool, frame::cut(coords), frame::cut(jacobian), frame::cut(mask),
                        key, fullSize, frame::perStripe([&partial](int k) -> int& { return partial[k]; }),
                        frame::stripeOffset(ImageRef(0, 0)), frame::onePart, static_cast<ThreadPool*>(nullptr));
    int total = 0;
    for (int k = 0; k < n; ++k)
        total += partial[k];
    foldCount = total;
}

void rejectInconsistentDepth(const SubImage<TooN::Vector<3, float>>& points, const SubImage<unsigned short>& depth,
                             const SubImage<unsigned short>& otherDepth, const BasicCamera& otherCamera,
                             const TooN::SIM3<double>& pose, SubImage<FlagPixel>& mask, int behindLimit,
                             int frontLimit, unsigned char key, unsigned char nParts, ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return rejectInconsistentSerial(points, depth, otherDepth, otherCamera, pose, mask, behindLimit,
                                        frontLimit, key);
    KERNEL_REQUIRE_SAME_SIZE(points.size(), depth.size(), "Depth cross-check with points of another size",
                             warp_validity_lines::kInconsistentDepthSizes);
    KERNEL_REQUIRE_SAME_SIZE(points.size(), mask.size(), "Depth cross-check with a mask of another size",
                             warp_validity_lines::kInconsistentDepthSizes);
    frame::runInStripes(&rejectInconsistentStripe, clampedParts(nParts), *pool, frame::cut(points),
                        frame::cut(depth), otherDepth, otherCamera, pose, frame::cut(mask), behindLimit, frontLimit,
                        key, frame::onePart, static_cast<ThreadPool*>(nullptr));
}

void markDepthAgreement(const SubImage<Coords>& rays, const SubImage<unsigned short>& depth,
                        const TooN::SIM3<double>& pose, const BasicImage<unsigned short>& otherDepth,
                        int referenceDepth, float threshold, unsigned char flag, const BasicCamera& camera,
                        SubImage<unsigned char>& out, unsigned char nParts, ThreadPool* pool)
{
    if (!runsInParallel(nParts, pool))
        return markDepthAgreementSerial(rays, depth, pose, otherDepth, referenceDepth, threshold, flag, camera,
                                        out);
    KERNEL_REQUIRE_SAME_SIZE(rays.size(), depth.size(), "Depth agreement with rays of another size",
                             warp_validity_lines::kDepthAgreementSizes);
    frame::runInStripes(&markDepthAgreementStripe, nParts, *pool, frame::cut(rays), frame::cut(depth), pose,
                        otherDepth, referenceDepth, threshold, flag, camera, frame::cut(out), frame::onePart,
                        static_cast<ThreadPool*>(nullptr));
}

} // namespace CVD
