/*
 * Decides whether the pyramid spanned by a camera's corner rays, out to a given depth, shows up in
 * another camera's image or in a render viewport. Both entry points move the apex and four far
 * corners into the viewer's coordinates, split the surface into six triangles and stop at the
 * first visible one. Each triangle is cut where it passes behind the viewer, projected, clipped to
 * the image rectangle and accepted if enough area remains. The two variants share the cutting and
 * area steps and differ in projection and in the front rule. Faces are not tested for hiding one
 * another.
 */
#include "imaging/kernels/FrustumVisibility.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sensors/BasicCamera.h"

namespace CVD {

namespace {

// View-space z at which camera-view triangles are cut. It does not decide which vertices are in
// front; that test compares z with 0.
constexpr float kNearPlane = 0.1f;
// Smallest overlap that counts, in squared units of the clip rectangle, so a triangle that merely
// touches the border or projects to a line is rejected.
constexpr float kMinArea = 0.0001f;
// Render-view vertices are kept where the projected w exceeds this.
constexpr double kMinProjectedW = 1e-4;

using Triangle = std::array<FrustumPoint, 3>;

// The corner order gives a positive cross2, which puts the interior on the side that
// clipPolygonToConvex keeps. Reversing it would make the clipper keep the outside of each edge.
std::array<PolygonPoint, 4> rectangleOf(float w, float h)
{
    return {TooN::makeVector(0.0f, 0.0f), TooN::makeVector(w, 0.0f), TooN::makeVector(w, h),
            TooN::makeVector(0.0f, h)};
}

// The six triangles of a frustum in test order.
std::array<Triangle, 6> frustumTriangles(const FrustumPoint& apex, const std::array<FrustumPoint, 4>& c)
{
    // Four sides meeting at the apex, then the far face as two triangles. The far face is needed
    // for a viewer inside the frustum looking towards its far end, where the sides may all fall
    // outside the image. Winding is free to vary because projectedOverlaps reorients each
    // triangle.
    return {Triangle{apex, c[0], c[3]}, Triangle{apex, c[1], c[0]}, Triangle{apex, c[2], c[1]},
            Triangle{apex, c[3], c[2]}, Triangle{c[0], c[1], c[2]}, Triangle{c[0], c[2], c[3]}};
}

// Twice the signed area of abc: (0,0), (4,0), (4,3) gives 4 * 3 - 0 * 4 = 12, and swapping two
// points flips the sign.
float cross2(const PolygonPoint& a, const PolygonPoint& b, const PolygonPoint& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Orients the projected triangle like the clip rectangle, clips it and
// measures what is left.
bool projectedOverlaps(PolygonPoint a, PolygonPoint b, PolygonPoint c, const PolygonPoint* clipRect,
                       int clipVertexCount, PolygonPoint* scratch)
{
    const PolygonPoint triangle[3] = {cross2(a, b, c) > 0.0f ? a : b, cross2(a, b, c) > 0.0f ? b : a, c};
    int count = 0;
    // The first half of scratch receives the result and the second half is working space, so
    // callers must supply 2 * kClipPolygonCapacity points.
    clipPolygonToConvex(triangle, 3, clipRect, clipVertexCount, kClipPolygonCapacity, scratch, count,
                        scratch + kClipPolygonCapacity);
    if (count < 3)
        return false;
    // Shoelace sum; the modulo below pairs the last vertex with the first to close the polygon.
    float twiceArea = 0.0f;
    for (int k = 0; k < count; ++k) {
        const PolygonPoint& s = scratch[k];
        const PolygonPoint& t = scratch[(k + 1) % count];
        twiceArea += s[0] * t[1] - t[0] * s[1];
    }
    return std::fabs(twiceArea) / 2.0f > kMinArea;
}

// The point where the edge from `inside` to `outside` reaches level `cut` of
// the affine function f.
template <typename F>
FrustumPoint cutEdge(const FrustumPoint& inside, const FrustumPoint& outside, F f, double cut)
{
    const double fi = f(inside), fo = f(outside);
    // f is affine, so linear interpolation lands on the level: with fi = 2, fo = 0 and cut = 0.1,
    // t = 1.9 / 2 = 0.95 and f there is 2 - 0.95 * 2 = 0.1. The divisor is positive because
    // callers pass one vertex with f above front and one at or below it.
    const auto t = static_cast<float>((fi - cut) / (fi - fo));
    return inside + t * (outside - inside);
}

// Splits the triangle at f = cut, keeping the part where f > front, and runs
// test on each kept triangle: the shared near-plane rule of both variants.
template <typename F, typename Test>
bool clipAndTest(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r, F f, double front, double cut,
                 Test test)
{
    const FrustumPoint v[3] = {p, q, r};
    // Strict comparison: a vertex exactly at front counts as behind. An apex at the viewing
    // camera's own centre has z = 0 and is therefore cut away instead of being divided by zero.
    const bool in[3] = {f(p) > front, f(q) > front, f(r) > front};
    const int inFront = in[0] + in[1] + in[2];
    if (inFront == 3)
        return test(p, q, r);
    if (inFront == 0)
        return false;
    // One vertex in front leaves a smaller triangle, its other two corners moved along their edges
    // to the cut.
    if (inFront == 1) {
        const int a = in[0] ? 0 : (in[1] ? 1 : 2);
        const FrustumPoint& next = v[(a + 1) % 3];
        const FrustumPoint& other = v[(a + 2) % 3];
        return test(v[a], cutEdge(v[a], next, f, cut), cutEdge(v[a], other, f, cut));
    }
    // Two vertices in front leave the quadrilateral a, b, P, Q, where c was cut off. It is split
    // along the diagonal from b to Q, and either half being visible is enough.
    const int c = !in[0] ? 0 : (!in[1] ? 1 : 2);
    const FrustumPoint& a = v[(c + 1) % 3];
    const FrustumPoint& b = v[(c + 2) % 3];
    const FrustumPoint P = cutEdge(b, v[c], f, cut);
    const FrustumPoint Q = cutEdge(a, v[c], f, cut);
    return test(P, Q, b) || test(a, b, Q);
}

double projectedW(const TooN::Matrix<4, 4, double>& projection, const FrustumPoint& p)
{
    return projection[3][0] * p[0] + projection[3][1] * p[1] + projection[3][2] * p[2] + projection[3][3];
}

} // namespace

// Clips against one edge of the convex polygon after another, with the survivors in bufferA and a
// copy of the previous stage in bufferB, so the two must not overlap. A convex input gains at most
// one vertex per edge: a triangle against a rectangle ends with 7 at most. Points beyond capacity
// are dropped, and outCount is 0 when nothing survives.
void clipPolygonToConvex(const PolygonPoint* polygon, int polygonCount, const PolygonPoint* clip, int clipCount,
                         int capacity, PolygonPoint* bufferA, int& outCount, PolygonPoint* bufferB)
{
    int count = std::min(polygonCount, capacity);
    std::copy(polygon, polygon + count, bufferA);
    for (int i = 0; i < clipCount && count > 0; ++i) {
        const PolygonPoint& s = clip[i];
        const PolygonPoint e = clip[(i + 1) % clipCount] - s;
        std::copy(bufferA, bufferA + count, bufferB);
        // Points exactly on the clip line count as outside.
        const auto inside = [&](const PolygonPoint& p) { return e[0] * (p[1] - s[1]) - e[1] * (p[0] - s[0]) > 0.0f; };
        const auto intersection = [&](const PolygonPoint& a, const PolygonPoint& b) {
            // Lines a + t (b - a) and s + u e, from their line equations.
            const PolygonPoint d = b - a;
            const float denominator = d[0] * e[1] - d[1] * e[0];
            // Evaluated just for endpoints on different sides of the clip line, so the edge is not
            // parallel to it and the denominator does not vanish.
            const float t = ((s[0] - a[0]) * e[1] - (s[1] - a[1]) * e[0]) / denominator;
            return PolygonPoint(a + t * d);
        };
        int written = 0;
        // Starting from the last vertex covers the closing edge; the loop condition guarantees
        // count is at least 1 here.
        PolygonPoint previous = bufferB[count - 1];
        for (int k = 0; k < count; ++k) {
            const PolygonPoint& current = bufferB[k];
            const bool currentIn = inside(current), previousIn = inside(previous);
            if (currentIn) {
                // An edge coming in emits its crossing before the current vertex, which keeps the
                // output in order around the polygon.
                if (!previousIn && written < capacity)
                    bufferA[written++] = intersection(previous, current);
                if (written < capacity)
                    bufferA[written++] = current;
            } else if (previousIn && written < capacity) {
                bufferA[written++] = intersection(previous, current);
            }
            previous = current;
        }
        count = written;
    }
    outCount = count;
}

// Divides by z without any cutting, so every vertex needs a nonzero z, and one in front of the
// camera for a meaningful result; triangleIntersectsView arranges this.
bool projectedTriangleOverlapsImage(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                    const BasicCamera& camera, const PolygonPoint* clipRect, int clipVertexCount,
                                    PolygonPoint* scratch)
{
    const auto project = [&camera](const FrustumPoint& v) {
        return camera.project(TooN::makeVector(v[0] / v[2], v[1] / v[2]));
    };
    return projectedOverlaps(project(p), project(q), project(r), clipRect, clipVertexCount, scratch);
}

bool triangleIntersectsView(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                            const BasicCamera& camera)
{
    const auto rect = rectangleOf(static_cast<float>(camera.size.x), static_cast<float>(camera.size.y));
    PolygonPoint scratch[2 * kClipPolygonCapacity];
    return clipAndTest(
        p, q, r, [](const FrustumPoint& v) { return static_cast<double>(v[2]); }, 0.0, kNearPlane,
        [&](const FrustumPoint& a, const FrustumPoint& b, const FrustumPoint& c) {
            return projectedTriangleOverlapsImage(a, b, c, camera, rect.data(), 4, scratch);
        });
}

bool projectedTriangleOverlapsViewport(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                       const TooN::Matrix<4, 4, double>& projection, const PolygonPoint* clipRect,
                                       int clipVertexCount, PolygonPoint* scratch)
{
    // The perspective division needs h[3] away from zero, which the cut on projected w ensures
    // when called through triangleInFrontOverlapsViewport.
    const auto project = [&projection](const FrustumPoint& v) {
        const TooN::Vector<4, double> h = projection * TooN::makeVector<double>(v[0], v[1], v[2], 1.0);
        return TooN::makeVector(static_cast<float>(h[0] / h[3]), static_cast<float>(h[1] / h[3]));
    };
    return projectedOverlaps(project(p), project(q), project(r), clipRect, clipVertexCount, scratch);
}

bool triangleInFrontOverlapsViewport(const FrustumPoint& p, const FrustumPoint& q, const FrustumPoint& r,
                                     const TooN::Matrix<4, 4, double>& projection, ImageRef viewport)
{
    // The rectangle runs from 0 to the viewport size, so projection must yield pixel coordinates
    // after division by w, not a -1 to 1 range.
    const auto rect = rectangleOf(static_cast<float>(viewport.x), static_cast<float>(viewport.y));
    PolygonPoint scratch[2 * kClipPolygonCapacity];
    const auto w = [&projection](const FrustumPoint& v) { return projectedW(projection, v); };
    return clipAndTest(p, q, r, w, kMinProjectedW, kMinProjectedW,
                       [&](const FrustumPoint& a, const FrustumPoint& b, const FrustumPoint& c) {
                           return projectedTriangleOverlapsViewport(a, b, c, projection, rect.data(), 4, scratch);
                       });
}

bool frustumIntersectsView(const TooN::SIM3<double>& viewPose, const BasicCamera& viewCamera,
                           const TooN::SIM3<double>& otherPose, const BasicCamera& otherCamera, float depth)
{
    // The right-hand pose acts first: otherPose must lead out of the other camera's coordinates
    // and viewPose into the viewing camera's, since the z of the result is used as viewing depth.
    const TooN::SIM3<double> T = viewPose * otherPose;
    const auto rays = otherCamera.cornerRays();
    std::array<FrustumPoint, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const TooN::Vector<3, double> c =
            T * TooN::makeVector<double>(depth * rays[i][0], depth * rays[i][1], depth * rays[i][2]);
        corners[i] = TooN::makeVector(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    }
    // T maps the other camera's centre, the origin, to its translation.
    const TooN::Vector<3, double>& t = T.get_translation();
    const FrustumPoint apex =
        TooN::makeVector(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]));
    for (const Triangle& tri : frustumTriangles(apex, corners))
        if (triangleIntersectsView(tri[0], tri[1], tri[2], viewCamera))
            return true;
    return false;
}

bool frustumIntersectsRenderView(const TooN::SIM3<double>& framePose, const BasicCamera& frameCamera,
                                 const TooN::Matrix<4, 4, double>& view, const TooN::Matrix<4, 4, double>& projection,
                                 ImageRef viewport, float depth)
{
    // Unlike otherPose in frustumIntersectsView, framePose is inverted here, so it must map into
    // the frame camera's coordinates.
    const TooN::SIM3<double> inverse = framePose.inverse();
    TooN::Matrix<4, 4, double> Q = TooN::Identity;
    Q.slice<0, 0, 3, 3>() = inverse.get_scale() * inverse.get_rotation().get_matrix();
    Q.slice<0, 3, 3, 1>() = inverse.get_translation().as_col();
    const TooN::Matrix<4, 4, double> M = view * Q;
    const auto rays = frameCamera.cornerRays();
    std::array<FrustumPoint, 4> corners;
    for (int i = 0; i < 4; ++i) {
        const TooN::Vector<4, double> h =
            M * TooN::makeVector<double>(depth * rays[i][0], depth * rays[i][1], depth * rays[i][2], 1.0);
        corners[i] = TooN::makeVector(static_cast<float>(h[0] / h[3]), static_cast<float>(h[1] / h[3]),
                                      static_cast<float>(h[2] / h[3]));
    }
    // The fourth column of M is the image of the origin. It is read without dividing by w, which
    // takes M[3][3] to be 1, as with a view matrix whose last row is 0, 0, 0, 1.
    const FrustumPoint apex =
        TooN::makeVector(static_cast<float>(M[0][3]), static_cast<float>(M[1][3]), static_cast<float>(M[2][3]));
    for (const Triangle& tri : frustumTriangles(apex, corners))
        if (triangleInFrontOverlapsViewport(tri[0], tri[1], tri[2], projection, viewport))
            return true;
    return false;
}

} // namespace CVD
