#include "tracking/align/CentralEstimation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/InternalError.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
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

// The row of image y from column x0, or null for an image not given (or
// without that row).
template <typename T>
const T* rowFrom(const CVD::SubImage<T>& image, int y, int x0)
{
    return image.data() == nullptr || y >= image.size().y ? nullptr : CVD::rowOf(image, y) + x0;
}

// Row pointers into the images of one image row instead of per-pixel lookups,
// which multiply out every image's offset again; the same pixels are read.
struct PixelRows {
    const Flags* flags;
    const short* residuals;
    const TooN::Vector<3, float>* points;
    const Gradient* gradients;
    const unsigned short* depths;
    const unsigned char* weightsA;
    const unsigned char* weightsB;
    const float* edgeWeights;
    const TooN::Vector<2, float>* rays;
};

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

// The inputs of four pixels' rows, one pixel per lane; `used` is all ones
// for a pixel whose row is built, 0 for one whose row is all +0.
struct LaneInputs {
    Float4 xn, yn, iz, dx, dy, w, r;
    Int4 used;
    // The frame's ray and depth, read only by the Jacobian through the pose.
    Float4 rx = {}, ry = {}, depth = {};
};

// One bit per lane of a comparison's result (all ones or all zeros), lane 0
// lowest.
[[gnu::always_inline]] inline int laneMask(Int4 v)
{
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(v));
#else
    return (v[0] != 0 ? 1 : 0) | (v[1] != 0 ? 2 : 0) | (v[2] != 0 ? 4 : 0) | (v[3] != 0 ? 8 : 0);
#endif
}

// Pixels whose inputs are gathered at once before their rows are built in
// lanes.
constexpr int kLaneChunk = 64;

// The constants of one kind of row over a build: the level's distortion
// derivatives and, for Jacobians through the pose, its scaled rotation.
struct RowBuilder {
    const CentralEstimationParameters& p;
    RowKind kind;
    DistortionLookup distortion;
    TooN::Matrix<3, 3, float> m = TooN::Zeros;
    bool three;
    bool throughPose;
    // Every entry of m is finite (the lanes through the pose may then leave
    // out products with zeros).
    bool finiteRotation = true;
    int width;
    int skipComponent;
    float f;

    RowBuilder(const CentralEstimationParameters& params, bool geometric)
        : p(params), kind(makeKind(params, geometric)), distortion(params.distortionHelper, params.imageSize),
          three(params.parameterCount == 3), throughPose(params.jacobianMode == 4 || params.jacobianMode == 5),
          width(rowFloats(params.parameterCount)),
          skipComponent(geometric ? 1 : (params.photometricSkipComponent == 0 ? 1 : 0)), f(params.levelCamera[0])
    {
        if (throughPose && p.pose != nullptr) {
            const TooN::Matrix<3, 3, double> r = p.pose->get_rotation().get_matrix();
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m(i, j) = static_cast<float>(-p.pose->get_scale() * r(i, j));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    finiteRotation = finiteRotation && std::isfinite(m(i, j));
        }
    }

    // Builds the rows of `count` pixels of image row y from column x0 into
    // `row`, adding the squared final weights of geometric rows to weightSum
    // in pixel order. Four pixels at a time without distortion derivatives,
    // else pixel by pixel.
    void buildRow(int y, int x0, int count, float* row, double& weightSum, RowForm form) const;
    // The same rows and those of `partner` (a builder of the same kind over
    // the same images, with another Jacobian) from one read of the pixels'
    // inputs, each weight sum as its own builder's buildRow gives it. Groups
    // of four pixels none of which is used are left out: the rows written
    // (the count returned) are those of buildRow in their order, less those
    // groups' rows, which are all +0.
    int buildUsedRowsWith(const RowBuilder& partner, int y, int x0, int count, float* row, float* partnerRow,
                          double& weightSum, double& partnerWeightSum) const;
    // Whether buildKindsUsedRows can build this builder's rows: plain
    // weights, no distortion derivatives and rows of six parameters.
    bool buildsBothKinds() const { return distortion.map == nullptr && plainWeights() && !three; }
    // The rows of photometric.buildUsedRowsWith(photometricPartner, ...) and
    // of geometric.buildUsedRowsWith(geometricPartner, ...) of image row y
    // from column 0, in one pass: every pixel's point, flags, ray and depth
    // are read once, and the geometry of its Jacobians that does not depend
    // on the kind (the products of the point, the rotation and the ray) is
    // computed once for both kinds. Each kind keeps its own groups of four
    // and its own buffers, and every row and weight sum is the separate
    // builds' to the bit. Without photometric builders (null) only the
    // geometric rows are built; with null partner rows (the partners then
    // the builders themselves) only the builders' own rows. All four
    // builders must build both kinds.
    struct KindRowCounts {
        int photometric = 0, geometric = 0;
    };
    static KindRowCounts buildKindsUsedRows(const RowBuilder* photometric, const RowBuilder* photometricPartner,
                                            const RowBuilder& geometric, const RowBuilder& geometricPartner, int y,
                                            int count, float* photometricRow, float* photometricPartnerRow,
                                            float* geometricRow, float* geometricPartnerRow, double& weightSum,
                                            double& partnerWeightSum);

private:
    // Where a build's partner puts its rows (none: null builder).
    struct Partner {
        const RowBuilder* builder;
        float* row;
        double* weightSum;
    };
    PixelRows rowsAt(int y, int x0) const;
    // False for a pixel whose row is all zeros; else its final weight.
    [[gnu::always_inline]] inline bool pixelWeight(const PixelRows& r, int x, float& w) const;
    void buildPixels(const PixelRows& r, int from, int to, float* row, double& weightSum) const;
    // Both return the number of pixels whose rows they wrote: `count`, or
    // with usedOnly those of the groups of four that hold a used pixel.
    int buildInLanes(const PixelRows& r, int from, int count, float* row, double& weightSum,
                     Partner partner = Partner{nullptr, nullptr, nullptr}, bool usedOnly = false) const;
    int buildPlainInLanes(const PixelRows& r, int from, int count, float* row, double& weightSum,
                          Partner partner = Partner{nullptr, nullptr, nullptr}, bool usedOnly = false) const;
    // The body of buildPlainInLanes, inlined into each instruction-set form.
    [[gnu::always_inline]] inline int plainInLanes(const PixelRows& r, int from, int count, float* row,
                                                   double& weightSum, Partner partner, bool usedOnly) const;
#if ORBEX_HAS_AVX2_PATHS
    // The same operations in AVX2's three-operand encoding of the four-wide
    // instructions (the same instructions' results).
    ORBEX_TARGET_AVX2 int plainInLanesAvx2(const PixelRows& r, int from, int count, float* row, double& weightSum,
                                           Partner partner, bool usedOnly) const;
#endif
    // The body of buildKindsUsedRows, inlined into each instruction-set form.
    [[gnu::always_inline]] static inline KindRowCounts kindsInLanes(
        const RowBuilder* photometric, const RowBuilder* photometricPartner, const RowBuilder& geometric,
        const RowBuilder& geometricPartner, const PixelRows& photometricRows, const PixelRows& geometricRows,
        int count, float* photometricRow, float* photometricPartnerRow, float* geometricRow,
        float* geometricPartnerRow, double& weightSum, double& partnerWeightSum);
#if ORBEX_HAS_AVX2_PATHS
    // The same rows eight pixels at a time in AVX2's eight-lane registers,
    // for a pair of one plain and one posed builder per kind: every lane
    // performs the four-lane form's operations, and each half of eight
    // pixels is kept or left out as that form keeps or leaves out its group.
    // Halves it cannot build alike (values through the pose that are not
    // finite) and a last group of four go to the four-lane form. Without
    // partners (null partner rows, the partners the builders themselves)
    // only the builders' own rows are built: plain ones, or posed ones.
    enum class EightLaneBuilds { PlainAlone, PosedAlone, PlainAndPosed };
    template <EightLaneBuilds kBuilds>
    ORBEX_TARGET_AVX2 static KindRowCounts kindsInEightLanesAvx2(
        const RowBuilder* photometric, const RowBuilder* photometricPartner, const RowBuilder& geometric,
        const RowBuilder& geometricPartner, const PixelRows& photometricRows, const PixelRows& geometricRows,
        int count, float* photometricRow, float* photometricPartnerRow, float* geometricRow,
        float* geometricPartnerRow, double& weightSum, double& partnerWeightSum);
    struct EightLanes;
    ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline void storeEightLanes(const EightLanes& in, const EightLanes& kind,
                                                       const struct SharedEightLanes& s, float* lowRow,
                                                       float* highRow, bool low, bool high) const;
    ORBEX_TARGET_AVX2 [[gnu::always_inline]] static inline void storePlainEightLanes(
        const EightLanes& in, const EightLanes& kind, const struct SharedEightLanes& s, float* lowRow,
        float* highRow, bool low, bool high);
    ORBEX_TARGET_AVX2 static KindRowCounts kindsInLanesAvx2(
        const RowBuilder* photometric, const RowBuilder* photometricPartner, const RowBuilder& geometric,
        const RowBuilder& geometricPartner, const PixelRows& photometricRows, const PixelRows& geometricRows,
        int count, float* photometricRow, float* photometricPartnerRow, float* geometricRow,
        float* geometricPartnerRow, double& weightSum, double& partnerWeightSum);
#endif
    // The rows of four pixels of one kind from the geometry both kinds share
    // (SharedLanes) and the kind's own lanes (KindLanes).
    struct SharedLanes;
    struct KindLanes;
    [[gnu::always_inline]] inline void storeSharedLanes(const LaneInputs& in, const KindLanes& k,
                                                        const SharedLanes& s, float* row) const;
    // The rows of four pixels with this builder's Jacobian.
    [[gnu::always_inline]] void storeLanes(const LaneInputs& in, float* row) const
    {
        if (throughPose)
            storeLaneRowsThroughPose(in, row);
        else
            storeLaneRows(in, row);
    }
    // The rows of four pixels from their inputs, one pixel per lane.
    [[gnu::always_inline]] inline void storeLaneRows(const LaneInputs& in, float* row) const;
    [[gnu::always_inline]] inline void storeLaneRowsThroughPose(const LaneInputs& in, float* row) const;
    // The same out of line, for the rare groups with values that are not
    // finite: inlined, its full products would crowd the loop that calls it.
    [[gnu::noinline]] void storeLaneRowsThroughPoseApart(const LaneInputs& in, float* row) const
    {
        storeLaneRowsThroughPose(in, row);
    }
    // Every weight is the kind's base weight, damped on edges at most.
    bool plainWeights() const
    {
        return !kind.depthWeightOn && !kind.imageWeightsOn && (kind.geometric ? p.edgeMode != 2 : p.huberThreshold <= 0);
    }
};

PixelRows RowBuilder::rowsAt(int y, int x0) const
{
    return PixelRows{rowFrom(p.flags, y, x0),
                     rowFrom(kind.geometric ? p.geometricResidual : p.photometricResidual, y, x0),
                     rowFrom(p.points, y, x0),
                     rowFrom(kind.geometric ? p.depthGradient : p.intensityGradient, y, x0),
                     rowFrom(p.depth, y, x0),
                     rowFrom(p.weightA, y, x0),
                     rowFrom(p.weightB, y, x0),
                     rowFrom(p.edgeWeight, y, x0),
                     rowFrom(p.unprojectionMap, y, x0)};
}

inline bool RowBuilder::pixelWeight(const PixelRows& rows, int x, float& w) const
{
    const Flags& flag = rows.flags[x];
    const short r = rows.residuals[x];
    if (flag[skipComponent] == p.skipValue ||
        (!kind.geometric && std::abs(static_cast<int>(r)) > p.maxPhotometricResidual))
        return false;
    const float iz = rows.points[x][2];
    float depthFactor = 1.0f;
    if (kind.depthWeightOn) {
        const unsigned short imageDepth = rows.depths != nullptr ? rows.depths[x] : 0;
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
        imageWeight = kind.geometric ? static_cast<float>(std::min(rows.weightsA[x], rows.weightsB[x])) / 255.0f
                                     : static_cast<float>(rows.weightsB[x]) / 255.0f;
    }
    float extra = 1.0f;
    if (kind.geometric) {
        if (p.edgeMode == 2 && flag[0] != 0)
            extra = rows.edgeWeights[x];
    } else if (p.huberThreshold > 0 && std::abs(static_cast<int>(r)) > p.huberThreshold) {
        extra = static_cast<float>(p.huberThreshold) / static_cast<float>(std::abs(static_cast<int>(r)));
    }
    w = depthFactor * imageWeight * extra * kind.baseWeight;
    if (kind.geometric && p.edgeMode == 1 && flag[0] != 0) {
        const float dx = rows.gradients[x][0], dy = rows.gradients[x][1];
        const float magnitude = 1.0f / fastInverseSqrt(dx * dx + dy * dy);
        w = w / (1.0f + w * 0.59f * magnitude);
    }
    return true;
}

void RowBuilder::buildRow(int y, int x0, int count, float* row, double& weightSum, RowForm form) const
{
    const PixelRows rows = rowsAt(y, x0);
    int x = 0;
    if (form == RowForm::Fastest && distortion.map == nullptr && plainWeights()) {
        x = count & ~3;
        buildPlainInLanes(rows, 0, x, row, weightSum);
    } else if (form == RowForm::Fastest && distortion.map == nullptr) {
        for (; x + 4 <= count; x += kLaneChunk) {
            const int n = std::min(kLaneChunk, (count - x) & ~3);
            buildInLanes(rows, x, n, row + static_cast<std::ptrdiff_t>(x) * width, weightSum);
            if (n < kLaneChunk) {
                x += n;
                break;
            }
        }
    }
    buildPixels(rows, x, count, row + static_cast<std::ptrdiff_t>(x) * width, weightSum);
}

int RowBuilder::buildUsedRowsWith(const RowBuilder& partner, int y, int x0, int count, float* row,
                                  float* partnerRow, double& weightSum, double& partnerWeightSum) const
{
    const PixelRows rows = rowsAt(y, x0);
    int x = 0, written = 0;
    if (distortion.map == nullptr && plainWeights()) {
        x = count & ~3;
        written = buildPlainInLanes(rows, 0, x, row, weightSum, Partner{&partner, partnerRow, &partnerWeightSum}, true);
    } else if (distortion.map == nullptr) {
        for (; x + 4 <= count; x += kLaneChunk) {
            const int n = std::min(kLaneChunk, (count - x) & ~3);
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written) * width;
            written += buildInLanes(rows, x, n, row + offset, weightSum,
                                    Partner{&partner, partnerRow + offset, &partnerWeightSum}, true);
            if (n < kLaneChunk) {
                x += n;
                break;
            }
        }
    }
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written) * width;
    buildPixels(rows, x, count, row + offset, weightSum);
    partner.buildPixels(rows, x, count, partnerRow + offset, partnerWeightSum);
    return written + (count - x);
}

void RowBuilder::buildPixels(const PixelRows& rows, int from, int to, float* row, double& weightSum) const
{
    for (int x = from; x < to; ++x, row += width) {
        float w;
        if (!pixelWeight(rows, x, w)) {
            std::fill(row, row + width, 0.0f);
            continue;
        }
        const short r = rows.residuals[x];
        const TooN::Vector<3, float>& point = rows.points[x];
        const float xn = point[0], yn = point[1], iz = point[2];
        const float d = 1.0f / iz;
        const Gradient& g = rows.gradients[x];
        const float dx = g[0], dy = g[1];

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

        // Every entry is written below, in both Jacobian forms: straight into
        // the row where it holds all eight (a copy from a stack array would
        // read back its scalar stores as vectors, which stalls), else into
        // the array that the three rotation entries and the residual are
        // taken from.
        std::array<float, 8> rotationOnly;
        float* full = three ? rotationOnly.data() : row;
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
            const TooN::Vector<2, float>& ray = rows.rays[x];
            const float depthValue = static_cast<float>(rows.depths[x]);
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
        }
        if (kind.geometric)
            weightSum += static_cast<double>(w) * w;
    }
}

// Four rows given as four entries of four pixels each (lane = pixel), stored
// as one entry quadruple per pixel, `stride` floats apart.
[[gnu::always_inline]] inline void storeTransposed(Float4 a, Float4 b, Float4 c, Float4 d, float* out, int stride)
{
    const Float4 ab01 = __builtin_shuffle(a, b, Int4{0, 4, 1, 5});
    const Float4 ab23 = __builtin_shuffle(a, b, Int4{2, 6, 3, 7});
    const Float4 cd01 = __builtin_shuffle(c, d, Int4{0, 4, 1, 5});
    const Float4 cd23 = __builtin_shuffle(c, d, Int4{2, 6, 3, 7});
    const Float4 pixels[4] = {__builtin_shuffle(ab01, cd01, Int4{0, 1, 4, 5}),
                              __builtin_shuffle(ab01, cd01, Int4{2, 3, 6, 7}),
                              __builtin_shuffle(ab23, cd23, Int4{0, 1, 4, 5}),
                              __builtin_shuffle(ab23, cd23, Int4{2, 3, 6, 7})};
    for (int k = 0; k < 4; ++k)
        std::memcpy(out + k * stride, &pixels[k], sizeof(Float4));
}

// The plain Jacobian of `count` pixels (a multiple of four, at most
// kLaneChunk), four at a time, one pixel per lane. The pixels' inputs are
// first gathered into arrays, read back as vectors only after all of them
// were stored (a vector read right after its lanes' scalar stores stalls).
// Every lane performs the operations of the pixel-by-pixel form in its order
// (IEEE single precision, no contraction), so every entry is the same to the
// bit; excluded pixels get rows of +0, as there.
int RowBuilder::buildInLanes(const PixelRows& rows, int from, int count, float* row, double& weightSum,
                             Partner partner, bool usedOnly) const
{
    alignas(16) float xn[kLaneChunk], yn[kLaneChunk], iz[kLaneChunk], dx[kLaneChunk], dy[kLaneChunk],
        w[kLaneChunk], r[kLaneChunk], rx[kLaneChunk], ry[kLaneChunk], depth[kLaneChunk];
    alignas(16) std::int32_t used[kLaneChunk];
    const bool rays = throughPose || (partner.builder != nullptr && partner.builder->throughPose);
    if (rays)
        for (int i = 0; i < count; ++i) {
            const int x = from + i;
            rx[i] = rows.rays[x][0];
            ry[i] = rows.rays[x][1];
            depth[i] = static_cast<float>(rows.depths[x]);
        }
    double ownWeights = weightSum, partnerWeights = partner.builder != nullptr ? *partner.weightSum : 0.0;
    for (int i = 0; i < count; ++i) {
        const int x = from + i;
        float weight = 0.0f;
        const bool kept = pixelWeight(rows, x, weight);
        const TooN::Vector<3, float>& point = rows.points[x];
        const Gradient& g = rows.gradients[x];
        xn[i] = kept ? point[0] : 0.0f;
        yn[i] = kept ? point[1] : 0.0f;
        iz[i] = kept ? point[2] : 1.0f;
        dx[i] = kept ? static_cast<float>(g[0]) : 0.0f;
        dy[i] = kept ? static_cast<float>(g[1]) : 0.0f;
        w[i] = weight;
        r[i] = kept ? static_cast<float>(rows.residuals[x]) : 0.0f;
        used[i] = kept ? -1 : 0;
        if (kind.geometric && kept) {
            const double square = static_cast<double>(weight) * weight;
            ownWeights += square;
            partnerWeights += square;
        }
    }
    weightSum = ownWeights;
    if (partner.builder != nullptr)
        *partner.weightSum = partnerWeights;
    const auto load = [](const float* a) {
        Float4 v;
        std::memcpy(&v, a, sizeof v);
        return v;
    };
    int written = 0;
    for (int i = 0; i < count; i += 4) {
        LaneInputs in{load(xn + i), load(yn + i), load(iz + i), load(dx + i), load(dy + i), load(w + i), load(r + i),
                      Int4{}};
        std::memcpy(&in.used, used + i, sizeof in.used);
        if (usedOnly && laneMask(in.used) == 0)
            continue;
        if (rays) {
            in.rx = load(rx + i);
            in.ry = load(ry + i);
            in.depth = load(depth + i);
        }
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written) * width;
        storeLanes(in, row + offset);
        if (partner.builder != nullptr)
            partner.builder->storeLanes(in, partner.row + offset);
        written += 4;
    }
    return written;
}

inline void RowBuilder::storeLaneRows(const LaneInputs& in, float* row) const
{
    const auto keep = [&in](Float4 v) { return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & in.used); };
    const Float4 d = 1.0f / in.iz;
    const Float4 gx = in.w * f * in.dx;
    const Float4 gy = in.w * f * in.dy;
    const Float4 geometricTerm = kind.geometric ? in.w : Float4{};
    const Float4 xn = in.xn, yn = in.yn, iz = in.iz;
    const Float4 e3 = keep(-xn * yn * gx - (1.0f + yn * yn) * gy - d * yn * geometricTerm);
    const Float4 e4 = keep((1.0f + xn * xn) * gx + xn * yn * gy + d * xn * geometricTerm);
    const Float4 e5 = keep(xn * gy - yn * gx);
    const Float4 e7 = keep(in.w * in.r);
    if (three) {
        storeTransposed(e3, e4, e5, e7, row, 4);
    } else {
        storeTransposed(keep(iz * gx), keep(iz * gy), keep(-iz * (xn * gx + yn * gy) - geometricTerm), e3, row, 8);
        storeTransposed(e4, e5, keep(-d * geometricTerm), e7, row + 4, 8);
    }
}

// The Jacobian through the pose, four pixels at a time: every lane performs
// the vector operations of the pixel-by-pixel form entry by entry in their
// order (dot products from zero, cross products with the unit vectors'
// zero products kept), so that every entry is the same to the bit.
inline void RowBuilder::storeLaneRowsThroughPose(const LaneInputs& in, float* row) const
{
    struct Lanes3 {
        Float4 v[3];
    };
    const auto keep = [&in](Float4 v) { return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & in.used); };
    const auto dot = [](const Lanes3& a, const Lanes3& b) {
        Float4 sum = Float4{};
        for (int j = 0; j < 3; ++j)
            sum += a.v[j] * b.v[j];
        return sum;
    };
    const auto cross = [](const Lanes3& a, const Lanes3& b) {
        return Lanes3{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
                       a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
    };
    const auto broadcast = [](float a, float b, float c) {
        return Lanes3{{Float4{a, a, a, a}, Float4{b, b, b, b}, Float4{c, c, c, c}}};
    };
    const Float4 gx = in.w * f * in.dx;
    const Float4 gy = in.w * f * in.dy;
    const Float4 geometricTerm = kind.geometric ? in.w : Float4{};
    const Lanes3 m0 = broadcast(m(0, 0), m(0, 1), m(0, 2));
    const Lanes3 m1 = broadcast(m(1, 0), m(1, 1), m(1, 2));
    const Lanes3 m2 = broadcast(m(2, 0), m(2, 1), m(2, 2));
    const Float4 izx = in.iz * in.xn, izy = in.iz * in.yn;
    Lanes3 a, b;
    for (int j = 0; j < 3; ++j) {
        a.v[j] = in.iz * m0.v[j] - izx * m2.v[j];
        b.v[j] = in.iz * m1.v[j] - izy * m2.v[j];
    }
    const Lanes3 X{{in.rx * in.depth, in.ry * in.depth, in.depth}};
    const auto entry = [&](const Lanes3& delta) {
        return keep(gx * dot(a, delta) + gy * dot(b, delta) - geometricTerm * dot(m2, delta));
    };
    const Float4 e7 = keep(in.w * in.r);
    // Where a, b, X and m are finite in every lane, the products with the
    // zero entries of the unit vectors and of their cross products with X
    // are left out: such a product is a zero, and a zero added to a dot
    // product begun at +0 leaves it as it is (the sum is never -0), while
    // 1 * v is v and 0 * u - v is -v but for the sign of a zero, which the
    // same reasoning makes immaterial. Every entry is then that of the full
    // products to the bit; a lane with an infinite or undefined value (where
    // 0 * v is no zero) takes the full products for all four.
    const Float4 total = a.v[0] + a.v[1] + a.v[2] + b.v[0] + b.v[1] + b.v[2] + X.v[0] + X.v[1] + X.v[2];
    const Int4 finite = total - total == Float4{};
    if (finiteRotation && laneMask(finite) == 0xF) {
        const Float4 zero{};
        // dot(v, e_k) and dot(v, e_k x X) for v = a, b, m2.
        const auto unitEntry = [&](int k) {
            return keep(gx * (zero + a.v[k]) + gy * (zero + b.v[k]) - geometricTerm * (zero + m2.v[k]));
        };
        const auto crossX = [&](const Lanes3& v) {  // dot(v, ex x X)
            return (zero - v.v[1] * X.v[2]) + v.v[2] * X.v[1];
        };
        const auto crossY = [&](const Lanes3& v) {  // dot(v, ey x X)
            return (zero + v.v[0] * X.v[2]) - v.v[2] * X.v[0];
        };
        const auto crossZ = [&](const Lanes3& v) {  // dot(v, ez x X)
            return (zero - v.v[0] * X.v[1]) + v.v[1] * X.v[0];
        };
        const Float4 e3 = keep(gx * crossX(a) + gy * crossX(b) - geometricTerm * crossX(m2));
        const Float4 e4 = keep(gx * crossY(a) + gy * crossY(b) - geometricTerm * crossY(m2));
        const Float4 e5 = keep(gx * crossZ(a) + gy * crossZ(b) - geometricTerm * crossZ(m2));
        if (three) {
            storeTransposed(e3, e4, e5, e7, row, 4);
        } else {
            const Float4 e6 = kind.geometric ? entry(X) : Float4{};
            storeTransposed(unitEntry(0), unitEntry(1), unitEntry(2), e3, row, 8);
            storeTransposed(e4, e5, e6, e7, row + 4, 8);
        }
        return;
    }
    const Lanes3 ex = broadcast(1.0f, 0.0f, 0.0f), ey = broadcast(0.0f, 1.0f, 0.0f), ez = broadcast(0.0f, 0.0f, 1.0f);
    const Float4 e3 = entry(cross(ex, X));
    const Float4 e4 = entry(cross(ey, X));
    const Float4 e5 = entry(cross(ez, X));
    if (three) {
        storeTransposed(e3, e4, e5, e7, row, 4);
    } else {
        const Float4 e6 = kind.geometric ? entry(X) : Float4{};
        storeTransposed(entry(ex), entry(ey), entry(ez), e3, row, 8);
        storeTransposed(e4, e5, e6, e7, row + 4, 8);
    }
}

// 1 / sqrt(q) of four values, each lane as fastInverseSqrt.
[[gnu::always_inline]] inline Float4 fastInverseSqrt4(Float4 q)
{
    using UInt4 = std::uint32_t __attribute__((vector_size(16)));
    const UInt4 bits = 0x5f3759dfu - (reinterpret_cast<UInt4>(q) >> 1);
    const Float4 g = reinterpret_cast<Float4>(bits);
    return g * (1.5f - 0.5f * q * g * g);
}

// Adds the squared weights of a group's used lanes, in lane order, to a
// geometric build's weight sum and to its partner's.
[[gnu::always_inline]] inline void addUsedWeightSquares(const LaneInputs& in, double& own, double& partner)
{
    for (int lane = 0; lane < 4; ++lane)
        if (in.used[lane] != 0) {
            const double square = static_cast<double>(in.w[lane]) * in.w[lane];
            own += square;
            partner += square;
        }
}

// The points of four pixels (three floats each) split into lanes.
[[gnu::always_inline]] inline void splitPointLanes(const PixelRows& rows, int x, LaneInputs& in)
{
    Float4 a, b, c;
    std::memcpy(&a, &rows.points[x], sizeof a);
    std::memcpy(&b, reinterpret_cast<const float*>(&rows.points[x]) + 4, sizeof b);
    std::memcpy(&c, reinterpret_cast<const float*>(&rows.points[x]) + 8, sizeof c);
    const Float4 ab = __builtin_shuffle(a, b, Int4{0, 3, 6, 1});  // x0 x1 x2 y0
    in.xn = __builtin_shuffle(ab, c, Int4{0, 1, 2, 5});
    const Float4 yz = __builtin_shuffle(a, b, Int4{1, 4, 7, 2});  // y0 y1 y2 z0
    in.yn = __builtin_shuffle(yz, c, Int4{0, 1, 2, 6});
    const Float4 zz = __builtin_shuffle(a, b, Int4{2, 5, 0, 0});  // z0 z1
    in.iz = __builtin_shuffle(zz, c, Int4{0, 1, 4, 7});
}

// The rays (two floats each) and depths of four pixels split into lanes.
[[gnu::always_inline]] inline void splitRayLanes(const PixelRows& rows, int x, LaneInputs& in)
{
    using UShort4 = std::uint16_t __attribute__((vector_size(8)));
    Float4 r01, r23;
    std::memcpy(&r01, &rows.rays[x], sizeof r01);
    std::memcpy(&r23, &rows.rays[x + 2], sizeof r23);
    in.rx = __builtin_shuffle(r01, r23, Int4{0, 2, 4, 6});
    in.ry = __builtin_shuffle(r01, r23, Int4{1, 3, 5, 7});
    UShort4 depths;
    std::memcpy(&depths, &rows.depths[x], sizeof depths);
    in.depth = __builtin_convertvector(__builtin_convertvector(depths, Int4), Float4);
}

// Rows with plain weights, four pixels at a time from the first, the inputs
// read straight into lanes: the points (three floats each), the gradients
// and flags (two 16-bit and two 8-bit fields each) and the residuals are
// split into lanes by shuffles and shifts. Each lane computes what
// pixelWeight does for such a build, in its order.
int RowBuilder::buildPlainInLanes(const PixelRows& rows, int from, int count, float* row, double& weightSum,
                                  Partner partner, bool usedOnly) const
{
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2())
        return plainInLanesAvx2(rows, from, count, row, weightSum, partner, usedOnly);
#endif
    return plainInLanes(rows, from, count, row, weightSum, partner, usedOnly);
}

#if ORBEX_HAS_AVX2_PATHS
int RowBuilder::plainInLanesAvx2(const PixelRows& rows, int from, int count, float* row, double& weightSum,
                                 Partner partner, bool usedOnly) const
{
    return plainInLanes(rows, from, count, row, weightSum, partner, usedOnly);
}
#endif

inline int RowBuilder::plainInLanes(const PixelRows& rows, int from, int count, float* row, double& weightSum,
                                    Partner partner, bool usedOnly) const
{
    const bool rays = throughPose || (partner.builder != nullptr && partner.builder->throughPose);
    using Short4 = std::int16_t __attribute__((vector_size(8)));
    using UShort4 = std::uint16_t __attribute__((vector_size(8)));
    static_assert(sizeof(TooN::Vector<3, float>) == 12 && sizeof(Gradient) == 4 && sizeof(Flags) == 2,
                  "points, gradients and flags are read as packed fields");
    const bool edgeDamping = kind.geometric && p.edgeMode == 1;
    const int flagShift = 8 * skipComponent;
    int written = 0;
    // Both weight sums are kept in registers (the partner's gets the same
    // squares in the same order); through the references every addition
    // would wait for the previous one's store.
    double ownWeights = weightSum, partnerWeights = partner.builder != nullptr ? *partner.weightSum : 0.0;
    for (int x = from; x < from + count; x += 4) {
        Int4 gradients;
        std::memcpy(&gradients, &rows.gradients[x], sizeof gradients);
        Short4 residuals;
        std::memcpy(&residuals, &rows.residuals[x], sizeof residuals);
        UShort4 flagPairs;
        std::memcpy(&flagPairs, &rows.flags[x], sizeof flagPairs);

        LaneInputs in;
        splitPointLanes(rows, x, in);
        in.dx = __builtin_convertvector((gradients << 16) >> 16, Float4);
        in.dy = __builtin_convertvector(gradients >> 16, Float4);
        const Int4 r = __builtin_convertvector(residuals, Int4);
        in.r = __builtin_convertvector(r, Float4);
        const Int4 pairs = __builtin_convertvector(flagPairs, Int4);
        Int4 used = ((pairs >> flagShift) & 0xFF) != static_cast<int>(p.skipValue);
        if (!kind.geometric) {
            const Int4 sign = r >> 31;
            used &= ((r ^ sign) - sign) <= p.maxPhotometricResidual;
        }
        in.used = used;
        if (usedOnly && laneMask(used) == 0)
            continue;
        if (rays)
            splitRayLanes(rows, x, in);
        const float base = kind.baseWeight;
        in.w = Float4{base, base, base, base};
        if (edgeDamping) {
            const Float4 magnitude = 1.0f / fastInverseSqrt4(in.dx * in.dx + in.dy * in.dy);
            const Float4 damped = in.w / (1.0f + in.w * 0.59f * magnitude);
            in.w = (pairs & 0xFF) != 0 ? damped : in.w;
        }
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written) * width;
        storeLanes(in, row + offset);
        if (partner.builder != nullptr)
            partner.builder->storeLanes(in, partner.row + offset);
        written += 4;
        if (kind.geometric)
            addUsedWeightSquares(in, ownWeights, partnerWeights);
    }
    weightSum = ownWeights;
    if (partner.builder != nullptr)
        *partner.weightSum = partnerWeights;
    return written;
}

// Asks for the cache line of the element `ahead` places after `at`. The
// address is formed as an integer: past the end of a row it may lie outside
// the image, where a prefetch is harmless but a pointer may not point.
template <typename T>
[[gnu::always_inline]] inline void prefetchAhead(const T* at, int ahead)
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at) + sizeof(T) * static_cast<std::size_t>(ahead);
    __builtin_prefetch(reinterpret_cast<const void*>(address));
}

// The plain Jacobian's products of the point alone, as the four- and the
// eight-lane builds share them between the kinds (SharedLanes,
// SharedEightLanes): the same operations whatever the lanes' width.
template <class Lanes, class Shared>
[[gnu::always_inline]] inline void setPlainProducts(Shared& s, const Lanes& xn, const Lanes& yn, const Lanes& iz)
{
    s.d = 1.0f / iz;
    s.negXy = -xn * yn;
    s.onePlusYy = 1.0f + yn * yn;
    s.dYn = s.d * yn;
    s.onePlusXx = 1.0f + xn * xn;
    s.xy = xn * yn;
    s.dXn = s.d * xn;
    s.negIz = -iz;
    s.negD = -s.d;
}

// The geometry of four pixels' Jacobians that both kinds share: products of
// the point alone (the plain Jacobian) and of the point, the scaled rotation
// and the ray (through the pose), each the very subexpression that
// storeLaneRows or the finite branch of storeLaneRowsThroughPose computes,
// so that a kind's entries built from them are those entries to the bit.
struct RowBuilder::SharedLanes {
    // Plain: 1 / iz, -xn yn, 1 + yn yn, yn / iz, 1 + xn xn, xn yn, xn / iz, -iz, -1 / iz.
    Float4 d, negXy, onePlusYy, dYn, onePlusXx, xy, dXn, negIz, negD;
    // Through the pose: whether a, b and X are finite in every lane (with a
    // finite rotation); then dot(v, e_k) (as 0 + v_k), dot(v, e_k x X) and
    // dot(v, X) for v = a, b and the rotation's last row.
    bool poseFinite;
    Float4 unitA[3], unitB[3], unitM[3];
    Float4 crossA[3], crossB[3], crossM[3];
    Float4 xA, xB, xM;
};

// What a kind's entries take besides the shared geometry: its weighted
// gradient, its geometric term and its weighted residual.
struct RowBuilder::KindLanes {
    Float4 gx, gy, geometricTerm, e7;
};

inline void RowBuilder::storeSharedLanes(const LaneInputs& in, const KindLanes& k, const SharedLanes& s,
                                         float* row) const
{
    const auto keep = [&in](Float4 v) { return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & in.used); };
    const Float4 gx = k.gx, gy = k.gy, gt = k.geometricTerm;
    if (!throughPose) {
        const Float4 e3 = keep(s.negXy * gx - s.onePlusYy * gy - s.dYn * gt);
        const Float4 e4 = keep(s.onePlusXx * gx + s.xy * gy + s.dXn * gt);
        const Float4 e5 = keep(in.xn * gy - in.yn * gx);
        storeTransposed(keep(in.iz * gx), keep(in.iz * gy), keep(s.negIz * (in.xn * gx + in.yn * gy) - gt), e3, row,
                        8);
        storeTransposed(e4, e5, keep(s.negD * gt), k.e7, row + 4, 8);
        return;
    }
    if (!s.poseFinite) {
        storeLaneRowsThroughPoseApart(in, row);
        return;
    }
    const auto entry = [&](Float4 va, Float4 vb, Float4 vm) { return keep(gx * va + gy * vb - gt * vm); };
    const Float4 e6 = kind.geometric ? entry(s.xA, s.xB, s.xM) : Float4{};
    storeTransposed(entry(s.unitA[0], s.unitB[0], s.unitM[0]), entry(s.unitA[1], s.unitB[1], s.unitM[1]),
                    entry(s.unitA[2], s.unitB[2], s.unitM[2]), entry(s.crossA[0], s.crossB[0], s.crossM[0]), row, 8);
    storeTransposed(entry(s.crossA[1], s.crossB[1], s.crossM[1]), entry(s.crossA[2], s.crossB[2], s.crossM[2]), e6,
                    k.e7, row + 4, 8);
}

RowBuilder::KindRowCounts RowBuilder::buildKindsUsedRows(const RowBuilder* photometric,
                                                         const RowBuilder* photometricPartner,
                                                         const RowBuilder& geometric,
                                                         const RowBuilder& geometricPartner, int y, int count,
                                                         float* photometricRow, float* photometricPartnerRow,
                                                         float* geometricRow, float* geometricPartnerRow,
                                                         double& weightSum, double& partnerWeightSum)
{
    const PixelRows geometricRows = geometric.rowsAt(y, 0);
    const PixelRows photometricRows = photometric != nullptr ? photometric->rowsAt(y, 0) : geometricRows;
    const int x = count & ~3;
    KindRowCounts written;
#if ORBEX_HAS_AVX2_PATHS
    const bool onePlainOnePosed = geometricPartnerRow != nullptr && geometric.throughPose != geometricPartner.throughPose &&
                                  (photometric == nullptr || (photometric->throughPose == geometric.throughPose &&
                                                              photometricPartner->throughPose ==
                                                                  geometricPartner.throughPose));
    const bool plainAlone = geometricPartnerRow == nullptr && !geometric.throughPose &&
                            (photometric == nullptr || !photometric->throughPose);
    const bool posedAlone = geometricPartnerRow == nullptr && geometric.throughPose &&
                            (photometric == nullptr || photometric->throughPose);
    if (CVD::simd::useAvx2() && onePlainOnePosed)
        written = kindsInEightLanesAvx2<EightLaneBuilds::PlainAndPosed>(
            photometric, photometricPartner, geometric, geometricPartner, photometricRows, geometricRows, x,
            photometricRow, photometricPartnerRow, geometricRow, geometricPartnerRow, weightSum, partnerWeightSum);
    else if (CVD::simd::useAvx2() && plainAlone)
        written = kindsInEightLanesAvx2<EightLaneBuilds::PlainAlone>(
            photometric, photometric, geometric, geometric, photometricRows, geometricRows, x, photometricRow,
            nullptr, geometricRow, nullptr, weightSum, partnerWeightSum);
    else if (CVD::simd::useAvx2() && posedAlone)
        written = kindsInEightLanesAvx2<EightLaneBuilds::PosedAlone>(
            photometric, photometric, geometric, geometric, photometricRows, geometricRows, x, photometricRow,
            nullptr, geometricRow, nullptr, weightSum, partnerWeightSum);
    else if (CVD::simd::useAvx2())
        written = kindsInLanesAvx2(photometric, photometricPartner, geometric, geometricPartner, photometricRows,
                                   geometricRows, x, photometricRow, photometricPartnerRow, geometricRow,
                                   geometricPartnerRow, weightSum, partnerWeightSum);
    else
#endif
        written = kindsInLanes(photometric, photometricPartner, geometric, geometricPartner, photometricRows,
                               geometricRows, x, photometricRow, photometricPartnerRow, geometricRow,
                               geometricPartnerRow, weightSum, partnerWeightSum);
    // The last pixels (fewer than four) one by one, as buildUsedRowsWith.
    if (photometric != nullptr) {
        double unused = 0.0;  // photometric rows count no weights
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written.photometric) * 8;
        photometric->buildPixels(photometricRows, x, count, photometricRow + offset, unused);
        if (photometricPartnerRow != nullptr)
            photometricPartner->buildPixels(photometricRows, x, count, photometricPartnerRow + offset, unused);
        written.photometric += count - x;
    }
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written.geometric) * 8;
    geometric.buildPixels(geometricRows, x, count, geometricRow + offset, weightSum);
    if (geometricPartnerRow != nullptr)
        geometricPartner.buildPixels(geometricRows, x, count, geometricPartnerRow + offset, partnerWeightSum);
    written.geometric += count - x;
    return written;
}

#if ORBEX_HAS_AVX2_PATHS
RowBuilder::KindRowCounts RowBuilder::kindsInLanesAvx2(const RowBuilder* photometric,
                                                       const RowBuilder* photometricPartner,
                                                       const RowBuilder& geometric,
                                                       const RowBuilder& geometricPartner,
                                                       const PixelRows& photometricRows,
                                                       const PixelRows& geometricRows, int count,
                                                       float* photometricRow, float* photometricPartnerRow,
                                                       float* geometricRow, float* geometricPartnerRow,
                                                       double& weightSum, double& partnerWeightSum)
{
    return kindsInLanes(photometric, photometricPartner, geometric, geometricPartner, photometricRows,
                        geometricRows, count, photometricRow, photometricPartnerRow, geometricRow,
                        geometricPartnerRow, weightSum, partnerWeightSum);
}
#endif

#if ORBEX_HAS_AVX2_PATHS
using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

// The eight lanes of two four-lane values.
ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline Float8 joinLanes(Float4 low, Float4 high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// The inputs of eight pixels (as LaneInputs), `used` per kind.
struct RowBuilder::EightLanes {
    Float8 xn, yn, iz, dx, dy, w, r;
    Int8 used;
    Float8 gx, gy, geometricTerm, e7;
};

// SharedLanes for eight pixels (the rotation finite, and so are a, b and X
// in every lane).
struct SharedEightLanes {
    Float8 d, negXy, onePlusYy, dYn, onePlusXx, xy, dXn, negIz, negD;
    Float8 unitA[3], unitB[3], unitM[3];
    Float8 crossA[3], crossB[3], crossM[3];
    Float8 xA, xB, xM;
};

// The low and the high four lanes of v stored at `to`.
ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline void storeLowHalf(Float8 v, float* to)
{
    _mm_storeu_ps(to, _mm256_castps256_ps128(reinterpret_cast<__m256>(v)));
}

ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline void storeHighHalf(Float8 v, float* to)
{
    _mm_storeu_ps(to, _mm256_extractf128_ps(reinterpret_cast<__m256>(v), 1));
}

// storeTransposed for eight pixels: each half of the lanes is transposed as
// the four-lane form transposes its group, the low half's pixels stored from
// lowRow, the high half's from highRow (each only where asked for).
ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline void storeTransposedHalves(Float8 a, Float8 b, Float8 c, Float8 d, float* lowRow,
                                                         float* highRow, bool low, bool high)
{
    const Int8 lo{0, 8, 1, 9, 4, 12, 5, 13}, hi{2, 10, 3, 11, 6, 14, 7, 15};
    const Int8 pairLo{0, 1, 8, 9, 4, 5, 12, 13}, pairHi{2, 3, 10, 11, 6, 7, 14, 15};
    const Float8 ab01 = __builtin_shuffle(a, b, lo), ab23 = __builtin_shuffle(a, b, hi);
    const Float8 cd01 = __builtin_shuffle(c, d, lo), cd23 = __builtin_shuffle(c, d, hi);
    const Float8 pixels[4] = {__builtin_shuffle(ab01, cd01, pairLo), __builtin_shuffle(ab01, cd01, pairHi),
                              __builtin_shuffle(ab23, cd23, pairLo), __builtin_shuffle(ab23, cd23, pairHi)};
    // Each half straight from its register (a copy through memory would
    // store the four vectors and load their halves back), and one test of
    // which halves are built for all four pixels.
    if (low && high) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            storeLowHalf(pixels[k], lowRow + 8 * k);
            storeHighHalf(pixels[k], highRow + 8 * k);
        }
    } else if (low) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            storeLowHalf(pixels[k], lowRow + 8 * k);
    } else if (high) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            storeHighHalf(pixels[k], highRow + 8 * k);
    }
}

ORBEX_TARGET_AVX2 [[gnu::always_inline]] inline int laneMask8(Int8 v)
{
    return _mm256_movemask_ps(reinterpret_cast<__m256>(v));
}

// The plain rows of eight pixels (storeEightLanes of a builder whose rows
// do not go through the pose), from the plain part of the shared geometry.
ORBEX_TARGET_AVX2 inline void RowBuilder::storePlainEightLanes(const EightLanes& in, const EightLanes& k,
                                                                const SharedEightLanes& s, float* lowRow,
                                                                float* highRow, bool low, bool high)
{
    const auto keep = [&in](Float8 v) { return reinterpret_cast<Float8>(reinterpret_cast<Int8>(v) & in.used); };
    const Float8 gx = k.gx, gy = k.gy, gt = k.geometricTerm;
    const Float8 e3 = keep(s.negXy * gx - s.onePlusYy * gy - s.dYn * gt);
    const Float8 e4 = keep(s.onePlusXx * gx + s.xy * gy + s.dXn * gt);
    const Float8 e5 = keep(in.xn * gy - in.yn * gx);
    storeTransposedHalves(keep(in.iz * gx), keep(in.iz * gy), keep(s.negIz * (in.xn * gx + in.yn * gy) - gt), e3,
                          lowRow, highRow, low, high);
    storeTransposedHalves(e4, e5, keep(s.negD * gt), k.e7, lowRow + 4, highRow + 4, low, high);
}

ORBEX_TARGET_AVX2 inline void RowBuilder::storeEightLanes(const EightLanes& in, const EightLanes& k, const SharedEightLanes& s,
                                        float* lowRow, float* highRow, bool low, bool high) const
{
    const auto keep = [&in](Float8 v) { return reinterpret_cast<Float8>(reinterpret_cast<Int8>(v) & in.used); };
    const Float8 gx = k.gx, gy = k.gy, gt = k.geometricTerm;
    if (!throughPose) {
        storePlainEightLanes(in, k, s, lowRow, highRow, low, high);
        return;
    }
    const auto entry = [&](Float8 va, Float8 vb, Float8 vm) { return keep(gx * va + gy * vb - gt * vm); };
    const Float8 e6 = kind.geometric ? entry(s.xA, s.xB, s.xM) : Float8{};
    storeTransposedHalves(entry(s.unitA[0], s.unitB[0], s.unitM[0]), entry(s.unitA[1], s.unitB[1], s.unitM[1]),
                          entry(s.unitA[2], s.unitB[2], s.unitM[2]), entry(s.crossA[0], s.crossB[0], s.crossM[0]),
                          lowRow, highRow, low, high);
    storeTransposedHalves(entry(s.crossA[1], s.crossB[1], s.crossM[1]), entry(s.crossA[2], s.crossB[2], s.crossM[2]),
                          e6, k.e7, lowRow + 4, highRow + 4, low, high);
}

// The image rows' pointers from column x on.
PixelRows rowsFrom(const PixelRows& r, int x)
{
    const auto at = [x](const auto* p) { return p != nullptr ? p + x : p; };
    return PixelRows{at(r.flags),     at(r.residuals), at(r.points),      at(r.gradients),
                     at(r.depths),    at(r.weightsA),  at(r.weightsB),    at(r.edgeWeights),
                     at(r.rays)};
}

template <RowBuilder::EightLaneBuilds kBuilds>
RowBuilder::KindRowCounts RowBuilder::kindsInEightLanesAvx2(
    const RowBuilder* photometric, const RowBuilder* photometricPartner, const RowBuilder& geometric,
    const RowBuilder& geometricPartner, const PixelRows& photometricRows, const PixelRows& geometricRows, int count,
    float* photometricRow, float* photometricPartnerRow, float* geometricRow, float* geometricPartnerRow,
    double& weightSum, double& partnerWeightSum)
{
    using Short8 = std::int16_t __attribute__((vector_size(16)));
    using UShort8 = std::uint16_t __attribute__((vector_size(16)));
    using UInt8 = std::uint32_t __attribute__((vector_size(32)));
    constexpr bool kPartnered = kBuilds == EightLaneBuilds::PlainAndPosed;
    constexpr bool kPlain = kBuilds != EightLaneBuilds::PosedAlone;
    constexpr bool kPosed = kBuilds != EightLaneBuilds::PlainAlone;
    const CentralEstimationParameters& p = geometric.p;
    const RowBuilder& posed = geometric.throughPose ? geometric : geometricPartner;
    const bool edgeDamping = p.edgeMode == 1;
    const int geometricShift = 8 * geometric.skipComponent;
    const int photometricShift = photometric != nullptr ? 8 * photometric->skipComponent : 0;
    const int skip = static_cast<int>(p.skipValue);
    const float f = geometric.f;
    const auto broadcast = [](float v) { return Float8{v, v, v, v, v, v, v, v}; };
    Float8 m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = broadcast(posed.m(i, j));
    KindRowCounts written;
    double ownWeights = weightSum, partnerWeights = partnerWeightSum;
    // Four pixels from x on by the four-lane form, its counts and sums
    // carried on.
    const auto groupOfFour = [&](int x) {
        const std::ptrdiff_t photometricOffset = static_cast<std::ptrdiff_t>(written.photometric) * 8;
        const std::ptrdiff_t geometricOffset = static_cast<std::ptrdiff_t>(written.geometric) * 8;
        const KindRowCounts n = kindsInLanesAvx2(
            photometric, photometricPartner, geometric, geometricPartner, rowsFrom(photometricRows, x),
            rowsFrom(geometricRows, x), 4, photometricRow + photometricOffset,
            kPartnered ? photometricPartnerRow + (photometric != nullptr ? photometricOffset : 0) : nullptr,
            geometricRow + geometricOffset, kPartnered ? geometricPartnerRow + geometricOffset : nullptr, ownWeights,
            partnerWeights);
        written.photometric += n.photometric;
        written.geometric += n.geometric;
    };
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        // As the four-lane form asks for them, for both groups.
        for (int g = x; g < x + 8; g += 4) {
            prefetchAhead(geometricRows.points + g, 32);
            if (kPosed)
                prefetchAhead(geometricRows.rays + g, 32);
            if (g % 16 == 0) {
                prefetchAhead(geometricRows.gradients + g, 64);
                prefetchAhead(photometricRows.gradients + g, 64);
                if (g % 32 == 0) {
                    prefetchAhead(geometricRows.residuals + g, 64);
                    prefetchAhead(photometricRows.residuals + g, 64);
                    prefetchAhead(geometricRows.flags + g, 64);
                    if (kPosed)
                        prefetchAhead(geometricRows.depths + g, 64);
                }
            }
        }
        UShort8 flagPairs;
        std::memcpy(&flagPairs, &geometricRows.flags[x], sizeof flagPairs);
        const Int8 pairs = __builtin_convertvector(flagPairs, Int8);
        const Int8 geometricUsed = ((pairs >> geometricShift) & 0xFF) != skip;
        Int8 photometricUsed = Int8{};
        Int8 photometricResidual = Int8{};
        if (photometric != nullptr) {
            Short8 residuals;
            std::memcpy(&residuals, &photometricRows.residuals[x], sizeof residuals);
            photometricResidual = __builtin_convertvector(residuals, Int8);
            const Int8 sign = photometricResidual >> 31;
            photometricUsed = (((pairs >> photometricShift) & 0xFF) != skip) &
                              (((photometricResidual ^ sign) - sign) <= p.maxPhotometricResidual);
        }
        const int photometricLanes = laneMask8(photometricUsed), geometricLanes = laneMask8(geometricUsed);
        if (photometricLanes == 0 && geometricLanes == 0)
            continue;

        LaneInputs low, high;
        splitPointLanes(geometricRows, x, low);
        splitPointLanes(geometricRows, x + 4, high);
        EightLanes in;
        in.xn = joinLanes(low.xn, high.xn);
        in.yn = joinLanes(low.yn, high.yn);
        in.iz = joinLanes(low.iz, high.iz);
        const Float8 xn = in.xn, yn = in.yn, iz = in.iz;
        Float8 va[3], vb[3], X[3];
        if constexpr (kPosed) {
            splitRayLanes(geometricRows, x, low);
            splitRayLanes(geometricRows, x + 4, high);
            const Float8 rx = joinLanes(low.rx, high.rx), ry = joinLanes(low.ry, high.ry);
            const Float8 depth = joinLanes(low.depth, high.depth);
            const Float8 izx = iz * xn, izy = iz * yn;
            for (int j = 0; j < 3; ++j) {
                va[j] = iz * m[0][j] - izx * m[2][j];
                vb[j] = iz * m[1][j] - izy * m[2][j];
            }
            X[0] = rx * depth;
            X[1] = ry * depth;
            X[2] = depth;
            const Float8 total = va[0] + va[1] + va[2] + vb[0] + vb[1] + vb[2] + X[0] + X[1] + X[2];
            const Int8 finite = total - total == Float8{};
            if (!posed.finiteRotation || laneMask8(finite) != 0xFF) {
                groupOfFour(x);
                groupOfFour(x + 4);
                continue;
            }
        }
        SharedEightLanes s;
        if constexpr (kPlain)
            setPlainProducts(s, xn, yn, iz);
        if constexpr (kPosed) {
            const Float8 zero{};
            const Float8* const vectors[3] = {va, vb, m[2]};
            Float8* const units[3] = {s.unitA, s.unitB, s.unitM};
            Float8* const crosses[3] = {s.crossA, s.crossB, s.crossM};
            Float8* const alongX[3] = {&s.xA, &s.xB, &s.xM};
            for (int v = 0; v < 3; ++v) {
                const Float8* u = vectors[v];
                for (int k = 0; k < 3; ++k)
                    units[v][k] = zero + u[k];
                crosses[v][0] = (zero - u[1] * X[2]) + u[2] * X[1];
                crosses[v][1] = (zero + u[0] * X[2]) - u[2] * X[0];
                crosses[v][2] = (zero - u[0] * X[1]) + u[1] * X[0];
                Float8 dot = Float8{};
                for (int j = 0; j < 3; ++j)
                    dot += u[j] * X[j];
                *alongX[v] = dot;
            }
        }

        const auto loadGradients = [&in](const Gradient* gradients) {
            Int8 both;
            std::memcpy(&both, gradients, sizeof both);
            in.dx = __builtin_convertvector((both << 16) >> 16, Float8);
            in.dy = __builtin_convertvector(both >> 16, Float8);
        };
        if (photometricLanes != 0) {
            loadGradients(&photometricRows.gradients[x]);
            in.r = __builtin_convertvector(photometricResidual, Float8);
            in.used = photometricUsed;
            in.w = broadcast(photometric->kind.baseWeight);
            const auto keep = [&in](Float8 v) {
                return reinterpret_cast<Float8>(reinterpret_cast<Int8>(v) & in.used);
            };
            EightLanes k;
            k.gx = in.w * f * in.dx;
            k.gy = in.w * f * in.dy;
            k.geometricTerm = Float8{};
            k.e7 = keep(in.w * in.r);
            const bool lowBuilt = (photometricLanes & 0x0F) != 0, highBuilt = (photometricLanes & 0xF0) != 0;
            const std::ptrdiff_t lowOffset = static_cast<std::ptrdiff_t>(written.photometric) * 8;
            const std::ptrdiff_t highOffset = lowOffset + (lowBuilt ? 32 : 0);
            if constexpr (kPartnered) {
                photometric->storeEightLanes(in, k, s, photometricRow + lowOffset, photometricRow + highOffset,
                                             lowBuilt, highBuilt);
                photometricPartner->storeEightLanes(in, k, s, photometricPartnerRow + lowOffset,
                                                    photometricPartnerRow + highOffset, lowBuilt, highBuilt);
            } else if constexpr (kPosed) {
                photometric->storeEightLanes(in, k, s, photometricRow + lowOffset, photometricRow + highOffset,
                                             lowBuilt, highBuilt);
            } else {
                storePlainEightLanes(in, k, s, photometricRow + lowOffset, photometricRow + highOffset, lowBuilt,
                                     highBuilt);
            }
            written.photometric += 4 * (lowBuilt + highBuilt);
        }
        if (geometricLanes != 0) {
            loadGradients(&geometricRows.gradients[x]);
            Short8 residuals;
            std::memcpy(&residuals, &geometricRows.residuals[x], sizeof residuals);
            in.r = __builtin_convertvector(__builtin_convertvector(residuals, Int8), Float8);
            in.used = geometricUsed;
            in.w = broadcast(geometric.kind.baseWeight);
            if (edgeDamping && laneMask8((pairs & 0xFF) != 0) != 0) {
                const Float8 q = in.dx * in.dx + in.dy * in.dy;
                const UInt8 bits = 0x5f3759dfu - (reinterpret_cast<UInt8>(q) >> 1);
                const Float8 g = reinterpret_cast<Float8>(bits);
                const Float8 magnitude = 1.0f / (g * (1.5f - 0.5f * q * g * g));
                const Float8 damped = in.w / (1.0f + in.w * 0.59f * magnitude);
                in.w = (pairs & 0xFF) != 0 ? damped : in.w;
            }
            const auto keep = [&in](Float8 v) {
                return reinterpret_cast<Float8>(reinterpret_cast<Int8>(v) & in.used);
            };
            EightLanes k;
            k.gx = in.w * f * in.dx;
            k.gy = in.w * f * in.dy;
            k.geometricTerm = in.w;
            k.e7 = keep(in.w * in.r);
            const bool lowBuilt = (geometricLanes & 0x0F) != 0, highBuilt = (geometricLanes & 0xF0) != 0;
            const std::ptrdiff_t lowOffset = static_cast<std::ptrdiff_t>(written.geometric) * 8;
            const std::ptrdiff_t highOffset = lowOffset + (lowBuilt ? 32 : 0);
            if constexpr (kPartnered) {
                geometric.storeEightLanes(in, k, s, geometricRow + lowOffset, geometricRow + highOffset, lowBuilt,
                                          highBuilt);
                geometricPartner.storeEightLanes(in, k, s, geometricPartnerRow + lowOffset,
                                                 geometricPartnerRow + highOffset, lowBuilt, highBuilt);
            } else if constexpr (kPosed) {
                geometric.storeEightLanes(in, k, s, geometricRow + lowOffset, geometricRow + highOffset, lowBuilt,
                                          highBuilt);
            } else {
                storePlainEightLanes(in, k, s, geometricRow + lowOffset, geometricRow + highOffset, lowBuilt,
                                     highBuilt);
            }
            written.geometric += 4 * (lowBuilt + highBuilt);
            // The squares of the used lanes in pixel order, as the groups add
            // them: each the double product of the weight with itself (eight
            // at once), added lane by lane, all eight without a branch each
            // where every lane is used.
            alignas(32) double squares[8];
            const __m256d wLow = _mm256_cvtps_pd(_mm256_castps256_ps128(reinterpret_cast<__m256>(in.w)));
            const __m256d wHigh = _mm256_cvtps_pd(_mm256_extractf128_ps(reinterpret_cast<__m256>(in.w), 1));
            _mm256_store_pd(squares, _mm256_mul_pd(wLow, wLow));
            _mm256_store_pd(squares + 4, _mm256_mul_pd(wHigh, wHigh));
            if (geometricLanes == 0xFF) {
#pragma GCC unroll 8
                for (int lane = 0; lane < 8; ++lane) {
                    ownWeights += squares[lane];
                    partnerWeights += squares[lane];
                }
            } else {
                for (unsigned lanes = static_cast<unsigned>(geometricLanes); lanes != 0; lanes &= lanes - 1) {
                    const int lane = __builtin_ctz(lanes);
                    ownWeights += squares[lane];
                    partnerWeights += squares[lane];
                }
            }
        }
    }
    if (x < count)
        groupOfFour(x);
    weightSum = ownWeights;
    partnerWeightSum = partnerWeights;
    return written;
}
#endif

// The loop of plainInLanes over both kinds at once: per group of four the
// shared inputs are split into lanes once, each kind decides from its own
// flag component (and, photometric, its residual cap) whether the group is
// built, and the shared geometry is computed when either kind builds it.
inline RowBuilder::KindRowCounts RowBuilder::kindsInLanes(
    const RowBuilder* photometric, const RowBuilder* photometricPartner, const RowBuilder& geometric,
    const RowBuilder& geometricPartner, const PixelRows& photometricRows, const PixelRows& geometricRows,
    int count, float* photometricRow, float* photometricPartnerRow, float* geometricRow, float* geometricPartnerRow,
    double& weightSum, double& partnerWeightSum)
{
    using Short4 = std::int16_t __attribute__((vector_size(8)));
    using UShort4 = std::uint16_t __attribute__((vector_size(8)));
    const CentralEstimationParameters& p = geometric.p;
    const bool plain = !geometric.throughPose || !geometricPartner.throughPose;
    const bool rays = geometric.throughPose || geometricPartner.throughPose;
    const RowBuilder& posed = geometric.throughPose ? geometric : geometricPartner;
    const bool edgeDamping = p.edgeMode == 1;
    const int geometricShift = 8 * geometric.skipComponent;
    const int photometricShift = photometric != nullptr ? 8 * photometric->skipComponent : 0;
    const int skip = static_cast<int>(p.skipValue);
    const float f = geometric.f;
    const auto broadcast = [](float v) { return Float4{v, v, v, v}; };
    Float4 m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = broadcast(posed.m(i, j));
    KindRowCounts written;
    double ownWeights = weightSum, partnerWeights = partnerWeightSum;
    for (int x = 0; x < count; x += 4) {
        // A level's images do not stay in the cache from one evaluation to
        // the next, and the processor's own prefetching does not keep up
        // with this many streams: each is asked for some pixels ahead, the
        // widest (points, rays) every group, the others once a cache line.
        prefetchAhead(geometricRows.points + x, 32);
        if (rays)
            prefetchAhead(geometricRows.rays + x, 32);
        if (x % 16 == 0) {
            prefetchAhead(geometricRows.gradients + x, 64);
            prefetchAhead(photometricRows.gradients + x, 64);
            if (x % 32 == 0) {
                prefetchAhead(geometricRows.residuals + x, 64);
                prefetchAhead(photometricRows.residuals + x, 64);
                prefetchAhead(geometricRows.flags + x, 64);
                if (rays)
                    prefetchAhead(geometricRows.depths + x, 64);
            }
        }
        UShort4 flagPairs;
        std::memcpy(&flagPairs, &geometricRows.flags[x], sizeof flagPairs);
        const Int4 pairs = __builtin_convertvector(flagPairs, Int4);
        const Int4 geometricUsed = ((pairs >> geometricShift) & 0xFF) != skip;
        Int4 photometricUsed = Int4{};
        Int4 photometricResidual = Int4{};
        if (photometric != nullptr) {
            Short4 residuals;
            std::memcpy(&residuals, &photometricRows.residuals[x], sizeof residuals);
            photometricResidual = __builtin_convertvector(residuals, Int4);
            const Int4 sign = photometricResidual >> 31;
            photometricUsed = (((pairs >> photometricShift) & 0xFF) != skip) &
                              (((photometricResidual ^ sign) - sign) <= p.maxPhotometricResidual);
        }
        const bool buildPhotometric = laneMask(photometricUsed) != 0;
        const bool buildGeometric = laneMask(geometricUsed) != 0;
        if (!buildPhotometric && !buildGeometric)
            continue;

        LaneInputs in;
        splitPointLanes(geometricRows, x, in);
        if (rays)
            splitRayLanes(geometricRows, x, in);

        SharedLanes s;
        const Float4 xn = in.xn, yn = in.yn, iz = in.iz;
        if (plain)
            setPlainProducts(s, xn, yn, iz);
        s.poseFinite = false;
        if (rays) {
            // As storeLaneRowsThroughPose: a, b and X, and whether all are
            // finite; then the dot products its finite branch takes.
            const Float4 izx = iz * xn, izy = iz * yn;
            Float4 va[3], vb[3];
            for (int j = 0; j < 3; ++j) {
                va[j] = iz * m[0][j] - izx * m[2][j];
                vb[j] = iz * m[1][j] - izy * m[2][j];
            }
            const Float4 X[3] = {in.rx * in.depth, in.ry * in.depth, in.depth};
            const Float4 total = va[0] + va[1] + va[2] + vb[0] + vb[1] + vb[2] + X[0] + X[1] + X[2];
            const Int4 finite = total - total == Float4{};
            s.poseFinite = posed.finiteRotation && laneMask(finite) == 0xF;
            if (s.poseFinite) {
                const Float4 zero{};
                const Float4* const vectors[3] = {va, vb, m[2]};
                Float4* const units[3] = {s.unitA, s.unitB, s.unitM};
                Float4* const crosses[3] = {s.crossA, s.crossB, s.crossM};
                Float4* const alongX[3] = {&s.xA, &s.xB, &s.xM};
                for (int v = 0; v < 3; ++v) {
                    const Float4* u = vectors[v];
                    for (int k = 0; k < 3; ++k)
                        units[v][k] = zero + u[k];
                    crosses[v][0] = (zero - u[1] * X[2]) + u[2] * X[1];
                    crosses[v][1] = (zero + u[0] * X[2]) - u[2] * X[0];
                    crosses[v][2] = (zero - u[0] * X[1]) + u[1] * X[0];
                    Float4 dot = Float4{};
                    for (int j = 0; j < 3; ++j)
                        dot += u[j] * X[j];
                    *alongX[v] = dot;
                }
            }
        }

        if (buildPhotometric) {
            Int4 gradients;
            std::memcpy(&gradients, &photometricRows.gradients[x], sizeof gradients);
            in.dx = __builtin_convertvector((gradients << 16) >> 16, Float4);
            in.dy = __builtin_convertvector(gradients >> 16, Float4);
            in.r = __builtin_convertvector(photometricResidual, Float4);
            in.used = photometricUsed;
            in.w = broadcast(photometric->kind.baseWeight);
            const auto keep = [&in](Float4 v) {
                return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & in.used);
            };
            KindLanes k;
            k.gx = in.w * f * in.dx;
            k.gy = in.w * f * in.dy;
            k.geometricTerm = Float4{};
            k.e7 = keep(in.w * in.r);
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written.photometric) * 8;
            photometric->storeSharedLanes(in, k, s, photometricRow + offset);
            if (photometricPartnerRow != nullptr)
                photometricPartner->storeSharedLanes(in, k, s, photometricPartnerRow + offset);
            written.photometric += 4;
        }
        if (buildGeometric) {
            Int4 gradients;
            std::memcpy(&gradients, &geometricRows.gradients[x], sizeof gradients);
            in.dx = __builtin_convertvector((gradients << 16) >> 16, Float4);
            in.dy = __builtin_convertvector(gradients >> 16, Float4);
            Short4 residuals;
            std::memcpy(&residuals, &geometricRows.residuals[x], sizeof residuals);
            in.r = __builtin_convertvector(__builtin_convertvector(residuals, Int4), Float4);
            in.used = geometricUsed;
            in.w = broadcast(geometric.kind.baseWeight);
            // Without an edge pixel in the group every lane keeps the base
            // weight, which the damped weights would only be chosen over.
            if (edgeDamping && laneMask((pairs & 0xFF) != 0) != 0) {
                const Float4 magnitude = 1.0f / fastInverseSqrt4(in.dx * in.dx + in.dy * in.dy);
                const Float4 damped = in.w / (1.0f + in.w * 0.59f * magnitude);
                in.w = (pairs & 0xFF) != 0 ? damped : in.w;
            }
            const auto keep = [&in](Float4 v) {
                return reinterpret_cast<Float4>(reinterpret_cast<Int4>(v) & in.used);
            };
            KindLanes k;
            k.gx = in.w * f * in.dx;
            k.gy = in.w * f * in.dy;
            k.geometricTerm = in.w;
            k.e7 = keep(in.w * in.r);
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(written.geometric) * 8;
            geometric.storeSharedLanes(in, k, s, geometricRow + offset);
            if (geometricPartnerRow != nullptr)
                geometricPartner.storeSharedLanes(in, k, s, geometricPartnerRow + offset);
            written.geometric += 4;
            addUsedWeightSquares(in, ownWeights, partnerWeights);
        }
    }
    weightSum = ownWeights;
    partnerWeightSum = partnerWeights;
    return written;
}

// Sums the outer products of one image row's rows in single precision. Each
// of the first P entries of a row times the whole row (the residual entry
// last) is a few four-wide multiply-adds held in registers; the products and
// their order per accumulator are those of the plain triangle loop. The row's
// sums are then added to the double-precision outputs. With Flagged the rows
// of pixels whose flag component equals skipValue are left out; without,
// every row of the span is summed.

// The single-precision sums of one image row (P accumulators of the row's
// width) added to the double-precision outputs.
template <int P>
void addRowSums(const float (&flat)[P][P == 3 ? 4 : 8], TooN::Vector<7, double>& rhs, TooN::Vector<28, double>& matrix)
{
    constexpr int last = P == 3 ? 3 : 7;
    for (int i = 0; i < P; ++i) {
        rhs[i] += flat[i][last];
        for (int j = i; j < P; ++j)
            matrix[packedIndex(i, j)] += flat[i][j];
    }
}

template <int P, bool Flagged>
void accumulateRowFixed(const float* row, const Flags* flagRow, int count, unsigned char skipValue,
                        int flagComponent, TooN::Vector<7, double>& rhs, TooN::Vector<28, double>& matrix)
{
    constexpr int width = P == 3 ? 4 : 8;
    constexpr int halves = width / 4;
    Float4 m[P][halves];
#pragma GCC unroll 8
    for (int i = 0; i < P; ++i)
#pragma GCC unroll 2
        for (int h = 0; h < halves; ++h)
            m[i][h] = Float4{0.0f, 0.0f, 0.0f, 0.0f};
    for (int x = 0; x < count; ++x, row += width) {
        if (Flagged && flagRow[x][flagComponent] == skipValue)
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
                if (4 * h + 3 >= i)  // a half left of the diagonal holds no entry that is read
                    m[i][h] += b * v[h];
        }
    }
    float flat[P][width];
    std::memcpy(flat, m, sizeof flat);
    addRowSums<P>(flat, rhs, matrix);
}

#if ORBEX_HAS_AVX2_PATHS
// The eight-wide form of accumulateRowFixed for rows of eight floats: each
// accumulator holds a whole row's products at once. Every entry that is read
// is the same sum of the same products in the same order (IEEE single
// precision either way); the lanes left of the diagonal, which the four-wide
// form does not compute, are never read.
template <int P, bool Flagged>
ORBEX_TARGET_AVX2 void accumulateRowFixedAvx2(const float* row, const Flags* flagRow, int count,
                                              unsigned char skipValue, int flagComponent,
                                              TooN::Vector<7, double>& rhs, TooN::Vector<28, double>& matrix)
{
    static_assert(P == 6 || P == 7, "rows of eight floats only");
    __m256 m[P];
#pragma GCC unroll 8
    for (int i = 0; i < P; ++i)
        m[i] = _mm256_setzero_ps();
    for (int x = 0; x < count; ++x, row += 8) {
        if (Flagged && flagRow[x][flagComponent] == skipValue)
            continue;
        const __m256 v = _mm256_loadu_ps(row);
#pragma GCC unroll 8
        for (int i = 0; i < P; ++i)
            m[i] = _mm256_add_ps(m[i], _mm256_mul_ps(_mm256_broadcast_ss(row + i), v));
    }
    float flat[P][8];
#pragma GCC unroll 8
    for (int i = 0; i < P; ++i)
        _mm256_storeu_ps(flat[i], m[i]);
    addRowSums<P>(flat, rhs, matrix);
}
#endif

// Parameter counts without a fixed form sum nothing.
void accumulateRowNothing(const float*, const Flags*, int, unsigned char, int, TooN::Vector<7, double>&,
                          TooN::Vector<28, double>&)
{
}

using RowAccumulator = void (*)(const float*, const Flags*, int, unsigned char, int, TooN::Vector<7, double>&,
                                TooN::Vector<28, double>&);

// The form this processor takes (chosen once per build of the sums).
template <bool Flagged>
RowAccumulator rowAccumulatorFor(int parameterCount)
{
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2() && (parameterCount == 6 || parameterCount == 7))
        return parameterCount == 6 ? &accumulateRowFixedAvx2<6, Flagged> : &accumulateRowFixedAvx2<7, Flagged>;
#endif
    switch (parameterCount) {
    case 3: return &accumulateRowFixed<3, Flagged>;
    case 6: return &accumulateRowFixed<6, Flagged>;
    case 7: return &accumulateRowFixed<7, Flagged>;
    default: return &accumulateRowNothing;
    }
}

} // namespace

void accumulateNormalEquations(const float* rows, int rowStride, const CVD::SubImage<Flags>& flags,
                               unsigned char skipValue, int flagComponent, TooN::Vector<7, double>& rhs,
                               TooN::Vector<28, double>& matrix, int parameterCount)
{
    rhs = TooN::Zeros;
    matrix = TooN::Zeros;
    const RowAccumulator sumRow = rowAccumulatorFor<true>(parameterCount);
    for (int y = 0; y < flags.size().y; ++y)
        sumRow(rows + static_cast<std::ptrdiff_t>(y) * rowStride, &flags[CVD::ImageRef(0, y)], flags.size().x,
               skipValue, flagComponent, rhs, matrix);
}

void buildNormalEquationRows(const CentralEstimationParameters& params, bool geometric, int y, int x0, int count,
                             float* rows, double& weightSum, RowForm form)
{
    RowBuilder(params, geometric).buildRow(y, x0, count, rows, weightSum, form);
}

namespace {

// Whether a stripe whose rows nobody keeps takes the eight-lane build of the
// used rows (plain or through the pose): on the AVX2 path, for rows of six
// parameters whose kinds can be built in one pass.
bool usedRowsInEightLanes(const CentralEstimationParameters& params, const RowBuilder& photometric,
                          const RowBuilder& geometric)
{
#if ORBEX_HAS_AVX2_PATHS
    return CVD::simd::useAvx2() && params.parameterCount == 6 && photometric.buildsBothKinds() &&
           geometric.buildsBothKinds();
#else
    (void)params;
    (void)photometric;
    (void)geometric;
    return false;
#endif
}

// The stripe's sums from only the rows of groups of four that hold a used
// pixel, all of them summed, flags unread: as in the paired build, the rows
// left out or unused are +0 and their products leave every sum as it is, so
// every sum and the weight sum are those of all rows with the flagged pixels
// skipped, in the same order. The scratch rows stay in the cache from build
// to sum.
void sumUsedRowsOfStripe(const CentralEstimationParameters& params, const RowBuilder& photometric,
                         const RowBuilder& geometric, NormalEquationSums& sums, CVD::ImageRef bandSize, int firstRow)
{
    const int stride = rowFloats(params.parameterCount) * params.flags.size().x;
    thread_local std::vector<float> usedRowsScratch;
    if (usedRowsScratch.size() < 2 * static_cast<std::size_t>(stride))
        usedRowsScratch.resize(2 * static_cast<std::size_t>(stride));
    float* const photometricRow = usedRowsScratch.data();
    float* const geometricRow = photometricRow + stride;
    const RowAccumulator sumRows = rowAccumulatorFor<false>(params.parameterCount);
    for (int y = firstRow; y < firstRow + bandSize.y; ++y) {
        double unusedWeights = 0.0;
        const RowBuilder::KindRowCounts n = RowBuilder::buildKindsUsedRows(
            params.photometricEnabled ? &photometric : nullptr, &photometric, geometric, geometric, y, bandSize.x,
            photometricRow, nullptr, geometricRow, nullptr, sums.weightSum, unusedWeights);
        if (params.photometricEnabled)
            sumRows(photometricRow, nullptr, n.photometric, 0, 0, sums.photometricRhs, sums.photometricMatrix);
        sumRows(geometricRow, nullptr, n.geometric, 0, 0, sums.geometricRhs, sums.geometricMatrix);
    }
}

} // namespace

void computeCentralEstimationStripe(const CentralEstimationParameters& params, NormalEquationSums& sums,
                                    CVD::ImageRef size, CVD::ImageRef bandSize, CVD::ImageRef bandOrigin)
{
    if (params.jacobianMode == 3)
        GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 3",
                                central_estimation_lines::kJacobianMode3);
    if (params.jacobianMode == 5)
        GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 5",
                                central_estimation_lines::kJacobianMode5);
    // Rows follow the layout of the level images (the flags), whatever size
    // selects the distortion table.
    const int stride = rowFloats(params.parameterCount) * params.flags.size().x;
    const std::ptrdiff_t firstFloat = static_cast<std::ptrdiff_t>(bandOrigin.y) * stride;
    (void)size;
    // Without a row buffer nobody reads the rows afterwards: each image row
    // is built in one scratch row of this thread instead of a level-sized
    // buffer that would leave the cache between building and summing.
    thread_local std::vector<float> centralEstimationScratchRow;
    if (params.rowBuffer == nullptr && centralEstimationScratchRow.size() < static_cast<std::size_t>(stride))
        centralEstimationScratchRow.resize(static_cast<std::size_t>(stride));

    // Each image row is built and summed while its rows are in the cache:
    // the photometric rows, their copy, then the geometric rows over them.
    // Per output the rows are summed in the band's row order, as a pass over
    // the whole band does.
    const RowBuilder photometric(params, false), geometric(params, true);
    const RowAccumulator sumRow = rowAccumulatorFor<true>(params.parameterCount);
    const int photometricComponent = params.photometricSkipComponent == 0 ? 1 : 0;
    double photometricWeights = 0.0;  // only geometric rows count their weights
    sums = NormalEquationSums();
    if (params.rowBuffer == nullptr && params.rowCopy == nullptr && bandOrigin.x == 0 &&
        usedRowsInEightLanes(params, photometric, geometric)) {
        sumUsedRowsOfStripe(params, photometric, geometric, sums, bandSize, bandOrigin.y);
        return;
    }
    for (int y = 0; y < bandSize.y; ++y) {
        const std::ptrdiff_t offset = firstFloat + static_cast<std::ptrdiff_t>(y) * stride;
        float* row = params.rowBuffer != nullptr ? params.rowBuffer + offset : centralEstimationScratchRow.data();
        const int imageRow = bandOrigin.y + y;
        const Flags* flagRow = &params.flags[CVD::ImageRef(bandOrigin.x, imageRow)];
        if (params.photometricEnabled) {
            photometric.buildRow(imageRow, bandOrigin.x, bandSize.x, row, photometricWeights, RowForm::Fastest);
            sumRow(row, flagRow, bandSize.x, params.skipValue, photometricComponent, sums.photometricRhs,
                   sums.photometricMatrix);
        }
        if (params.rowCopy != nullptr) {
            float* copy = params.rowCopy + offset;
            if (params.photometricEnabled)
                std::memcpy(copy, row, static_cast<std::size_t>(stride) * sizeof(float));
            else
                std::fill(copy, copy + stride, 0.0f);
        }
        geometric.buildRow(imageRow, bandOrigin.x, bandSize.x, row, sums.weightSum, RowForm::Fastest);
        sumRow(row, flagRow, bandSize.x, params.skipValue, 1, sums.geometricRhs, sums.geometricMatrix);
    }
}

namespace {

using Double2 = double __attribute__((vector_size(16)));
using Float2 = float __attribute__((vector_size(8)));

// Whether a row's six pose entries are all zero (+0 or -0), as comparing
// them entry by entry with zero decides it.
[[gnu::always_inline]] inline bool zeroPoseEntries(const float* row)
{
    std::uint32_t bits[6];
    std::memcpy(bits, row, sizeof bits);
    return ((bits[0] | bits[1] | bits[2] | bits[3] | bits[4] | bits[5]) & 0x7FFFFFFFu) == 0;
}

// Three of the six rows of the cross products over one image row: the sums
// are held in registers from the row's first pixel to its last, each still
// adding its products pixel by pixel in column order.
template <int First>
void addRowCrossThree(const float* a, const float* b, int count, double (&sum)[6][6])
{
    Double2 acc[3][3];
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r)
#pragma GCC unroll 3
        for (int h = 0; h < 3; ++h)
            acc[r][h] = Double2{sum[First + r][2 * h], sum[First + r][2 * h + 1]};
    for (int x = 0; x < count; ++x, a += 8, b += 8) {
        if (zeroPoseEntries(a))
            continue;
        Double2 other[3];
#pragma GCC unroll 3
        for (int h = 0; h < 3; ++h) {
            Float2 pair;
            std::memcpy(&pair, b + 2 * h, sizeof pair);
            other[h] = __builtin_convertvector(pair, Double2);
        }
#pragma GCC unroll 3
        for (int r = 0; r < 3; ++r) {
            const double ar = a[First + r];
            const Double2 broadcast = Double2{ar, ar};
#pragma GCC unroll 3
            for (int h = 0; h < 3; ++h)
                acc[r][h] += broadcast * other[h];
        }
    }
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r)
#pragma GCC unroll 3
        for (int h = 0; h < 3; ++h) {
            sum[First + r][2 * h] = acc[r][h][0];
            sum[First + r][2 * h + 1] = acc[r][h][1];
        }
}

// Adds one image row's cross products of the two modes' rows (eight floats a
// pixel): per entry the products pixel by pixel in column order, in double
// precision. Pixels whose first row is zero are left out: the alignment did
// not use them (most of them where two key frames overlap little).
void addRowCross(const float* a, const float* b, int count, double (&sum)[6][6])
{
    addRowCrossThree<0>(a, b, count, sum);
    addRowCrossThree<3>(a, b, count, sum);
}

#if ORBEX_HAS_AVX2_PATHS
// The four-wide form of addRowCross, all 36 sums in one pass. Each of nine
// accumulators pairs a's first four entries (or a_4, a_5 twice) with b's
// entries in one fixed order of lanes, so that every entry a_r b_c has one
// lane of its own; b's orders come from in-lane swaps and one swap of the
// halves of its converted entries, and a needs no broadcast. Each sum adds
// the same double products (of floats converted exactly) in the same pixel
// order, and each product and its addition are one fused multiply-add: the
// product of two floats needs at most 48 of a double's 53 significand bits
// and lies far inside its exponent range, so it is exact, and rounding the
// exact product plus the sum once is what the separate addition of the
// product does. Every sum is that of addRowCross to the bit (an infinite or
// undefined product leaves it undefined either way).
// The floats p[0], p[1] in double precision, twice: (p0, p1, p0, p1).
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256d widenedPair(const float* p)
{
    return _mm256_cvtps_pd(_mm_castpd_ps(_mm_loaddup_pd(reinterpret_cast<const double*>(p))));
}

// Lane k of accumulator j holds the sum of a_r b_c for r = kCrossRow[j][k],
// c = kCrossColumn[j][k].
constexpr int kCrossAccumulators = 9;
constexpr int kCrossRow[kCrossAccumulators][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3},
                                                  {0, 1, 2, 3}, {4, 5, 4, 5}, {4, 5, 4, 5},
                                                  {0, 1, 2, 3}, {0, 1, 2, 3}, {4, 5, 4, 5}};
constexpr int kCrossColumn[kCrossAccumulators][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1},
                                                     {3, 2, 1, 0}, {0, 1, 2, 3}, {1, 0, 3, 2},
                                                     {4, 5, 4, 5}, {5, 4, 5, 4}, {4, 5, 5, 4}};

ORBEX_TARGET_AVX2_FMA void addRowCrossAvx2Fma(const float* a, const float* b, int count, double (&sum)[6][6])
{
    // Fully unrolled, so that the accumulators stay in registers.
    __m256d acc[kCrossAccumulators];
#pragma GCC unroll 9
    for (int j = 0; j < kCrossAccumulators; ++j)
        acc[j] = _mm256_setr_pd(sum[kCrossRow[j][0]][kCrossColumn[j][0]], sum[kCrossRow[j][1]][kCrossColumn[j][1]],
                                sum[kCrossRow[j][2]][kCrossColumn[j][2]], sum[kCrossRow[j][3]][kCrossColumn[j][3]]);
    // The magnitude bits of a row's six pose entries: none set is what
    // zeroPoseEntries decides, in one test of the row's eight floats.
    const __m256i poseMagnitudes = _mm256_setr_epi32(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                                     0x7FFFFFFF, 0, 0);
    for (int x = 0; x < count; ++x, a += 8, b += 8) {
        if (_mm256_testz_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), poseMagnitudes))
            continue;
        const __m256d a0123 = _mm256_cvtps_pd(_mm_loadu_ps(a));
        const __m256d a4545 = widenedPair(a + 4);
        const __m256d b0123 = _mm256_cvtps_pd(_mm_loadu_ps(b));
        const __m256d b1032 = _mm256_permute_pd(b0123, 0x5);
        const __m256d b2301 = _mm256_permute2f128_pd(b0123, b0123, 0x01);
        const __m256d b3210 = _mm256_permute_pd(b2301, 0x5);
        const __m256d b4545 = widenedPair(b + 4);
        const __m256d b5454 = _mm256_permute_pd(b4545, 0x5);
        acc[0] = _mm256_fmadd_pd(a0123, b0123, acc[0]);
        acc[1] = _mm256_fmadd_pd(a0123, b1032, acc[1]);
        acc[2] = _mm256_fmadd_pd(a0123, b2301, acc[2]);
        acc[3] = _mm256_fmadd_pd(a0123, b3210, acc[3]);
        acc[4] = _mm256_fmadd_pd(a4545, b0123, acc[4]);
        acc[5] = _mm256_fmadd_pd(a4545, b1032, acc[5]);
        acc[6] = _mm256_fmadd_pd(a0123, b4545, acc[6]);
        acc[7] = _mm256_fmadd_pd(a0123, b5454, acc[7]);
        acc[8] = _mm256_fmadd_pd(a4545, _mm256_blend_pd(b4545, b5454, 0xC), acc[8]);  // b4 b5 b5 b4
    }
#pragma GCC unroll 9
    for (int j = 0; j < kCrossAccumulators; ++j) {
        double lanes[4];
        _mm256_storeu_pd(lanes, acc[j]);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            sum[kCrossRow[j][k]][kCrossColumn[j][k]] = lanes[k];
    }
}
#endif

using RowCross = void (*)(const float*, const float*, int, double (&)[6][6]);

RowCross rowCrossForPath()
{
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2() && CVD::simd::hasFma())
        return &addRowCrossAvx2Fma;
#endif
    return &addRowCross;
}

} // namespace

namespace {

std::atomic<PairedSecondSystem> pairedSecondSystemForm{PairedSecondSystem::ThroughPoseAdjoint};

using Matrix6 = TooN::Matrix<6, 6, double>;

// The map of a pixel's six plain pose entries (a change of the pose on the
// target's side) to its entries through the pose (a change of the source
// point): with P = s R X + t the warped point, u the translation entries and
// P x u the rotation entries of the plain row, the row through the pose is
// -s R^T u and X x (-s R^T u) = R^T (t x u) - R^T (P x u).
Matrix6 plainToThroughPose(const TooN::SIM3<double>& pose)
{
    const TooN::Matrix<3, 3, double> rt = pose.get_rotation().get_matrix().T();
    const TooN::Vector<3, double>& t = pose.get_translation();
    TooN::Matrix<3, 3, double> tCross;  // tCross v = t x v
    for (int k = 0; k < 3; ++k) {
        TooN::Vector<3, double> unit = TooN::Zeros;
        unit[k] = 1.0;
        tCross.T()[k] = t ^ unit;
    }
    Matrix6 map = TooN::Zeros;
    map.slice<0, 0, 3, 3>() = -pose.get_scale() * rt;
    map.slice<3, 0, 3, 3>() = rt * tCross;
    map.slice<3, 3, 3, 3>() = -rt;
    return map;
}

Matrix6 unpackedPoseBlock(const TooN::Vector<28, double>& packed)
{
    Matrix6 m;
    for (int r = 0; r < 6; ++r)
        for (int c = r; c < 6; ++c)
            m(r, c) = m(c, r) = packed[packedIndex(r, c)];
    return m;
}

// One kind's system through the pose, A H A^T and A g, and its cross
// products H A^T.
void carryKindThroughPose(const Matrix6& map, const TooN::Vector<28, double>& plainMatrix,
                          const TooN::Vector<7, double>& plainRhs, TooN::Vector<28, double>& matrix,
                          TooN::Vector<7, double>& rhs, double (&cross)[6][6])
{
    const Matrix6 plain = unpackedPoseBlock(plainMatrix);
    const Matrix6 crossed = plain * map.T();
    const Matrix6 carried = map * crossed;
    const TooN::Vector<6, double> g = map * plainRhs.slice<0, 6>();
    matrix = TooN::Zeros;
    rhs = TooN::Zeros;
    for (int r = 0; r < 6; ++r) {
        rhs[r] = g[r];
        // The two triangles agree but for rounding: the mean keeps the
        // system symmetric whichever one a reader takes.
        for (int c = r; c < 6; ++c)
            matrix[packedIndex(r, c)] = 0.5 * (carried(r, c) + carried(c, r));
        for (int c = 0; c < 6; ++c)
            cross[r][c] = crossed(r, c);
    }
}

// As a one-band build with its outputs replaced: zeros plus the sums.
void replaceSums(NormalEquationSums& out, const NormalEquationSums& sums)
{
    out = NormalEquationSums();
    out.photometricRhs += sums.photometricRhs;
    out.photometricMatrix += sums.photometricMatrix;
    out.geometricRhs += sums.geometricRhs;
    out.geometricMatrix += sums.geometricMatrix;
    out.weightSum += sums.weightSum;
}

} // namespace

void setPairedSecondSystem(PairedSecondSystem form) { pairedSecondSystemForm = form; }

PairedSecondSystem pairedSecondSystem() { return pairedSecondSystemForm; }

void throughPoseSystemFromPlain(const NormalEquationSums& plain, const TooN::SIM3<double>& pose,
                                NormalEquationSums& throughPose, RowCrossProducts& cross)
{
    const Matrix6 map = plainToThroughPose(pose);
    throughPose = NormalEquationSums();
    carryKindThroughPose(map, plain.photometricMatrix, plain.photometricRhs, throughPose.photometricMatrix,
                         throughPose.photometricRhs, cross.photometric);
    carryKindThroughPose(map, plain.geometricMatrix, plain.geometricRhs, throughPose.geometricMatrix,
                         throughPose.geometricRhs, cross.geometric);
    // The same pixels with the same weights.
    throughPose.weightSum = plain.weightSum;
}

void computeCentralEstimationPair(const CentralEstimationParameters& params, std::int32_t secondMode,
                                  NormalEquationSums& first, NormalEquationSums& second, RowCrossProducts& cross,
                                  CVD::ImageRef size)
{
    if (params.parameterCount != 6 || params.rowBuffer != nullptr || params.rowCopy != nullptr)
        GS_RAISE_INTERNAL_ERROR("Paired central estimation needs 6 parameters and no row buffers", __LINE__);
    CentralEstimationParameters secondParams = params;
    secondParams.jacobianMode = secondMode;
    for (const std::int32_t mode : {params.jacobianMode, secondMode}) {
        if (mode == 3)
            GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 3",
                                    central_estimation_lines::kJacobianMode3);
        if (mode == 5)
            GS_RAISE_INTERNAL_ERROR("Central estimation cannot run in Jacobian mode 5",
                                    central_estimation_lines::kJacobianMode5);
    }
    const int stride = rowFloats(params.parameterCount) * params.flags.size().x;
    thread_local std::vector<float> pairScratchRows;
    if (pairScratchRows.size() < 4 * static_cast<std::size_t>(stride))
        pairScratchRows.resize(4 * static_cast<std::size_t>(stride));
    float* const rowA = pairScratchRows.data();
    float* const rowB = rowA + stride;
    float* const geometricRowA = rowB + stride;
    float* const geometricRowB = geometricRowA + stride;

    const RowBuilder photometricA(params, false), geometricA(params, true);
    const RowBuilder photometricB(secondParams, false), geometricB(secondParams, true);
    // Only the rows of groups of four that hold a used pixel are built, and
    // all of them are summed, flags unread: a pixel that is not used (among
    // them every one the flags skip) has a row of +0, whose products are +0,
    // and a sum begun at +0 is never -0 (x + y is -0 only when both are), so
    // adding such a zero leaves every sum as it is, infinite and undefined
    // sums included. The cross products skip rows with zero pose entries
    // anyway. Every sum therefore is that of all the image row's rows with
    // the flagged pixels skipped, in the same order.
    const RowAccumulator sumRows = rowAccumulatorFor<false>(params.parameterCount);
    const RowCross addCross = rowCrossForPath();
    double photometricWeightsA = 0.0, photometricWeightsB = 0.0;  // only geometric rows count their weights
    NormalEquationSums a, b;
    cross = RowCrossProducts();
    const bool oneBuild = photometricA.buildsBothKinds() && photometricB.buildsBothKinds() &&
                          geometricA.buildsBothKinds() && geometricB.buildsBothKinds();
    const bool throughAdjoint = pairedSecondSystemForm == PairedSecondSystem::ThroughPoseAdjoint &&
                                params.jacobianMode == 0 && secondMode == 4 && params.pose != nullptr;
    if (throughAdjoint) {
        // Only the first mode's rows, built and summed image row by image row.
        for (int y = 0; y < size.y && oneBuild; ++y) {
            double unusedWeights = 0.0;
            const RowBuilder::KindRowCounts n = RowBuilder::buildKindsUsedRows(
                params.photometricEnabled ? &photometricA : nullptr, &photometricA, geometricA, geometricA, y,
                size.x, rowA, nullptr, geometricRowA, nullptr, a.weightSum, unusedWeights);
            if (params.photometricEnabled)
                sumRows(rowA, nullptr, n.photometric, 0, 0, a.photometricRhs, a.photometricMatrix);
            sumRows(geometricRowA, nullptr, n.geometric, 0, 0, a.geometricRhs, a.geometricMatrix);
        }
        if (!oneBuild)
            computeCentralEstimationStripe(params, a, size, size, CVD::ImageRef(0, 0));
        replaceSums(first, a);
        throughPoseSystemFromPlain(first, *params.pose, second, cross);
        return;
    }
    for (int y = 0; y < size.y && oneBuild; ++y) {
        const RowBuilder::KindRowCounts n = RowBuilder::buildKindsUsedRows(
            params.photometricEnabled ? &photometricA : nullptr, &photometricB, geometricA, geometricB, y, size.x,
            rowA, rowB, geometricRowA, geometricRowB, a.weightSum, b.weightSum);
        if (params.photometricEnabled) {
            sumRows(rowA, nullptr, n.photometric, 0, 0, a.photometricRhs, a.photometricMatrix);
            sumRows(rowB, nullptr, n.photometric, 0, 0, b.photometricRhs, b.photometricMatrix);
            addCross(rowA, rowB, n.photometric, cross.photometric);
        }
        sumRows(geometricRowA, nullptr, n.geometric, 0, 0, a.geometricRhs, a.geometricMatrix);
        sumRows(geometricRowB, nullptr, n.geometric, 0, 0, b.geometricRhs, b.geometricMatrix);
        addCross(geometricRowA, geometricRowB, n.geometric, cross.geometric);
    }
    for (int y = 0; y < size.y && !oneBuild; ++y) {
        if (params.photometricEnabled) {
            const int n = photometricA.buildUsedRowsWith(photometricB, y, 0, size.x, rowA, rowB, photometricWeightsA,
                                                         photometricWeightsB);
            sumRows(rowA, nullptr, n, 0, 0, a.photometricRhs, a.photometricMatrix);
            sumRows(rowB, nullptr, n, 0, 0, b.photometricRhs, b.photometricMatrix);
            addCross(rowA, rowB, n, cross.photometric);
        }
        const int n = geometricA.buildUsedRowsWith(geometricB, y, 0, size.x, rowA, rowB, a.weightSum, b.weightSum);
        sumRows(rowA, nullptr, n, 0, 0, a.geometricRhs, a.geometricMatrix);
        sumRows(rowB, nullptr, n, 0, 0, b.geometricRhs, b.geometricMatrix);
        addCross(rowA, rowB, n, cross.geometric);
    }
    replaceSums(first, a);
    replaceSums(second, b);
}

void computeCentralEstimation(const CentralEstimationParameters& params, TooN::Vector<7, double>* photometricRhs,
                              TooN::Vector<28, double>* photometricMatrix, TooN::Vector<7, double>* geometricRhs,
                              TooN::Vector<28, double>* geometricMatrix, double* weightSum, std::uint8_t parts,
                              ThreadPool* pool, CVD::ImageRef size, CVD::ImageRef origin, bool accumulate,
                              int threadLimit)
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
        detail::runBands(*pool, n, band, threadLimit);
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
