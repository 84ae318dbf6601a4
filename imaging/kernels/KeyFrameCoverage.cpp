/*
 * Measures how much of one view is hit by another view's depth pixels, through two separate
 * chains. The first works image by image: transformDepthToPoints fills a point buffer, the camera
 * projects it in place, and markFrontFacingProjections reads u, v and z back from it;
 * keyFrameOverlapFraction runs the three in that order. The second, coverage, takes each pixel
 * through all steps in one loop, needs no point buffer and serves both projectDepthCoverage
 * functions. Both chains clear the caller's mask first and take their result from countMarked, so
 * a target pixel hit several times counts once.
 */
#include "imaging/kernels/KeyFrameCoverage.h"

#include <algorithm>
#include <cmath>

#include "imaging/ImageRows.h"
#include "imaging/kernels/KernelChecks.h"
#include "imaging/kernels/PoseFloat.h"
#include "sensors/BasicCamera.h"

namespace CVD {

namespace {

using kernels::detail::minOf;

// Counts the value 1 alone; both chains write nothing else into the cleared mask.
unsigned countMarked(const SubImage<unsigned char>& mask)
{
    unsigned marked = 0;
    for (int y = 0; y < mask.size().y; ++y) {
        const unsigned char* m = rowOf(mask, y);
        for (int x = 0; x < mask.size().x; ++x)
            marked += m[x] == 1;
    }
    return marked;
}

float coverage(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
               const SubImage<TooN::Vector<3, signed char>>* normals, const TooN::SIM3<double>& pose,
               unsigned char level, const BasicCamera& camera, float maxError, SubImage<unsigned char>& mask,
               float* hitShareOfPixels, float* hitShareOfValid, float maxDepth,
               const SubImage<unsigned short>* targetDepth)
{
    const TooN::Vector<2, float> f = camera.focalLength();
    const TooN::Vector<2, float> c = camera.principalPoint();
    const TooN::Vector<5, float> k = camera.distortionCoefficients();
    const float radiusLimit = static_cast<float>(camera.maxRadiusSquared);
    // Model 2 applies when k[3] or k[4] matters, 1 when just k[0] to k[2] do, 0 when none does.
    // Sums of magnitudes up to 1e-5 count as zero.
    const int kind = std::fabs(k[3]) + std::fabs(k[4]) > 1e-5f                    ? 2
                     : std::fabs(k[0]) + std::fabs(k[1]) + std::fabs(k[2]) > 1e-5f ? 1
                                                                                    : 0;
    // The loop yields a = 0.5 w - 0.5, the shift that keeps pixel centres on integers as the image
    // shrinks. Level 2 gives -0.375, so a principal point of 320 lands at 0.25 * 320 - 0.375 =
    // 79.625.
    float a = 0.0f;
    for (int i = 0; i < level; ++i)
        a = a * 0.5f - 0.25f;
    const float w = 1.0f / static_cast<float>(1 << level);
    const float ox = w * c[0] + a, oy = w * c[1] + a;

    mask.zero();
    // Together with the lower limit of -0.49 these keep the rounded position inside the mask: with
    // 160 columns u stays below 159.41, so int(u + 0.5) is at most 159.
    const float maxU = static_cast<float>(mask.size().x) - 0.59f, maxV = static_cast<float>(mask.size().y) - 0.59f;
    const kernels::PoseFloat m(pose);
    int width = minOf(map.size().x, depth.size().x), height = minOf(map.size().y, depth.size().y);
    if (normals != nullptr) {
        width = minOf(width, normals->size().x);
        height = minOf(height, normals->size().y);
    }
    // valid counts overlap pixels with depth before any other test, hits those that pass all
    // tests. Several hits may share one target pixel, so hits can exceed the marked count. Without
    // a valid pixel the divisor becomes 1 and that share is 0.
    int valid = 0, hits = 0;
    for (int y = 0; y < height; ++y) {
        const CoverageRay* ray = rowOf(map, y);
        const unsigned short* d = rowOf(depth, y);
        for (int x = 0; x < width; ++x) {
            if (d[x] == 0)
                continue;
            ++valid;
            const float z = d[x];
            const TooN::Vector<3, float> P = m.apply(ray[x][0] * z, ray[x][1] * z, z);
            // The negated form also drops a NaN depth, and it keeps P[2] clear of zero for the
            // division below.
            if (!(P[2] > 1e-5f && P[2] <= maxDepth))
                continue;
            if (normals != nullptr) {
                const TooN::Vector<3, signed char>& n = (*normals)[ImageRef(x, y)];
                const TooN::Vector<3, float> nr =
                    m.scaled * TooN::makeVector(n[0] / 128.0f, n[1] / 128.0f, n[2] / 128.0f);
                // Just the sign matters, so the normal's length and a positive scale in the pose
                // have no influence. A zero normal gives 0 and is kept.
                if (nr * P < 0.0f)
                    continue;
            }
            const float iz = 1.0f / P[2];
            float xn = P[0] * iz, yn = P[1] * iz;
            const float r2 = xn * xn + yn * yn;
            // The limit is on the undistorted radius; far outside, the polynomial can bend points
            // back into the image.
            if (r2 > radiusLimit)
                continue;
            const float rho = 1.0f + k[0] * r2 + k[1] * r2 * r2 + k[2] * r2 * r2 * r2;
            if (kind == 1) {
                xn *= rho;
                yn *= rho;
            } else if (kind == 2) {
                // Both results need the undistorted xn and yn, hence the temporaries: overwriting
                // xn first would spoil yd.
                const float xd = rho * xn + 2.0f * k[3] * xn * yn + k[4] * (r2 + 2.0f * xn * xn);
                const float yd = rho * yn + k[3] * (r2 + 2.0f * yn * yn) + 2.0f * k[4] * xn * yn;
                xn = xd;
                yn = yd;
            }
            const float u = w * f[0] * xn + ox, v = w * f[1] * yn + oy;
            if (!(u > -0.49f && u < maxU && v > -0.49f && v < maxV))
                continue;
            const ImageRef at(static_cast<int>(u + 0.5f), static_cast<int>(v + 0.5f));
            if (targetDepth != nullptr) {
                // zt is a divisor only from 100 upwards, so a hole of 0 never divides. P[2] = 1020
                // against zt = 1000 scores 20 * 510 / 1000 = 10.2. As scores stop at 255, a
                // maxError of 255 or more passes every pixel. The lookup uses the mask position,
                // so targetDepth must cover the mask.
                const float zt = (*targetDepth)[at];
                const float score = zt >= 100.0f ? std::min(std::fabs(P[2] - zt) * 510.0f / zt, 255.0f) : 255.0f;
                if (score > maxError)
                    continue;
            }
            mask[at] = 1;
            ++hits;
        }
    }
    *hitShareOfPixels = static_cast<float>(hits) / static_cast<float>(width * height);
    *hitShareOfValid = static_cast<float>(hits) / static_cast<float>(std::max(valid, 1));
    return static_cast<float>(countMarked(mask)) / static_cast<float>(mask.size().x * mask.size().y);
}

} // namespace

// A pixel without depth becomes the bare translation, so readers must consult depth to recognise
// it. Points outside the overlap keep their old content.
void transformDepthToPoints(const TooN::SIM3<double>& pose, const SubImage<CoverageRay>& map,
                            const SubImage<unsigned short>& depth, SubImage<CoveragePoint>& points)
{
    const kernels::PoseFloat m(pose);
    const int w = minOf(minOf(map.size().x, depth.size().x), points.size().x);
    const int h = minOf(minOf(map.size().y, depth.size().y), points.size().y);
    for (int y = 0; y < h; ++y) {
        const CoverageRay* ray = rowOf(map, y);
        const unsigned short* d = rowOf(depth, y);
        CoveragePoint* p = rowOf(points, y);
        for (int x = 0; x < w; ++x) {
            const float z = d[x];
            p[x] = m.apply(ray[x][0] * z, ray[x][1] * z, z);
        }
    }
}

unsigned markFrontFacingProjections(const SubImage<CoveragePoint>& projected, const SubImage<unsigned short>& depth,
                                    const SubImage<TooN::Vector<2, unsigned char>>* exclude,
                                    SubImage<unsigned char>& mask)
{
    mask.zero();
    const float g = static_cast<float>(mask.size().x) - 0.5f, h = static_cast<float>(mask.size().y) - 0.5f;
    const int w = minOf(projected.size().x, depth.size().x), rows = minOf(projected.size().y, depth.size().y);
    for (int y = 0; y + 1 < rows; ++y) {
        const CoveragePoint* row = rowOf(projected, y);
        // The step down uses the stride, not the width, as rows may be padded. It is also why the
        // loop stops one row early.
        const CoveragePoint* below = row + projected.stride();
        for (int x = 0; x + 1 < w; ++x) {
            const float u = row[x][0], v = row[x][1], z = row[x][2];
            if (depth[ImageRef(x, y)] == 0 || !(z > 0.0f) || !(u > -0.5f) || !(v > -0.5f) || !(u < g) || !(v < h))
                continue;
            const float ur = row[x + 1][0], vr = row[x + 1][1], ud = below[x][0], vd = below[x][1];
            // Cross product of the steps to the right and lower neighbours. Steps (1, 0) and (0,
            // 1) give 1 * 1 - 0 * 0 = 1; if the right neighbour lands on the left, (-1, 0), the
            // area is -1 and the pixel is skipped.
            const float area = (vd - v) * (ur - u) - (ud - u) * (vr - v);
            if (!(area > 0.0f) || !std::isfinite(area))
                continue;
            const ImageRef at(static_cast<int>(u + 0.5f), static_cast<int>(v + 0.5f));
            if (exclude != nullptr && (*exclude)[at][1] != 0)
                continue;
            mask[at] = 1;
        }
    }
    return countMarked(mask);
}

// points is working memory and holds projected positions on return. Marking is bounded by points
// and depth, not by map, so map must cover their overlap or old points are read. The denominator
// is used as given and must not be zero.
float keyFrameOverlapFraction(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                              const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                              float denominator, const SubImage<TooN::Vector<2, unsigned char>>* exclude,
                              SubImage<unsigned char>& mask, SubImage<CoveragePoint>& points)
{
    transformDepthToPoints(pose, map, depth, points);
    camera.projectPointImage(level, points, points, nullptr);
    return static_cast<float>(markFrontFacingProjections(points, depth, exclude, mask)) / denominator;
}

// Both share pointers are written unconditionally, so neither may be null. Without targetDepth,
// maxError has no effect.
float projectDepthCoverage(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                           const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                           float maxError, SubImage<unsigned char>& mask, float* hitShareOfPixels,
                           float* hitShareOfValid, float maxDepth, const SubImage<unsigned short>* targetDepth)
{
    return coverage(map, depth, nullptr, pose, level, camera, maxError, mask, hitShareOfPixels, hitShareOfValid,
                    maxDepth, targetDepth);
}

// The normal image also bounds the overlap, so a smaller one reduces the pixel count behind
// hitShareOfPixels.
float projectDepthCoverageWithNormals(const SubImage<CoverageRay>& map, const SubImage<unsigned short>& depth,
                                      const SubImage<TooN::Vector<3, signed char>>& normals,
                                      const TooN::SIM3<double>& pose, unsigned char level, const BasicCamera& camera,
                                      float maxError, SubImage<unsigned char>& mask, float* hitShareOfPixels,
                                      float* hitShareOfValid, float maxDepth,
                                      const SubImage<unsigned short>* targetDepth)
{
    return coverage(map, depth, &normals, pose, level, camera, maxError, mask, hitShareOfPixels, hitShareOfValid,
                    maxDepth, targetDepth);
}

} // namespace CVD
