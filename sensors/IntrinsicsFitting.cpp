#include "sensors/IntrinsicsFitting.h"

#include <TooN/Cholesky.h>
#include <TooN/gaussian_elimination.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "core/InternalError.h"
#include "sensors/CameraDistortionModel.h"
#include "sensors/CameraGeometry.h"

namespace {

using Vec2f = TooN::Vector<2, float>;

constexpr int kParameterCounts[3] = {4, 7, 9};
// Forward-difference step of the fit's Jacobian, in parameter units.
constexpr double kJacobianStep = 0.1;
// Size the intrinsics fit works at.
constexpr CVD::ImageRef kFitReferenceSize(640, 480);
constexpr int kFitTargetWidth = 160;

bool negligibleDistortion(const CameraIntrinsics& q)
{
    return std::fabs(q.k1) + std::fabs(q.k2) + std::fabs(q.k3) <= 1e-5f && std::fabs(q.p1) + std::fabs(q.p2) <= 1e-5f;
}

struct ImagePoint {
    double u;
    double v;
    double x;
    double y;
};

// Pixel positions with the undistorted normalised coordinates the record's
// lens model gives them.
template <std::size_t N>
std::array<ImagePoint, N> undistortPixels(const CameraIntrinsics& q, const std::array<CVD::ImageRef, N>& pixels)
{
    const std::unique_ptr<CameraDistortionModel> model = createCameraDistortionModel(q);
    std::array<ImagePoint, N> points;
    for (std::size_t k = 0; k < N; ++k) {
        const float u = static_cast<float>(pixels[k].x);
        const float v = static_cast<float>(pixels[k].y);
        float x;
        float y;
        model->undistort((u - q.cx) / q.fx, (v - q.cy) / q.fy, x, y);
        points[k] = {u, v, x, y};
    }
    return points;
}

std::array<CVD::ImageRef, 4> outerCorners(CVD::ImageRef size)
{
    return {CVD::ImageRef(0, 0), CVD::ImageRef(size.x, 0), size, CVD::ImageRef(0, size.y)};
}

// Normal equations of u_k = fx x_k + cx, v_k = fy y_k + cy around the
// parameters (fx, fy, cx, cy), solved for the increment by LU decomposition.
template <std::size_t N>
TooN::Vector<4, double> linearIncrement(const std::array<ImagePoint, N>& points, const TooN::Vector<4, double>& p)
{
    TooN::Matrix<4, 4, double> normal = TooN::Zeros;
    TooN::Vector<4, double> rhs = TooN::Zeros;
    for (const ImagePoint& point : points) {
        const TooN::Vector<4, double> rowU = TooN::makeVector(point.x, 0.0, 1.0, 0.0);
        const TooN::Vector<4, double> rowV = TooN::makeVector(0.0, point.y, 0.0, 1.0);
        normal += rowU.as_col() * rowU.as_row() + rowV.as_col() * rowV.as_row();
        rhs += rowU * (point.u - (p[0] * point.x + p[2])) + rowV * (point.v - (p[1] * point.y + p[3]));
    }
    return TooN::gaussian_elimination(normal, rhs);
}

TooN::Vector<4, float> toFloat(const TooN::Vector<4, double>& p)
{
    return TooN::makeVector(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                            static_cast<float>(p[3]));
}

// P of the map reduction: the power of two nearest to value in the sense of
// its leading two bits (values of at least 1 in every use).
unsigned roundToPowerOfTwo(float value)
{
    if (value >= 0.5f && value < 1.5f)
        return 1;
    if (value >= 1.5f && value < 3.0f)
        return 2;
    const long long rounded = static_cast<long long>(value + 0.5f);
    if (rounded <= 0)
        return 0;
    const unsigned m = static_cast<unsigned>(std::min<long long>(rounded, 1LL << 30));
    const int top = std::bit_width(m) - 1;
    if (top == 0)
        return 1;
    return (m >> (top - 1)) & 1u ? 1u << (top + 1) : 1u << top;
}

// How many times a map of mapWidth pixels is halved towards targetWidth (0 or
// negative: not at all).
int reductionLevels(int mapWidth, int targetWidth)
{
    if (mapWidth == targetWidth)
        return 0;
    const float ratio = static_cast<float>(mapWidth) / static_cast<float>(targetWidth);
    if (ratio >= 1.0f)
        return std::bit_width(roundToPowerOfTwo(ratio)) - 1;
    return 1 - std::bit_width(roundToPowerOfTwo(1.0f / ratio));
}

CVD::Image<Vec2f> halfSample(const CVD::SubImage<Vec2f>& source)
{
    const CVD::ImageRef half(source.size().x / 2, source.size().y / 2);
    CVD::Image<Vec2f> result(half);
    for (int y = 0; y < half.y; ++y)
        for (int x = 0; x < half.x; ++x)
            result[CVD::ImageRef(x, y)] =
                (source[CVD::ImageRef(2 * x, 2 * y)] + source[CVD::ImageRef(2 * x + 1, 2 * y)] +
                 source[CVD::ImageRef(2 * x, 2 * y + 1)] + source[CVD::ImageRef(2 * x + 1, 2 * y + 1)]) *
                0.25f;
    return result;
}

// One Gauss-Newton step of a model with N parameters over every map pixel.
template <int N>
void fitStep(const CVD::SubImage<Vec2f>& map, int kind, FitParameters& p)
{
    TooN::Matrix<N, N, double> normal = TooN::Zeros;
    TooN::Vector<N, double> rhs = TooN::Zeros;
    const CVD::ImageRef size = map.size();
    for (int i = 0; i < size.y; ++i) {
        for (int j = 0; j < size.x; ++j) {
            const Vec2f& value = map[CVD::ImageRef(j, i)];
            double u;
            double v;
            projectWithParameters(p, kind, value[0], value[1], u, v);
            TooN::Vector<N, double> du;
            TooN::Vector<N, double> dv;
            for (int k = 0; k < N; ++k) {
                FitParameters shifted = p;
                shifted[k] += kJacobianStep;
                double uk;
                double vk;
                projectWithParameters(shifted, kind, value[0], value[1], uk, vk);
                du[k] = (uk - u) / kJacobianStep;
                dv[k] = (vk - v) / kJacobianStep;
            }
            normal += du.as_col() * du.as_row() + dv.as_col() * dv.as_row();
            rhs += du * (j - u) + dv * (i - v);
        }
    }
    TooN::Vector<N, double> delta;
    if constexpr (N == 4)
        delta = TooN::gaussian_elimination(normal, rhs);
    else
        delta = TooN::Cholesky<N, double>(normal).backsub(rhs);
    p.template slice<0, N>() += delta;
}

void runFitSteps(const CVD::SubImage<Vec2f>& map, int kind, int steps, FitParameters& p)
{
    for (int step = 0; step < steps; ++step) {
        if (kind == 0)
            fitStep<4>(map, 0, p);
        else if (kind == 1)
            fitStep<7>(map, 1, p);
        else
            fitStep<9>(map, 2, p);
    }
}

// Parameters of level L back to level 0.
void scaleToBase(FitParameters& p, int levels)
{
    const double factor = std::ldexp(1.0, levels);
    p[0] *= factor;
    p[1] *= factor;
    p[2] = (p[2] + 0.5) * factor - 0.5;
    p[3] = (p[3] + 0.5) * factor - 0.5;
}

// Parameter count of each model kind.
int fitParameterCount(int kind)
{
    if (kind < 0 || kind > 2)
        GS_RAISE_INTERNAL_ERROR("Unknown camera model kind.", __LINE__);
    return kParameterCounts[kind];
}

} // namespace

// ---------------------------------------------------------------------------
// Members of CameraIntrinsics

void CameraIntrinsics::project(int kind, float x, float y, float& uOut, float& vOut) const
{
    const float r2 = x * x + y * y;
    const float f = 1.0f + k1 * r2 + k2 * (r2 * r2) + k3 * (r2 * r2 * r2);
    float xd;
    float yd;
    switch (kind) {
    case 0:
        xd = x;
        yd = y;
        break;
    case 1:
        xd = f * x;
        yd = f * y;
        break;
    case 2:
        xd = f * x + 2.0f * p1 * x * y + p2 * (r2 + 2.0f * x * x);
        yd = f * y + p1 * (r2 + 2.0f * y * y) + 2.0f * p2 * x * y;
        break;
    default:
        uOut = 0.0f;
        vOut = 0.0f;
        GS_RAISE_INTERNAL_ERROR("Unknown camera model kind in CameraIntrinsics::project.", __LINE__);
    }
    uOut = cx + fx * xd;
    vOut = cy + fy * yd;
}

void CameraIntrinsics::linearIntrinsics(CVD::ImageRef size, TooN::Vector<4, float>& out) const
{
    if (negligibleDistortion(*this)) {
        out = TooN::makeVector(fx, fy, cx, cy);
        return;
    }
    const std::array<CVD::ImageRef, 4> corners = {CVD::ImageRef(0, 0), CVD::ImageRef(size.x, 0),
                                                  CVD::ImageRef(0, size.y), size};
    const auto points = undistortPixels(*this, corners);
    TooN::Vector<4, double> p = TooN::makeVector<double>(fx, fy, cx, cy);
    for (int iteration = 0; iteration < 2; ++iteration)
        p += linearIncrement(points, p);
    out = toFloat(p);
}

double CameraIntrinsics::maxRadiusSquared(CVD::ImageRef size) const
{
    double largest = 0.0;
    for (const ImagePoint& point : undistortPixels(*this, outerCorners(size)))
        largest = std::max(largest, point.x * point.x + point.y * point.y);
    return 1.02 * largest;
}

double CameraIntrinsics::focalLengthForWidth(CVD::ImageRef size, double width) const
{
    double smallest = std::numeric_limits<double>::infinity();
    double largest = -std::numeric_limits<double>::infinity();
    for (const ImagePoint& point : undistortPixels(*this, outerCorners(size))) {
        smallest = std::min(smallest, point.x);
        largest = std::max(largest, point.x);
    }
    return width / (largest - smallest);
}

void CameraIntrinsics::fillUndistortedMap(CVD::ImageRef size, const CameraDistortionModel& model,
                                          CVD::SubImage<TooN::Vector<2, float>>& map) const
{
    const CVD::ImageRef mapSize = map.size();
    const float mapAspect = static_cast<float>(mapSize.x) / static_cast<float>(mapSize.y);
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    if (!(std::fabs(mapAspect - aspect) <= 1e-4f))
        GS_RAISE_INTERNAL_ERROR("Coordinate map has another aspect ratio than the image.", __LINE__);
    const float s = static_cast<float>(mapSize.x) / static_cast<float>(size.x);
    const float originX = (cx + 0.5f) * s - 0.5f;
    const float originY = (cy + 0.5f) * s - 0.5f;
    for (int i = 0; i < mapSize.y; ++i) {
        for (int j = 0; j < mapSize.x; ++j) {
            float x;
            float y;
            model.undistort((static_cast<float>(j) - originX) / (fx * s), (static_cast<float>(i) - originY) / (fy * s),
                            x, y);
            map[CVD::ImageRef(j, i)] = TooN::makeVector(x, y);
        }
    }
}

// ---------------------------------------------------------------------------

void projectWithParameters(const FitParameters& p, int kind, double x, double y, double& uOut, double& vOut)
{
    const double r2 = x * x + y * y;
    const double f = 1.0 + p[4] * r2 + p[5] * (r2 * r2) + p[6] * (r2 * r2 * r2);
    double xd;
    double yd;
    switch (kind) {
    case 0:
        xd = x;
        yd = y;
        break;
    case 1:
        xd = f * x;
        yd = f * y;
        break;
    case 2:
        xd = f * x + 2.0 * p[7] * x * y + p[8] * (r2 + 2.0 * x * x);
        yd = f * y + p[7] * (r2 + 2.0 * y * y) + 2.0 * p[8] * x * y;
        break;
    default:
        uOut = 0.0;
        vOut = 0.0;
        GS_RAISE_INTERNAL_ERROR("Unknown camera model kind in projectWithParameters.", __LINE__);
    }
    uOut = p[2] + p[0] * xd;
    vOut = p[3] + p[1] * yd;
}

void linearIntrinsicsFromFivePoints(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    TooN::Vector<4, float>& out)
{
    if (negligibleDistortion(intrinsics)) {
        out = TooN::makeVector(intrinsics.fx, intrinsics.fy, intrinsics.cx, intrinsics.cy);
        return;
    }
    const std::array<CVD::ImageRef, 5> pixels = {CVD::ImageRef(0, 0), CVD::ImageRef(size.x, 0), size,
                                                 CVD::ImageRef(0, size.y), CVD::ImageRef(size.x >> 1, size.y >> 1)};
    // Linear in the parameters: the increment from zero is the solution.
    out = toFloat(linearIncrement(undistortPixels(intrinsics, pixels), TooN::Zeros));
}

void undistortedCoordinateImage(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                const CameraDistortionModel& model, CVD::Image<HVVector<2, float, float>>& image)
{
    CVD::Image<Vec2f> map(image.size());
    intrinsics.fillUndistortedMap(size, model, map);
    const CVD::ImageRef mapSize = map.size();
    for (int i = 0; i < mapSize.y; ++i) {
        for (int j = 0; j < mapSize.x; ++j) {
            const Vec2f& value = map[CVD::ImageRef(j, i)];
            image[CVD::ImageRef(j, i)] = HVVector<2, float, float>{{value[0], value[1]}};
        }
    }
}

FitParameters fitCameraToCoordinateMap(const CVD::SubImage<Vec2f>& map, int targetWidth, int kind)
{
    if (targetWidth <= 0 || map.data() == nullptr || map.size().x <= 0 || map.size().y <= 0)
        GS_RAISE_INTERNAL_ERROR("Camera fit needs a coordinate map with pixels and a positive target width.", __LINE__);
    const int levels = reductionLevels(map.size().x, targetWidth);
    CVD::Image<Vec2f> reduced;
    for (int level = 0; level < levels; ++level)
        reduced = halfSample(level == 0 ? map : reduced);
    const CVD::SubImage<Vec2f>& fitted = levels > 0 ? reduced : map;

    FitParameters p = TooN::Zeros;
    p.slice<0, 4>() = TooN::makeVector(80.0, 80.0, 40.0, 40.0);
    // The linear model is linear in its parameters: one step solves it and
    // gives the distorted models their start.
    runFitSteps(fitted, 0, 1, p);
    if (kind == 0)
        runFitSteps(fitted, 0, 2, p);
    else if (kind == 1 || kind == 2)
        runFitSteps(fitted, kind, 5, p);
    if (levels > 0)
        scaleToBase(p, levels);
    return p;
}

void fitIntrinsicsToDistortionModel(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    const CameraDistortionModel& model, int kind, CameraIntrinsics& out)
{
    const int count = fitParameterCount(kind);
    const int level = pyramidLevelForSize(size, kFitReferenceSize);
    CVD::Image<Vec2f> map(CVD::ImageRef(size.x >> level, size.y >> level));
    intrinsics.fillUndistortedMap(size, model, map);
    FitParameters p = fitCameraToCoordinateMap(map, kFitTargetWidth, kind);
    scaleToBase(p, level);
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<float>(p[i]);
}

void undistortedIntrinsicsWithModel(const CameraIntrinsics& intrinsics, CVD::ImageRef size,
                                    const CameraDistortionModel& model, TooN::Vector<4, float>& out)
{
    if (negligibleDistortion(intrinsics)) {
        out = TooN::makeVector(intrinsics.fx, intrinsics.fy, intrinsics.cx, intrinsics.cy);
        return;
    }
    CameraIntrinsics fitted;
    fitIntrinsicsToDistortionModel(intrinsics, size, model, 0, fitted);
    out = TooN::makeVector(fitted.fx, fitted.fy, fitted.cx, fitted.cy);
}
