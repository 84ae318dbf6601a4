#include "tracking/align/ViewWarp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <functional>
#include <limits>
#include <vector>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "imaging/CpuDispatch.h"
#include "imaging/ImageRows.h"
#include "imaging/Stripes.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "tracking/align/BandRunner.h"

namespace rgbdWarp {

namespace {

constexpr int kMaxWarpStripes = 16;
constexpr float kNearestDepth = 20.0f;

// The target camera at the level whose size is nearest the target images.
struct LevelProjection {
    float fx, fy, cx, cy;
    float k1, k2, k3, p1, p2;
    double maxRadiusSquared;
    float maxRadiusFloat;
    enum class Kind { None, Radial, RadialTangential } kind;

    LevelProjection(const BasicCamera& camera, CVD::ImageRef targetSize)
    {
        const int level = pyramidLevelForSize(camera.size, targetSize);
        float offset = 0.0f;
        for (int l = 0; l < level; ++l)
            offset = offset / 2.0f - 0.25f;
        const float e = 1.0f / static_cast<float>(1 << level);
        fx = camera.fx * e;
        fy = camera.fy * e;
        cx = camera.cx * e + offset;
        cy = camera.cy * e + offset;
        const TooN::Vector<5, float> c = camera.distortionCoefficients();
        k1 = c[0];
        k2 = c[1];
        k3 = c[2];
        p1 = c[3];
        p2 = c[4];
        maxRadiusSquared = camera.maxRadiusSquared;
        // The largest float not above the limit: a float radius lies beyond
        // the limit exactly when it lies beyond this one.
        maxRadiusFloat = static_cast<float>(maxRadiusSquared);
        if (static_cast<double>(maxRadiusFloat) > maxRadiusSquared)
            maxRadiusFloat = std::nextafter(maxRadiusFloat, -std::numeric_limits<float>::infinity());
        if (std::abs(p1) + std::abs(p2) > 1e-5f)
            kind = Kind::RadialTangential;
        else if (std::abs(k1) + std::abs(k2) + std::abs(k3) > 1e-5f)
            kind = Kind::Radial;
        else
            kind = Kind::None;
    }

    // False when the normalised point lies beyond the valid radius.
    bool project(float X, float Y, float& px, float& py) const
    {
        const float rho = X * X + Y * Y;
        if (rho > maxRadiusSquared)
            return false;
        float xd = X, yd = Y;
        if (kind != Kind::None) {
            const float delta = 1.0f + k1 * rho + k2 * rho * rho + k3 * rho * rho * rho;
            xd = delta * X;
            yd = delta * Y;
            if (kind == Kind::RadialTangential) {
                xd += 2.0f * p1 * X * Y + p2 * (rho + 2.0f * X * X);
                yd += p1 * (rho + 2.0f * Y * Y) + 2.0f * p2 * X * Y;
            }
        }
        px = fx * xd + cx;
        py = fy * yd + cy;
        return true;
    }
};

struct FloatPose {
    float r[3][3];
    float t[3];
    float s;
    explicit FloatPose(const TooN::SIM3<double>& pose)
    {
        const TooN::Matrix<3, 3, double>& m = pose.get_rotation().get_matrix();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r[i][j] = static_cast<float>(m(i, j));
            t[i] = static_cast<float>(pose.get_translation()[i]);
        }
        s = static_cast<float>(pose.get_scale());
    }
    TooN::Vector<3, float> transform(float d, const TooN::Vector<2, float>& ray) const
    {
        const float k = d * s;
        return TooN::makeVector((r[0][0] * ray[0] + r[0][1] * ray[1] + r[0][2]) * k + t[0],
                                (r[1][0] * ray[0] + r[1][1] * ray[1] + r[1][2]) * k + t[1],
                                (r[2][0] * ray[0] + r[2][1] * ray[1] + r[2][2]) * k + t[2]);
    }
};

using CVD::rowOf;

using Float4 = float __attribute__((vector_size(16)));

// The result rows of one image row that the projection writes, from the
// region's first column on. Local row pointers: the output images may alias
// as far as the compiler knows, so per-pixel image lookups would reload their
// bases.
struct ProjectionRows {
    const unsigned short* depth;
    const TooN::Vector<2, float>* rays;
    TooN::Vector<3, float>* points;
    TooN::Vector<2, float>* coordinates;
    TooN::Vector<3, unsigned int>* taps;
    TooN::Vector<2, unsigned int>* flags;
    unsigned short* warped;

    ProjectionRows(const BackwarpHelpers& b, ResultBuffers& results, int y, int x0)
        : depth(rowOf(b.depth, y) + x0), rays(rowOf(b.rays, y) + x0),
          points(rowOf<TooN::Vector<3, float>>(results.viewPoint, y) + x0),
          coordinates(rowOf<TooN::Vector<2, float>>(results.targetCoordinates, y) + x0),
          taps(rowOf<TooN::Vector<3, unsigned int>>(results.sampleTaps, y) + x0),
          flags(rowOf<TooN::Vector<2, unsigned int>>(results.flags, y) + x0),
          warped(rowOf<unsigned short>(results.warpedDepth, y) + x0)
    {
    }
};

// Everything of pixel x after its point p was carried into the target view
// (z = p[2], inverse depth w, normalised coordinates X, Y).
[[gnu::always_inline]] inline void writeProjectedPixel(const LevelProjection& projection, CVD::ImageRef targetSize,
                                                       int targetStride, const ProjectionRows& rows, int x, float z,
                                                       float w, float X, float Y)
{
    const unsigned short d = rows.depth[x];
    rows.points[x] = TooN::makeVector(X, Y, w);
    float px = -1.0f, py = -1.0f;
    const bool inFront = z + 0.5f > kNearestDepth;
    const bool projected = inFront && projection.project(X, Y, px, py);
    int x0 = -1, y0 = -1;
    unsigned wx = 1, wy = 1;
    if (projected) {
        const auto x16 = static_cast<std::int32_t>(px * 65536.0f);
        const auto y16 = static_cast<std::int32_t>(py * 65536.0f);
        x0 = x16 >> 16;
        y0 = y16 >> 16;
        wx = std::min<unsigned>((static_cast<unsigned>(x16) & 65535u) + 1u, 65535u);
        wy = std::min<unsigned>((static_cast<unsigned>(y16) & 65535u) + 1u, 65535u);
    } else {
        px = py = -1.0f;
    }
    rows.coordinates[x] = TooN::makeVector(px, py);
    rows.taps[x] = TooN::makeVector(static_cast<unsigned>(x0 + y0 * targetStride), wx, wy);
    const bool outside = x0 < 0 || y0 < 0 || x0 >= targetSize.x - 1 || y0 >= targetSize.y - 1;
    rows.flags[x] = TooN::makeVector(0u, outside ? 1u : 0u);
    const float rounded = std::min(z + 0.5f, 65535.0f);
    rows.warped[x] = (d > 0 && inFront) ? static_cast<unsigned short>(rounded) : 0;
}

using Int4 = std::int32_t __attribute__((vector_size(16)));

// Three values of four pixels (one pixel per lane) stored as one triple per
// pixel.
template <typename V>
[[gnu::always_inline]] inline void storeTriples(V a, V b, V c, void* out)
{
    const V ab01 = __builtin_shuffle(a, b, Int4{0, 4, 1, 5});  // a0 b0 a1 b1
    const V ab23 = __builtin_shuffle(a, b, Int4{2, 6, 3, 7});  // a2 b2 a3 b3
    const V first = __builtin_shuffle(ab01, c, Int4{0, 1, 4, 2});
    const V second = __builtin_shuffle(__builtin_shuffle(ab01, c, Int4{3, 5, 3, 5}), ab23, Int4{0, 1, 4, 5});
    const V third = __builtin_shuffle(ab23, c, Int4{6, 2, 3, 7});
    auto* bytes = static_cast<unsigned char*>(out);
    std::memcpy(bytes, &first, sizeof first);
    std::memcpy(bytes + sizeof first, &second, sizeof second);
    std::memcpy(bytes + 2 * sizeof first, &third, sizeof third);
}

// Two values of four pixels stored as one pair per pixel.
template <typename V>
[[gnu::always_inline]] inline void storePairs(V a, V b, void* out)
{
    const V ab01 = __builtin_shuffle(a, b, Int4{0, 4, 1, 5});
    const V ab23 = __builtin_shuffle(a, b, Int4{2, 6, 3, 7});
    auto* bytes = static_cast<unsigned char*>(out);
    std::memcpy(bytes, &ab01, sizeof ab01);
    std::memcpy(bytes + sizeof ab01, &ab23, sizeof ab23);
}

// writeProjectedPixel for four pixels at once through a camera without
// distortion, one pixel per lane, each lane in the pixel's order of
// operations. The radius test compares the single-precision radius with the
// largest float not above the double-precision limit, which decides as the
// comparison in double precision does; conversions to integers truncate as
// the scalar ones do.
void writeProjectedLanes(const LevelProjection& projection, CVD::ImageRef targetSize, int targetStride,
                         const ProjectionRows& rows, int x, Float4 z, Float4 w, Float4 X, Float4 Y)
{
    using UShort4 = unsigned short __attribute__((vector_size(8)));
    static_assert(sizeof(TooN::Vector<3, float>) == 12 && sizeof(TooN::Vector<2, float>) == 8 &&
                      sizeof(TooN::Vector<3, unsigned int>) == 12 && sizeof(TooN::Vector<2, unsigned int>) == 8,
                  "warp outputs are written as packed fields");
    const Int4 inFront = z + 0.5f > kNearestDepth;
    const Float4 rho = X * X + Y * Y;
    const Int4 projected = inFront & ~(rho > projection.maxRadiusFloat);
    const Float4 px = projection.fx * X + projection.cx;
    const Float4 py = projection.fy * Y + projection.cy;
    const Int4 x16 = __builtin_convertvector(px * 65536.0f, Int4);
    const Int4 y16 = __builtin_convertvector(py * 65536.0f, Int4);
    const Int4 x0 = projected ? x16 >> 16 : Int4{-1, -1, -1, -1};
    const Int4 y0 = projected ? y16 >> 16 : Int4{-1, -1, -1, -1};
    const Int4 one{1, 1, 1, 1}, top{65535, 65535, 65535, 65535};
    const Int4 fractionX = (x16 & 65535) + 1, fractionY = (y16 & 65535) + 1;
    const Int4 wx = projected ? (fractionX > top ? top : fractionX) : one;
    const Int4 wy = projected ? (fractionY > top ? top : fractionY) : one;
    const Float4 minusOne{-1.0f, -1.0f, -1.0f, -1.0f};
    storeTriples(X, Y, w, rows.points + x);
    storePairs(projected ? px : minusOne, projected ? py : minusOne, rows.coordinates + x);
    storeTriples(x0 + y0 * targetStride, wx, wy, rows.taps + x);
    const Int4 outside = (x0 < 0) | (y0 < 0) | (x0 >= targetSize.x - 1) | (y0 >= targetSize.y - 1);
    storePairs(Int4{}, outside & 1, rows.flags + x);
    UShort4 depth;
    std::memcpy(&depth, rows.depth + x, sizeof depth);
    const Float4 shifted = z + 0.5f;
    const Float4 rounded = 65535.0f < shifted ? Float4{65535.0f, 65535.0f, 65535.0f, 65535.0f} : shifted;
    const Int4 kept = (__builtin_convertvector(depth, Int4) > 0) & inFront;
    const UShort4 warped = __builtin_convertvector(kept & __builtin_convertvector(rounded, Int4), UShort4);
    std::memcpy(rows.warped + x, &warped, sizeof warped);
}

// Pixels carried through the pose together before their outputs are written.
constexpr int kProjectionChunk = 64;
static_assert(sizeof(TooN::Vector<2, float>) == 2 * sizeof(float), "rays are read as packed float pairs");

// Carries `count` pixels (a multiple of four, at most kProjectionChunk) from
// column `from` through the pose four at a time, one per lane: each lane
// performs the operations of FloatPose::transform and of the inverse depth in
// their order (IEEE single precision, no contraction), so the values are
// those of the pixel-by-pixel form to the bit, and four divisions share one
// instruction. The outputs are then written pixel by pixel.
void projectInLanes(const FloatPose& pose, const LevelProjection& projection, CVD::ImageRef targetSize,
                    int targetStride, const ProjectionRows& rows, int from, int count)
{
    using UShort4 = unsigned short __attribute__((vector_size(8)));
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    alignas(16) float z[kProjectionChunk], inverse[kProjectionChunk], X[kProjectionChunk], Y[kProjectionChunk];
    for (int i = 0; i < count; i += 4) {
        UShort4 raw;
        std::memcpy(&raw, rows.depth + from + i, sizeof raw);
        Float4 rays01, rays23;
        std::memcpy(&rays01, &rows.rays[from + i], sizeof rays01);
        std::memcpy(&rays23, &rows.rays[from + i + 2], sizeof rays23);
        const Float4 depth = __builtin_convertvector(raw, Float4);
        const Float4 rayX = __builtin_shuffle(rays01, rays23, Int4{0, 2, 4, 6});
        const Float4 rayY = __builtin_shuffle(rays01, rays23, Int4{1, 3, 5, 7});
        const Float4 k = depth * pose.s;
        const Float4 p0 = (pose.r[0][0] * rayX + pose.r[0][1] * rayY + pose.r[0][2]) * k + pose.t[0];
        const Float4 p1 = (pose.r[1][0] * rayX + pose.r[1][1] * rayY + pose.r[1][2]) * k + pose.t[1];
        const Float4 p2 = (pose.r[2][0] * rayX + pose.r[2][1] * rayY + pose.r[2][2]) * k + pose.t[2];
        const Float4 w = p2 == 0.0f ? Float4{1e9f, 1e9f, 1e9f, 1e9f} : 1.0f / p2;
        const Float4 x = p0 * w, y = p1 * w;
        if (projection.kind == LevelProjection::Kind::None) {
            writeProjectedLanes(projection, targetSize, targetStride, rows, from + i, p2, w, x, y);
            continue;
        }
        std::memcpy(z + i, &p2, sizeof p2);
        std::memcpy(inverse + i, &w, sizeof w);
        std::memcpy(X + i, &x, sizeof x);
        std::memcpy(Y + i, &y, sizeof y);
    }
    if (projection.kind != LevelProjection::Kind::None)
        for (int i = 0; i < count; ++i)
            writeProjectedPixel(projection, targetSize, targetStride, rows, from + i, z[i], inverse[i], X[i], Y[i]);
}

#if ORBEX_HAS_AVX2_PATHS
using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));

// The first and the second four lanes of an eight-lane value.
template <int kHalf, typename V8>
[[gnu::always_inline]] inline auto lanesFrom(V8 v)
{
    return __builtin_shufflevector(v, v, 4 * kHalf, 4 * kHalf + 1, 4 * kHalf + 2, 4 * kHalf + 3);
}

// projectInLanes and writeProjectedLanes for eight pixels per step on the
// AVX2 path, through a camera without distortion: the same operations per
// lane in the same order, so the outputs are those of the pixel-by-pixel
// form to the bit. `count` is a multiple of eight.
ORBEX_TARGET_AVX2 void projectUndistortedAvx2(const FloatPose& pose, const LevelProjection& projection,
                                              CVD::ImageRef targetSize, int targetStride,
                                              const ProjectionRows& outputs, int from, int count)
{
    using UShort8 = unsigned short __attribute__((vector_size(16)));
    // Local copies: the output stores could alias the pose, the camera and the
    // row pointers as far as the compiler knows, which would reload them at
    // every step.
    const FloatPose p = pose;
    const LevelProjection c = projection;
    const ProjectionRows rows = outputs;
    const int lastX = targetSize.x - 1, lastY = targetSize.y - 1;
    for (int i = 0; i < count; i += 8) {
        const int x = from + i;
        UShort8 raw;
        std::memcpy(&raw, rows.depth + x, sizeof raw);
        Float8 rays0123, rays4567;
        std::memcpy(&rays0123, &rows.rays[x], sizeof rays0123);
        std::memcpy(&rays4567, &rows.rays[x + 4], sizeof rays4567);
        const Float8 depth = __builtin_convertvector(raw, Float8);
        const Float8 rayX = __builtin_shuffle(rays0123, rays4567, Int8{0, 2, 4, 6, 8, 10, 12, 14});
        const Float8 rayY = __builtin_shuffle(rays0123, rays4567, Int8{1, 3, 5, 7, 9, 11, 13, 15});
        const Float8 k = depth * p.s;
        const Float8 p0 = (p.r[0][0] * rayX + p.r[0][1] * rayY + p.r[0][2]) * k + p.t[0];
        const Float8 p1 = (p.r[1][0] * rayX + p.r[1][1] * rayY + p.r[1][2]) * k + p.t[1];
        const Float8 z = (p.r[2][0] * rayX + p.r[2][1] * rayY + p.r[2][2]) * k + p.t[2];
        const Float8 big{1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f, 1e9f};
        const Float8 w = z == 0.0f ? big : 1.0f / z;
        const Float8 X = p0 * w, Y = p1 * w;

        const Int8 inFront = z + 0.5f > kNearestDepth;
        const Float8 rho = X * X + Y * Y;
        const Int8 projected = inFront & ~(rho > c.maxRadiusFloat);
        const Float8 px = c.fx * X + c.cx;
        const Float8 py = c.fy * Y + c.cy;
        const Int8 x16 = __builtin_convertvector(px * 65536.0f, Int8);
        const Int8 y16 = __builtin_convertvector(py * 65536.0f, Int8);
        const Int8 minusOne{-1, -1, -1, -1, -1, -1, -1, -1};
        const Int8 x0 = projected ? x16 >> 16 : minusOne;
        const Int8 y0 = projected ? y16 >> 16 : minusOne;
        const Int8 one{1, 1, 1, 1, 1, 1, 1, 1};
        const Int8 top{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
        const Int8 fractionX = (x16 & 65535) + 1, fractionY = (y16 & 65535) + 1;
        const Int8 wx = projected ? (fractionX > top ? top : fractionX) : one;
        const Int8 wy = projected ? (fractionY > top ? top : fractionY) : one;
        const Float8 none{-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
        const Float8 atX = projected ? px : none, atY = projected ? py : none;
        const Int8 index = x0 + y0 * targetStride;
        const Int8 outside = ((x0 < 0) | (y0 < 0) | (x0 >= lastX) | (y0 >= lastY)) & 1;
        const Float8 shifted = z + 0.5f;
        const Float8 limit{65535.0f, 65535.0f, 65535.0f, 65535.0f, 65535.0f, 65535.0f, 65535.0f, 65535.0f};
        const Float8 rounded = limit < shifted ? limit : shifted;
        const Int8 kept = (__builtin_convertvector(raw, Int8) > 0) & inFront;
        const UShort8 warped = __builtin_convertvector(kept & __builtin_convertvector(rounded, Int8), UShort8);
        storeTriples(lanesFrom<0>(X), lanesFrom<0>(Y), lanesFrom<0>(w), rows.points + x);
        storeTriples(lanesFrom<1>(X), lanesFrom<1>(Y), lanesFrom<1>(w), rows.points + x + 4);
        storePairs(lanesFrom<0>(atX), lanesFrom<0>(atY), rows.coordinates + x);
        storePairs(lanesFrom<1>(atX), lanesFrom<1>(atY), rows.coordinates + x + 4);
        storeTriples(lanesFrom<0>(index), lanesFrom<0>(wx), lanesFrom<0>(wy), rows.taps + x);
        storeTriples(lanesFrom<1>(index), lanesFrom<1>(wx), lanesFrom<1>(wy), rows.taps + x + 4);
        storePairs(Int4{}, lanesFrom<0>(outside), rows.flags + x);
        storePairs(Int4{}, lanesFrom<1>(outside), rows.flags + x + 4);
        std::memcpy(rows.warped + x, &warped, sizeof warped);
    }
}
#endif

void projectPixel(const FloatPose& pose, const LevelProjection& projection, CVD::ImageRef targetSize,
                  int targetStride, const ProjectionRows& rows, int x)
{
    const TooN::Vector<3, float> p = pose.transform(static_cast<float>(rows.depth[x]), rows.rays[x]);
    const float w = p[2] == 0.0f ? 1e9f : 1.0f / p[2];
    writeProjectedPixel(projection, targetSize, targetStride, rows, x, p[2], w, p[0] * w, p[1] * w);
}

void projectStripe(const FloatPose& pose, const LevelProjection& projection, const BackwarpHelpers& b,
                   CVD::ImageRef targetSize, int targetStride, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                   ResultBuffers& results, ProjectionForm form)
{
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const ProjectionRows rows(b, results, y, origin.x);
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (form == ProjectionForm::Fastest && projection.kind == LevelProjection::Kind::None &&
            CVD::simd::useAvx2())
            while (x + 8 <= stripeSize.x) {
                const int n = std::min(kProjectionChunk, (stripeSize.x - x) & ~7);
                projectUndistortedAvx2(pose, projection, targetSize, targetStride, rows, x, n);
                x += n;
            }
#endif
        if (form == ProjectionForm::Fastest)
            while (x + 4 <= stripeSize.x) {
                const int n = std::min(kProjectionChunk, (stripeSize.x - x) & ~3);
                projectInLanes(pose, projection, targetSize, targetStride, rows, x, n);
                x += n;
            }
        for (; x < stripeSize.x; ++x)
            projectPixel(pose, projection, targetSize, targetStride, rows, x);
    }
    if (b.maskOutside)
        for (int y = origin.y; y < origin.y + stripeSize.y; ++y)
            for (int x = origin.x; x < origin.x + stripeSize.x; ++x) {
                const CVD::ImageRef at(x, y);
                results.outsideMask[at] =
                    results.warpedDepth[at] == 0 ? 1 : static_cast<unsigned char>(results.flags[at][1]);
            }
}

struct Weights {
    std::uint32_t w00, w01, w10, w11;
    explicit Weights(const TooN::Vector<3, unsigned int>& tap)
    {
        const std::uint32_t wx = tap[1], wy = tap[2];
        w00 = ((65536u - wx) * (65536u - wy)) >> 16;
        w01 = (wx * (65536u - wy)) >> 16;
        w10 = ((65536u - wx) * wy) >> 16;
        w11 = (wx * wy) >> 16;
    }
    template <typename T>
    std::uint32_t sum(T a, T b, T c, T d) const
    {
        return w00 * a + w01 * b + w10 * c + w11 * d;
    }
    std::int64_t signedSum(int a, int b, int c, int d) const
    {
        return static_cast<std::int64_t>(w00) * a + static_cast<std::int64_t>(w01) * b +
               static_cast<std::int64_t>(w10) * c + static_cast<std::int64_t>(w11) * d;
    }
};

short roundGradient(std::int64_t s)
{
    s = s >= 0 ? s + 32767 : s - 32767;
    return static_cast<short>(s / 65536);
}

[[gnu::always_inline]] inline unsigned short sampleKeyed(const Weights& w, unsigned a, unsigned b, unsigned c, unsigned d)
{
    if (a == 65535u || b == 65535u || c == 65535u || d == 65535u)
        return 65535;
    return static_cast<unsigned short>(std::min<std::uint32_t>(w.sum(a, b, c, d) >> 16, 255u));
}

// The four neighbours of linear index i in a target image.
template <typename T>
struct Quad {
    T a, b, c, d;
    Quad(const T* base, std::size_t i, int stride)
        : a(base[i]), b(base[i + 1]), c(base[i + static_cast<std::size_t>(stride)]),
          d(base[i + static_cast<std::size_t>(stride) + 1])
    {
    }
};

// The warp's result rows that the sampling passes read and write, from the
// stripe's first column on.
struct SampleRows {
    const TooN::Vector<3, unsigned int>* taps;
    const unsigned short* warped;
    const TooN::Vector<2, unsigned int>* flags;
    unsigned short* key;
    unsigned short* extra;
    unsigned char* intensity;
    unsigned short* depth;
    MaskPair* masks;
    Gradient* intensityGradient;
    Gradient* depthGradient;

    SampleRows(ResultBuffers& results, int y, int x0)
        : taps(rowOf<TooN::Vector<3, unsigned int>>(results.sampleTaps, y) + x0),
          warped(rowOf<unsigned short>(results.warpedDepth, y) + x0),
          flags(rowOf<TooN::Vector<2, unsigned int>>(results.flags, y) + x0),
          key(rowOf<unsigned short>(results.keyIntensity, y) + x0),
          extra(rowOf<unsigned short>(results.extraIntensity, y) + x0),
          intensity(rowOf<unsigned char>(results.intensity, y) + x0),
          depth(rowOf<unsigned short>(results.depth, y) + x0),
          masks(rowOf<MaskPair>(results.masks, y) + x0),
          intensityGradient(rowOf<Gradient>(results.intensityGradient, y) + x0),
          depthGradient(rowOf<Gradient>(results.depthGradient, y) + x0)
    {
    }
};

// The outputs of a pixel that cannot be sampled (no depth, or outside the
// target); counted as outside when it had depth.
[[gnu::always_inline]] inline void fillUnusable(const SampleRows& r, int x, bool full,
                                                CVD::Rgb<unsigned char>* colour, int& outsideCount)
{
    r.key[x] = 65535;
    r.extra[x] = 65535;
    r.intensity[x] = 0;
    r.depth[x] = 0;
    if (full) {
        r.intensityGradient[x] = TooN::makeVector<short>(0, 0);
        r.depthGradient[x] = TooN::makeVector<short>(0, 0);
    }
    r.masks[x] = TooN::makeVector<unsigned char>(0, 1);
    if (colour != nullptr)
        colour[x] = CVD::Rgb<unsigned char>(kColourKey[0], kColourKey[1], kColourKey[2]);
    if (r.warped[x] != 0)
        ++outsideCount;
}

void sampleSeparate(const ReadImages& t, const BackwarpHelpers& b, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                    ResultBuffers& results, int& outsideCount)
{
    const bool hasExtra = t.extraIntensity.data() != nullptr;
    const unsigned short* keyIntensity = t.keyIntensity.data();
    const unsigned char* grey = t.intensity.data();
    const unsigned short* depth = t.depth.data();
    const MaskPair* masks = t.masks.data();
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        CVD::Rgb<unsigned char>* colourRow =
            b.colourOutput ? rowOf<CVD::Rgb<unsigned char>>(results.colour, y) + origin.x : nullptr;
        for (int x = 0; x < stripeSize.x; ++x) {
            const CVD::ImageRef at(origin.x + x, y);
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, b.fullOutputs, colourRow, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            const Quad<unsigned short> key(keyIntensity, i, t.stride);
            r.key[x] = sampleKeyed(w, key.a, key.b, key.c, key.d);
            const Quad<unsigned char> g(grey, i, t.stride);
            const std::uint32_t greySum = w.sum<unsigned>(g.a, g.b, g.c, g.d);
            r.intensity[x] = static_cast<unsigned char>(
                std::min<std::uint32_t>((b.fullOutputs ? greySum + 32767u : greySum) >> 16, 255u));
            const Quad<unsigned short> dq(depth, i, t.stride);
            r.depth[x] = static_cast<unsigned short>((w.sum<unsigned>(dq.a, dq.b, dq.c, dq.d) + 32767u) >> 16);
            const Quad<MaskPair> m(masks, i, t.stride);
            r.masks[x] = TooN::makeVector<unsigned char>(m.a[0] | m.b[0] | m.c[0] | m.d[0], m.a[1] | m.b[1] | m.c[1] | m.d[1]);
            if (b.fullOutputs) {
                const Quad<Gradient> ig(t.intensityGradient.data(), i, t.stride);
                const Quad<Gradient> dg(t.depthGradient.data(), i, t.stride);
                Gradient& intensityGradient = results.intensityGradient[at];
                Gradient& depthGradient = results.depthGradient[at];
                for (int k = 0; k < 2; ++k) {
                    intensityGradient[k] = roundGradient(w.signedSum(ig.a[k], ig.b[k], ig.c[k], ig.d[k]));
                    depthGradient[k] = roundGradient(w.signedSum(dg.a[k], dg.b[k], dg.c[k], dg.d[k]));
                }
            } else if (b.colourOutput) {
                const Quad<CVD::Rgb<unsigned char>> c(t.colour.data(), i, t.stride);
                auto isKey = [](const CVD::Rgb<unsigned char>& v) {
                    return v.red == kColourKey[0] && v.green == kColourKey[1] && v.blue == kColourKey[2];
                };
                if (isKey(c.a) || isKey(c.b) || isKey(c.c) || isKey(c.d)) {
                    results.colour[at] = CVD::Rgb<unsigned char>(kColourKey[0], kColourKey[1], kColourKey[2]);
                } else {
                    auto channel = [&](unsigned char CVD::Rgb<unsigned char>::*member) {
                        return static_cast<unsigned char>(std::min<std::uint32_t>(
                            w.sum<unsigned>(c.a.*member, c.b.*member, c.c.*member, c.d.*member) >> 16, 255u));
                    };
                    results.colour[at] = CVD::Rgb<unsigned char>(channel(&CVD::Rgb<unsigned char>::red),
                                                                 channel(&CVD::Rgb<unsigned char>::green),
                                                                 channel(&CVD::Rgb<unsigned char>::blue));
                }
            }
            if (hasExtra) {
                const Quad<unsigned short> extra(t.extraIntensity.data(), i, t.stride);
                results.extraIntensity[at] = sampleKeyed(w, extra.a, extra.b, extra.c, extra.d);
            }
        }
    }
}

void samplePacked(const PackedReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin, ResultBuffers& results,
                  int& outsideCount)
{
    const PackedGG* gg = t.gg.data();
    const PackedDGM* dgm = t.dgm.data();
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        for (int x = 0; x < stripeSize.x; ++x) {
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, true, nullptr, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            const Quad<PackedGG> g(gg, i, t.stride);
            const Quad<PackedDGM> d(dgm, i, t.stride);
            r.key[x] = sampleKeyed(w, g.a.grey, g.b.grey, g.c.grey, g.d.grey);
            r.intensity[x] = static_cast<unsigned char>(
                std::min<std::uint32_t>(w.sum<unsigned>(g.a.weight, g.b.weight, g.c.weight, g.d.weight) >> 16, 255u));
            r.depth[x] = static_cast<unsigned short>(
                (w.sum<unsigned>(d.a.depth, d.b.depth, d.c.depth, d.d.depth) + 32767u) >> 16);
            r.masks[x] = TooN::makeVector<unsigned char>(
                d.a.edgeFlag | d.b.edgeFlag | d.c.edgeFlag | d.d.edgeFlag,
                d.a.invalidGradientFlag | d.b.invalidGradientFlag | d.c.invalidGradientFlag | d.d.invalidGradientFlag);
            r.intensityGradient[x] =
                TooN::makeVector(roundGradient(w.signedSum(g.a.gradientX, g.b.gradientX, g.c.gradientX, g.d.gradientX)),
                                 roundGradient(w.signedSum(g.a.gradientY, g.b.gradientY, g.c.gradientY, g.d.gradientY)));
            r.depthGradient[x] =
                TooN::makeVector(roundGradient(w.signedSum(d.a.gradientX, d.b.gradientX, d.c.gradientX, d.d.gradientX)),
                                 roundGradient(w.signedSum(d.a.gradientY, d.b.gradientY, d.c.gradientY, d.d.gradientY)));
        }
    }
}

#if ORBEX_HAS_SSE41_PATHS
// The vector forms of the packed sampling give the values of samplePacked to
// the bit: the weighted sums are integer sums of the same products (modular
// 32-bit sums for the unsigned fields; the gradient sums, at most 65536 x
// 32768 in size, fit in 32 signed bits), and the gradients round half away
// from zero on their magnitude, which keeps the sum of -2^31 exact.

// One pixel's outputs from the sums of its grey texels ([grey, weight,
// gradient x, gradient y]) and of its depth texels ([depth, -, gradient x,
// gradient y]) and the texels as loaded (a and b, c and d together). The
// intensity is rounded when kRoundedIntensity is set (the full outputs of
// separate target images), else truncated.
template <bool kRoundedIntensity = false>
ORBEX_TARGET_SSE41 __attribute__((always_inline)) inline void
writePackedSample(const SampleRows& r, int x, __m128i greySums, __m128i depthSums, __m128i ggTop, __m128i ggBottom,
                  __m128i dgmTop, __m128i dgmBottom)
{
    const __m128i ones = _mm_set1_epi32(-1);
    const int keyed =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(ggTop, ones), _mm_cmpeq_epi16(ggBottom, ones))) & 0x0303;
    const auto greySum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(greySums));
    r.key[x] = keyed != 0 ? 65535 : static_cast<unsigned short>(std::min<std::uint32_t>(greySum >> 16, 255u));
    const auto weightSum = static_cast<std::uint32_t>(_mm_extract_epi32(greySums, 1));
    r.intensity[x] = static_cast<unsigned char>(
        std::min<std::uint32_t>((kRoundedIntensity ? weightSum + 32767u : weightSum) >> 16, 255u));
    const auto depthSum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(depthSums));
    r.depth[x] = static_cast<unsigned short>((depthSum + 32767u) >> 16);
    const __m128i flags = _mm_or_si128(dgmTop, dgmBottom);
    const int flagWord = _mm_extract_epi16(_mm_or_si128(flags, _mm_srli_si128(flags, 8)), 1);
    r.masks[x] = TooN::makeVector<unsigned char>(static_cast<unsigned char>(flagWord & 0xff),
                                                 static_cast<unsigned char>(flagWord >> 8));
    const __m128i gradientSums = _mm_unpackhi_epi64(greySums, depthSums);
    const __m128i magnitude =
        _mm_srli_epi32(_mm_add_epi32(_mm_abs_epi32(gradientSums), _mm_set1_epi32(32767)), 16);
    const __m128i gradients = _mm_packs_epi32(_mm_sign_epi32(magnitude, gradientSums), magnitude);
    static_assert(sizeof(Gradient) == 2 * sizeof(short), "gradients are written as packed pairs");
    const std::int32_t intensityPair = _mm_cvtsi128_si32(gradients);
    const std::int32_t depthPair = _mm_extract_epi32(gradients, 1);
    std::memcpy(static_cast<void*>(r.intensityGradient + x), &intensityPair, sizeof intensityPair);
    std::memcpy(static_cast<void*>(r.depthGradient + x), &depthPair, sizeof depthPair);
}

// The 16-bit fields of one texel as 32-bit lanes, those of kUnsigned (a
// blend mask of 16-bit words) without sign.
template <int kUnsigned>
ORBEX_TARGET_SSE41 __attribute__((always_inline)) inline __m128i texelLanes(__m128i words)
{
    return _mm_blend_epi16(_mm_cvtepi16_epi32(words), _mm_cvtepu16_epi32(words), kUnsigned);
}

template <int kUnsigned>
ORBEX_TARGET_SSE41 __attribute__((always_inline)) inline __m128i weightedTexels(__m128i top, __m128i bottom,
                                                                                const Weights& w)
{
    const __m128i a = _mm_mullo_epi32(texelLanes<kUnsigned>(top), _mm_set1_epi32(static_cast<int>(w.w00)));
    const __m128i b =
        _mm_mullo_epi32(texelLanes<kUnsigned>(_mm_srli_si128(top, 8)), _mm_set1_epi32(static_cast<int>(w.w01)));
    const __m128i c = _mm_mullo_epi32(texelLanes<kUnsigned>(bottom), _mm_set1_epi32(static_cast<int>(w.w10)));
    const __m128i d =
        _mm_mullo_epi32(texelLanes<kUnsigned>(_mm_srli_si128(bottom, 8)), _mm_set1_epi32(static_cast<int>(w.w11)));
    return _mm_add_epi32(_mm_add_epi32(a, b), _mm_add_epi32(c, d));
}

// Grey texels: grey and weight unsigned; depth texels: depth unsigned.
constexpr int kGreyUnsigned = 0x0f, kDepthUnsigned = 0x03;
static_assert(sizeof(PackedGG) == 8 && sizeof(PackedDGM) == 8, "two texels are loaded as 16 bytes");

ORBEX_TARGET_SSE41 void samplePackedSse41(const PackedReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                                          ResultBuffers& results, int& outsideCount)
{
    const PackedGG* gg = t.gg.data();
    const PackedDGM* dgm = t.dgm.data();
    const auto stride = static_cast<std::size_t>(t.stride);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        for (int x = 0; x < stripeSize.x; ++x) {
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, true, nullptr, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            const __m128i ggTop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gg + i));
            const __m128i ggBottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gg + i + stride));
            const __m128i dgmTop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dgm + i));
            const __m128i dgmBottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dgm + i + stride));
            writePackedSample(r, x, weightedTexels<kGreyUnsigned>(ggTop, ggBottom, w),
                              weightedTexels<kDepthUnsigned>(dgmTop, dgmBottom, w), ggTop, ggBottom, dgmTop,
                              dgmBottom);
        }
    }
}

// The separate target images read as packed texels: the two neighbours at
// linear index i of one row, each as [key intensity, intensity, intensity
// gradient] and as [depth, masks, depth gradient], the layout of the grey
// and the depth texels. Only the two pixels' values are read.
struct PlaneRows {
    const unsigned short* key;
    const unsigned char* grey;
    const unsigned short* depth;
    const MaskPair* masks;
    const Gradient* intensityGradient;
    const Gradient* depthGradient;

    explicit PlaneRows(const ReadImages& t)
        : key(t.keyIntensity.data()), grey(t.intensity.data()), depth(t.depth.data()), masks(t.masks.data()),
          intensityGradient(t.intensityGradient.data()), depthGradient(t.depthGradient.data())
    {
    }
};

static_assert(sizeof(MaskPair) == 2 && sizeof(Gradient) == 4, "plane pixels are loaded in pairs");

ORBEX_TARGET_SSE41 __attribute__((always_inline)) inline void planeTexels(const PlaneRows& p, std::size_t i,
                                                                         __m128i& grey, __m128i& depth)
{
    std::uint32_t keys, depths, masks;
    std::uint16_t greys;
    std::memcpy(&keys, p.key + i, sizeof keys);
    std::memcpy(&greys, p.grey + i, sizeof greys);
    std::memcpy(&depths, p.depth + i, sizeof depths);
    std::memcpy(&masks, p.masks + i, sizeof masks);
    const __m128i keyGrey = _mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(keys)),
                                               _mm_cvtepu8_epi16(_mm_cvtsi32_si128(greys)));
    grey = _mm_unpacklo_epi32(keyGrey, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.intensityGradient + i)));
    const __m128i depthMasks = _mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(depths)),
                                                  _mm_cvtsi32_si128(static_cast<int>(masks)));
    depth = _mm_unpacklo_epi32(depthMasks, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p.depthGradient + i)));
}

// The extra intensity of one usable pixel, as sampleSeparate takes it.
[[gnu::always_inline]] inline void sampleExtra(const ReadImages& t, const SampleRows& r, int x, std::size_t i,
                                               const Weights& w)
{
    const Quad<unsigned short> extra(t.extraIntensity.data(), i, t.stride);
    r.extra[x] = sampleKeyed(w, extra.a, extra.b, extra.c, extra.d);
}

// sampleSeparate with full outputs on the SSE4.1 path: the planes' values
// are gathered into the texel layout and summed as samplePackedSse41 sums
// texels, so the outputs are those of the portable sampling to the bit.
ORBEX_TARGET_SSE41 void sampleSeparateFullSse41(const ReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                                                ResultBuffers& results, int& outsideCount)
{
    const bool hasExtra = t.extraIntensity.data() != nullptr;
    const PlaneRows planes(t);
    const auto stride = static_cast<std::size_t>(t.stride);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        for (int x = 0; x < stripeSize.x; ++x) {
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, true, nullptr, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            __m128i greyTop, greyBottom, depthTop, depthBottom;
            planeTexels(planes, i, greyTop, depthTop);
            planeTexels(planes, i + stride, greyBottom, depthBottom);
            writePackedSample<true>(r, x, weightedTexels<kGreyUnsigned>(greyTop, greyBottom, w),
                                    weightedTexels<kDepthUnsigned>(depthTop, depthBottom, w), greyTop, greyBottom,
                                    depthTop, depthBottom);
            if (hasExtra)
                sampleExtra(t, r, x, i, w);
        }
    }
}
#endif

#if ORBEX_HAS_AVX2_PATHS
// The texels of the pixel kSampleAhead columns on are asked for while this
// one is sampled: the taps of a row are known before it is sampled, and the
// target rows they read are rarely in the cache yet (the texels of a 640 x
// 480 level do not stay cached from one pair to the next). Only the texels
// of a pixel that will be sampled are asked for, so every address lies in
// the target images. A prefetch has no effect on the values.
constexpr int kSampleAhead = 32;

[[gnu::always_inline]] inline void prefetchTexels(const PackedGG* gg, const PackedDGM* dgm, const SampleRows& r,
                                                  int x, std::size_t stride)
{
    if (r.warped[x] == 0 || r.flags[x][1] != 0)
        return;
    const std::size_t i = r.taps[x][0];
    __builtin_prefetch(gg + i);
    __builtin_prefetch(gg + i + stride);
    __builtin_prefetch(dgm + i);
    __builtin_prefetch(dgm + i + stride);
}

// The four texels' products in two 8-lane multiplications per texel type:
// a and b in one register, c and d in the other.
template <int kUnsigned>
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m128i weightedTexelsAvx2(__m128i top, __m128i bottom,
                                                                                   __m256i wTop, __m256i wBottom)
{
    constexpr int lanes = (kUnsigned & 0x03 ? 0x11 : 0) | (kUnsigned & 0x0c ? 0x22 : 0);
    const __m256i a = _mm256_blend_epi32(_mm256_cvtepi16_epi32(top), _mm256_cvtepu16_epi32(top), lanes);
    const __m256i c = _mm256_blend_epi32(_mm256_cvtepi16_epi32(bottom), _mm256_cvtepu16_epi32(bottom), lanes);
    const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(a, wTop), _mm256_mullo_epi32(c, wBottom));
    return _mm_add_epi32(_mm256_castsi256_si128(s), _mm256_extracti128_si256(s, 1));
}

// Which of the eight pixels from x on can be sampled (have depth and lie
// inside the target), one all-ones 32-bit lane each, pixels in order.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i usableOfEight(const SampleRows& r, int x,
                                                                             __m256i& noDepth)
{
    static_assert(sizeof(TooN::Vector<2, unsigned int>) == 8, "flag pairs are loaded as packed dwords");
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.flags + x));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.flags + x + 4));
    // Each pixel's second flag, pixels in order.
    const __m256i second = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(low, _mm256_setr_epi32(1, 3, 5, 7, 0, 0, 0, 0)),
                                              _mm256_permutevar8x32_epi32(high, _mm256_setr_epi32(0, 0, 0, 0, 1, 3, 5, 7)),
                                              0xF0);
    const __m256i warped = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.warped + x)));
    noDepth = _mm256_cmpeq_epi32(warped, zero);
    return _mm256_andnot_si256(noDepth, _mm256_cmpeq_epi32(second, zero));
}

// The pixels with depth among the unusable ones of `usable`, counted as
// outside.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline int outsideOfEight(__m256i usable, __m256i noDepth)
{
    return __builtin_popcount(~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(usable, noDepth))) & 0xFF);
}

// The eight pixels from x on as fillUnusable leaves them (full outputs, no
// colour), in a few stores.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void fillEightUnusable(const SampleRows& r, int x)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m128i none = _mm_set1_epi16(-1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.key + x), none);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.extra + x), none);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r.intensity + x), _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.depth + x), _mm_setzero_si128());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.intensityGradient + x), zero);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.depthGradient + x), zero);
    // Mask pairs (0, 1): the second byte of each pair set.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.masks + x), _mm_set1_epi16(0x0100));
}

// The eight pixels from x on as fillUnusable leaves them, when none of them
// can be sampled; false, and nothing written, otherwise. Where two key frames
// overlap little most of a row is such runs.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline bool fillUnusableEight(const SampleRows& r, int x,
                                                                               int& outsideCount)
{
    __m256i noDepth;
    const __m256i usable = usableOfEight(r, x, noDepth);
    if (_mm256_movemask_ps(_mm256_castsi256_ps(usable)) != 0)
        return false;
    outsideCount += outsideOfEight(usable, noDepth);
    fillEightUnusable(r, x);
    return true;
}

// One field of eight pixels' taps (0: index, 1: x weight, 2: y weight), from
// the three registers that hold the eight triples in order: the lanes that
// hold the field are blended into one register and moved into pixel order.
template <int kField>
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i tapFieldOfEight(__m256i t0, __m256i t1, __m256i t2)
{
    // Lane j of t_m holds dword 8m + j, the field of pixel k is dword 3k + kField.
    constexpr int kFromSecond = kField == 0 ? 0x92 : kField == 1 ? 0x24 : 0x49;
    constexpr int kFromThird = kField == 0 ? 0x24 : kField == 1 ? 0x49 : 0x92;
    const __m256i blended = _mm256_blend_epi32(_mm256_blend_epi32(t0, t1, kFromSecond), t2, kFromThird);
    const __m256i order = kField == 0   ? _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5)
                          : kField == 1 ? _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6)
                                        : _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    return _mm256_permutevar8x32_epi32(blended, order);
}

// Weights of samplePacked's Weights for eight pixels, one per lane: the same
// 32-bit products and shifts.
struct EightWeights {
    __m256i w00, w01, w10, w11;
};

ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline EightWeights eightWeights(__m256i wx, __m256i wy)
{
    const __m256i whole = _mm256_set1_epi32(65536);
    const __m256i restX = _mm256_sub_epi32(whole, wx), restY = _mm256_sub_epi32(whole, wy);
    return {_mm256_srli_epi32(_mm256_mullo_epi32(restX, restY), 16),
            _mm256_srli_epi32(_mm256_mullo_epi32(wx, restY), 16),
            _mm256_srli_epi32(_mm256_mullo_epi32(restX, wy), 16), _mm256_srli_epi32(_mm256_mullo_epi32(wx, wy), 16)};
}

// Weights::sum and Weights::signedSum of eight pixels: the four products
// summed modulo 2^32 (the signed sums fit in 32 bits, see above), so the
// order of the additions does not matter.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i weightedOfEight(const EightWeights& w, __m256i a,
                                                                               __m256i b, __m256i c, __m256i d)
{
    return _mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(a, w.w00), _mm256_mullo_epi32(b, w.w01)),
                            _mm256_add_epi32(_mm256_mullo_epi32(c, w.w10), _mm256_mullo_epi32(d, w.w11)));
}

// The 16 bytes at `low` and at `high` in one register.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i texelPairsOfTwo(const void* low, const void* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(high)), 1);
}

// The texel pairs (texel i and i + 1, 16 bytes) at index[k] of eight pixels
// as four registers, one dword of one texel per lane, pixels in order: the
// first texel's first and second dword, the second texel's first and second.
template <typename Texel>
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void texelPairsOfEight(const Texel* base,
                                                                              const std::size_t* index,
                                                                              __m256i (&dwords)[4])
{
    static_assert(sizeof(Texel) == 8, "a texel is two dwords");
    const __m256i p0 = texelPairsOfTwo(base + index[0], base + index[4]);
    const __m256i p1 = texelPairsOfTwo(base + index[1], base + index[5]);
    const __m256i p2 = texelPairsOfTwo(base + index[2], base + index[6]);
    const __m256i p3 = texelPairsOfTwo(base + index[3], base + index[7]);
    const __m256i first01 = _mm256_unpacklo_epi32(p0, p1), second01 = _mm256_unpackhi_epi32(p0, p1);
    const __m256i first23 = _mm256_unpacklo_epi32(p2, p3), second23 = _mm256_unpackhi_epi32(p2, p3);
    dwords[0] = _mm256_unpacklo_epi64(first01, first23);
    dwords[1] = _mm256_unpackhi_epi64(first01, first23);
    dwords[2] = _mm256_unpacklo_epi64(second01, second23);
    dwords[3] = _mm256_unpackhi_epi64(second01, second23);
}

// The low and the high 16 bits of each dword, unsigned, and the signed ones.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i lowWords(__m256i v)
{
    return _mm256_and_si256(v, _mm256_set1_epi32(0xffff));
}
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i signedLowWords(__m256i v)
{
    return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

// The weighted sums of the gradients (the second dword of each texel: x and
// y, signed) of eight pixels' transposed texel pairs, upper and lower.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void gradientSumsOfEight(const EightWeights& w,
                                                                                const __m256i (&top)[4],
                                                                                const __m256i (&bottom)[4],
                                                                                __m256i& x, __m256i& y)
{
    x = weightedOfEight(w, signedLowWords(top[1]), signedLowWords(top[3]), signedLowWords(bottom[1]),
                        signedLowWords(bottom[3]));
    y = weightedOfEight(w, _mm256_srai_epi32(top[1], 16), _mm256_srai_epi32(top[3], 16),
                        _mm256_srai_epi32(bottom[1], 16), _mm256_srai_epi32(bottom[3], 16));
}

// roundGradient of eight 32-bit sums, as writePackedSample rounds them.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i roundedGradients(__m256i sums)
{
    const __m256i magnitude =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_abs_epi32(sums), _mm256_set1_epi32(32767)), 16);
    return _mm256_sign_epi32(magnitude, sums);
}

// Eight rounded gradients' x and y as eight (x, y) pairs of shorts, the
// saturation of writePackedSample's packing.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void storeGradientPairs(__m256i x, __m256i y, Gradient* out)
{
    const __m256i pairs = _mm256_shuffle_epi8(
        _mm256_packs_epi32(x, y),
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12,
                         13, 6, 7, 14, 15));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), pairs);
}

// Two sets of eight 32-bit values (each at most 65535) as 16-bit words: the
// first set in the low half, the second in the high half, pixels in order.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i wordsOfEight(__m256i first, __m256i second)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8);
}

// samplePacked for the eight pixels from x on, one pixel per lane: the same
// integer products, sums, shifts and bounds per lane as the per-pixel
// vector form, so every output is that of the portable sampling to the bit.
// Unusable pixels read a usable neighbour's texels and get fillUnusable's
// outputs in their place; eight unusable pixels read none.
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void samplePackedEight(const PackedGG* gg,
                                                                              const PackedDGM* dgm,
                                                                              std::size_t stride,
                                                                              const SampleRows& r, int x,
                                                                              int& outsideCount)
{
    __m256i noDepth;
    const __m256i usable = usableOfEight(r, x, noDepth);
    const int usableBits = _mm256_movemask_ps(_mm256_castsi256_ps(usable));
    outsideCount += outsideOfEight(usable, noDepth);
    if (usableBits == 0) {
        fillEightUnusable(r, x);
        return;
    }
    static_assert(sizeof(TooN::Vector<3, unsigned int>) == 12, "taps are loaded as packed dword triples");
    const auto* taps = reinterpret_cast<const __m256i*>(r.taps + x);
    const __m256i t0 = _mm256_loadu_si256(taps), t1 = _mm256_loadu_si256(taps + 1), t2 = _mm256_loadu_si256(taps + 2);
    const std::size_t fallback = r.taps[x + __builtin_ctz(static_cast<unsigned>(usableBits))][0];
    std::size_t top[8], bottom[8];
    for (int k = 0; k < 8; ++k) {
        top[k] = (usableBits >> k & 1) != 0 ? r.taps[x + k][0] : fallback;
        bottom[k] = top[k] + stride;
    }
    const EightWeights w = eightWeights(tapFieldOfEight<1>(t0, t1, t2), tapFieldOfEight<2>(t0, t1, t2));

    __m256i greyTop[4], greyBottom[4];
    texelPairsOfEight(gg, top, greyTop);
    texelPairsOfEight(gg, bottom, greyBottom);
    // Grey texels: [grey, weight] and [gradient x, gradient y] of a, b (top), c, d (bottom).
    const __m256i greys[4] = {lowWords(greyTop[0]), lowWords(greyTop[2]), lowWords(greyBottom[0]),
                              lowWords(greyBottom[2])};
    const __m256i greySum = weightedOfEight(w, greys[0], greys[1], greys[2], greys[3]);
    const __m256i weightSum =
        weightedOfEight(w, _mm256_srli_epi32(greyTop[0], 16), _mm256_srli_epi32(greyTop[2], 16),
                        _mm256_srli_epi32(greyBottom[0], 16), _mm256_srli_epi32(greyBottom[2], 16));
    __m256i greyGradientX, greyGradientY;
    gradientSumsOfEight(w, greyTop, greyBottom, greyGradientX, greyGradientY);

    __m256i depthTop[4], depthBottom[4];
    texelPairsOfEight(dgm, top, depthTop);
    texelPairsOfEight(dgm, bottom, depthBottom);
    // Depth texels: [depth, edge flag | invalid gradient flag] and [gradient x, gradient y].
    const __m256i depthSum = weightedOfEight(w, lowWords(depthTop[0]), lowWords(depthTop[2]),
                                             lowWords(depthBottom[0]), lowWords(depthBottom[2]));
    __m256i depthGradientX, depthGradientY;
    gradientSumsOfEight(w, depthTop, depthBottom, depthGradientX, depthGradientY);
    const __m256i flags = _mm256_srli_epi32(
        _mm256_or_si256(_mm256_or_si256(depthTop[0], depthTop[2]), _mm256_or_si256(depthBottom[0], depthBottom[2])),
        16);

    const __m256i noValue = _mm256_set1_epi32(65535), brightest = _mm256_set1_epi32(255);
    const __m256i keyed = _mm256_cmpeq_epi32(
        _mm256_max_epu32(_mm256_max_epu32(greys[0], greys[1]), _mm256_max_epu32(greys[2], greys[3])), noValue);
    const __m256i key = _mm256_blendv_epi8(
        noValue, _mm256_blendv_epi8(_mm256_min_epu32(_mm256_srli_epi32(greySum, 16), brightest), noValue, keyed),
        usable);
    const __m256i intensity = _mm256_and_si256(usable, _mm256_min_epu32(_mm256_srli_epi32(weightSum, 16), brightest));
    const __m256i depth =
        _mm256_and_si256(usable, _mm256_srli_epi32(_mm256_add_epi32(depthSum, _mm256_set1_epi32(32767)), 16));
    const __m256i masks = _mm256_blendv_epi8(_mm256_set1_epi32(0x0100), flags, usable);

    const __m256i keyAndDepth = wordsOfEight(key, depth);
    const __m256i masksAndIntensity = wordsOfEight(masks, intensity);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.key + x), _mm256_castsi256_si128(keyAndDepth));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.depth + x), _mm256_extracti128_si256(keyAndDepth, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.masks + x), _mm256_castsi256_si128(masksAndIntensity));
    const __m128i intensityWords = _mm256_extracti128_si256(masksAndIntensity, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(r.intensity + x), _mm_packus_epi16(intensityWords, intensityWords));
    // The extra intensity is left as it is where a pixel is sampled, set to
    // none where it is not.
    const __m256i unusableWords = wordsOfEight(_mm256_andnot_si256(usable, noValue), _mm256_setzero_si256());
    auto* extra = reinterpret_cast<__m128i*>(r.extra + x);
    _mm_storeu_si128(extra, _mm_or_si128(_mm_loadu_si128(extra), _mm256_castsi256_si128(unusableWords)));
    storeGradientPairs(roundedGradients(_mm256_and_si256(usable, greyGradientX)),
                       roundedGradients(_mm256_and_si256(usable, greyGradientY)), r.intensityGradient + x);
    storeGradientPairs(roundedGradients(_mm256_and_si256(usable, depthGradientX)),
                       roundedGradients(_mm256_and_si256(usable, depthGradientY)), r.depthGradient + x);
}

ORBEX_TARGET_AVX2 void samplePackedAvx2(const PackedReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                                        ResultBuffers& results, int& outsideCount)
{
    const PackedGG* gg = t.gg.data();
    const PackedDGM* dgm = t.dgm.data();
    const auto stride = static_cast<std::size_t>(t.stride);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        for (int x = 0; x < std::min(kSampleAhead, stripeSize.x); ++x)
            prefetchTexels(gg, dgm, r, x, stride);
        int x = 0;
        for (; x + 8 <= stripeSize.x; x += 8) {
            for (int k = x; k < x + 8 && k + kSampleAhead < stripeSize.x; ++k)
                prefetchTexels(gg, dgm, r, k + kSampleAhead, stride);
            samplePackedEight(gg, dgm, stride, r, x, outsideCount);
        }
        for (; x < stripeSize.x; ++x) {
            if (x + kSampleAhead < stripeSize.x)
                prefetchTexels(gg, dgm, r, x + kSampleAhead, stride);
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, true, nullptr, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            const __m256i wTop = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(w.w01)),
                                                  _mm_set1_epi32(static_cast<int>(w.w00)));
            const __m256i wBottom = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(w.w11)),
                                                     _mm_set1_epi32(static_cast<int>(w.w10)));
            const __m128i ggTop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gg + i));
            const __m128i ggBottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gg + i + stride));
            const __m128i dgmTop = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dgm + i));
            const __m128i dgmBottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dgm + i + stride));
            writePackedSample(r, x, weightedTexelsAvx2<kGreyUnsigned>(ggTop, ggBottom, wTop, wBottom),
                              weightedTexelsAvx2<kDepthUnsigned>(dgmTop, dgmBottom, wTop, wBottom), ggTop,
                              ggBottom, dgmTop, dgmBottom);
        }
    }
}

ORBEX_TARGET_AVX2 void sampleSeparateFullAvx2(const ReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                                              ResultBuffers& results, int& outsideCount)
{
    const bool hasExtra = t.extraIntensity.data() != nullptr;
    const PlaneRows planes(t);
    const auto stride = static_cast<std::size_t>(t.stride);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const SampleRows r(results, y, origin.x);
        for (int x = 0; x < stripeSize.x; ++x) {
            if (x % 8 == 0 && x + 8 <= stripeSize.x && fillUnusableEight(r, x, outsideCount)) {
                x += 7;  // with the loop's step, on to the next eight
                continue;
            }
            if (r.warped[x] == 0 || r.flags[x][1] != 0) {
                fillUnusable(r, x, true, nullptr, outsideCount);
                continue;
            }
            const std::size_t i = r.taps[x][0];
            const Weights w(r.taps[x]);
            const __m256i wTop = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(w.w01)),
                                                  _mm_set1_epi32(static_cast<int>(w.w00)));
            const __m256i wBottom = _mm256_set_m128i(_mm_set1_epi32(static_cast<int>(w.w11)),
                                                     _mm_set1_epi32(static_cast<int>(w.w10)));
            __m128i greyTop, greyBottom, depthTop, depthBottom;
            planeTexels(planes, i, greyTop, depthTop);
            planeTexels(planes, i + stride, greyBottom, depthBottom);
            writePackedSample<true>(r, x, weightedTexelsAvx2<kGreyUnsigned>(greyTop, greyBottom, wTop, wBottom),
                                    weightedTexelsAvx2<kDepthUnsigned>(depthTop, depthBottom, wTop, wBottom),
                                    greyTop, greyBottom, depthTop, depthBottom);
            if (hasExtra)
                sampleExtra(t, r, x, i, w);
        }
    }
}
#endif

// The vector form of sampleSeparate this processor takes for full outputs,
// or the portable one.
void sampleSeparateFastest(const ReadImages& t, const BackwarpHelpers& b, CVD::ImageRef stripeSize,
                           CVD::ImageRef origin, ResultBuffers& results, int& outsideCount)
{
    if (b.fullOutputs && !b.colourOutput) {
#if ORBEX_HAS_AVX2_PATHS
        if (CVD::simd::useAvx2())
            return sampleSeparateFullAvx2(t, stripeSize, origin, results, outsideCount);
#endif
#if ORBEX_HAS_SSE41_PATHS
        if (CVD::simd::activePath() >= CVD::simd::Path::kSse41)
            return sampleSeparateFullSse41(t, stripeSize, origin, results, outsideCount);
#endif
    }
    sampleSeparate(t, b, stripeSize, origin, results, outsideCount);
}

// The vector form of samplePacked this processor takes, or the portable one.
void samplePackedFastest(const PackedReadImages& t, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                         ResultBuffers& results, int& outsideCount)
{
#if ORBEX_HAS_AVX2_PATHS
    if (CVD::simd::useAvx2())
        return samplePackedAvx2(t, stripeSize, origin, results, outsideCount);
#endif
#if ORBEX_HAS_SSE41_PATHS
    if (CVD::simd::activePath() >= CVD::simd::Path::kSse41)
        return samplePackedSse41(t, stripeSize, origin, results, outsideCount);
#endif
    samplePacked(t, stripeSize, origin, results, outsideCount);
}

signed char roundNormal(float n)
{
    const float scaled = n * 128.0f;
    return static_cast<signed char>(scaled >= 0.0f ? scaled + 0.5f : scaled - 0.5f);
}

void sampleTargetNormals(const BackwarpHelpers& b, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                         ResultBuffers& results)
{
    const CVD::SubImage<NormalPixel>& normals = *b.targetNormals;
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        for (int x = origin.x; x < origin.x + stripeSize.x; ++x) {
            const CVD::ImageRef at(x, y);
            results.targetNormals[at] = TooN::makeVector<signed char>(0, 0, 0);
            if (results.masks[at][1] == 1)
                continue;
            const TooN::Vector<2, float>& c = results.targetCoordinates[at];
            const int x0 = static_cast<int>(c[0]), y0 = static_cast<int>(c[1]);
            const float fx = c[0] - static_cast<float>(x0), fy = c[1] - static_cast<float>(y0);
            const NormalPixel& t00 = normals[CVD::ImageRef(x0, y0)];
            const NormalPixel& t01 = normals[CVD::ImageRef(x0 + 1, y0)];
            const NormalPixel& t10 = normals[CVD::ImageRef(x0, y0 + 1)];
            const NormalPixel& t11 = normals[CVD::ImageRef(x0 + 1, y0 + 1)];
            NormalPixel out;
            for (int k = 0; k < 3; ++k) {
                const float n = ((t00[k] * (1.0f - fx) + t01[k] * fx) * (1.0f - fy) +
                                 (t10[k] * (1.0f - fx) + t11[k] * fx) * fy) /
                                128.0f;
                out[k] = roundNormal(std::clamp(n, -1.0f, 0.99f));
            }
            results.targetNormals[at] = out;
        }
    }
}

float fastInverseSqrt(float q)
{
    std::uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    float g;
    std::memcpy(&g, &bits, sizeof g);
    return g * (1.5f - 0.5f * q * g * g);
}

void normalTest(const FloatPose& pose, const BackwarpHelpers& b, CVD::ImageRef stripeSize, CVD::ImageRef origin,
                ResultBuffers& results, int& normalRejectCount)
{
    if (b.sourceNormals == nullptr || b.targetNormals == nullptr)
        GS_RAISE_INTERNAL_ERROR("View warp normal test needs source and target normals", __LINE__);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        for (int x = origin.x; x < origin.x + stripeSize.x; ++x) {
            const CVD::ImageRef at(x, y);
            if (results.masks[at][1] == 1)
                continue;
            const NormalPixel& sn = (*b.sourceNormals)[at];
            const TooN::Vector<3, float> n = TooN::makeVector(sn[0] / 128.0f, sn[1] / 128.0f, sn[2] / 128.0f);
            TooN::Vector<3, float> rotated;
            for (int i = 0; i < 3; ++i)
                rotated[i] = pose.r[i][0] * n[0] + pose.r[i][1] * n[1] + pose.r[i][2] * n[2];
            const TooN::Vector<3, float> p = pose.transform(static_cast<float>(b.depth[at]), b.rays[at]);
            if (b.normalThreshold > (rotated * p) * fastInverseSqrt(p * p)) {
                results.masks[at][1] = 1;
                ++normalRejectCount;
            }
            const NormalPixel& tn = results.targetNormals[at];
            const TooN::Vector<3, float> m = TooN::makeVector(tn[0] / 128.0f, tn[1] / 128.0f, tn[2] / 128.0f);
            const bool sourceMasked = b.sourceMasks != nullptr && (*b.sourceMasks)[at][0] == 1;
            if (rotated * m < 0.7f && !sourceMasked) {
                results.masks[at][1] = 1;
                ++normalRejectCount;
            }
        }
    }
}

#if ORBEX_HAS_SSE41_PATHS
// The components of the normal texel at p and of the one after it (the
// fourth lane holds a byte of the neighbour or 0 and is never stored).
ORBEX_TARGET_SSE41 __attribute__((always_inline)) inline void normalTexels(const unsigned char* p, __m128& first,
                                                                          __m128& second)
{
    std::uint32_t a, c;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&c, p + 2, sizeof c);
    first = _mm_cvtepi32_ps(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(static_cast<int>(a))));
    second = _mm_cvtepi32_ps(_mm_cvtepi8_epi32(_mm_cvtsi32_si128(static_cast<int>(c >> 8))));
}

// sampleTargetNormals with the three components of a pixel in the lanes of
// one register: each lane performs the component's operations in their
// order (IEEE single precision, no contraction), the clamp takes the
// comparisons of std::clamp (a NaN passes through it) and the conversion
// truncates to 32 bits and keeps the low byte, as the scalar cast does.
ORBEX_TARGET_SSE41 void sampleTargetNormalsSse41(const BackwarpHelpers& b, CVD::ImageRef stripeSize,
                                                 CVD::ImageRef origin, ResultBuffers& results)
{
    static_assert(sizeof(NormalPixel) == 3, "normals are read and written as byte triples");
    const CVD::SubImage<NormalPixel>& normals = *b.targetNormals;
    const auto* base = reinterpret_cast<const unsigned char*>(normals.data());
    const std::ptrdiff_t stride = normals.stride();
    const __m128 scale = _mm_set1_ps(128.0f), low = _mm_set1_ps(-1.0f),
                 high = _mm_set1_ps(0.99f), half = _mm_set1_ps(0.5f);
    const __m128i lowBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        const MaskPair* masks = rowOf<MaskPair>(results.masks, y) + origin.x;
        const TooN::Vector<2, float>* coordinates =
            rowOf<TooN::Vector<2, float>>(results.targetCoordinates, y) + origin.x;
        auto* out = reinterpret_cast<unsigned char*>(rowOf<NormalPixel>(results.targetNormals, y) + origin.x);
        for (int x = 0; x < stripeSize.x; ++x) {
            if (masks[x][1] == 1) {
                std::memset(out + 3 * x, 0, 3);
                continue;
            }
            const float cx = coordinates[x][0], cy = coordinates[x][1];
            const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
            const float fx = cx - static_cast<float>(x0), fy = cy - static_cast<float>(y0);
            const unsigned char* top = base + 3 * (static_cast<std::ptrdiff_t>(y0) * stride + x0);
            __m128 t00, t01, t10, t11;
            normalTexels(top, t00, t01);
            normalTexels(top + 3 * stride, t10, t11);
            const __m128 wx = _mm_set1_ps(fx), wy = _mm_set1_ps(fy);
            const __m128 restX = _mm_set1_ps(1.0f - fx), restY = _mm_set1_ps(1.0f - fy);
            const __m128 upper = _mm_add_ps(_mm_mul_ps(t00, restX), _mm_mul_ps(t01, wx));
            const __m128 lower = _mm_add_ps(_mm_mul_ps(t10, restX), _mm_mul_ps(t11, wx));
            const __m128 n = _mm_div_ps(_mm_add_ps(_mm_mul_ps(upper, restY), _mm_mul_ps(lower, wy)), scale);
            // _mm_max_ps(low, n) is n < low ? low : n and _mm_min_ps(high, m) is
            // high < m ? high : m, the comparisons of std::clamp in its order.
            const __m128 clamped = _mm_min_ps(high, _mm_max_ps(low, n));
            const __m128 scaled = _mm_mul_ps(clamped, scale);
            const __m128 rounded = _mm_blendv_ps(_mm_sub_ps(scaled, half), _mm_add_ps(scaled, half),
                                                 _mm_cmpge_ps(scaled, _mm_setzero_ps()));
            const int bytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(_mm_cvttps_epi32(rounded), lowBytes));
            std::memcpy(out + 3 * x, &bytes, 3);
        }
    }
}
#endif

// The normal test of the pixels of one vector, one pixel per lane, each lane
// in the pixel's order of operations (the dot products start from 0 as
// TooN's do): whether the view's angle rejects the pixel, and whether its
// normal and the target's disagree. n and m are the source and the target
// normals (components divided by 128), depth the source depths.
template <typename Floats, typename Bits, typename Ints>
[[gnu::always_inline]] inline void normalTestLanes(const FloatPose& pose, float threshold, const Floats (&n)[3],
                                                   const Floats (&m)[3], const Floats& depth, const Floats& rayX,
                                                   const Floats& rayY, Ints& viewRejected, Ints& disagreeing)
{
    Floats rotated[3];
    for (int i = 0; i < 3; ++i)
        rotated[i] = pose.r[i][0] * n[0] + pose.r[i][1] * n[1] + pose.r[i][2] * n[2];
    const Floats k = depth * pose.s;
    Floats p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = (pose.r[i][0] * rayX + pose.r[i][1] * rayY + pose.r[i][2]) * k + pose.t[i];
    const Floats zero{};
    const Floats along = ((zero + rotated[0] * p[0]) + rotated[1] * p[1]) + rotated[2] * p[2];
    const Floats q = ((zero + p[0] * p[0]) + p[1] * p[1]) + p[2] * p[2];
    Bits bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    Floats g;
    std::memcpy(&g, &bits, sizeof g);
    const Floats inverseLength = g * (1.5f - 0.5f * q * g * g);
    const Floats agreement = ((zero + rotated[0] * m[0]) + rotated[1] * m[1]) + rotated[2] * m[2];
    viewRejected = threshold > along * inverseLength;
    disagreeing = agreement < 0.7f;
}

#if ORBEX_HAS_AVX2_PATHS
// Component k of the normals of eight pixels, as 32-bit integers, from their
// byte triples: `bytes` holds the first 16 of the 24 bytes in its low half
// and the last 16 in its high half.
template <int k>
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline __m256i normalComponentOfEight(__m256i bytes)
{
    constexpr char z = -1;  // a cleared byte
    const __m256i order = _mm256_setr_epi8(z, z, z, k, z, z, z, 3 + k, z, z, z, 6 + k, z, z, z, 9 + k, z, z, z,
                                           4 + k, z, z, z, 7 + k, z, z, z, 10 + k, z, z, z, 13 + k);
    return _mm256_srai_epi32(_mm256_shuffle_epi8(bytes, order), 24);
}

// The three components of eight normals, each divided by 128 (as the
// multiplication by 2^-7, the same value to the bit).
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline void normalsOfEight(const NormalPixel* row, Float8 (&n)[3])
{
    static_assert(sizeof(NormalPixel) == 3, "normals are read as byte triples");
    const auto* bytes = reinterpret_cast<const unsigned char*>(row);
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 8)), 1);
    const Float8 scale{0.0078125f, 0.0078125f, 0.0078125f, 0.0078125f,
                       0.0078125f, 0.0078125f, 0.0078125f, 0.0078125f};
    n[0] = __builtin_convertvector(Int8(normalComponentOfEight<0>(both)), Float8) * scale;
    n[1] = __builtin_convertvector(Int8(normalComponentOfEight<1>(both)), Float8) * scale;
    n[2] = __builtin_convertvector(Int8(normalComponentOfEight<2>(both)), Float8) * scale;
}

// Byte kByte of eight mask pairs as 32-bit lanes.
template <int kByte>
ORBEX_TARGET_AVX2 __attribute__((always_inline)) inline Int8 maskBytesOfEight(__m128i pairs)
{
    constexpr char z = -1;
    const __m128i order = _mm_setr_epi8(kByte, 2 + kByte, 4 + kByte, 6 + kByte, 8 + kByte, 10 + kByte, 12 + kByte,
                                        14 + kByte, z, z, z, z, z, z, z, z);
    return Int8(_mm256_cvtepu8_epi32(_mm_shuffle_epi8(pairs, order)));
}

// normalTestInLanes eight pixels at a time on the AVX2 path, over the groups
// of eight of one row from its first column; the column where it stopped.
// Each lane performs the pixel's operations in their order (no
// contraction), so masks and counts are those of the pixel-by-pixel test.
ORBEX_TARGET_AVX2 int normalTestEightsAvx2(const FloatPose& pose, float threshold, int width, MaskPair* masks,
                                           const NormalPixel* source, const NormalPixel* target,
                                           const MaskPair* sourceMasks, const unsigned short* depth,
                                           const TooN::Vector<2, float>* rays, int& normalRejectCount)
{
    static_assert(sizeof(MaskPair) == 2, "mask pairs are loaded as words");
    const FloatPose p = pose;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        auto* maskWords = reinterpret_cast<__m128i*>(masks + x);
        const __m128i maskPairs = _mm_loadu_si128(maskWords);
        const Int8 open = maskBytesOfEight<1>(maskPairs) != 1;
        if (_mm256_movemask_ps(_mm256_castsi256_ps(__m256i(open))) == 0)
            continue;
        Float8 n[3], m[3];
        normalsOfEight(source + x, n);
        normalsOfEight(target + x, m);
        using UShort8 = unsigned short __attribute__((vector_size(16)));
        UShort8 raw;
        std::memcpy(&raw, depth + x, sizeof raw);
        Float8 rays0123, rays4567;
        std::memcpy(&rays0123, &rays[x], sizeof rays0123);
        std::memcpy(&rays4567, &rays[x + 4], sizeof rays4567);
        const Float8 rayX = __builtin_shuffle(rays0123, rays4567, Int8{0, 2, 4, 6, 8, 10, 12, 14});
        const Float8 rayY = __builtin_shuffle(rays0123, rays4567, Int8{1, 3, 5, 7, 9, 11, 13, 15});
        using UInt8 = std::uint32_t __attribute__((vector_size(32)));
        Int8 viewAngle, disagreeing;
        normalTestLanes<Float8, UInt8>(p, threshold, n, m, __builtin_convertvector(raw, Float8), rayX, rayY, viewAngle,
                                       disagreeing);
        const Int8 excused =
            sourceMasks == nullptr
                ? Int8{}
                : maskBytesOfEight<0>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sourceMasks + x))) == 1;
        const Int8 viewRejected = viewAngle & open;
        const Int8 normalRejected = disagreeing & (excused == 0) & open;
        const int viewBits = _mm256_movemask_ps(_mm256_castsi256_ps(__m256i(viewRejected)));
        const int normalBits = _mm256_movemask_ps(_mm256_castsi256_ps(__m256i(normalRejected)));
        normalRejectCount += __builtin_popcount(static_cast<unsigned>(viewBits)) +
                             __builtin_popcount(static_cast<unsigned>(normalBits));
        if ((viewBits | normalBits) == 0)
            continue;
        // The second byte of each rejected pixel's pair set to 1.
        const __m256i rejected = __m256i(viewRejected | normalRejected);
        const __m128i rejectedWords =
            _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packs_epi32(rejected, rejected), 0xD8));
        const __m128i marked = _mm_or_si128(_mm_and_si128(maskPairs, _mm_set1_epi16(0x00ff)), _mm_set1_epi16(0x0100));
        _mm_storeu_si128(maskWords, _mm_blendv_epi8(maskPairs, marked, rejectedWords));
    }
    return x;
}
#endif

// normalTest for four pixels at once, one pixel per lane (normalTestLanes).
void normalTestInLanes(const FloatPose& pose, const BackwarpHelpers& b, CVD::ImageRef stripeSize,
                       CVD::ImageRef origin, ResultBuffers& results, int& normalRejectCount)
{
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    using UInt4 = std::uint32_t __attribute__((vector_size(16)));
    const float threshold = b.normalThreshold;
    for (int y = origin.y; y < origin.y + stripeSize.y; ++y) {
        MaskPair* masks = rowOf<MaskPair>(results.masks, y) + origin.x;
        const NormalPixel* source = rowOf(*b.sourceNormals, y) + origin.x;
        const NormalPixel* target = rowOf<NormalPixel>(results.targetNormals, y) + origin.x;
        const MaskPair* sourceMasks = b.sourceMasks != nullptr ? rowOf(*b.sourceMasks, y) + origin.x : nullptr;
        const unsigned short* depth = rowOf(b.depth, y) + origin.x;
        const TooN::Vector<2, float>* rays = rowOf(b.rays, y) + origin.x;
        int x = 0;
#if ORBEX_HAS_AVX2_PATHS
        if (CVD::simd::useAvx2())
            x = normalTestEightsAvx2(pose, threshold, stripeSize.x, masks, source, target, sourceMasks, depth, rays,
                                     normalRejectCount);
#endif
        for (; x + 4 <= stripeSize.x; x += 4) {
            const Int4 open{masks[x][1] != 1, masks[x + 1][1] != 1, masks[x + 2][1] != 1, masks[x + 3][1] != 1};
            if ((open[0] | open[1] | open[2] | open[3]) == 0)
                continue;
            Float4 n[3], m[3];
            for (int k = 0; k < 3; ++k) {
                n[k] = Float4{static_cast<float>(source[x][k]), static_cast<float>(source[x + 1][k]),
                              static_cast<float>(source[x + 2][k]), static_cast<float>(source[x + 3][k])} /
                       128.0f;
                m[k] = Float4{static_cast<float>(target[x][k]), static_cast<float>(target[x + 1][k]),
                              static_cast<float>(target[x + 2][k]), static_cast<float>(target[x + 3][k])} /
                       128.0f;
            }
            const Float4 d{static_cast<float>(depth[x]), static_cast<float>(depth[x + 1]),
                           static_cast<float>(depth[x + 2]), static_cast<float>(depth[x + 3])};
            const Float4 rayX{rays[x][0], rays[x + 1][0], rays[x + 2][0], rays[x + 3][0]};
            const Float4 rayY{rays[x][1], rays[x + 1][1], rays[x + 2][1], rays[x + 3][1]};
            Int4 viewAngle, disagreeing;
            normalTestLanes<Float4, UInt4>(pose, threshold, n, m, d, rayX, rayY, viewAngle, disagreeing);
            const Int4 excused = sourceMasks == nullptr
                                     ? Int4{}
                                     : Int4{sourceMasks[x][0] == 1, sourceMasks[x + 1][0] == 1,
                                            sourceMasks[x + 2][0] == 1, sourceMasks[x + 3][0] == 1};
            const Int4 viewRejected = viewAngle & open;
            const Int4 normalRejected = disagreeing & (excused == 0) & open;
            for (int i = 0; i < 4; ++i) {
                const int rejects = (viewRejected[i] != 0) + (normalRejected[i] != 0);
                normalRejectCount += rejects;
                if (rejects != 0)
                    masks[x + i][1] = 1;
            }
        }
        if (x < stripeSize.x)
            normalTest(pose, b, CVD::ImageRef(stripeSize.x - x, 1), CVD::ImageRef(origin.x + x, y), results,
                       normalRejectCount);
    }
}

// The target normals and the normal test of the rows that were sampled.
void finishRows(const FloatPose& pose, const BackwarpHelpers& b, CVD::ImageRef size, CVD::ImageRef origin,
                ResultBuffers& results, int& normalRejectCount, ProjectionForm form)
{
    if (b.targetNormals != nullptr) {
#if ORBEX_HAS_SSE41_PATHS
        if (form == ProjectionForm::Fastest && CVD::simd::activePath() >= CVD::simd::Path::kSse41)
            sampleTargetNormalsSse41(b, size, origin, results);
        else
#endif
            sampleTargetNormals(b, size, origin, results);
    }
    if (b.normalThreshold > 0.0f) {
        if (form == ProjectionForm::Fastest)
            normalTestInLanes(pose, b, size, origin, results, normalRejectCount);
        else
            normalTest(pose, b, size, origin, results, normalRejectCount);
    }
}

// Runs stripe(k, outside, rejects) serially or over n stripes of the region.
void runStriped(ThreadPool* pool, int n, int threadLimit, CVD::ImageRef origin, CVD::ImageRef size,
                int& outsideCount, int& normalRejectCount,
                const std::function<void(CVD::ImageRef, CVD::ImageRef, int&, int&)>& stripe)
{
    if (n <= 1 || pool == nullptr) {
        outsideCount = 0;
        normalRejectCount = 0;
        stripe(size, origin, outsideCount, normalRejectCount);
        return;
    }
    const CVD::StripePlan plan(size, static_cast<std::uint8_t>(n));
    std::array<int, kMaxWarpStripes> outside{}, rejects{};
    const std::function<void(int)> band = [&](int k) {
        stripe(CVD::ImageRef(size.x, plan.rowsOfStripe(k)), origin + CVD::ImageRef(0, plan.firstRowOfStripe(k)),
               outside[static_cast<std::size_t>(k)], rejects[static_cast<std::size_t>(k)]);
    };
    rgbdAlign::detail::runBands(*pool, n, band, threadLimit);
    outsideCount = 0;
    normalRejectCount = 0;
    for (int k = 0; k < n; ++k) {
        outsideCount += outside[static_cast<std::size_t>(k)];
        normalRejectCount += rejects[static_cast<std::size_t>(k)];
    }
}

} // namespace

namespace {

// Projects, samples and tests one image row at a time: the row's taps, flags
// and warped depth are read back by the sampling, and its masks and target
// coordinates by the normal passes, while they are still in the first-level
// cache, where a whole stripe of them would have left it. Every pixel's
// outputs are those of running each pass over the stripe in turn.
template <typename Sample>
void projectAndSampleRows(const FloatPose& pose, const BackwarpHelpers& backwarp, CVD::ImageRef targetSize,
                          int targetStride, CVD::ImageRef stripeSize, CVD::ImageRef stripeOrigin,
                          ResultBuffers& results, int& normalRejectCount, ProjectionForm form,
                          const Sample& sampleRow)
{
    if (backwarp.normalThreshold > 0.0f && (backwarp.sourceNormals == nullptr || backwarp.targetNormals == nullptr))
        GS_RAISE_INTERNAL_ERROR("View warp normal test needs source and target normals", __LINE__);
    const LevelProjection projection(*backwarp.camera, targetSize);
    const CVD::ImageRef rowSize(stripeSize.x, 1);
    for (int y = stripeOrigin.y; y < stripeOrigin.y + stripeSize.y; ++y) {
        const CVD::ImageRef rowOrigin(stripeOrigin.x, y);
        projectStripe(pose, projection, backwarp, targetSize, targetStride, rowSize, rowOrigin, results, form);
        sampleRow(rowSize, rowOrigin);
        finishRows(pose, backwarp, rowSize, rowOrigin, results, normalRejectCount, form);
    }
}

} // namespace

void warpStripe(const TooN::SIM3<double>& pose, const ReadImages& target, const BackwarpHelpers& backwarp,
                CVD::ImageRef stripeSize, ResultBuffers& results, int& outsideCount, int& normalRejectCount,
                CVD::ImageRef stripeOrigin, ProjectionForm form)
{
    const FloatPose floatPose(pose);
    projectAndSampleRows(floatPose, backwarp, target.size, target.stride, stripeSize, stripeOrigin, results,
                         normalRejectCount, form,
                         [&](CVD::ImageRef rowSize, CVD::ImageRef rowOrigin) {
                             if (form == ProjectionForm::Fastest)
                                 sampleSeparateFastest(target, backwarp, rowSize, rowOrigin, results, outsideCount);
                             else
                                 sampleSeparate(target, backwarp, rowSize, rowOrigin, results, outsideCount);
                         });
}

void warpStripePacked(const TooN::SIM3<double>& pose, const PackedReadImages& target,
                      const BackwarpHelpers& backwarp, CVD::ImageRef stripeSize, ResultBuffers& results,
                      int& outsideCount, int& normalRejectCount, CVD::ImageRef stripeOrigin,
                      ProjectionForm form)
{
    const FloatPose floatPose(pose);
    projectAndSampleRows(floatPose, backwarp, target.size, target.stride, stripeSize, stripeOrigin, results,
                         normalRejectCount, form,
                         [&](CVD::ImageRef rowSize, CVD::ImageRef rowOrigin) {
                             if (form == ProjectionForm::Fastest)
                                 samplePackedFastest(target, rowSize, rowOrigin, results, outsideCount);
                             else
                                 samplePacked(target, rowSize, rowOrigin, results, outsideCount);
                         });
}

} // namespace rgbdWarp

namespace {

rgbdWarp::BackwarpHelpers makeHelpers(const CVD::SubImage<unsigned short>& depth,
                                      const CVD::SubImage<TooN::Vector<2, float>>& rays,
                                      const CVD::SubImage<NormalPixel>* sourceNormals,
                                      const CVD::SubImage<NormalPixel>* targetNormals,
                                      const CVD::SubImage<rgbdWarp::MaskPair>* sourceMasks, const BasicCamera& camera,
                                      bool fullOutputs, bool colourOutput, float normalThreshold, bool maskOutside)
{
    rgbdWarp::BackwarpHelpers b;
    b.depth = depth;
    b.rays = rays;
    b.sourceNormals = sourceNormals;
    b.targetNormals = targetNormals;
    b.sourceMasks = sourceMasks;
    b.camera = &camera;
    b.fullOutputs = fullOutputs;
    b.colourOutput = colourOutput;
    b.normalThreshold = normalThreshold;
    b.maskOutside = maskOutside;
    return b;
}

} // namespace

void warpRgbdToView(const TooN::SIM3<double>& pose, const rgbdWarp::ReadImages& target,
                    const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<TooN::Vector<2, float>>& rays,
                    const CVD::SubImage<NormalPixel>* sourceNormals, const CVD::SubImage<NormalPixel>* targetNormals,
                    const CVD::SubImage<rgbdWarp::MaskPair>* sourceMasks, const BasicCamera& camera,
                    CVD::ImageRef origin, CVD::ImageRef size, bool fullOutputs, bool colourOutput,
                    float normalThreshold, bool maskOutside, rgbdWarp::ResultBuffers& results, int& outsideCount,
                    int& normalRejectCount, ThreadPool* pool, std::uint8_t nParts, int threadLimit)
{
    if (fullOutputs && colourOutput)
        GS_RAISE_INTERNAL_ERROR("View warp cannot give full and colour outputs together", __LINE__);
    const rgbdWarp::BackwarpHelpers b = makeHelpers(depth, rays, sourceNormals, targetNormals, sourceMasks, camera,
                                                    fullOutputs, colourOutput, normalThreshold, maskOutside);
    // A part count of 0 would run no stripe and report a clean warp: one part.
    const bool serial = nParts <= 1 || pool == nullptr || size.x * size.y < 1000 || size.y < 8;
    const int n = serial ? 1 : std::min<int>(nParts, 16);
    rgbdWarp::runStriped(pool, n, threadLimit, origin, size, outsideCount, normalRejectCount,
               [&](CVD::ImageRef stripeSize, CVD::ImageRef stripeOrigin, int& outside, int& rejects) {
                   rgbdWarp::warpStripe(pose, target, b, stripeSize, results, outside, rejects, stripeOrigin);
               });
}

void warpRgbdToViewPacked(const TooN::SIM3<double>& pose, const rgbdWarp::PackedReadImages& target,
                          const CVD::SubImage<unsigned short>& depth,
                          const CVD::SubImage<TooN::Vector<2, float>>& rays,
                          const CVD::SubImage<NormalPixel>* sourceNormals,
                          const CVD::SubImage<NormalPixel>* targetNormals,
                          const CVD::SubImage<rgbdWarp::MaskPair>* sourceMasks, const BasicCamera& camera,
                          CVD::ImageRef size, float normalThreshold, bool maskOutside,
                          rgbdWarp::ResultBuffers& results, int& outsideCount, int& normalRejectCount,
                          ThreadPool* pool, std::uint8_t nParts, int threadLimit)
{
    const rgbdWarp::BackwarpHelpers b = makeHelpers(depth, rays, sourceNormals, targetNormals, sourceMasks, camera,
                                                    true, false, normalThreshold, maskOutside);
    const bool serial = nParts <= 1 || pool == nullptr;
    const int n = serial ? 1 : std::min<int>(nParts, 16);
    rgbdWarp::runStriped(pool, n, threadLimit, CVD::ImageRef(0, 0), size, outsideCount, normalRejectCount,
               [&](CVD::ImageRef stripeSize, CVD::ImageRef stripeOrigin, int& outside, int& rejects) {
                   rgbdWarp::warpStripePacked(pose, target, b, stripeSize, results, outside, rejects, stripeOrigin);
               });
}
