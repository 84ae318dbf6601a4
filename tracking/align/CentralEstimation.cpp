#include "tracking/align/CentralEstimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/InternalError.h"
#include "imaging/Stripes.h"
#include "sensors/CameraGeometry.h"
#include "sensors/CameraHelper.h"
#include "sensors/SensorProperties.h"
#include "tracking/align/BandRunner.h"

namespace rgbdAlign::helpers {

namespace {

constexpr int kMaxBands = 8;

// 1 / sqrt(q) from the bit-level guess and one Newton step.
float fastInverseSqrt(float q)
{
    std::uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    float g;
    std::memcpy(&g, &bits, sizeof g);
    return g * (1.5f - 0.5f * q * g * g);
}

int rowFloats(int parameterCount)
{
    return parameterCount == 3 ? 4 : 8;
}

// What one kind of row needs besides the pixel's images.
struct RowKind {
    bool geometric;
    float baseWeight;
    float referenceDepth;  // weighting depth in millimetres
    float cap;             // largest depth weight
    bool depthWeightOn;
    bool imageWeightsOn;
};

RowKind makeKind(const CentralEstimationParameters& p, bool geometric)
{
    RowKind kind{};
    kind.geometric = geometric;
    kind.baseWeight = geometric ? p.geometricWeight : p.photometricWeight;
    const bool imagesPresent = p.weightA.data() != nullptr && p.weightB.data() != nullptr;
    kind.imageWeightsOn = p.weightImageMode > 0 && imagesPresent;
    kind.depthWeightOn =
        (p.depthWeighting || p.customWeightingDepth) && !(p.weightImageMode == 2 && imagesPresent);
    if (p.customWeightingDepth) {
        if (!geometric)
            kind.referenceDepth = p.photometricWeightingDepth;
        else if (p.useImageDepthForWeighting)
            kind.referenceDepth = std::min(p.photometricWeightingDepth, p.geometricWeightingDepth);
        else
            kind.referenceDepth = p.geometricWeightingDepth;
    } else if (p.sensorProperties != nullptr) {
        kind.referenceDepth = p.sensorProperties->referenceDepthMm();
    }
    kind.cap = p.sensorProperties != nullptr ? p.sensorProperties->referenceFactor() : 1.0f;
    return kind;
}

// The projection derivatives of the distortion helper for one level.
struct DistortionLookup {
    const CVD::Image<TooN::Vector<3, float>>* map = nullptr;
    float sx = 0, sy = 0, ox = 0, oy = 0, maxX = 0, maxY = 0;

    DistortionLookup(const TarnCameraHelper* helper, CVD::ImageRef imageSize)
    {
        if (helper == nullptr)
            return;
        const CVD::ImageRef full(helper->reducedSize.x << helper->mapLevel,
                                 helper->reducedSize.y << helper->mapLevel);
        const int level = std::min(pyramidLevelForSize(full, imageSize), TarnCameraHelper::kMapLevels - 1);
        map = &helper->derivativeMaps[static_cast<std::size_t>(level)];
        sx = helper->reducedIntrinsics[0];
        sy = helper->reducedIntrinsics[1];
        ox = helper->reducedIntrinsics[2];
        oy = helper->reducedIntrinsics[3];
        maxX = helper->reducedLimits[0];
        maxY = helper->reducedLimits[1];
    }

    const TooN::Vector<3, float>& at(float xn, float yn) const
    {
        const int column = static_cast<int>(std::clamp(xn * sx + ox, 0.0f, maxX) + 0.5f);
        const int row = static_cast<int>(std::clamp(yn * sy + oy, 0.0f, maxY) + 0.5f);
        return (*map)[CVD::ImageRef(column, row)];
    }
};

// Builds the rows of one kind over a band. Returns the sum of the squared
// final weights (meaningful for geometric rows).
double buildRows(const CentralEstimationParameters& p, const RowKind& kind, CVD::ImageRef bandSize,
                 CVD::ImageRef origin, float* rows, int rowStride)
{
    const bool three = p.parameterCount == 3;
    const int width = rowFloats(p.parameterCount);
    const int skipComponent = kind.geometric ? 1 : (p.photometricSkipComponent == 0 ? 1 : 0);
    const float f = p.levelCamera[0];
    const DistortionLookup distortion(p.distortionHelper, p.imageSize);
    const bool throughPose = p.jacobianMode == 4 || p.jacobianMode == 5;

    TooN::Matrix<3, 3, float> m = TooN::Zeros;
    if (throughPose && p.pose != nullptr) {
        const TooN::Matrix<3, 3, double> r = p.pose->get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m(i, j) = static_cast<float>(-p.pose->get_scale() * r(i, j));
    }

    double weightSum = 0.0;
    for (int y = 0; y < bandSize.y; ++y) {
        float* row = rows + static_cast<std::ptrdiff_t>(y) * rowStride;
        for (int x = 0; x < bandSize.x; ++x, row += width) {
            const CVD::ImageRef at(origin.x + x, origin.y + y);
            const Flags& flag = p.flags[at];
            const short r = kind.geometric ? p.geometricResidual[at] : p.photometricResidual[at];
            if (flag[skipComponent] == p.skipValue ||
                (!kind.geometric && std::abs(static_cast<int>(r)) > p.maxPhotometricResidual)) {
                std::fill(row, row + width, 0.0f);
                continue;
            }
            const TooN::Vector<3, float>& point = p.points[at];
            const float xn = point[0], yn = point[1], iz = point[2];
            const float d = 1.0f / iz;
            const Gradient& g = kind.geometric ? p.depthGradient[at] : p.intensityGradient[at];
            const float dx = g[0], dy = g[1];

            float depthFactor = 1.0f;
            if (kind.depthWeightOn) {
                const unsigned short imageDepth = p.depth.data() != nullptr ? p.depth[at] : 0;
                const float inverseImageDepth = 1.0f / static_cast<float>(imageDepth);
                float zz = iz;
                if (!kind.geometric)
                    zz = inverseImageDepth;
                else if (p.useImageDepthForWeighting)
                    zz = std::min(iz, inverseImageDepth);
                const float c = std::min(kind.cap, kind.referenceDepth * zz);
                depthFactor = c * c;
            }
            float imageWeight = 1.0f;
            if (kind.imageWeightsOn) {
                imageWeight = kind.geometric
                                  ? static_cast<float>(std::min(p.weightA[at], p.weightB[at])) / 255.0f
                                  : static_cast<float>(p.weightB[at]) / 255.0f;
            }
            float extra = 1.0f;
            if (kind.geometric) {
                if (p.edgeMode == 2 && flag[0] != 0)
                    extra = p.edgeWeight[at];
            } else if (p.huberThreshold > 0 && std::abs(static_cast<int>(r)) > p.huberThreshold) {
                extra = static_cast<float>(p.huberThreshold) / static_cast<float>(std::abs(static_cast<int>(r)));
            }
            float w = depthFactor * imageWeight * extra * kind.baseWeight;
            if (kind.geometric && p.edgeMode == 1 && flag[0] != 0) {
                const float magnitude = 1.0f / fastInverseSqrt(dx * dx + dy * dy);
                w = w / (1.0f + w * 0.59f * magnitude);
            }

            float gx, gy;
            if (distortion.map != nullptr) {
                const TooN::Vector<3, float>& dm = distortion.at(xn, yn);
                gx = w * (dm[0] * dx + dm[1] * dy);
                gy = w * (dm[1] * dx + dm[2] * dy);
            } else {
                gx = w * f * dx;
                gy = w * f * dy;
            }
            const float geometricTerm = kind.geometric ? w : 0.0f;

            std::array<float, 8> full{};
            if (!throughPose) {
                full[0] = iz * gx;
                full[1] = iz * gy;
                full[2] = -iz * (xn * gx + yn * gy) - geometricTerm;
                full[3] = -xn * yn * gx - (1.0f + yn * yn) * gy - d * yn * geometricTerm;
                full[4] = (1.0f + xn * xn) * gx + xn * yn * gy + d * xn * geometricTerm;
                full[5] = xn * gy - yn * gx;
                full[6] = -d * geometricTerm;
            } else {
                const TooN::Vector<3, float> m0 = m[0], m1 = m[1], m2 = m[2];
                const TooN::Vector<3, float> a = iz * m0 - (iz * xn) * m2;
                const TooN::Vector<3, float> b = iz * m1 - (iz * yn) * m2;
                const TooN::Vector<2, float>& ray = p.unprojectionMap[at];
                const float depthValue = static_cast<float>(p.depth[at]);
                const TooN::Vector<3, float> X = TooN::makeVector(ray[0] * depthValue, ray[1] * depthValue, depthValue);
                auto entry = [&](const TooN::Vector<3, float>& delta) {
                    return gx * (a * delta) + gy * (b * delta) - geometricTerm * (m2 * delta);
                };
                const TooN::Vector<3, float> ex = TooN::makeVector(1.0f, 0.0f, 0.0f);
                const TooN::Vector<3, float> ey = TooN::makeVector(0.0f, 1.0f, 0.0f);
                const TooN::Vector<3, float> ez = TooN::makeVector(0.0f, 0.0f, 1.0f);
                full[0] = entry(ex);
                full[1] = entry(ey);
                full[2] = entry(ez);
                full[3] = entry(ex ^ X);
                full[4] = entry(ey ^ X);
                full[5] = entry(ez ^ X);
                full[6] = kind.geometric ? entry(X) : 0.0f;
            }
            full[7] = w * static_cast<float>(r);
            if (three) {
                row[0] = full[3];
                row[1] = full[4];
                row[2] = full[5];
                row[3] = full[7];
            } else {
                std::copy(full.begin(), full.end(), row);
            }
            if (kind.geometric)
                weightSum += static_cast<double>(w) * w;
        }
    }
    return weightSum;
}

// Sums the outer products of one image row's rows in single precision. Each
// of the first P entries of a row times the whole row (the residual entry
// last) is a few four-wide multiply-adds held in registers; the products and
// their order per accumulator are those of the plain triangle loop.
using Float4 = float __attribute__((vector_size(16)));

template <int P>
void accumulateFixed(const float* rows, int rowStride, const CVD::SubImage<Flags>& flags, unsigned char skipValue,
                     int flagComponent, TooN::Vector<7, double>& rhs, TooN::Vector<28, double>& matrix)
{
    constexpr int width = P == 3 ? 4 : 8;
    constexpr int halves = width / 4;
    constexpr int last = P == 3 ? 3 : 7;
    const CVD::ImageRef size = flags.size();
    for (int y = 0; y < size.y; ++y) {
        Float4 m[P][halves];
#pragma GCC unroll 8
        for (int i = 0; i < P; ++i)
#pragma GCC unroll 2
            for (int h = 0; h < halves; ++h)
                m[i][h] = Float4{0.0f, 0.0f, 0.0f, 0.0f};
        const float* row = rows + static_cast<std::ptrdiff_t>(y) * rowStride;
        const Flags* flagRow = &flags[CVD::ImageRef(0, y)];
        for (int x = 0; x < size.x; ++x, row += width) {
            if (flagRow[x][flagComponent] == skipValue)
                continue;
            Float4 v[halves];
#pragma GCC unroll 2
            for (int h = 0; h < halves; ++h)
                std::memcpy(&v[h], row + 4 * h, sizeof(Float4));
#pragma GCC unroll 8
            for (int i = 0; i < P; ++i) {
                const float e = row[i];
                const Float4 b = Float4{e, e, e, e};
#pragma GCC unroll 2
                for (int h = 0; h < halves; ++h)
                    m[i][h] += b * v[h];
            }
        }
        for (int i = 0; i < P; ++i) {
            float flat[width];
            std::memcpy(flat, m[i], sizeof flat);
            rhs[i] += flat[last];
            for (int j = i; j < P; ++j)
                matrix[packedIndex(i, j)] += flat[j];
        }
    }
}

} // namespace

void accumulateNormalEquations(const float* rows, int rowStride, const CVD::SubImage<Flags>& flags,
                               unsigned char skipValue, int flagComponent, TooN::Vector<7, double>& rhs,
                               TooN::Vector<28, double>& matrix, int parameterCount)
{
    rhs = TooN::Zeros;
    matrix = TooN::Zeros;
    switch (parameterCount) {
    case 3:
        return accumulateFixed<3>(rows, rowStride, flags, skipValue, flagComponent, rhs, matrix);
    case 6:
        return accumulateFixed<6>(rows, rowStride, flags, skipValue, flagComponent, rhs, matrix);
    case 7:
        return accumulateFixed<7>(rows, rowStride, flags, skipValue, flagComponent, rhs, matrix);
    default:
        return;
    }
}

void computeCentralEstimationStripe(const CentralEstimationParameters& params, NormalEquationSums& sums,
                                    CVD::ImageRef size, CVD::ImageRef bandSize, CVD::ImageRef bandOrigin)
{
    // Rows follow the layout of the level images (the flags), whatever size
    // selects the distortion table.
    const int stride = rowFloats(params.parameterCount) * params.flags.size().x;
    const std::ptrdiff_t firstFloat = static_cast<std::ptrdiff_t>(bandOrigin.y) * stride;
    float* rows = params.rowBuffer + firstFloat;
    const CVD::SubImage<Flags> bandFlags = params.flags.sub_image(bandOrigin, bandSize);
    (void)size;

    if (params.photometricEnabled) {
        buildRows(params, makeKind(params, false), bandSize, bandOrigin, rows, stride);
        accumulateNormalEquations(rows, stride, bandFlags, params.skipValue,
                                  params.photometricSkipComponent == 0 ? 1 : 0, sums.photometricRhs,
                                  sums.photometricMatrix, params.parameterCount);
    } else {
        sums.photometricRhs = TooN::Zeros;
        sums.photometricMatrix = TooN::Zeros;
    }
    if (params.rowCopy != nullptr) {
        float* copy = params.rowCopy + firstFloat;
        const std::size_t count = static_cast<std::size_t>(stride) * static_cast<std::size_t>(bandSize.y);
        if (params.photometricEnabled)
            std::memcpy(copy, rows, count * sizeof(float));
        else
            std::fill(copy, copy + count, 0.0f);
    }
    sums.weightSum = buildRows(params, makeKind(params, true), bandSize, bandOrigin, rows, stride);
    if (params.jacobianMode == 3)
        GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 3",
                                central_estimation_lines::kJacobianMode3);
    if (params.jacobianMode == 5)
        GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 5",
                                central_estimation_lines::kJacobianMode5);
    accumulateNormalEquations(rows, stride, bandFlags, params.skipValue, 1, sums.geometricRhs, sums.geometricMatrix,
                              params.parameterCount);
}

void computeCentralEstimation(const CentralEstimationParameters& params, TooN::Vector<7, double>* photometricRhs,
                              TooN::Vector<28, double>* photometricMatrix, TooN::Vector<7, double>* geometricRhs,
                              TooN::Vector<28, double>* geometricMatrix, double* weightSum, std::uint8_t parts,
                              ThreadPool* pool, CVD::ImageRef size, CVD::ImageRef origin, bool accumulate)
{
    auto addInto = [&](const NormalEquationSums& s) {
        *photometricRhs += s.photometricRhs;
        *photometricMatrix += s.photometricMatrix;
        *geometricRhs += s.geometricRhs;
        *geometricMatrix += s.geometricMatrix;
        *weightSum += s.weightSum;
    };
    auto clearOutputs = [&] {
        *photometricRhs = TooN::Zeros;
        *photometricMatrix = TooN::Zeros;
        *geometricRhs = TooN::Zeros;
        *geometricMatrix = TooN::Zeros;
        *weightSum = 0.0;
    };

    if (parts != 1 && pool != nullptr) {
        const int n = std::min<int>(parts, kMaxBands);
        const CVD::StripePlan plan(size, static_cast<std::uint8_t>(n));
        std::array<NormalEquationSums, kMaxBands> partial;
        const std::function<void(int)> band = [&](int k) {
            const CVD::ImageRef bandSize(size.x, plan.rowsOfStripe(k));
            const CVD::ImageRef bandOrigin(0, plan.firstRowOfStripe(k));
            computeCentralEstimationStripe(params, partial[static_cast<std::size_t>(k)], size, bandSize,
                                           bandOrigin);
        };
        detail::runBands(*pool, n, band);
        if (!accumulate)
            clearOutputs();
        for (int k = 0; k < n; ++k)
            addInto(partial[static_cast<std::size_t>(k)]);
        return;
    }
    NormalEquationSums sums;
    computeCentralEstimationStripe(params, sums, size, size, origin);
    if (!accumulate)
        clearOutputs();
    addInto(sums);
}

} // namespace rgbdAlign::helpers
