#include "measure/fillvolume/FillVolumeMeasurement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

#include <TooN/SymEigen.h>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "imaging/PlaneFitting.h"
#include "measure/fillvolume/DepthHoleFilling.h"

namespace fillvolume {

namespace {

using Vec3d = TooN::Vector<3, double>;
using Vec3f = TooN::Vector<3, float>;
using Matrix3 = TooN::Matrix<3, 3, double>;

constexpr float kDegree = 0.017453292f;
// |n_v.z| below this: the plane is seen edge-on and has no depth per pixel.
constexpr double kEdgeOn = 1e-6;

Vec3d toVec(const Point& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

Point toPoint(const Vec3d& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Gram-Schmidt over the rows.
Matrix3 orthonormaliseRows(Matrix3 m)
{
    m[0] = TooN::unit(Vec3d(m[0]));
    m[1] = TooN::unit(Vec3d(m[1] - (m[1] * m[0]) * m[0]));
    m[2] = TooN::unit(Vec3d(m[2] - (m[2] * m[0]) * m[0] - (m[2] * m[1]) * m[1]));
    return m;
}

Matrix3 fromColumns(const Vec3d& a, const Vec3d& b, const Vec3d& c)
{
    Matrix3 m;
    m.T()[0] = a;
    m.T()[1] = b;
    m.T()[2] = c;
    return m;
}

TooN::SIM3<double> makeFrame(const Matrix3& rotation, const Vec3d& translation)
{
    return TooN::SIM3<double>(TooN::SO3<double>(rotation), translation, 1.0);
}

// Direction from the scene towards the viewer of an orthographic view whose
// depth grows along its z axis.
Vec3d towardsViewer(const TooN::SE3<double>& viewPose)
{
    return -Vec3d(viewPose.get_rotation().get_matrix()[2]);
}

std::vector<Point> intoPlane(const TooN::SIM3<double>& frame, const std::vector<Point>& points)
{
    const TooN::SIM3<double> inverse = frame.inverse();
    std::vector<Point> planar;
    planar.reserve(points.size());
    for (const Point& p : points) {
        const Vec3d q = inverse * toVec(p);
        planar.push_back({static_cast<float>(q[0]), static_cast<float>(q[1]), 0.0f});
    }
    return planar;
}

// Area centroid of the closed polygon; false for zero area.
bool polygonCentroid(const std::vector<Point>& planar, double& cx, double& cy)
{
    double c = 0.0, sx = 0.0, sy = 0.0;
    for (std::size_t k = 0; k < planar.size(); ++k) {
        const Point& p = planar[k];
        const Point& q = planar[(k + 1) % planar.size()];
        const double cross = double(p[0]) * q[1] - double(q[0]) * p[1];
        c += cross;
        sx += (double(p[0]) + q[0]) * cross;
        sy += (double(p[1]) + q[1]) * cross;
    }
    if (std::abs(c) < 1e-9)
        return false;
    cx = sx / (3.0 * c);
    cy = sy / (3.0 * c);
    return true;
}

struct ViewMapping {
    TooN::SE3<double> pose;
    ViewBounds bounds;
    CVD::ImageRef size;

    TooN::Vector<2, double> toPixel(const Vec3d& scenePoint) const
    {
        const Vec3d v = pose * scenePoint;
        return TooN::makeVector((v[0] - bounds[0]) * size.x / (bounds[1] - bounds[0]),
                                (v[1] - bounds[2]) * size.y / (bounds[3] - bounds[2]));
    }
};

// Pixel coordinates on a grid of 1/256 pixel, in integers. Edge tests on
// them are exact: two triangles sharing an edge see exactly opposite signs
// across it, so a pixel on the edge belongs to both and none falls between
// them. In floating point each triangle rounds its edge with its own
// reference corner, and a pixel on a shared diagonal could be outside both,
// whole runs of them depending on how the build rounded.
constexpr int kSubpixelBits = 8;

struct GridPoint {
    std::int64_t x = 0, y = 0;
};

// Vertices lie inside the view (the outline is refused otherwise), far
// from the range of the grid.
GridPoint onGrid(double x, double y)
{
    constexpr double scale = 1 << kSubpixelBits;
    return {std::llround(x * scale), std::llround(y * scale)};
}

// Twice the signed area of (a, b, p): which side of a -> b the point p lies.
std::int64_t edgeSide(const GridPoint& a, const GridPoint& b, const GridPoint& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Inside or on the border, whichever way the triangle winds.
bool inTriangle(const GridPoint& p, const std::array<GridPoint, 3>& v)
{
    const std::int64_t d0 = edgeSide(v[0], v[1], p);
    const std::int64_t d1 = edgeSide(v[1], v[2], p);
    const std::int64_t d2 = edgeSide(v[2], v[0], p);
    const bool negative = d0 < 0 || d1 < 0 || d2 < 0;
    const bool positive = d0 > 0 || d1 > 0 || d2 > 0;
    return !(negative && positive);
}

// The mask of the pixels whose sample point, the pixel's corner (k, j), lies
// in one of the triangles, in a region at `origin`.
CVD::Image<unsigned char> triangleMask(const std::vector<Point>& triangles, const TooN::SIM3<double>& frame,
                                       const ViewMapping& view, CVD::ImageRef origin, CVD::ImageRef size)
{
    CVD::Image<unsigned char> mask(size, 0);
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        std::array<GridPoint, 3> corners;
        std::int64_t minX = std::numeric_limits<std::int64_t>::max(), minY = minX;
        std::int64_t maxX = std::numeric_limits<std::int64_t>::min(), maxY = maxX;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vec3d scene = toVec(toPoint(frame * toVec(triangles[t + k])));
            const TooN::Vector<2, double> pixel = view.toPixel(scene);
            corners[k] = onGrid(pixel[0] - origin.x, pixel[1] - origin.y);
            minX = std::min(minX, corners[k].x);
            minY = std::min(minY, corners[k].y);
            maxX = std::max(maxX, corners[k].x);
            maxY = std::max(maxY, corners[k].y);
        }
        // Whole pixels around the triangle: floor and ceiling on the grid.
        const auto floorPixel = [](std::int64_t v) { return v >> kSubpixelBits; };
        const auto ceilPixel = [](std::int64_t v) { return -((-v) >> kSubpixelBits); };
        const int firstY = static_cast<int>(std::max<std::int64_t>(floorPixel(minY), 0));
        const int lastY = static_cast<int>(std::min<std::int64_t>(ceilPixel(maxY), size.y - 1));
        const int firstX = static_cast<int>(std::max<std::int64_t>(floorPixel(minX), 0));
        const int lastX = static_cast<int>(std::min<std::int64_t>(ceilPixel(maxX), size.x - 1));
        for (int j = firstY; j <= lastY; ++j)
            for (int k = firstX; k <= lastX; ++k) {
                unsigned char& value = mask[CVD::ImageRef(k, j)];
                const GridPoint sample{std::int64_t{k} << kSubpixelBits, std::int64_t{j} << kSubpixelBits};
                if (value == 0 && inTriangle(sample, corners))
                    value = 255;
            }
    }
    return mask;
}

// The plane's normal in the view; refuses a plane seen edge-on.
Vec3d normalInView(const TooN::SIM3<double>& planeFrame, const TooN::SE3<double>& viewPose)
{
    const Vec3d n = viewPose.get_rotation().get_matrix() * Vec3d(planeFrame.get_rotation().get_matrix().T()[2]);
    if (std::abs(n[2]) < kEdgeOn)
        GS_RAISE_INTERNAL_ERROR("Fill-volume plane is seen edge-on", 420);
    return n;
}

struct Results {
    double volumeMm3 = 0.0;
    double topAreaMm2 = 0.0;
};

// Sums the depth below the plane over the masked pixels of the region.
Results integrate(const FillVolume& state, const TooN::SIM3<double>& planeFrame)
{
    if (state.depthRegion.size() != state.mask.size())
        GS_RAISE_INTERNAL_ERROR("Fill-volume depth region and mask differ in size", 421);
    const ViewBounds& b = state.viewBounds;
    const double w = state.depthImageSize.x, h = state.depthImageSize.y;
    const double footprint = ((b[3] - b[2]) / h) * ((b[1] - b[0]) / w);
    const Vec3d n = normalInView(planeFrame, state.viewPose);
    const Vec3d p0 = state.viewPose * planeFrame.get_translation();
    // The plane's depth is affine in the pixel indices: start value and
    // steps per column and row, so the slider's pass is one add per pixel.
    const double slopeX = -n[0] / n[2];
    const double slopeY = -n[1] / n[2];
    const double stepX = (b[1] - b[0]) / w;
    const double stepY = (b[3] - b[2]) / h;
    const double origin = (b[0] + state.regionOrigin.x * stepX) * slopeX
                          + (b[2] + state.regionOrigin.y * stepY) * slopeY + (n * p0) / n[2];
    const CVD::ImageRef size = state.depthRegion.size();
    double sum = 0.0;
    std::size_t counted = 0;
    for (int i = 0; i < size.y; ++i) {
        const unsigned short* depthRow = state.depthRegion.data() + i * state.depthRegion.stride();
        const unsigned char* maskRow = state.mask.data() + i * state.mask.stride();
        const double rowStart = origin + i * stepY * slopeY;
        for (int j = 0; j < size.x; ++j) {
            const double depth = depthRow[j];
            const double plane = rowStart + j * stepX * slopeX;
            if (maskRow[j] != 0 && depth > 0.0 && depth > plane) {
                sum += depth - plane;
                ++counted;
            }
        }
    }
    return {sum * footprint, static_cast<double>(counted) * footprint};
}

TooN::SIM3<double> movedFrame(const FillVolume& volume, float heightMm, float tiltX, float tiltY)
{
    const float cx = std::cos(tiltX), sx = std::sin(tiltX);
    const float cy = std::cos(tiltY), sy = std::sin(tiltY);
    const Matrix3 rx = TooN::Data(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    const Matrix3 ry = TooN::Data(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const Matrix3 rotation = orthonormaliseRows(volume.basePlaneFrame.get_rotation().get_matrix() * rx * ry);
    return makeFrame(rotation, volume.basePlaneFrame.get_translation() + double(heightMm) * volume.planeNormal);
}

// Moves the plane and recomputes the results in one locked step; a plane
// that would be seen edge-on is refused before anything changes.
void movePlane(FillVolume& volume, float heightMm, float tiltX, float tiltY)
{
    std::lock_guard<std::mutex> hold(volume.mutex());
    const TooN::SIM3<double> frame = movedFrame(volume, heightMm, tiltX, tiltY);
    const bool measurable = volume.triangleVertices.size() >= 3 && volume.depthRegion.size().x > 0;
    const Results results = measurable ? integrate(volume, frame) : Results{volume.volumeMm3, volume.topAreaMm2};
    volume.heightMm = heightMm;
    volume.tiltX = tiltX;
    volume.tiltY = tiltY;
    volume.planeFrame = frame;
    volume.volumeMm3 = results.volumeMm3;
    volume.topAreaMm2 = results.topAreaMm2;
}

// Whether the crossing's parameter lies inside the segment, at least 0.001
// from either end (a crossing at a shared end point does not count). Along
// the segment rather than per axis, so that segments parallel to an axis
// can cross too.
bool liesStrictlyWithin(double parameter, double length)
{
    const double margin = 0.001 / length;
    return parameter > margin && parameter < 1.0 - margin;
}

bool segmentsIntersect(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    const double x1 = p1[0], y1 = p1[1], x2 = p2[0], y2 = p2[1];
    const double x3 = p3[0], y3 = p3[1], x4 = p4[0], y4 = p4[1];
    const double d = (y3 - y4) * (x1 - x2) - (y1 - y2) * (x3 - x4);
    if (d == 0.0)
        return false;
    const double t = ((x1 - x3) * (y3 - y4) - (y1 - y3) * (x3 - x4)) / d;
    const double u = ((x1 - x3) * (y1 - y2) - (y1 - y3) * (x1 - x2)) / d;
    if (!std::isfinite(t) || !std::isfinite(u))
        return false;
    if (!liesStrictlyWithin(t, std::hypot(x2 - x1, y2 - y1)) || !liesStrictlyWithin(u, std::hypot(x4 - x3, y4 - y3)))
        return false;
    Tlog::verboseLine() << "Intersection: " << x1 + t * (x2 - x1) << ", " << y1 + t * (y2 - y1) << " with " << x1
                        << ", " << y1 << " - " << x2 << ", " << y2 << "  |  " << x3 << ", " << y3 << " - " << x4
                        << ", " << y4 << std::endl;
    return true;
}

} // namespace

TooN::SIM3<double> fitPlaneFrame(const std::vector<Point>& points, const Vec3d& viewerDirection)
{
    std::vector<Vec3f> fitPoints;
    fitPoints.reserve(points.size());
    for (const Point& p : points)
        fitPoints.push_back(TooN::makeVector(p[0], p[1], p[2]));
    const PlaneEquation plane = fitPlaneLeastSquares(fitPoints);
    // The plane again in double (smallest principal axis through the mean):
    // the single precision fit leaves hundredths of a millimetre at scan
    // distances, enough to count a whole flat floor as lying below the plane.
    Vec3d mean = TooN::Zeros;
    for (const Point& p : points)
        mean += toVec(p);
    mean /= static_cast<double>(points.size());
    TooN::Matrix<3, 3, double> scatter = TooN::Zeros;
    for (const Point& p : points) {
        const Vec3d q = toVec(p) - mean;
        scatter += q.as_col() * q.as_row();
    }
    Vec3d n = TooN::unit(Vec3d(TooN::SymEigen<3, double>(scatter).get_evectors()[0]));
    if (n * Vec3d(plane.normal) < 0.0)
        n = -n;
    double d = -(n * mean);
    if (n * viewerDirection < 0.0) {
        n = -n;
        d = -d;
    }
    // The first axis from the midpoint of the first two points; when that is
    // zero or along the normal, from the first edge.
    const Vec3d m = 0.5 * (toVec(points[0]) + toVec(points[1]));
    Vec3d a = m ^ n;
    if (!(TooN::norm(a) > 1e-6 * std::max(1.0, TooN::norm(m))))
        a = (toVec(points[1]) - toVec(points[0])) ^ n;
    if (!(TooN::norm(a) > 1e-9))
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline has no direction in its plane", 410);
    a = TooN::unit(a);
    const Matrix3 rotation = orthonormaliseRows(fromColumns(a, n ^ a, n));
    return makeFrame(rotation, -d * n);
}

void findPlaneAndTriangulate(FillVolume& volume, const std::vector<Point>& points, const TooN::SE3<double>& viewPose,
                             const ViewBounds& bounds, CVD::ImageRef viewSize, const CVD::Image<unsigned short>& depth)
{
    if (points.empty())
        return;
    if (depth.size() != viewSize || viewSize.x <= 0 || viewSize.y <= 0)
        GS_RAISE_INTERNAL_ERROR("Fill-volume depth image is not of the view's size", 411);

    // Everything is computed aside and committed at the end, so a refused
    // outline leaves the last measurement whole.
    const TooN::SIM3<double> fitted = fitPlaneFrame(points, towardsViewer(viewPose));
    double cx = 0.0, cy = 0.0;
    if (!polygonCentroid(intoPlane(fitted, points), cx, cy))
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline has no area", 412);
    const TooN::SIM3<double> frame =
        makeFrame(fitted.get_rotation().get_matrix(), fitted * TooN::makeVector(cx, cy, 0.0));
    const std::vector<Point> planar = intoPlane(frame, points);
    const std::vector<Point> triangles = triangulatePolygon(volume, planar);
    normalInView(frame, viewPose);

    const ViewMapping view{viewPose, bounds, viewSize};
    int minX = std::numeric_limits<int>::max(), minY = minX;
    int maxX = std::numeric_limits<int>::min(), maxY = maxX;
    for (const Point& vertex : triangles) {
        const TooN::Vector<2, double> pixel = view.toPixel(toVec(toPoint(frame * toVec(vertex))));
        minX = std::min(minX, static_cast<int>(std::floor(pixel[0])));
        minY = std::min(minY, static_cast<int>(std::floor(pixel[1])));
        maxX = std::max(maxX, static_cast<int>(std::floor(pixel[0])));
        maxY = std::max(maxY, static_cast<int>(std::floor(pixel[1])));
    }
    // A partly visible outline would give a partial volume: refuse it.
    if (minX < 0 || minY < 0 || maxX >= depth.size().x || maxY >= depth.size().y) {
        Tlog::line().markError() << "Fill-volume outline reaches outside the view" << std::endl;
        GS_RAISE_INTERNAL_ERROR("Fill-volume outline reaches outside the view", 413);
    }
    const CVD::ImageRef origin(minX, minY);
    const CVD::ImageRef regionSize(maxX - minX + 1, maxY - minY + 1);
    CVD::Image<unsigned short> region(regionSize);
    fillHolesByPyramid(depth.sub_image(origin, regionSize), 0, region, true);
    const CVD::Image<unsigned char> mask = triangleMask(triangles, frame, view, origin, regionSize);

    // The fill-volume view looks from the saved view's camera at the outline.
    Vec3d mean = TooN::Zeros;
    for (const Point& p : points)
        mean += toVec(p);
    mean /= static_cast<double>(points.size());

    std::lock_guard<std::mutex> hold(volume.mutex());
    const TooN::SE3<double> savedInverse = volume.savedViewPose.inverse();
    const Vec3d camera = savedInverse.get_translation();
    const Vec3d up = savedInverse.get_rotation().get_matrix().T()[1];
    const Vec3d towardsOutline = mean - camera;
    if (TooN::norm(towardsOutline) > 0.0) {
        const Vec3d dir = TooN::unit(towardsOutline);
        Vec3d side = up ^ dir;
        // Straight above or below the saved camera the up axis gives no side:
        // keep the camera's own right axis, which is square to both.
        if (TooN::norm(side) < 1e-9)
            side = savedInverse.get_rotation().get_matrix().T()[0];
        const Matrix3 rotation = orthonormaliseRows(fromColumns(side, dir ^ side, dir));
        volume.fillViewDistance = TooN::norm(towardsOutline);
        volume.fillViewPose = TooN::SE3<double>(TooN::SO3<double>(rotation), camera).inverse();
    }
    volume.viewPose = viewPose;
    volume.viewBounds = bounds;
    volume.planeNormal = Vec3d(frame.get_rotation().get_matrix().T()[2]);
    volume.basePlaneFrame = frame;
    volume.topOutline = points;
    volume.outline = planar;
    volume.triangleVertices = triangles;
    volume.depthImageSize = depth.size();
    volume.regionOrigin = origin;
    volume.depthRegion = region;
    volume.mask = mask;
    volume.planeFrame = movedFrame(volume, volume.heightMm, volume.tiltX, volume.tiltY);
    const Results results = integrate(volume, volume.planeFrame);
    volume.volumeMm3 = results.volumeMm3;
    volume.topAreaMm2 = results.topAreaMm2;
}

bool checkSelfIntersection(const std::vector<Point>& points, int index)
{
    const int n = static_cast<int>(points.size());
    if (n < 4 || index < 0 || index >= n)
        return false;
    const std::vector<Point> planar = intoPlane(fitPlaneFrame(points), points);
    const int prev = (index > 0 ? index : n) - 1;
    const int next = index + 1 < n ? index + 1 : 0;
    const auto at = [&](int i) { return planar[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        Tlog::verboseLine() << "indexPrev: " << prev << ", indexNext: " << next << std::endl;
        if (i != prev && segmentsIntersect(at(i), at(j), at(prev), at(index))) {
            Tlog::verboseLine() << "Intersection Found! => " << i << ", " << j << " with: " << prev << ", " << index
                                << std::endl;
            return true;
        }
        if (i != index && segmentsIntersect(at(i), at(j), at(index), at(next))) {
            Tlog::verboseLine() << "Intersection Found! => " << i << ", " << j << " with: " << index << ", " << next
                                << std::endl;
            return true;
        }
    }
    return false;
}

void changeHeight(FillVolume& volume, float heightMm)
{
    movePlane(volume, heightMm, volume.tiltX, volume.tiltY);
}

void changeRotation(FillVolume& volume, float degreesX, float degreesY)
{
    movePlane(volume, volume.heightMm, degreesX * kDegree, degreesY * kDegree);
}

void clear(FillVolume& volume)
{
    std::lock_guard<std::mutex> hold(volume.mutex());
    volume.triangleVertices.clear();
    volume.heightMm = 0.0f;
    volume.tiltX = 0.0f;
    volume.tiltY = 0.0f;
    volume.planeNormal = TooN::Zeros;
    volume.volumeMm3 = 0.0;
}

} // namespace fillvolume
