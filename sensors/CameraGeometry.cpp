#include "sensors/CameraGeometry.h"

#include <TooN/Cholesky.h>
#include <TooN/helpers.h>

#include <cmath>
#include <cstdlib>

#include "sensors/BasicCamera.h"
#include "sensors/LinearCamera.h"

namespace {

// Field of view of the placeholder camera that a linear approximation starts
// from before its parameters are set.
constexpr float kApproximationFieldOfView = 50.0f;

} // namespace

int pyramidLevelForSize(CVD::ImageRef size, CVD::ImageRef wanted, int* difference)
{
    const int wantedArea = wanted.x * wanted.y;
    int bestLevel = 0;
    int bestDifference = 0;
    for (int level = 0; level < 10; ++level) {
        const int d = std::abs((size.y >> level) * (size.x >> level) - wantedArea);
        if (level == 0 || d < bestDifference) {
            bestLevel = level;
            bestDifference = d;
        }
    }
    if (difference != nullptr)
        *difference = bestDifference;
    return bestLevel;
}

unsigned closestPyramidLevel(CVD::ImageRef wanted, CVD::ImageRef size)
{
    if (size.x * size.y <= 0)
        return 0;
    const int wantedArea = wanted.x * wanted.y;
    unsigned bestLevel = 0;
    int bestDifference = 999999999;
    for (unsigned level = 0; level < 31; ++level) {
        const int area = (size.x >> level) * (size.y >> level);
        if (area <= 0)
            break;
        const int d = std::abs(area - wantedArea);
        if (d < bestDifference) {
            bestLevel = level;
            bestDifference = d;
        }
    }
    return bestLevel;
}

TooN::Matrix<3, 3, double> makeIntrinsicMatrix(const TooN::Vector<4, float>& intrinsics)
{
    return TooN::Data(intrinsics[0], 0.0, intrinsics[2], 0.0, intrinsics[1], intrinsics[3], 0.0, 0.0, 1.0);
}

void BasicCamera::makeLinearApproximation(LinearCamera& out) const
{
    const CameraIntrinsics& own = levelIntrinsics[0];
    if (modelType() == 0) {
        out.setFromFieldOfView(kApproximationFieldOfView, size);
        out.setParameters({own.fx, own.fy, own.cx, own.cy});
        return;
    }
    // Least squares over the corners and the centre: fx x_k + cx = u_k and
    // fy y_k + cy = v_k, unknowns (fx, fy, cx, cy).
    const float w = static_cast<float>(size.x);
    const float h = static_cast<float>(size.y);
    const Vec2f pixels[5] = {TooN::makeVector(0.0f, 0.0f), TooN::makeVector(w, 0.0f), TooN::makeVector(w, h),
                             TooN::makeVector(0.0f, h),
                             TooN::makeVector(static_cast<float>(size.x >> 1), static_cast<float>(size.y >> 1))};
    TooN::Matrix<4, 4, double> normal = TooN::Zeros;
    TooN::Vector<4, double> rhs = TooN::Zeros;
    for (const Vec2f& pixel : pixels) {
        const Vec2f n = unprojectAccurate(pixel);
        const TooN::Vector<4, double> rowU = TooN::makeVector<double>(n[0], 0.0, 1.0, 0.0);
        const TooN::Vector<4, double> rowV = TooN::makeVector<double>(0.0, n[1], 0.0, 1.0);
        normal += rowU.as_col() * rowU.as_row() + rowV.as_col() * rowV.as_row();
        rhs += rowU * static_cast<double>(pixel[0]) + rowV * static_cast<double>(pixel[1]);
    }
    const TooN::Vector<4, double> fitted = TooN::Cholesky<4, double>(normal).backsub(rhs);
    out.setFromFieldOfView(kApproximationFieldOfView, size);
    out.setParameters({static_cast<float>(fitted[0]), static_cast<float>(fitted[1]), static_cast<float>(fitted[2]),
                       static_cast<float>(fitted[3])});
}

FrustumParameters BasicCamera::frustumParameters(CVD::ImageRef viewSize, double nearPlane, double farPlane,
                                                 double aspect) const
{
    CVD::ImageRef a(0, 0);
    CVD::ImageRef b = viewSize;
    if (aspect > 0.0) {
        // Widen or narrow the frustum symmetrically to the wanted aspect.
        const int wantedWidth = static_cast<int>(static_cast<double>(static_cast<float>(viewSize.y)) * aspect + 0.5);
        const int d = wantedWidth - viewSize.x;
        a.x = -(d / 2);
        b.x = viewSize.x + d / 2;
    }
    const Vec2f na = unprojectPixel(a);
    const Vec2f nb = unprojectPixel(b);
    FrustumParameters result;
    result.left = na[0] * nearPlane;
    result.right = nb[0] * nearPlane;
    // Image y points down, the frustum's y up.
    result.bottom = -nb[1] * nearPlane;
    result.top = -na[1] * nearPlane;
    result.nearPlane = nearPlane;
    result.farPlane = farPlane;
    return result;
}

std::array<BasicCamera::Vec3f, 4> BasicCamera::cornerRays() const
{
    const CVD::ImageRef corners[4] = {CVD::ImageRef(0, 0), CVD::ImageRef(size.x, 0), size, CVD::ImageRef(0, size.y)};
    std::array<Vec3f, 4> rays;
    for (int i = 0; i < 4; ++i) {
        const Vec2f n = unprojectPixel(corners[i]);
        rays[static_cast<std::size_t>(i)] = TooN::makeVector(n[0], n[1], 1.0f);
    }
    return rays;
}

std::array<BasicCamera::Vec3f, 4> BasicCamera::frustumSidePlanes() const
{
    const std::array<Vec3f, 4> r = cornerRays();
    const Vec3f& topLeft = r[0];
    const Vec3f& topRight = r[1];
    const Vec3f& bottomRight = r[2];
    const Vec3f& bottomLeft = r[3];
    return {TooN::unit(topLeft ^ bottomLeft), TooN::unit(topRight ^ topLeft), TooN::unit(bottomRight ^ topRight),
            TooN::unit(bottomLeft ^ bottomRight)};
}

bool posesNearlyEqual(const Aff3<double>& a, const Aff3<double>& b, double rotationTolerance,
                      double translationTolerance)
{
    double rotationDifference = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            rotationDifference += std::abs(a.rotation(r, c) - b.rotation(r, c));
    const double distance = TooN::norm(a.translation - b.translation);
    // Written so that a NaN anywhere never counts as equal.
    return rotationDifference <= rotationTolerance && distance <= translationTolerance;
}

bool isIdentityPose(const Aff3<double>& pose)
{
    return posesNearlyEqual(pose, Aff3<double>(), 1e-4, 0.001);
}
