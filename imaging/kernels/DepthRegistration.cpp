#include "imaging/kernels/DepthRegistration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "core/globals/GSGlobals.h"
#include "imaging/ManagedImage.h"
#include "imaging/ParallelFrame.h"
#include "sensors/CameraIntrinsics.h"

namespace {

constexpr int kMaxRegistrationParts = 4;

// The target camera as the scatter needs it, in single precision.
struct TargetProjection {
    explicit TargetProjection(const cameraDrivers::CalibrationParameters& c)
        : fx(c.fx)
        , fy(c.fy)
        , cx(c.cx)
        , cy(c.cy)
        , k1(c.k1)
        , k2(c.k2)
        , k3(c.k3)
        , p1(c.p1)
        , p2(c.p2)
    {
        if (std::fabs(p1) + std::fabs(p2) > 1e-5f)
            kind = 2;
        else if (std::fabs(k1) + std::fabs(k2) + std::fabs(k3) > 1e-5f)
            kind = 1;
        const CameraIntrinsics intrinsics(c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, c.k3, c.p1, c.p2);
        radiusSquaredLimit =
            c.width > 0 && c.height > 0 ? float(intrinsics.maxRadiusSquared(CVD::ImageRef(c.width, c.height))) : 0.0f;
    }

    // The pixel of a target-frame point, false when it is dropped.
    bool pixelOf(float X, float Y, float Z, float sign, const CVD::ImageRef size, int& column, int& row) const
    {
        if (Z < 0.0f)
            return false;
        float x = sign * X / Z;
        float y = sign * Y / Z;
        const float r2 = x * x + y * y;
        // Negated so that a NaN ray is dropped too.
        if (!(r2 <= radiusSquaredLimit))
            return false;
        if (kind != 0) {
            const float m = 1.0f + k1 * r2 + k2 * r2 * r2 + k3 * r2 * r2 * r2;
            if (kind == 1) {
                x *= m;
                y *= m;
            } else {
                const float xd = m * x + 2.0f * p1 * x * y + p2 * (r2 + 2.0f * x * x);
                const float yd = m * y + p1 * (r2 + 2.0f * y * y) + 2.0f * p2 * x * y;
                x = xd;
                y = yd;
            }
        }
        const float u = fx * x + cx;
        const float v = fy * y + cy;
        if (!(u > 0.0f) || !(v > 0.0f))
            return false;
        const float uRounded = u + 0.5f;
        const float vRounded = v + 0.5f;
        if (!(uRounded < float(size.x)) || !(vRounded < float(size.y)))
            return false;
        column = int(uRounded);
        row = int(vRounded);
        return column < size.x && row < size.y;
    }

    float fx, fy, cx, cy, k1, k2, k3, p1, p2;
    int kind = 0;
    float radiusSquaredLimit = 0.0f;
};

// The z-buffer write: a free pixel or a strictly nearer depth wins. A depth
// that does not fit 16 bits is dropped instead of being wrapped.
inline void writeNearer(CVD::SubImage<unsigned short>& out, int column, int row, float value, Aabb2dInt& box)
{
    if (!(value >= 0.0f) || value >= 65536.0f)
        return;
    const auto depth = static_cast<unsigned short>(int(value));
    unsigned short& stored = out.data()[std::ptrdiff_t(row) * out.stride() + column];
    if (stored == 0 || depth < stored) {
        stored = depth;
        box.extend(column, row);
    }
}

BufferAllocator* scratchAllocator(BufferAllocator* allocator)
{
    return allocator != nullptr ? allocator : GSGlobals::instance().defaultBufferAllocator();
}

int registrationParts(unsigned char parts, const ThreadPool* pool, int rows)
{
    const int n = std::min<int>(parts, kMaxRegistrationParts);
    return CVD::runsInParallel(n, pool) && rows >= n ? n : 1;
}

void copyRows(const CVD::SubImage<unsigned short>& from, CVD::SubImage<unsigned short>& to)
{
    const CVD::ImageRef size = to.size();
    for (int y = 0; y < size.y; ++y)
        std::memcpy(to.data() + std::ptrdiff_t(y) * to.stride(), from.data() + std::ptrdiff_t(y) * from.stride(),
                    std::size_t(size.x) * sizeof(unsigned short));
}

// Private scatter images, one per stripe, and their boxes; merged into `out`
// after the stripes have run.
struct PrivateOutputs {
    PrivateOutputs(int n, CVD::ImageRef size, BufferAllocator* allocator)
    {
        images.reserve(std::size_t(n));
        for (int k = 0; k < n; ++k)
            images.emplace_back(size, scratchAllocator(allocator));
    }
    // A stack allocator takes a buffer back only from its top: the images go
    // in the reverse order they came (a vector destroys its first element
    // first, which would leave all but the last image on the stack for good).
    ~PrivateOutputs()
    {
        while (!images.empty())
            images.pop_back();
    }
    PrivateOutputs(const PrivateOutputs&) = delete;
    PrivateOutputs& operator=(const PrivateOutputs&) = delete;

    CVD::SubImage<unsigned short>& image(int k) { return images[std::size_t(k)]; }
    Aabb2dInt* box(int k) { return &boxes[std::size_t(k)]; }

    void mergeInto(CVD::SubImage<unsigned short>& out, int n, Aabb2dInt* bounds, ThreadPool* pool)
    {
        copyRows(images[0], out);
        Aabb2dInt all = boxes[0];
        for (int k = 1; k < n; ++k) {
            const Aabb2dInt& b = boxes[std::size_t(k)];
            all.unite(b);
            if (b.minX < b.maxX && b.minY < b.maxY) {
                const CVD::ImageRef start(b.minX, b.minY);
                const CVD::ImageRef size(b.maxX - b.minX + 1, b.maxY - b.minY + 1);
                CVD::SubImage<unsigned short> target = out.sub_image(start, size);
                const CVD::SubImage<unsigned short> source = images[std::size_t(k)].sub_image(start, size);
                const int area = size.x * size.y;
                const unsigned char mergeParts = area < 1000 || size.y < n ? 1 : static_cast<unsigned char>(n);
                CVD::mergeNearestDepth(target, source, mergeParts, pool);
            } else {
                CVD::mergeNearestDepth(out, images[std::size_t(k)],
                                       out.size().y < n ? 1 : static_cast<unsigned char>(n), pool);
            }
        }
        if (bounds != nullptr)
            *bounds = all;
    }

    std::vector<CVD::ManagedImage<unsigned short>> images;
    std::array<Aabb2dInt, kMaxRegistrationParts> boxes{};
};

void checkRaySize(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<RayMapPixel>& rays)
{
    if (depth.size() != rays.size())
        GS_RAISE_INTERNAL_ERROR("Registration needs a ray map of the depth image's size",
                                registration_lines::kRaysAndDepthSizes);
}

// One range of a point list; the cut token only carries the stripe's index
// (its first row) so that the stripe frame can hand the ranges out.
void renderPointRange(const CVD::SubImage<unsigned char>& token, const float* points, std::int64_t first,
                      std::int64_t step, std::int64_t end, int lastIndex, CVD::SubImage<unsigned short>& out,
                      const cameraDrivers::CalibrationParameters& camera, const Aff3<double>* transform, bool metres,
                      Aabb2dInt* box, unsigned char, ThreadPool*);

void renderPointsSerial(const float* points, std::int64_t first, std::int64_t end, CVD::SubImage<unsigned short>& out,
                        const cameraDrivers::CalibrationParameters& camera, const Aff3<double>& transform, bool metres,
                        Aabb2dInt& box)
{
    const TargetProjection projection(camera);
    const float l = metres ? 1000.0f : 1.0f;
    float R[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            R[r * 3 + c] = float(transform.rotation(r, c)) * l;
    const float t[3] = {float(transform.translation[0]), float(transform.translation[1]),
                        float(transform.translation[2])};
    const CVD::ImageRef size = out.size();
    for (std::int64_t i = first; i < end; ++i) {
        const float* p = points + 3 * i;
        const float X = R[0] * p[0] + R[1] * p[1] + R[2] * p[2] + t[0];
        const float Y = R[3] * p[0] + R[4] * p[1] + R[5] * p[2] + t[1];
        const float Z = R[6] * p[0] + R[7] * p[1] + R[8] * p[2] + t[2];
        if (!(Z >= 0.0f) || !(p[2] > 0.0f))
            continue;
        int u = 0;
        int v = 0;
        if (projection.pixelOf(X, Y, Z, 1.0f, size, u, v))
            writeNearer(out, u, v, Z + 0.5f, box);
    }
}

void renderPointRange(const CVD::SubImage<unsigned char>& token, const float* points, std::int64_t first,
                      std::int64_t step, std::int64_t end, int lastIndex, CVD::SubImage<unsigned short>& out,
                      const cameraDrivers::CalibrationParameters& camera, const Aff3<double>* transform, bool metres,
                      Aabb2dInt* box, unsigned char, ThreadPool*)
{
    const int k = *token.data();
    const std::int64_t begin = first + std::int64_t(k) * step;
    const std::int64_t stop = k == lastIndex ? end : begin + step;
    out.zero();
    renderPointsSerial(points, begin, stop, out, camera, *transform, metres, *box);
}

} // namespace

void RegistrationLUT::setParameters(const cameraDrivers::CalibrationParameters& d,
                                    const cameraDrivers::CalibrationParameters& c, const TooN::Vector<3, double>& t,
                                    int n)
{
    const double sx = double(c.fx) / double(d.fx);
    const double sy = double(c.fy) / double(d.fy);
    mScaleX = float(sx);
    mScaleY = float(sy);
    mDepthOffset = float(t[2]);
    mSize = n;
    mNumeratorX = double(c.fx) * t[0];
    mNumeratorY = double(c.fy) * t[1];
    mOffsetX = double(c.cx) - sx * double(d.cx);
    mOffsetY = double(c.cy) - sy * double(d.cy);
}

void RegistrationLUT::rebuild(const cameraDrivers::CalibrationParameters& d,
                              const cameraDrivers::CalibrationParameters& c, const TooN::Vector<3, double>& t, int n)
{
    setParameters(d, c, t, n);
    mTable.assign(std::size_t(std::max(n, 0)), {0.0f, 0.0f});
    for (int z = 1; z < n; ++z)
        mTable[std::size_t(z)] = {float(mNumeratorX / z + mOffsetX), float(mNumeratorY / z + mOffsetY)};
}

bool RegistrationLUT::prepare(const cameraDrivers::CalibrationParameters& d,
                              const cameraDrivers::CalibrationParameters& c, const TooN::Vector<3, double>& t, int n)
{
    if (!mTable.empty() && matches(d, c, t, n))
        return false;
    rebuild(d, c, t, n);
    return true;
}

bool RegistrationLUT::matches(const cameraDrivers::CalibrationParameters& d,
                              const cameraDrivers::CalibrationParameters& c, const TooN::Vector<3, double>& t,
                              int n) const
{
    RegistrationLUT wanted;
    wanted.setParameters(d, c, t, n);
    return mSize == n && wanted.mScaleX == mScaleX && wanted.mScaleY == mScaleY &&
           wanted.mDepthOffset == mDepthOffset && wanted.mNumeratorX == mNumeratorX &&
           wanted.mNumeratorY == mNumeratorY && wanted.mOffsetX == mOffsetX && wanted.mOffsetY == mOffsetY;
}

namespace CVD {

void registerDepthToTarget(const SubImage<unsigned short>& depth, const SubImage<RayMapPixel>& rays,
                           SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                           const Aff3<double>& transform, BufferAllocator* allocator, Aabb2dInt* bounds, bool mirror,
                           unsigned char parts, ThreadPool* pool)
{
    checkRaySize(depth, rays);
    const int n = registrationParts(parts, pool, depth.size().y);
    if (n > 1) {
        PrivateOutputs privates(n, out.size(), allocator);
        frame::runInStripes(&registerDepthToTarget, n, *pool, frame::cut(depth), frame::cut(rays),
                            frame::perStripe(
                                [&privates](int k) -> SubImage<unsigned short>& { return privates.image(k); }),
                            camera, transform, static_cast<BufferAllocator*>(nullptr),
                            frame::perStripe([&privates](int k) { return privates.box(k); }), mirror, frame::onePart,
                            pool);
        privates.mergeInto(out, n, bounds, pool);
        return;
    }

    out.zero();
    Aabb2dInt box;
    const TargetProjection projection(camera);
    float R[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            R[r * 3 + c] = float(transform.rotation(r, c));
    const float t[3] = {float(transform.translation[0]), float(transform.translation[1]),
                        float(transform.translation[2])};
    const float sign = mirror ? -1.0f : 1.0f;
    const ImageRef size = depth.size();
    const ImageRef outSize = out.size();
    for (int i = 0; i < size.y; ++i) {
        const unsigned short* d = depth.data() + std::ptrdiff_t(i) * depth.stride();
        const RayMapPixel* ray = rays.data() + std::ptrdiff_t(i) * rays.stride();
        for (int j = 0; j < size.x; ++j) {
            if (d[j] == 0)
                continue;
            const float x = ray[j][0];
            const float y = ray[j][1];
            const float z = float(d[j]);
            const float X = (R[0] * x + R[1] * y + R[2]) * z + t[0];
            const float Y = (R[3] * x + R[4] * y + R[5]) * z + t[1];
            const float Z = (R[6] * x + R[7] * y + R[8]) * z + t[2];
            int u = 0;
            int v = 0;
            if (projection.pixelOf(X, Y, Z, sign, outSize, u, v))
                writeNearer(out, u, v, Z + 0.5f, box);
        }
    }
    if (bounds != nullptr)
        *bounds = box;
}

void registerDepthToTargetPerColumn(const SubImage<unsigned short>& depth, const SubImage<RayMapPixel>& rays,
                                    const std::vector<TooN::Matrix<3, 4, float>>& columnTransforms,
                                    SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                                    BufferAllocator* allocator, Aabb2dInt* bounds, unsigned char parts,
                                    ThreadPool* pool)
{
    checkRaySize(depth, rays);
    if (columnTransforms.size() != std::size_t(std::max(depth.size().x, 0)))
        GS_RAISE_INTERNAL_ERROR("Registration needs one transform per depth column",
                                registration_lines::kColumnTransformCount);
    const int n = registrationParts(parts, pool, depth.size().y);
    if (n > 1) {
        PrivateOutputs privates(n, out.size(), allocator);
        frame::runInStripes(&registerDepthToTargetPerColumn, n, *pool, frame::cut(depth), frame::cut(rays),
                            columnTransforms, frame::perStripe([&privates](int k) -> SubImage<unsigned short>& {
                                return privates.image(k);
                            }),
                            camera, static_cast<BufferAllocator*>(nullptr),
                            frame::perStripe([&privates](int k) { return privates.box(k); }), frame::onePart, pool);
        privates.mergeInto(out, n, bounds, pool);
        return;
    }

    out.zero();
    Aabb2dInt box;
    const TargetProjection projection(camera);
    const ImageRef size = depth.size();
    const ImageRef outSize = out.size();
    for (int i = 0; i < size.y; ++i) {
        const unsigned short* d = depth.data() + std::ptrdiff_t(i) * depth.stride();
        const RayMapPixel* ray = rays.data() + std::ptrdiff_t(i) * rays.stride();
        for (int j = 0; j < size.x; ++j) {
            if (d[j] == 0)
                continue;
            const TooN::Matrix<3, 4, float>& M = columnTransforms[std::size_t(j)];
            const float z = float(d[j]);
            const float px = z * ray[j][0];
            const float py = z * ray[j][1];
            const float X = M(0, 0) * px + M(0, 1) * py + M(0, 2) * z + M(0, 3);
            const float Y = M(1, 0) * px + M(1, 1) * py + M(1, 2) * z + M(1, 3);
            const float Z = M(2, 0) * px + M(2, 1) * py + M(2, 2) * z + M(2, 3);
            int u = 0;
            int v = 0;
            if (projection.pixelOf(X, Y, Z, 1.0f, outSize, u, v))
                writeNearer(out, u, v, Z + 0.5f, box);
        }
    }
    if (bounds != nullptr)
        *bounds = box;
}

namespace {

void registerByTableStripe(const SubImage<unsigned short>& depth, SubImage<unsigned short>& out,
                           const RegistrationLUT& lut, BufferAllocator* allocator, ImageRef offset, Aabb2dInt* bounds,
                           unsigned char parts, ThreadPool* pool)
{
    registerDepthByTable(depth, out, lut, allocator, offset, bounds, parts, pool);
}

} // namespace

void registerDepthByTable(const SubImage<unsigned short>& depth, SubImage<unsigned short>& out,
                          const RegistrationLUT& lut, BufferAllocator* allocator, ImageRef offset, Aabb2dInt* bounds,
                          unsigned char parts, ThreadPool* pool)
{
    if (lut.mSize <= 0 || lut.mTable.size() != std::size_t(lut.mSize))
        GS_RAISE_INTERNAL_ERROR("Registration table does not hold its entries", registration_lines::kTableSize);
    const int n = registrationParts(parts, pool, depth.size().y);
    if (n > 1) {
        PrivateOutputs privates(n, out.size(), allocator);
        frame::runInStripes(&registerByTableStripe, n, *pool, frame::cut(depth),
                            frame::perStripe(
                                [&privates](int k) -> SubImage<unsigned short>& { return privates.image(k); }),
                            lut, static_cast<BufferAllocator*>(nullptr), frame::stripeOffset(offset),
                            frame::perStripe([&privates](int k) { return privates.box(k); }), frame::onePart, pool);
        privates.mergeInto(out, n, bounds, pool);
        return;
    }

    out.zero();
    Aabb2dInt box;
    const ImageRef size = depth.size();
    const ImageRef outSize = out.size();
    for (int i = 0; i < size.y; ++i) {
        const unsigned short* d = depth.data() + std::ptrdiff_t(i) * depth.stride();
        for (int j = 0; j < size.x; ++j) {
            const int t = std::min<int>(d[j], lut.mSize - 1);
            ImageRef target;
            if (t <= 0 || !lut.targetPixel(offset.x + j, offset.y + i, t, outSize, target))
                continue;
            writeNearer(out, target.x, target.y, float(t) + lut.mDepthOffset + 0.5f, box);
        }
    }
    if (bounds != nullptr)
        *bounds = box;
}

void renderPointsToDepth(const float* points, std::int64_t count, std::size_t pointFloats,
                         SubImage<unsigned short>& out, const cameraDrivers::CalibrationParameters& camera,
                         const Aff3<double>& transform, BufferAllocator* allocator, bool metres, ImageRef range,
                         Aabb2dInt* bounds, unsigned char parts, ThreadPool* pool)
{
    if (count < 0 || std::uint64_t(count) * 3u > pointFloats || (count > 0 && points == nullptr))
        GS_RAISE_INTERNAL_ERROR("Point count exceeds the point buffer", registration_lines::kPointCount);
    const std::int64_t first = std::max(range.x, 0);
    const std::int64_t end = range.y < 0 ? count : std::min<std::int64_t>(count, range.y);
    const std::int64_t total = std::max<std::int64_t>(end - first, 0);
    const int n = std::min<int>(parts, kMaxRegistrationParts);
    if (total > 999 && runsInParallel(n, pool)) {
        PrivateOutputs privates(n, out.size(), allocator);
        // Each stripe of the token is one row holding its own index.
        unsigned char indexes[kMaxRegistrationParts] = {0, 1, 2, 3};
        const BasicImage<unsigned char> token(indexes, ImageRef(1, n));
        // Equal ranges, the last taking the remainder.
        const std::int64_t step = total / n;
        frame::runInStripes(&renderPointRange, n, *pool, frame::cut<unsigned char>(token), points, first, step,
                            first + total, n - 1, frame::perStripe([&privates](int k) -> SubImage<unsigned short>& {
                                return privates.image(k);
                            }),
                            camera, &transform, metres,
                            frame::perStripe([&privates](int k) { return privates.box(k); }), frame::onePart, pool);
        privates.mergeInto(out, n, bounds, pool);
        return;
    }
    out.zero();
    Aabb2dInt box;
    renderPointsSerial(points, first, first + total, out, camera, transform, metres, box);
    if (bounds != nullptr)
        *bounds = box;
}

void mergeNearestDepth(SubImage<unsigned short>& dst, const SubImage<unsigned short>& src, unsigned char parts,
                       ThreadPool* pool)
{
    if (runsInParallel(parts, pool) && dst.size().y >= parts)
        return frame::runInStripes(&mergeNearestDepth, parts, *pool, frame::cut(dst), frame::cut(src), frame::onePart,
                                   pool);
    const ImageRef size(std::min(dst.size().x, src.size().x), std::min(dst.size().y, src.size().y));
    for (int y = 0; y < size.y; ++y) {
        unsigned short* d = dst.data() + std::ptrdiff_t(y) * dst.stride();
        const unsigned short* s = src.data() + std::ptrdiff_t(y) * src.stride();
        for (int x = 0; x < size.x; ++x) {
            if (s[x] != 0 && (d[x] == 0 || s[x] < d[x]))
                d[x] = s[x];
        }
    }
}

namespace {

// The value of one hole from its four direct neighbours, or 0 to leave it.
inline unsigned short holeValue(int up, int right, int down, int left, int minNeighbours, int maxJump)
{
    static constexpr std::int64_t w[5] = {0, 65536, 32768, 21843, 16384};
    const int c = int(up != 0) + int(right != 0) + int(down != 0) + int(left != 0);
    if (c < minNeighbours || c == 0)
        return 0;
    if (std::abs(right - left) > maxJump || std::abs(down - up) > maxJump) {
        std::array<int, 4> v = {up, right, down, left};
        std::sort(v.begin(), v.end());
        return static_cast<unsigned short>(v[std::size_t((4 - c) + (c >= 3 ? 1 : 0))]);
    }
    const std::int64_t sum = std::int64_t(up) + right + down + left;
    return static_cast<unsigned short>((w[c] * sum + 0x7FFF) >> 16);
}

} // namespace

void fillRegistrationHoles(const SubImage<unsigned short>& src, SubImage<unsigned short>& dst, int minNeighbours,
                           int maxJump, unsigned stripeRole, unsigned char parts, ThreadPool* pool)
{
    if (src.size() != dst.size())
        GS_RAISE_INTERNAL_ERROR("Hole filling needs source and destination of one size",
                                registration_lines::kHoleFillSizes);
    const int n = registrationParts(parts, pool, src.size().y);
    if (stripeRole == 0 && n > 1) {
        frame::runInStripes(&fillRegistrationHoles, n, *pool, frame::cut(src), frame::cut(dst), minNeighbours, maxJump,
                            frame::perStripe([n](int k) -> unsigned { return k == 0 ? 2u : (k == n - 1 ? 3u : 4u); }),
                            frame::onePart, pool);
        return;
    }
    const ImageRef size = src.size();
    int firstRow = 1;
    int lastRow = size.y - 2;
    if (stripeRole == 2) {
        lastRow = size.y - 1;
    } else if (stripeRole == 4) {
        firstRow = 0;
        lastRow = size.y - 1;
    } else if (stripeRole == 3) {
        firstRow = 0;
    }
    const std::ptrdiff_t stride = src.stride();
    for (int y = firstRow; y <= lastRow; ++y) {
        const unsigned short* s = src.data() + std::ptrdiff_t(y) * stride;
        unsigned short* d = dst.data() + std::ptrdiff_t(y) * dst.stride();
        for (int x = 1; x < size.x - 1; ++x) {
            if (s[x] != 0)
                continue;
            const unsigned short value =
                holeValue(s[x - stride], s[x + 1], s[x + stride], s[x - 1], minNeighbours, maxJump);
            if (value != 0)
                d[x] = value;
        }
    }
}

} // namespace CVD
