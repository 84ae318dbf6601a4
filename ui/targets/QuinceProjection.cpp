/*
 * Turns scene points and segments into image fractions of a key frame and tells whether a point is
 * hidden behind the measured surface. A projector copies the key frame's pose and camera figures
 * once, then serves many projections. A point is moved to camera space, tested against the view
 * pyramid, projected, and on request compared with the depth image. A segment is clipped twice by
 * the same routine, in camera space before the division by depth and in the unit square after it.
 */
#include "ui/targets/QuinceProjection.h"

#include <cmath>

#include "scene/Quince.h"
#include "sensors/BasicCamera.h"

namespace {

// Points closer to the camera plane than this count as behind the camera:
// their projection would blow up or come out mirrored.
constexpr double kQuinceNearZ = 1e-5;
// Slack of the side planes, so a point on the image border still counts.
constexpr double kQuincePlaneSlack = 1e-5;
// A surface depth of this or less is no measurement.
constexpr float kQuinceMinSurfaceDepth = 1.0f;
// How far behind the seen surface a point must lie to count as hidden.
constexpr float kQuinceOcclusionMargin = 10.0f;
// Each cut removes one outcode bit for good, so a clip ends after at most
// one cut per plane; the bound only guards against rounding surprises.
constexpr int kQuinceMaxCuts = 8;

// One bit per plane, so that codes combine: a point beyond both the left and top planes has 1 + 8
// = 9. Codes of the frustum and of the unit square share the bits but are not comparable: bottom
// is the positive y side in the frustum and y below 0 in the square.
enum QuinceFrustumBit : unsigned {
    kQuinceLeft = 1,
    kQuinceRight = 2,
    kQuinceBottom = 4,
    kQuinceTop = 8,
    kQuinceNear = 16,
};

struct QuinceFrustumPlanes {
    // Outward normals of the side planes through the camera centre, by bit.
    TooN::Vector<3, double> left, right, bottom, top;

    // kx and ky are half the view's extent at depth 1. A width of 640 with a focal length of 500
    // gives kx = 0.64, so at z = 2 the right border lies at x = 1.28, and x = 1.5 gives 1.5 - 1.28
    // = 0.22, which is outside. The normals are not of unit length, so the products are no true
    // distances.
    QuinceFrustumPlanes(double kx, double ky)
        : left(TooN::makeVector(-1.0, 0.0, -kx)), right(TooN::makeVector(1.0, 0.0, -kx)),
          bottom(TooN::makeVector(0.0, 1.0, -ky)), top(TooN::makeVector(0.0, -1.0, -ky))
    {
    }

    unsigned outcode(const TooN::Vector<3, double>& p) const
    {
        unsigned code = 0;
        if (left * p > kQuincePlaneSlack)
            code |= kQuinceLeft;
        if (right * p > kQuincePlaneSlack)
            code |= kQuinceRight;
        if (bottom * p > kQuincePlaneSlack)
            code |= kQuinceBottom;
        if (top * p > kQuincePlaneSlack)
            code |= kQuinceTop;
        if (p[2] < kQuinceNearZ)
            code |= kQuinceNear;
        return code;
    }

    // Where the segment meets the plane of the first bit of `code` to cut.
    TooN::Vector<3, double> cut(unsigned code, const TooN::Vector<3, double>& a, const TooN::Vector<3, double>& b) const
    {
        const TooN::Vector<3, double> d = b - a;
        // The near plane is cut first, so side cuts of this end start from a point in front of the
        // camera. d[2] is not zero, because the clip gives up when both ends are too near.
        if (code & kQuinceNear) {
            TooN::Vector<3, double> q = a + ((kQuinceNearZ - a[2]) / d[2]) * d;
            q[2] = kQuinceNearZ;  // exactly on the plane, whatever the rounding
            return q;
        }
        const TooN::Vector<3, double>& m = (code & kQuinceTop)      ? top
                                           : (code & kQuinceBottom) ? bottom
                                           : (code & kQuinceRight)  ? right
                                                                    : left;
        // Solves m * (a + t * d) = 0, as the side planes pass through the camera centre. With m *
        // a = 2 and m * b = -2 the cut is halfway, at t = 0.5.
        const double t = -(m * a) / (m * d);
        return a + t * d;
    }
};

// Has no slack, so points exactly on 0 or 1 count as inside. The cuts below rely on that.
unsigned quinceSquareOutcode(const TooN::Vector<2, float>& p)
{
    unsigned code = 0;
    if (p[0] < 0.0f)
        code |= kQuinceLeft;
    if (p[0] > 1.0f)
        code |= kQuinceRight;
    if (p[1] < 0.0f)
        code |= kQuinceBottom;
    if (p[1] > 1.0f)
        code |= kQuinceTop;
    return code;
}

// The cut coordinate is returned as exactly 0 or 1, so its bit is clear when the code is taken
// again. From (0.2, -0.5) to (0.6, 0.5) the bottom cut gives x = 0.2 + 0.4 * 0.5 = 0.4, hence
// (0.4, 0). The divisor is not zero, since the ends lie on different sides of the border.
TooN::Vector<2, float> quinceSquareCut(unsigned code, const TooN::Vector<2, float>& p, const TooN::Vector<2, float>& q)
{
    const float x0 = p[0], y0 = p[1], x1 = q[0], y1 = q[1];
    if (code & kQuinceTop)
        return TooN::makeVector(x0 + (x1 - x0) * (1.0f - y0) / (y1 - y0), 1.0f);
    if (code & kQuinceBottom)
        return TooN::makeVector(x0 - (x1 - x0) * y0 / (y1 - y0), 0.0f);
    if (code & kQuinceRight)
        return TooN::makeVector(1.0f, y0 + (y1 - y0) * (1.0f - x0) / (x1 - x0));
    return TooN::makeVector(0.0f, y0 - (y1 - y0) * x0 / (x1 - x0));
}

// Cohen-Sutherland over either space: cut the end outside first until both
// ends are inside, or give up when both lie outside one plane.
template <typename Point, typename Outcode, typename Cut>
bool clipQuinceSegment(Point& a, Point& b, Outcode&& outcode, Cut&& cut)
{
    unsigned codeA = outcode(a);
    unsigned codeB = outcode(b);
    for (int cuts = 0; (codeA | codeB) != 0; ++cuts) {
        // A shared bit means the whole segment lies beyond that plane. A segment passing outside a
        // corner may share no bit at first and get one only after a cut. On false, a and b may
        // already have been moved and should not be used.
        if ((codeA & codeB) != 0 || cuts == kQuinceMaxCuts)
            return false;
        if (codeA != 0) {
            a = cut(codeA, a, b);
            // The code is taken afresh because the new end can still lie outside another plane.
            codeA = outcode(a);
        } else {
            b = cut(codeB, a, b);
            codeB = outcode(b);
        }
    }
    return true;
}

} // namespace

bool clipSegmentToFrustum(TooN::Vector<3, double>& a, TooN::Vector<3, double>& b, CVD::ImageRef imageSize,
                          TooN::Vector<2, float> focalLengths)
{
    // These are the same half extents as the projector keeps for single points; both must use one
    // formula, or points and segment ends would stop at different borders.
    const QuinceFrustumPlanes planes(imageSize.x / (2.0 * focalLengths[0]), imageSize.y / (2.0 * focalLengths[1]));
    return clipQuinceSegment(
        a, b, [&](const TooN::Vector<3, double>& p) { return planes.outcode(p); },
        [&](unsigned code, const TooN::Vector<3, double>& p, const TooN::Vector<3, double>& q) {
            return planes.cut(code, p, q);
        });
}

bool clipSegmentToUnitSquare(TooN::Vector<2, float>& p, TooN::Vector<2, float>& q)
{
    return clipQuinceSegment(p, q, quinceSquareOutcode, quinceSquareCut);
}

std::optional<float> surfaceDepthAt(const CVD::Image<unsigned short>& depth, float xn, float yn)
{
    const int width = depth.size().x;
    const int height = depth.size().y;
    // Fractions are scaled by this image's own size, so the depth image may have another
    // resolution than the camera image.
    const float col = static_cast<float>(width) * xn;
    const float row = static_cast<float>(height) * yn;
    const int c = static_cast<int>(col);
    const int r = static_cast<int>(row);
    if (r < 0 || r >= height || c < 0 || c >= width)
        return std::nullopt;
    // The last row and column have no further neighbour to blend with, so the pixel is returned as
    // it is. A pixel without depth gives 0 here, not an empty result; isBehindSurface() drops it
    // by its minimum depth.
    if (r == height - 1 || c == width - 1)
        return static_cast<float>(depth[CVD::ImageRef(c, r)]);
    // The fractional parts (exactly what fmod(col, 1) gives, without its cost).
    const float fx = col - static_cast<float>(c);
    const float fy = row - static_cast<float>(r);
    // For fx = 0.6 and fy = 0.5 the weights are 0.2, 0.3, 0.2 and 0.3. With depths 100, 0, 100 and
    // 200 the second is skipped, and the result is (20 + 20 + 60) / 0.7, about 142.9. Counting the
    // 0 as a depth would pull the surface towards the camera.
    const float weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const unsigned short depths[4] = {depth[CVD::ImageRef(c, r)], depth[CVD::ImageRef(c + 1, r)],
                                      depth[CVD::ImageRef(c, r + 1)], depth[CVD::ImageRef(c + 1, r + 1)]};
    float weightSum = 0.0f;
    float depthSum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (depths[i] == 0)
            continue;  // no depth: left out of the blend
        weightSum += weights[i];
        depthSum += weights[i] * static_cast<float>(depths[i]);
    }
    // No weight is left when all four pixels lack depth, or when those that have one weigh
    // nothing.
    if (!(weightSum > 0.0f))
        return std::nullopt;
    return depthSum / weightSum;
}

// The pose is copied, so a later change of the key frame's pose needs a new projector. The depth
// image is only pointed to and has to outlive the projector. Without a camera, the projection
// methods return their empty results.
QuinceProjector::QuinceProjector(Quince& keyFrame) : camera_(keyFrame.cameraForLevel(0))
{
    const TooN::SIM3<double>& pose = keyFrame.mPose;
    // The scale is multiplied into the rotation once, and the matrix is stored row by row: element
    // (1, 2) lands at index 5.
    const TooN::Matrix<3, 3, double> sR = pose.get_scale() * pose.get_rotation().get_matrix();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            scaledRotation_[3 * i + j] = sR(i, j);
        translation_[i] = pose.get_translation()[i];
    }
    if (camera_ == nullptr)
        return;
    imageSize_ = camera_->size;
    focalLengths_ = camera_->focalLength();
    halfExtentX_ = imageSize_.x / (2.0 * focalLengths_[0]);
    halfExtentY_ = imageSize_.y / (2.0 * focalLengths_[1]);
    // depth_ is left unset for a key frame without depth, and its points then never count as
    // occluded.
    if (keyFrame.mDepth.size().x > 0)
        depth_ = &keyFrame.depthImageAtLevel(1);
}

// Tests the four side planes of QuinceFrustumPlanes with the same slack, but not the near plane,
// which the caller checks itself.
bool QuinceProjector::insidePyramid(const TooN::Vector<3, double>& p) const
{
    const double x = p[0], y = p[1], z = p[2];
    return -x - halfExtentX_ * z <= kQuincePlaneSlack && x - halfExtentX_ * z <= kQuincePlaneSlack &&
           -y - halfExtentY_ * z <= kQuincePlaneSlack && y - halfExtentY_ * z <= kQuincePlaneSlack;
}

bool QuinceProjector::isBehindSurface(float xn, float yn, float z) const
{
    if (depth_ == nullptr)
        return false;
    const std::optional<float> surface = surfaceDepthAt(*depth_, xn, yn);
    // The point's z and the stored depth are compared directly, so both must be in one unit. Over
    // a surface at 500, a point at 510 still counts as visible and one at 511 as hidden, which
    // keeps points on the surface from being hidden by depth noise.
    return surface && *surface > kQuinceMinSurfaceDepth && z - *surface > kQuinceOcclusionMargin;
}

QuinceProjection QuinceProjector::projectPoint(const TooN::Vector<3, double>& scenePoint, bool checkOcclusion) const
{
    QuinceProjection result;
    if (camera_ == nullptr)
        return result;
    const TooN::Vector<3, double> p = toCamera(scenePoint);
    // The near test also guards the division by p[2] below. A point out of view returns the
    // default result, with no coordinates filled in.
    if (p[2] < kQuinceNearZ || !insidePyramid(p))
        return result;
    const TooN::Vector<2, double> uv = camera_->projectDouble(TooN::makeVector(p[0] / p[2], p[1] / p[2]));
    // The half pixel is taken off before scaling: pixel 320.5 in a width of 640 becomes 320 / 640
    // = 0.5. projectSegment() uses the same shift, so points and segment ends line up.
    result.x = (static_cast<float>(uv[0]) - 0.5f) / static_cast<float>(imageSize_.x);
    result.y = (static_cast<float>(uv[1]) - 0.5f) / static_cast<float>(imageSize_.y);
    if (checkOcclusion)
        result.isOccluded = isBehindSurface(result.x, result.y, static_cast<float>(p[2]));
    return result;
}

std::optional<QuinceSegment> QuinceProjector::projectSegment(const TooN::Vector<3, float>& a,
                                                             const TooN::Vector<3, float>& b) const
{
    if (camera_ == nullptr)
        return std::nullopt;
    TooN::Vector<3, double> A = toCamera(TooN::makeVector<double>(a[0], a[1], a[2]));
    TooN::Vector<3, double> B = toCamera(TooN::makeVector<double>(b[0], b[1], b[2]));
    // Clipping has to precede the projection: an end behind the camera has a negative z, and
    // dividing by it would mirror the end to the opposite side of the image.
    if (!clipSegmentToFrustum(A, B, imageSize_, focalLengths_))
        return std::nullopt;
    const auto normalised = [this](const TooN::Vector<3, double>& p) {
        const TooN::Vector<2, float> uv = camera_->project(
            TooN::makeVector(static_cast<float>(p[0] / p[2]), static_cast<float>(p[1] / p[2])));
        return TooN::makeVector((uv[0] - 0.5f) / static_cast<float>(imageSize_.x),
                                (uv[1] - 0.5f) / static_cast<float>(imageSize_.y));
    };
    TooN::Vector<2, float> pA = normalised(A);
    TooN::Vector<2, float> pB = normalised(B);
    // The slack of the frustum planes and the half-pixel shift can leave an end slightly outside 0
    // to 1: pixel 0.2 becomes -0.3 / width. This second clip shortens the segment along its own
    // line, where clamping would bend its direction.
    if (!clipSegmentToUnitSquare(pA, pB))
        return std::nullopt;
    return QuinceSegment{pA[0], pA[1], pB[0], pB[1]};
}

// The result has one projector per key frame in the same order, so an index is valid in both
// lists. The pointers are dereferenced unchecked and must not be null.
std::vector<QuinceProjector> makeQuinceProjectors(const std::vector<Quince*>& keyFrames)
{
    std::vector<QuinceProjector> projectors;
    projectors.reserve(keyFrames.size());
    for (Quince* keyFrame : keyFrames)
        projectors.emplace_back(*keyFrame);
    return projectors;
}
