#pragma once

#include <cmath>
#include <random>

#include <TooN/TooN.h>

#include "measure/primitives/PrimitiveSamples.h"

// Samples on ideal planes and cylinders, with optional noise along the
// normal, for the fits and estimates.
namespace primitive_samples {

using Vec3 = TooN::Vector<3, double>;

// Two unit vectors across the direction d, completing a right-handed basis.
inline void basisAcross(const Vec3& d, Vec3& first, Vec3& second)
{
    const Vec3 helper = std::abs(d[0]) < 0.9 ? TooN::makeVector(1.0, 0.0, 0.0) : TooN::makeVector(0.0, 1.0, 0.0);
    first = TooN::unit(helper ^ d);
    second = d ^ first;
}

// n samples spread over a square of side `extent` centred on `centre`.
inline PrimitiveDetection::SampleList planeSamples(const Vec3& centre, const Vec3& normal, double extent, int n,
                                                   double noise, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> across(-extent / 2, extent / 2);
    std::uniform_real_distribution<double> off(-noise, noise);
    Vec3 e1, e2;
    basisAcross(normal, e1, e2);
    PrimitiveDetection::SampleList samples;
    for (int i = 0; i < n; ++i)
        samples.push_back({centre + across(engine) * e1 + across(engine) * e2 + off(engine) * normal, normal, 1.0});
    return samples;
}

// n samples on the cylinder between the angles and heights given; normals
// point away from the axis, or towards it for the inside of a pipe.
inline PrimitiveDetection::SampleList cylinderSamples(const Vec3& axisPoint, const Vec3& axis, double radius,
                                                      double fromAngle, double toAngle, double height, int n,
                                                      bool inside, double noise, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> angle(fromAngle, toAngle);
    std::uniform_real_distribution<double> along(-height / 2, height / 2);
    std::uniform_real_distribution<double> off(-noise, noise);
    Vec3 e1, e2;
    basisAcross(axis, e1, e2);
    PrimitiveDetection::SampleList samples;
    for (int i = 0; i < n; ++i) {
        const double t = angle(engine);
        const Vec3 radial = std::cos(t) * e1 + std::sin(t) * e2;
        const Vec3 point = axisPoint + along(engine) * axis + (radius + off(engine)) * radial;
        samples.push_back({point, inside ? Vec3(-radial) : radial, 1.0});
    }
    return samples;
}

inline double angleBetweenDegrees(const Vec3& a, const Vec3& b)
{
    const double c = std::abs(TooN::unit(a) * TooN::unit(b));
    return std::acos(std::min(1.0, c)) * 180.0 / M_PI;
}

// Distance of a point from the line through p along unit a.
inline double distanceFromLine(const Vec3& point, const Vec3& p, const Vec3& a)
{
    const Vec3 q = point - p;
    const Vec3 radial = q - a * (q * a);
    return std::sqrt(radial * radial);
}

} // namespace primitive_samples
