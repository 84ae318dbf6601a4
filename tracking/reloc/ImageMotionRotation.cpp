/*
 * Finds the camera rotation that best explains a 2D motion of a pyramid level. Thirteen points
 * spread over the level are moved by the motion, and each point is turned into a unit ray before
 * and after. Three least-squares steps then fit the rotation that carries the first rays onto the
 * second, leaving out pairs with a point outside the image.
 */
#include "tracking/reloc/ImageMotionRotation.h"

#include <TooN/Cholesky.h>
#include <TooN/so3.h>

#include <array>
#include <cmath>

#include "sensors/BasicCamera.h"

namespace {

using Vec3 = TooN::Vector<3, double>;

// The ray through a point given in level pixels relative to the level centre,
// or (0, 0, -1) when its level-0 position lies outside the camera image.
Vec3 sampleRay(float px, float py, int level, CVD::ImageRef levelSize, const BasicCamera& camera)
{
    const float scale = static_cast<float>(1 << level);
    // Pixel centres lie at whole numbers, hence the half-pixel shifts: at level 2, with a width of
    // 160, the centre point maps to (80 + 0.5) * 4 - 0.5 = 321.5.
    const float u = (static_cast<float>(levelSize.x / 2) + px + 0.5f) * scale - 0.5f;
    const float v = (static_cast<float>(levelSize.y / 2) + py + 0.5f) * scale - 0.5f;
    const float maxU = static_cast<float>(camera.size.x) - 1.001f;
    const float maxV = static_cast<float>(camera.size.y) - 1.001f;
    // Written as a negation so that NaN coordinates are refused too. A valid ray has a positive z,
    // so -1 is a clear mark.
    if (!(u >= 0.0f && u <= maxU && v >= 0.0f && v <= maxV))
        return TooN::makeVector(0.0, 0.0, -1.0);
    const TooN::Vector<2, float> xy = camera.unproject(TooN::makeVector(u, v));
    Vec3 ray = TooN::makeVector(static_cast<double>(xy[0]), static_cast<double>(xy[1]), 1.0);
    return ray / TooN::norm(ray);
}

} // namespace

TooN::Matrix<3, 3, double> rotationFromImageMotion(const TooN::SE2<float>& motion, int level,
                                                   CVD::ImageRef levelSize, const BasicCamera& camera)
{
    const int hw = levelSize.x / 2;
    const int hh = levelSize.y / 2;
    const int qw = levelSize.x / 4;
    const int qh = levelSize.y / 4;
    std::array<TooN::Vector<2, float>, 13> points;
    int n = 0;
    // Nine grid points plus the four quarter points below fill the array exactly; its size and the
    // loops over 13 must change together.
    for (int sy : {-hh, 0, hh})
        for (int sx : {-hw, 0, hw})
            points[n++] = TooN::makeVector(static_cast<float>(sx), static_cast<float>(sy));
    points[n++] = TooN::makeVector(static_cast<float>(-qw), static_cast<float>(-qh));
    points[n++] = TooN::makeVector(static_cast<float>(qw), static_cast<float>(-qh));
    points[n++] = TooN::makeVector(static_cast<float>(-qw), static_cast<float>(qh));
    points[n++] = TooN::makeVector(static_cast<float>(qw), static_cast<float>(qh));

    std::array<Vec3, 13> from;
    std::array<Vec3, 13> to;
    for (int i = 0; i < 13; ++i) {
        const TooN::Vector<2, float> moved = motion * points[i];
        from[i] = sampleRay(points[i][0], points[i][1], level, levelSize, camera);
        to[i] = sampleRay(moved[0], moved[1], level, levelSize, camera);
    }

    TooN::SO3<double> rotation;
    for (int iteration = 0; iteration < 3; ++iteration) {
        TooN::Matrix<3, 3, double> normal = TooN::Zeros;
        Vec3 rhs = TooN::Zeros;
        int used = 0;
        for (int i = 0; i < 13; ++i) {
            if (from[i][2] < 0.0 || to[i][2] < 0.0)
                continue;
            const Vec3 a = rotation * from[i];
            const Vec3 e = to[i] - a;
            // Normal equations for a small turn omega, which moves a by omega x a; the operator ^
            // in the next line is the cross product.
            normal += (a * a) * TooN::Identity - a.as_col() * a.as_row();
            rhs += a ^ e;
            ++used;
        }
        // Fewer than two rays leave a direction unobserved; keep what we have.
        if (used < 2)
            break;
        TooN::Cholesky<3, double> cholesky(normal);
        const Vec3 omega = cholesky.backsub(rhs);
        if (!std::isfinite(omega[0]) || !std::isfinite(omega[1]) || !std::isfinite(omega[2]))
            break;
        // Multiplied from the left, because omega was solved for rays that the current rotation
        // had already turned.
        rotation = TooN::SO3<double>::exp(omega) * rotation;
    }
    return rotation.get_matrix();
}
