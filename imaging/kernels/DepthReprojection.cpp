/*
 * Measures how far the pixels of a depth image move in the image plane when their 3D points go
 * through a similarity pose. Each nonzero depth is lifted along its ray at z = 1, moved, projected
 * at the same pyramid level and compared with a reference position. The rays come from the helper
 * or from a scratch map that lives only for the call.
 */
#include "imaging/kernels/DepthReprojection.h"

#include <algorithm>
#include <cmath>

#include "imaging/ImageRows.h"
#include "imaging/ManagedImage.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"

namespace CVD {

float depthReprojectionError(const SubImage<unsigned short>& depth, BasicCameraHelper& helper,
                             const TooN::SIM3<double>& pose, int level, BufferAllocator* allocator,
                             const BasicCamera* camera, float* failedFraction)
{
    using Vec2f = TooN::Vector<2, float>;
    const BasicCamera& C = camera != nullptr ? *camera : *helper.camera;
    // Owns the rays when they are computed here; map is only a view of it, so it has to outlive
    // the loop.
    ManagedImage<Vec2f> scratch(allocator);
    SubImage<Vec2f> map;
    if (helper.hasLevelMap(0)) {
        map = helper.unprojectionMap(level);
    } else {
        scratch = ManagedImage<Vec2f>(ImageRef(C.size.x >> level, C.size.y >> level), allocator);
        helper.fillLevelNormalisedCoordinates(level, scratch);
        map = scratch;
    }
    const auto w = static_cast<double>(depth.size().x), h = static_cast<double>(depth.size().y);
    const auto diagonal = static_cast<float>(std::sqrt(w * w + h * h));
    // Scale multiplies the rotation only, so a point moves as s R p + t: with s = 2, R the
    // identity and t = (0, 0, 5), depth 100 on the optical axis becomes 205.
    const TooN::Matrix<3, 3, double> sR = pose.get_scale() * pose.get_rotation().get_matrix();
    const TooN::Vector<3, double>& t = pose.get_translation();
    int valid = 0, projected = 0, failed = 0;
    double sum = 0.0;
    // A depth image larger than the map is walked only where the map has rays.
    const int width = std::min(depth.size().x, map.size().x), height = std::min(depth.size().y, map.size().y);
    for (int y = 0; y < height; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Vec2f* rays = rowOf(map, y);
        for (int x = 0; x < width; ++x) {
            if (d[x] == 0)
                continue;
            ++valid;
            const Vec2f ray = rays[x];
            const Vec2f reference = camera != nullptr ? C.projectAtLevel(ray, level)
                                                      : TooN::makeVector(static_cast<float>(x), static_cast<float>(y));
            const double z = d[x];
            const TooN::Vector<3, double> P = sR * TooN::makeVector(z * ray[0], z * ray[1], z) + t;
            const auto Z = static_cast<float>(P[2]);
            // Testing before the division keeps out zero and also points behind the camera, which
            // would otherwise project to plausible pixels.
            if (Z < 1.0f) {
                ++failed;
                continue;
            }
            const Vec2f q = C.projectAtLevel(
                TooN::makeVector(static_cast<float>(P[0]) / Z, static_cast<float>(P[1]) / Z), level);
            const Vec2f diff = q - reference;
            const float e = std::sqrt(diff * diff);
            ++projected;
            // Pixels rejected for Z never get here, so a pixel fails at most once and
            // failedFraction stays between 0 and 1.
            if (e > diagonal)
                ++failed;
            sum += e;
        }
    }
    if (failedFraction != nullptr)
        *failedFraction = valid == 0 ? 1.0f : static_cast<float>(failed) / static_cast<float>(valid);
    return projected == 0 ? -1.0f : static_cast<float>(sum / projected);
}

} // namespace CVD
