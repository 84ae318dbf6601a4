#include "imaging/kernels/LocalDepthPlanes.h"

#include <TooN/SymEigen.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/ImageRows.h"
#include "imaging/KeyMaskOperations.h"
#include "imaging/ManagedImage.h"
#include "imaging/MaskedBoxFilter.h"
#include "imaging/PushPullFill.h"
#include "imaging/SerialPixelOperations.h"
#include "imaging/kernels/DepthNormals.h"
#include "imaging/kernels/KernelChecks.h"

namespace CVD {

namespace {

using Vec3 = TooN::Vector<3, float>;
using Ray = TooN::Vector<2, float>;

constexpr float kWeightScale = 0.003921569f;  // 1 / 255

bool selected(int x, int y, ImageRef centre, int radius)
{
    if (radius <= 0)
        return true;
    const int dx = x - centre.x, dy = y - centre.y;
    return dx * dx + dy * dy <= radius * radius;
}

Vec3 pointOf(unsigned short depth, const Ray& ray)
{
    const float z = static_cast<float>(depth);
    return TooN::makeVector(z * ray[0], z * ray[1], z);
}

float residualOf(const PlaneEquation& plane, const Vec3& p, float z, bool relative)
{
    const float distance =
        std::abs(plane.d - (0.0f + p[0] * plane.normal[0] + p[1] * plane.normal[1] + p[2] * plane.normal[2]));
    return relative ? distance / z : distance;
}

float dotFromZero(const Vec3& a, const Vec3& b)
{
    return ((0.0f + a[0] * b[0]) + a[1] * b[1]) + a[2] * b[2];
}

// A window of `image` of half size `half` around `point`, clipped.
struct Window {
    ImageRef origin;
    ImageRef size;
};

Window clippedWindow(ImageRef imageSize, ImageRef point, int half)
{
    const ImageRef origin(std::max(0, point.x - half), std::max(0, point.y - half));
    const ImageRef end(std::min(imageSize.x - 1, point.x + half), std::min(imageSize.y - 1, point.y + half));
    return Window{origin, ImageRef(std::max(0, end.x - origin.x + 1), std::max(0, end.y - origin.y + 1))};
}

template <typename T>
SubImage<T> viewOf(const SubImage<T>& image, const Window& window)
{
    return const_cast<SubImage<T>&>(image).sub_image(window.origin, window.size);
}

void logBadEstimate(ImageRef window, const PlaneEquation& plane, float maxResidual, const std::vector<float>& residuals)
{
    Tlog::line() << "BAD ESTIMATE: " << "[" << window.x << " " << window.y << "]" << ", " << plane.normal[0] << " "
                 << plane.normal[1] << " " << plane.normal[2] << " " << plane.d << ", " << maxResidual << " "
                 << static_cast<int>(residuals.size()) << std::endl;
    auto line = Tlog::line();
    for (float squared : residuals)
        line << std::sqrt(squared) << " ";
    line << std::endl;
}

// The depth the normals are computed from: the depth itself, or its holes
// filled and smoothed `passes` times with 5 x 5 means that skip the holes,
// which are put back afterwards.
void depthForNormals(const SubImage<unsigned short>& depth, int passes, BufferAllocator* allocator,
                     SubImage<unsigned short>& out)
{
    const ImageRef size = depth.size();
    if (passes < 1) {
        for (int y = 0; y < size.y; ++y)
            std::copy_n(rowOf(depth, y), size.x, rowOf(out, y));
        return;
    }
    ManagedImage<float> values(size, allocator);
    ManagedImage<float> coarse(ImageRef(static_cast<int>(static_cast<long>(size.x) * size.y / 3 + 16), 1), allocator);
    ManagedImage<float> upsample(size, allocator);
    ManagedImage<unsigned char> holes(size, allocator);
    ManagedImage<float> rowScratch(ImageRef(size.x + 1, 2), allocator);
    convertImage<unsigned short, float>(depth, values);
    pushPullFill<float>(values, 0.0f, 10.0f, coarse.data(), upsample, values, 255, true);
    holes.zero();
    setWhereEqualSerial<unsigned short, unsigned char>(depth, 0, holes, 1);
    for (int pass = 0; pass < passes; ++pass) {
        maskedBoxFilter<float>(values, 5, holes, 1, rowScratch.data(), true);
        scaleImage<float>(values, 0.04f, values, false);
    }
    addConstant<float>(values, 0.5f, values, false);
    convertImage<float, unsigned short>(values, out);
    setWhereEqual<unsigned char, unsigned short>(holes, 1, out, 0, 1, nullptr);
}

} // namespace

void unpackSymmetric3x3(const double packed[6], TooN::Matrix<3, 3, double>& matrix)
{
    int k = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            matrix(i, j) = matrix(j, i) = packed[k++];
}

void unpackSymmetric7x7(const double packed[28], TooN::Matrix<7, 7, double>& matrix)
{
    int k = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = i; j < 7; ++j)
            matrix(i, j) = matrix(j, i) = packed[k++];
}

bool weightedCentroid(const SubImage<unsigned short>& depth, const SubImage<Ray>& map,
                      const SubImage<unsigned char>& weights, Vec3& centroid, ImageRef centre, int radius, int* count)
{
    const int w = std::min({depth.size().x, map.size().x, weights.size().x});
    const int h = std::min({depth.size().y, map.size().y, weights.size().y});
    double W = 0.0, Sx = 0.0, Sy = 0.0, Sz = 0.0;
    int counted = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Ray* rays = rowOf(map, y);
        const unsigned char* weight = rowOf(weights, y);
        for (int x = 0; x < w; ++x) {
            if (d[x] == 0 || !selected(x, y, centre, radius))
                continue;
            const float g = static_cast<float>(weight[x]) * kWeightScale;
            const float z = static_cast<float>(d[x]);
            W += g;
            Sx += z * rays[x][0] * g;
            Sy += z * rays[x][1] * g;
            Sz += z * g;
            ++counted;
        }
    }
    if (count != nullptr)
        *count = counted;
    if (counted == 0 || W == 0.0)
        return false;
    centroid = TooN::makeVector(static_cast<float>(Sx / W), static_cast<float>(Sy / W), static_cast<float>(Sz / W));
    return true;
}

void fitPlaneToWeightedPoints(const SubImage<unsigned short>& depth, const SubImage<Ray>& map,
                              const SubImage<unsigned char>& weights, const Vec3& centroid, PlaneEquation& plane,
                              ImageRef centre, int radius)
{
    const int w = std::min({depth.size().x, map.size().x, weights.size().x});
    const int h = std::min({depth.size().y, map.size().y, weights.size().y});
    double packed[6] = {0, 0, 0, 0, 0, 0};
    for (int y = 0; y < h; ++y) {
        const unsigned short* d = rowOf(depth, y);
        const Ray* rays = rowOf(map, y);
        const unsigned char* weight = rowOf(weights, y);
        for (int x = 0; x < w; ++x) {
            if (d[x] == 0 || !selected(x, y, centre, radius))
                continue;
            const float g = static_cast<float>(weight[x]) * kWeightScale;
            const Vec3 p = pointOf(d[x], rays[x]);
            const float a[3] = {(p[0] - centroid[0]) * g, (p[1] - centroid[1]) * g, (p[2] - centroid[2]) * g};
            int k = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = i; j < 3; ++j)
                    packed[k++] += a[i] * a[j];
        }
    }
    TooN::Matrix<3, 3, double> scatter;
    unpackSymmetric3x3(packed, scatter);
    const TooN::SymEigen<3, double> eigen(scatter);
    const TooN::Vector<3, double> n = eigen.get_evectors()[0];  // smallest eigenvalue first
    const double along = 0.0 + n[0] * centroid[0] + n[1] * centroid[1] + n[2] * centroid[2];
    const double sign = along > 0.0 ? 1.0 : along < 0.0 ? -1.0 : 0.0;
    for (int i = 0; i < 3; ++i)
        plane.normal[i] = static_cast<float>(sign * n[i]);
    plane.d = static_cast<float>(sign * along);
}

float reweightPlaneInliers(const SubImage<unsigned short>& depth, const SubImage<Ray>& map,
                           const SubImage<Vec3>& normals, const SubImage<unsigned char>& weightsIn,
                           const PlaneEquation& plane, float minScale, float maxResidual,
                           std::vector<float>& residuals, SubImage<unsigned char>& weightsOut, float multiplier,
                           float* rms, ImageRef centre, int radius, float* inlierFraction, float* weightSum,
                           bool relative)
{
    const int w = std::min({depth.size().x, map.size().x, normals.size().x, weightsIn.size().x, weightsOut.size().x});
    const int h = std::min({depth.size().y, map.size().y, normals.size().y, weightsIn.size().y, weightsOut.size().y});
    auto interior = [&](int x, int y) { return x > 0 && y > 0 && x < w - 1 && y < h - 1; };
    auto usable = [](const Vec3& m) { return dotFromZero(m, m) > 0.5f; };

    residuals.clear();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned short z = depth[ImageRef(x, y)];
            if (z == 0 || !selected(x, y, centre, radius) || weightsIn[ImageRef(x, y)] < 2)
                continue;
            const Vec3& m = normals[ImageRef(x, y)];
            if (interior(x, y) && usable(m)) {
                const float agreement = dotFromZero(m, plane.normal);
                if (std::abs(m[2]) <= 1e-4f || agreement * agreement < 0.85f)
                    continue;
            }
            const float e = residualOf(plane, pointOf(z, map[ImageRef(x, y)]), static_cast<float>(z), relative);
            // Written so that a residual that is not a number is left out too.
            if (!(e <= maxResidual))
                continue;
            residuals.push_back(e * e);
        }
    }

    const std::size_t n = residuals.size();
    float spread = maxResidual;
    if (n > 0) {
        std::nth_element(residuals.begin(), residuals.begin() + static_cast<std::ptrdiff_t>(n / 2), residuals.end());
        spread = std::sqrt(residuals[n / 2]);
    }
    const double k = static_cast<double>(n) - 3.0;
    const double sigma = k < 0.01 ? 1.4826 * spread * multiplier : 1.4826 * (1.0 + 5.0 / k) * spread * multiplier;
    const float scale = std::max(minScale, static_cast<float>(sigma));
    const float scaleSquared = scale * scale;
    const float limitSquared = maxResidual * maxResidual;

    double S = 0.0, T = 0.0;
    int clearInliers = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char& out = weightsOut[ImageRef(x, y)];
            const unsigned short z = depth[ImageRef(x, y)];
            if (z == 0 || !selected(x, y, centre, radius)) {
                out = 0;
                continue;
            }
            float agreement = 1.0f;
            const Vec3& m = normals[ImageRef(x, y)];
            if (interior(x, y) && usable(m)) {
                if (std::abs(m[2]) <= 1e-4f) {
                    agreement = 0.0f;
                } else {
                    const float c = dotFromZero(m, plane.normal);
                    agreement = c * c * c * c;
                    if (agreement < 0.7f)
                        agreement = 0.0f;
                }
            }
            const float e = residualOf(plane, pointOf(z, map[ImageRef(x, y)]), static_cast<float>(z), relative);
            const double O = static_cast<double>(e * e);
            const double rho =
                !(O <= limitSquared) ? 0.0 : std::min(1.0, static_cast<double>(scaleSquared) / (O + 1e-7));
            float P = static_cast<float>(rho * agreement * (static_cast<float>(weightsIn[ImageRef(x, y)]) * kWeightScale));
            // Residuals that are not numbers have no weight (above); a normal
            // that is no unit vector can still give agreements that are not
            // finite, or above 1: none for what is not a number, full weight
            // at most.
            if (!std::isfinite(P))
                P = 0.0f;
            out = static_cast<unsigned char>(std::min(P * 255.0f, 255.0f));
            if (P > 0.0f) {
                S += P;
                T += P * O;
                clearInliers += P > 0.4f;
            }
        }
    }
    if (rms != nullptr) {
        if (S > 0.0) {
            *rms = static_cast<float>(std::sqrt(T / S));
        } else {
            *rms = -1.0f;
            logBadEstimate(ImageRef(w, h), plane, maxResidual, residuals);
        }
    }
    if (inlierFraction != nullptr)
        *inlierFraction = w > 0 && h > 0 ? static_cast<float>(clearInliers) / static_cast<float>(w * h) : 0.0f;
    if (weightSum != nullptr)
        *weightSum = static_cast<float>(S);
    return scale;
}

bool estimateLocalDepthPlanes(const SubImage<unsigned short>& depth, const SubImage<Ray>& map,
                              const SubImage<unsigned char>& weightsIn, float startFraction, const ImageRef& point,
                              int radius, float minScale, float maxResidual, float multiplier, int smoothingPasses,
                              int iterations, BufferAllocator* allocator, PlaneEquation& plane, float* rms,
                              float* inlierFraction, SubImage<unsigned char>* weightsOut,
                              Image<Vec3>* normalsOut, float* weightSum, bool relative)
{
    KERNEL_REQUIRE_SAME_SIZE(map.size(), depth.size(), "Unprojection map does not match the depth image",
                             depth_plane_lines::kMapSize);
    if (weightsIn.size().x < depth.size().x || weightsIn.size().y < depth.size().y)
        GS_RAISE_INTERNAL_ERROR_DETAIL("Plane weights do not cover the depth image", depth_plane_lines::kWeightsSize,
                                       kernels::detail::sizePairText(weightsIn.size(), depth.size()));
    if (radius >= 1 && radius <= 3)
        return false;
    const ImageRef size = depth.size();
    ManagedImage<unsigned char> weights(size, allocator);
    for (int y = 0; y < size.y; ++y)
        std::fill_n(rowOf(weights, y), size.x, static_cast<unsigned char>(255));

    PlaneEquation current = plane;
    if (!(std::abs(plane.d) > 0.0f)) {
        const float fraction = std::min(std::max(startFraction, 0.0f), 1.0f);
        const int half = std::min(radius > 3 ? radius : 99999, static_cast<int>(size.x * fraction + 0.5f));
        const Window start = clippedWindow(size, point, half);
        Vec3 centroid;
        if (!weightedCentroid(viewOf(depth, start), viewOf(map, start), viewOf<unsigned char>(weights, start),
                              centroid, ImageRef(-1, -1), 0, nullptr))
            return false;
        fitPlaneToWeightedPoints(viewOf(depth, start), viewOf(map, start), viewOf<unsigned char>(weights, start),
                                 centroid, current, ImageRef(-1, -1), 0);
    }

    ManagedImage<unsigned short> normalDepth(size, allocator);
    depthForNormals(depth, smoothingPasses, allocator, normalDepth);
    ManagedImage<Vec3> normals(size, allocator);
    ManagedImage<float> floatScratch(size, allocator);
    computeNormalsFromDepth(normalDepth, floatScratch, map, 0.0f, 0, 0, normals, false);
    if (normalsOut != nullptr) {
        normalsOut->resize(size);
        for (int y = 0; y < size.y; ++y)
            std::copy_n(rowOf(normals, y), size.x, rowOf(*normalsOut, y));
    }

    Window window{ImageRef(0, 0), size};
    ImageRef centre(-1, -1);
    if (radius > 2) {
        window = clippedWindow(size, point, radius);
        centre = point - window.origin;
    }
    const SubImage<unsigned short> depthView = viewOf(depth, window);
    const SubImage<Ray> mapView = viewOf(map, window);
    const SubImage<Vec3> normalView = viewOf<Vec3>(normals, window);
    const SubImage<unsigned char> weightsInView = viewOf(weightsIn, window);
    SubImage<unsigned char> weightView = viewOf<unsigned char>(weights, window);

    std::vector<float> residuals;
    residuals.reserve(static_cast<std::size_t>(size.x) * size.y);
    const int rounds = iterations < 0 ? 4 : iterations;
    for (int round = 0; round < rounds; ++round) {
        float roundRms = 0.0f;
        reweightPlaneInliers(depthView, mapView, normalView, weightsInView, current, minScale, maxResidual, residuals,
                             weightView, multiplier, &roundRms, centre, radius, inlierFraction, weightSum, relative);
        if (*inlierFraction == 0.0f)
            return false;
        Vec3 centroid;
        if (!weightedCentroid(depthView, mapView, weightView, centroid, centre, radius, nullptr))
            return false;
        fitPlaneToWeightedPoints(depthView, mapView, weightView, centroid, current, centre, radius);
    }
    reweightPlaneInliers(depthView, mapView, normalView, weightsInView, current, minScale, maxResidual, residuals,
                         weightView, multiplier, rms, centre, radius, inlierFraction, weightSum, relative);
    if (weightsOut != nullptr) {
        const ImageRef overlap = overlapOf(weights, *weightsOut);
        for (int y = 0; y < overlap.y; ++y)
            std::copy_n(rowOf(weights, y), overlap.x, rowOf(*weightsOut, y));
    }
    plane = current;
    return true;
}

} // namespace CVD
