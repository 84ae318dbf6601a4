#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <TooN/TooN.h>

#include "drivers/CalibrationParameters.h"
#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/PixelTypes.h"
#include "imaging/SubImage.h"
#include "sensors/Aff3.h"

class BufferAllocator;
class ThreadPool;

// Moving depth from one camera into another and repairing the result. The
// projections scatter with a z-buffer (the nearer depth wins, a tie keeps
// the first); in parallel every stripe writes a private image and the
// private images are merged afterwards, so no two threads share a pixel.
// Depth is 16-bit millimetres, 0 = none. At most four stripes.

namespace registration_lines {
inline constexpr int kRaysAndDepthSizes = 8120;
inline constexpr int kColumnTransformCount = 8124;
inline constexpr int kHoleFillSizes = 8411;
inline constexpr int kPointCount = 8350;
inline constexpr int kTableSize = 8260;
} // namespace registration_lines

using RayMapPixel = HVVector<2, float, float>;

// Bounding box of written pixels, inclusive; empty as constructed.
struct Aabb2dInt {
    int minX = 999999999;
    int minY = 999999999;
    int maxX = -999999999;
    int maxY = -999999999;

    void extend(int x, int y)
    {
        minX = x < minX ? x : minX;
        minY = y < minY ? y : minY;
        maxX = x > maxX ? x : maxX;
        maxY = y > maxY ? y : maxY;
    }
    void unite(const Aabb2dInt& other)
    {
        minX = other.minX < minX ? other.minX : minX;
        minY = other.minY < minY ? other.minY : minY;
        maxX = other.maxX > maxX ? other.maxX : maxX;
        maxY = other.maxY > maxY ? other.maxY : maxY;
    }
};

// The per-depth-value shift table of a depth camera whose depth is
// registered by a table (entry z: the colour-pixel shift of depth z).
struct RegistrationLUT {
    std::vector<std::pair<float, float>> mTable;
    float mScaleX = 0.0f;
    float mScaleY = 0.0f;
    float mDepthOffset = 0.0f;
    std::int32_t mSize = 0;
    CVD::Image<RayMapPixel> mCorrectionMap;
    double mNumeratorX = 0.0;
    double mNumeratorY = 0.0;
    double mOffsetX = 0.0;
    double mOffsetY = 0.0;

    // Scales c.f / d.f per axis (double, stored as float), depth offset t.z,
    // numerators c.f t, offsets c.c - s d.c.
    void setParameters(const cameraDrivers::CalibrationParameters& depth,
                       const cameraDrivers::CalibrationParameters& colour, const TooN::Vector<3, double>& t, int n);
    // setParameters, then n entries: 0 -> (0, 0), z -> numerator / z + offset.
    void rebuild(const cameraDrivers::CalibrationParameters& depth, const cameraDrivers::CalibrationParameters& colour,
                 const TooN::Vector<3, double>& t, int n);
    // Whether setParameters would store exactly the values stored now (NaN: no).
    bool matches(const cameraDrivers::CalibrationParameters& depth, const cameraDrivers::CalibrationParameters& colour,
                 const TooN::Vector<3, double>& t, int n) const;
    // Rebuilds the table unless it is built and matches; true when it rebuilt.
    bool prepare(const cameraDrivers::CalibrationParameters& depth, const cameraDrivers::CalibrationParameters& colour,
                 const TooN::Vector<3, double>& t, int n);

    // Where depth pixel (x, y) holding table depth t (0 < t < mSize) lands in
    // a colour image of `size`: the nearest pixel to (x sx + dx[t], y sy +
    // dy[t]), moved by the correction map when that has pixels; false when it
    // falls outside. Depth scattered onto the colour grid and colour gathered
    // onto the depth grid both go through here, so the two agree.
    bool targetPixel(int x, int y, int t, CVD::ImageRef size, CVD::ImageRef& pixel) const
    {
        float X = float(x) * mScaleX + mTable[std::size_t(t)].first;
        float Y = float(y) * mScaleY + mTable[std::size_t(t)].second;
        if (!(X > 0.0f) || !(Y > 0.0f) || !(X + 0.5f < float(size.x)) || !(Y + 0.5f < float(size.y)))
            return false;
        int u = int(X + 0.5f);
        int v = int(Y + 0.5f);
        if (mCorrectionMap.size().x > 0 && mCorrectionMap.size().y > 0) {
            if (u >= mCorrectionMap.size().x || v >= mCorrectionMap.size().y)
                return false;
            const RayMapPixel& shift = mCorrectionMap[CVD::ImageRef(u, v)];
            X += shift[0];
            Y += shift[1];
            if (!(X + 0.5f >= 0.0f) || !(Y + 0.5f >= 0.0f) || !(X + 0.5f < float(size.x)) ||
                !(Y + 0.5f < float(size.y)))
                return false;
            u = int(X + 0.5f);
            v = int(Y + 0.5f);
        }
        pixel = CVD::ImageRef(u, v);
        return true;
    }
};

namespace CVD {

// Forward projection of every depth pixel d with ray (x, y) to the target
// point d R (x, y, 1) + t, projected with the camera's lens (points behind
// it, beyond 1.02 times its corner radius, or not strictly right of / below
// pixel 0 are dropped), written with the z-buffer as trunc(Z + 0.5); values
// beyond 16 bits are dropped rather than wrapped. `out` must have its final
// size; it is cleared first. Rays and depth of one size (kRaysAndDepthSizes).
// With `mirror` the image-plane point is negated. `bounds` receives the box
// of written pixels.
void registerDepthToTarget(const SubImage<unsigned short>& depth, const SubImage<RayMapPixel>& rays,
                           SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                           const Aff3<double>& transform, BufferAllocator* allocator, Aabb2dInt* bounds, bool mirror,
                           unsigned char parts, ThreadPool* pool);

// One [R | t] per depth column (row-major 3 x 4 floats), the point formed
// before it is moved: R (d x, d y, d) + t. No mirror. One transform per
// column (kColumnTransformCount).
void registerDepthToTargetPerColumn(const SubImage<unsigned short>& depth, const SubImage<RayMapPixel>& rays,
                                    const std::vector<TooN::Matrix<3, 4, float>>& columnTransforms,
                                    SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                                    BufferAllocator* allocator, Aabb2dInt* bounds, unsigned char parts,
                                    ThreadPool* pool);

// The table form: pixel (j, i) of the view at `offset` goes to
// ((offset.x + j) sx + dx[t], (offset.y + i) sy + dy[t]) with t = min(d,
// n - 1), written as trunc(t + depth offset + 0.5); the correction map, when
// it has pixels, adds its shift at the first target. The table must hold
// mSize entries (kTableSize).
void registerDepthByTable(const SubImage<unsigned short>& depth, SubImage<unsigned short>& out,
                          const RegistrationLUT& lut, BufferAllocator* allocator, ImageRef offset, Aabb2dInt* bounds,
                          unsigned char parts, ThreadPool* pool);

// Renders points (x, y, z floats; metres when `metres`) through the rigid
// transform into the camera: Z = third row of (l R) p + t.z with l = 1000 or
// 1; a point needs Z >= 0 and its own z > 0. `range` = (first, end), a
// negative end meaning all. `points` must hold 3 count floats
// (`pointFloats`, kPointCount). Serial for 999 points or fewer.
void renderPointsToDepth(const float* points, std::int64_t count, std::size_t pointFloats,
                         SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                         const Aff3<double>& transform, BufferAllocator* allocator, bool metres, ImageRef range,
                         Aabb2dInt* bounds, unsigned char parts, ThreadPool* pool);

// dst takes src where src is non-zero and dst is 0 or larger.
void mergeNearestDepth(SubImage<unsigned short>& dst, const SubImage<unsigned short>& src, unsigned char parts,
                       ThreadPool* pool);

// Closes one-pixel holes: an interior pixel that is 0 in src and has at
// least minNeighbours non-zero direct neighbours gets the fixed-point mean of
// them, or at a jump above maxJump an order statistic of the four. The
// outermost rows and columns of the whole image are never filled
// (stripeRole: 0 whole image, 2 first, 4 middle, 3 last stripe). src and dst
// of one size (kHoleFillSizes).
void fillRegistrationHoles(const SubImage<unsigned short>& src, SubImage<unsigned short>& dst, int minNeighbours,
                           int maxJump, unsigned stripeRole, unsigned char parts, ThreadPool* pool);

} // namespace CVD
