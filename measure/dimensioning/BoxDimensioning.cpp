/*
 * Finds the floor plane in a set of key frames, then fits a box standing on it, with the results
 * written into the shared DimensioningEngine. pickFloorPlane has to come first: it fits a plane
 * twice, splits the sampled points into floorInliers and floorOutliers, and derives two horizontal
 * axes. planeFrustumSelection then picks indexes from floorOutliers, turns the axes towards the
 * first frustum plane and hands over to fitBox, which filters noise, chooses the box axes and
 * computes extent and corners. The two entry points lock the engine's mutex once; the helpers rely
 * on that lock without taking it.
 */
#include "measure/dimensioning/BoxDimensioning.h"

#include <cmath>
#include <mutex>

#include <Eigen/Dense>
#include <TooN/so3.h>

#include "core/Tlog.h"
#include "imaging/PlaneFitting.h"
#include "measure/dimensioning/PointSetAlgorithms.h"
#include "scene/Quince.h"
#include "scene/QuinceDepthRays.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"

namespace dimensioning {

namespace {

using Vec3d = TooN::Vector<3, double>;
using Vec3f = TooN::Vector<3, float>;
// Half a degree in radians, pi / 360 = 0.0087; the angle searches stop once their step is no
// larger than this.
constexpr float kHalfDegree = 3.14159265358979f / 360.0f;
constexpr float kBoxCellSize = 10.0f;

Vec3d toVec3d(const DimensioningEngine::Point& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

// The result is a true distance only for a unit normal. Its sign tells the side of the plane, so
// callers that want a band around the plane take the absolute value.
double signedDistance(const PlaneEquation& plane, const Vec3d& p)
{
    return TooN::Vector<3, double>(plane.normal) * p + plane.d;
}

// Calls `visit(worldPoint)` for every valid depth pixel of every key frame
// sampled at `level`. Key frames whose camera has no helper are skipped.
template <typename Visit>
void forEachScenePoint(const std::vector<Quince*>& keyFrames, const CameraHelperCache& helpers, int level,
                       int minWidth, Visit&& visit)
{
    for (const Quince* keyFrame : keyFrames) {
        const std::shared_ptr<BasicCameraHelper> helper =
            keyFrame->mCamera ? helpers.findHelperFor(*keyFrame->mCamera) : nullptr;
        if (!helper) {
            Tlog::line() << "Dimensioning: key frame without camera helper skipped" << std::endl;
            continue;
        }
        const QuinceDepthAndRays sample = depthAndRaysAtLevel(*keyFrame, *helper, level, minWidth);
        const TooN::Matrix<3, 3, double> rotation = keyFrame->mInversePose.get_rotation().get_matrix();
        const Vec3d translation = keyFrame->mInversePose.get_translation();
        // Depth image and ray image may differ in size, so the loop covers only the pixels both
        // have.
        const CVD::ImageRef size(std::min(sample.depth.size().x, sample.rays.size().x),
                                 std::min(sample.depth.size().y, sample.rays.size().y));
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const unsigned short depth = sample.depth[CVD::ImageRef(x, y)];
                // Without this test a pixel with no depth would become a point at the camera's own
                // position.
                if (depth == 0)
                    continue;
                const double z = depth;
                const TooN::Vector<2, float>& ray = sample.rays[CVD::ImageRef(x, y)];
                // Scaling the ray by the depth gives camera coordinates: ray (0.5, -0.25) at depth
                // 1000 becomes (500, -250, 1000). The inverse pose then carries that point into
                // the world.
                visit(Vec3d(rotation * TooN::makeVector(ray[0] * z, ray[1] * z, z) + translation));
            }
    }
}

// Turns the plane so that the key frames' cameras lie on its positive side:
// a floor normal pointing up from the floor towards the object.
void orientTowardsCameras(PlaneEquation& plane, const std::vector<Quince*>& keyFrames)
{
    // Summing distances lets cameras far from the plane outweigh those close to it. With no key
    // frames the sum is 0 and the plane keeps its direction.
    double sum = 0.0;
    for (const Quince* keyFrame : keyFrames)
        sum += signedDistance(plane, keyFrame->mInversePose.get_translation());
    if (sum < 0.0) {
        // Negating the normal and d together describes the same plane and swaps only its positive
        // side.
        plane.normal = -plane.normal;
        plane.d = -plane.d;
    }
}

DimensioningEngine::Point toPoint(const Vec3d& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0.0f};
}

void computeFloorCentroid(DimensioningEngine& engine)
{
    if (engine.floorInliers.size() < engine.minFloorPoints) {
        Tlog::line() << "Dimensioning: too few floor points " << engine.floorInliers.size() << " of "
                     << engine.minFloorPoints << std::endl;
        engine.reset();
        return;
    }
    Vec3d sum = TooN::Zeros;
    for (const auto& p : engine.floorInliers)
        sum += toVec3d(p);
    engine.floorCentroid = Vec3f(sum / static_cast<double>(engine.floorInliers.size()));
}

void computeFloorAxes(DimensioningEngine& engine)
{
    if (engine.floorInliers.size() < engine.minFloorPoints) {
        Tlog::line() << "Dimensioning: too few floor points for the axes " << engine.floorInliers.size() << " of "
                     << engine.minFloorPoints << std::endl;
        engine.reset();
        return;
    }
    // One row per floor point, relative to the centroid. Without centring, the SVD would be drawn
    // towards the direction from the origin to the floor instead of the spread within it.
    Eigen::MatrixXf centred(static_cast<Eigen::Index>(engine.floorInliers.size()), 3);
    for (std::size_t i = 0; i < engine.floorInliers.size(); ++i)
        for (int c = 0; c < 3; ++c)
            centred(static_cast<Eigen::Index>(i), c) = engine.floorInliers[i][static_cast<std::size_t>(c)]
                                                       - engine.floorCentroid[c];
    // Singular values come in descending order, so the first column of V is the direction in which
    // the floor points spread most.
    const Eigen::JacobiSVD<Eigen::MatrixXf> svd(centred, Eigen::ComputeFullV);
    const Eigen::Vector3f v = svd.matrixV().col(0);
    const Vec3d normal = engine.floorNormal;
    // The cross products strip any part of v along the normal and leave axis1, axis2 and the
    // normal as a right-handed set: normal (0, 0, 1) and v (1, 0, 0) give axis2 (0, 1, 0) and
    // axis1 (1, 0, 0).
    engine.floorAxis2 = TooN::unit(normal ^ TooN::makeVector<double>(v[0], v[1], v[2]));
    engine.floorAxis1 = TooN::unit(engine.floorAxis2 ^ normal);
}

// The length of the vector passed to exp is the rotation angle, so the normal must have unit
// length. A positive angle moves axis1 towards axis2, the same sense in which borderBandScore
// turns its coordinates, so an angle found there applies without a change of sign.
TooN::Matrix<3, 3, double> turnAboutNormal(const DimensioningEngine& engine, float angle)
{
    return TooN::SO3<double>::exp(static_cast<double>(angle) * Vec3d(engine.floorNormal)).get_matrix();
}

// Corrects the SVD axes, which follow the overall spread of the points and not the edges of the
// floor area. It needs the centroid and both axes, hence its place after computeFloorAxes.
void refineFloorAxes(DimensioningEngine& engine)
{
    if (!engine.checkFloorValid()) {
        Tlog::line().markError() << "Dimensioning: floor axes refined without a usable floor" << std::endl;
        return;
    }
    std::vector<PlanarPoint> planar;
    planar.reserve(engine.floorInliers.size());
    const Vec3d centroid = engine.floorCentroid;
    for (const auto& p : engine.floorInliers) {
        // Subtracting the centroid keeps the float coordinates small. It does not influence the
        // score, which measures positions relative to the extent of the points.
        const Vec3d offset = toVec3d(p) - centroid;
        planar.push_back({static_cast<float>(offset * engine.floorAxis1), static_cast<float>(offset * engine.floorAxis2),
                          0.0f});
    }
    const TooN::Matrix<3, 3, double> turn = turnAboutNormal(engine, searchPlanarRotation(planar, kHalfDegree));
    engine.floorAxis1 = turn * engine.floorAxis1;
    engine.floorAxis2 = turn * engine.floorAxis2;
}

// Works in two stages: the patch gives a rough plane, and the scene points near it give the final
// one. A failed fit leaves the stored floor as it was, whereas too few candidates reset the
// engine.
int fitFloorPlane(DimensioningEngine& engine, const std::vector<Vec3f>& patch, const std::vector<Quince*>& keyFrames,
                  const CameraHelperCache& helpers)
{
    PlaneEquation first;
    std::vector<Vec3f> kept;
    if (!fitPlaneRobust({0.9f, engine.floorDistance, 5000}, patch, first, kept))
        return kFirstFitFailed;
    Tlog::line() << "Dimensioning floor distance: " << engine.floorDistance << ", candidate band: "
                 << 3.0f * engine.floorDistance << std::endl;

    std::vector<Vec3f> candidates;
    // The wider band allows for the tilt error of a plane fitted to a small patch. At
    // floorDistance 10, points less than 30 away on either side become candidates.
    const double band = 3.0 * engine.floorDistance;
    forEachScenePoint(keyFrames, helpers, engine.candidateLevel, engine.minLevelWidth, [&](const Vec3d& p) {
        if (std::abs(signedDistance(first, p)) < band)
            candidates.push_back(Vec3f(p));
    });
    if (candidates.size() < engine.minFloorPoints) {
        Tlog::line() << "Dimensioning: too few floor candidates " << candidates.size() << std::endl;
        engine.reset();
        return kTooFewCandidates;
    }
    PlaneEquation second;
    const int refitPoints = static_cast<int>(3 * candidates.size() / 4);
    if (!fitPlaneRobust({0.75f, engine.floorDistance, refitPoints}, candidates, second, kept))
        return kSecondFitFailed;
    // Must precede storing the plane, because fitBox takes the normal as the upward direction when
    // it tells bottom corners from top ones.
    orientTowardsCameras(second, keyFrames);

    engine.floorInliers.clear();
    engine.floorOutliers.clear();
    if (!keyFrames.empty()) {
        const CVD::ImageRef size = keyFrames.front()->mDepth.size();
        // These numbers only size the reservations. A 640 by 480 depth image at level 2 has 160 *
        // 120 = 19200 pixels, 90 percent is 17280, and ten key frames make 172800: room for 86400
        // inliers and 138240 outliers.
        const std::size_t pixels = static_cast<std::size_t>(size.x >> engine.floorLevel)
                                   * static_cast<std::size_t>(size.y >> engine.floorLevel);
        const std::size_t expected = pixels * 90 / 100 * keyFrames.size();
        engine.floorInliers.reserve(expected / 2);
        engine.floorOutliers.reserve(expected * 8 / 10);
    }
    // The scene is sampled again at floorLevel and tested against the second plane. Points below
    // the floor also end up in floorOutliers, since the test ignores the sign.
    forEachScenePoint(keyFrames, helpers, engine.floorLevel, engine.minLevelWidth, [&](const Vec3d& p) {
        (std::abs(signedDistance(second, p)) < engine.floorDistance ? engine.floorInliers : engine.floorOutliers)
            .push_back(toPoint(p));
    });
    computeFloorCentroid(engine);
    engine.floorNormal = second.normal;
    engine.floorOffset = second.d;
    return kFloorFitted;
}

// Leaves the floor in place, so several selections can follow one floor pick.
void clearBox(DimensioningEngine& engine)
{
    engine.selection.clear();
    engine.filteredPoints.clear();
    engine.boxMin = TooN::Zeros;
    engine.boxMax = TooN::Zeros;
    engine.boxAxis1 = TooN::Zeros;
    engine.boxAxis2 = TooN::Zeros;
    engine.corners = {};
    engine.hasBox = false;
}

// Plane A's normal turned into the floor gives the box's first directions.
void alignFloorAxesWithPlane(DimensioningEngine& engine, const SelectionPlane& planeA)
{
    const Vec3d normal = engine.floorNormal;
    // With floor normal (0, 0, 1) and plane normal (3, 0, 4), c is (0, 3, 0) and c2 is (3, 0, 0),
    // so axis1 becomes plane A's normal with its vertical part removed.
    const Vec3d c = normal ^ TooN::makeVector<double>(planeA[0], planeA[1], planeA[2]);
    const Vec3d c2 = c ^ normal;
    Tlog::line() << "Dimensioning axes before: " << engine.floorAxis1 << " / " << engine.floorAxis2 << std::endl;
    // A plane parallel to the floor makes the cross product vanish; the axes then stay unchanged
    // instead of being divided by zero.
    if (TooN::norm(c) > 1e-9 && TooN::norm(c2) > 1e-9) {
        engine.floorAxis2 = c / TooN::norm(c);
        engine.floorAxis1 = c2 / TooN::norm(c2);
    }
    Tlog::line() << "Dimensioning axes after: " << engine.floorAxis1 << " / " << engine.floorAxis2 << std::endl;
}

bool insideAll(const std::array<SelectionPlane, 4>& planes, const DimensioningEngine::Point& p)
{
    // The negated comparison rejects NaN results as well as points on or outside a plane.
    for (const SelectionPlane& plane : planes)
        if (!(plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3] > 0.0f))
            return false;
    return true;
}

void chooseBoxAxes(DimensioningEngine& engine, bool rotate)
{
    engine.boxAxis1 = engine.floorAxis1;
    engine.boxAxis2 = engine.floorAxis2;
    if (!rotate)
        return;
    std::vector<PlanarPoint> planar;
    planar.reserve(engine.filteredPoints.size());
    for (const auto& p : engine.filteredPoints) {
        const Vec3d q = toVec3d(p);
        planar.push_back({static_cast<float>(q * engine.floorAxis1), static_cast<float>(q * engine.floorAxis2), 0.0f});
    }
    std::vector<PlanarPoint> cells;
    // Averaging gives each occupied cell one vote, so densely sampled surfaces do not dominate the
    // angle search.
    cellMeans2D(planar, cells, kBoxCellSize);
    const TooN::Matrix<3, 3, double> turn = turnAboutNormal(engine, searchPlanarRotation(cells, kHalfDegree));
    engine.boxAxis1 = turn * engine.floorAxis1;
    engine.boxAxis2 = turn * engine.floorAxis2;
}

} // namespace

int pickFloorPlane(DimensioningEngine& engine, const std::vector<Vec3f>& patch, const std::vector<Quince*>& keyFrames,
                   const CameraHelperCache& helpers, const Vec3f& pickedPoint)
{
    std::lock_guard<std::mutex> hold(engine.mutex());
    // Stored before the fit, so it changes even when the fit fails.
    engine.pickedPoint = {pickedPoint[0], pickedPoint[1], pickedPoint[2], 0.0f};
    const int code = fitFloorPlane(engine, patch, keyFrames, helpers);
    if (code == kFloorFitted) {
        computeFloorAxes(engine);
        refineFloorAxes(engine);
    }
    return code;
}

int planeFrustumSelection(DimensioningEngine& engine, const std::array<SelectionPlane, 4>& planes)
{
    std::lock_guard<std::mutex> hold(engine.mutex());
    if (!engine.checkFloorValid()) {
        Tlog::line() << "Dimensioning: selection without a usable floor" << std::endl;
        return kFloorUnusable;
    }
    // Clearing first means that a later failure leaves no earlier box behind.
    clearBox(engine);
    // The selection holds indexes, which are meaningful only for the floorOutliers list they were
    // taken from.
    for (std::size_t i = 0; i < engine.floorOutliers.size(); ++i)
        if (insideAll(planes, engine.floorOutliers[i]))
            engine.selection.push_back(i);
    // Runs before the size check, so the floor axes keep this turn even when too few points were
    // selected.
    alignFloorAxesWithPlane(engine, planes[0]);
    if (engine.selection.size() < engine.minSelectionPoints) {
        Tlog::line() << "Dimensioning: too few selected points " << engine.selection.size() << std::endl;
        engine.selection.clear();
        return kTooFewSelected;
    }
    return fitBox(engine, engine.improveUserRotation) ? kBoxFitted : kTooFewSelected;
}

// Takes no lock itself: planeFrustumSelection already holds the std::mutex, which the same thread
// must not lock twice.
bool fitBox(DimensioningEngine& engine, bool rotate)
{
    if (!engine.checkFloorValid() || engine.selection.size() < engine.minSelectionPoints) {
        Tlog::line() << "Dimensioning: box fit without a usable floor or selection" << std::endl;
        return false;
    }
    Tlog::line() << "Dimensioning box fit: rotate " << rotate << ", floor distance " << engine.floorDistance
                 << ", dense fraction " << engine.denseFraction << ", voxel " << engine.voxelSize << ", sparse minimum "
                 << engine.sparseNeighbourMin << ", dense minimum " << engine.denseNeighbourMin << std::endl;
    std::vector<DimensioningEngine::Point> selected;
    selected.reserve(engine.selection.size());
    for (std::uint64_t index : engine.selection)
        selected.push_back(engine.floorOutliers[index]);
    engine.filteredPoints.clear();
    voxelNeighbourFilter(selected, engine.filteredPoints, engine.voxelSize, engine.denseFraction,
                         engine.sparseNeighbourMin, engine.denseNeighbourMin);
    // Nothing survived the filter: the empty extent would read as a box of
    // 2e10 mm, so there is no box.
    if (engine.filteredPoints.empty()) {
        Tlog::line() << "Dimensioning: the noise filter kept no point" << std::endl;
        return false;
    }
    chooseBoxAxes(engine, rotate);

    // With the axes as rows, the product gives coordinates along axis1, axis2 and the normal. The
    // rows are orthonormal, so the transpose leads back to world coordinates.
    TooN::Matrix<3, 3, double> toBox;
    toBox[0] = engine.boxAxis1;
    toBox[1] = engine.boxAxis2;
    toBox[2] = Vec3d(engine.floorNormal);
    Vec3f low = TooN::makeVector(1e10f, 1e10f, 1e10f);
    Vec3f high = TooN::makeVector(-1e10f, -1e10f, -1e10f);
    for (const auto& p : engine.filteredPoints) {
        const Vec3f q = Vec3f(toBox * toVec3d(p));
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], q[c]);
            high[c] = std::max(high[c], q[c]);
        }
    }
    Tlog::line() << "Dimensioning extent: " << low << " to " << high << std::endl;

    // 0 takes the low bound and 1 the high bound of an axis. The first four rows go round the
    // bottom and the last four repeat that order at the top, so corner i + 4 belongs above corner
    // i.
    static constexpr int kChoices[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                           {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    const Vec3d n = engine.floorNormal;
    const double d = engine.floorOffset;
    Vec3f boxMin = TooN::makeVector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
    Vec3f boxMax = -boxMin;
    for (int i = 0; i < 8; ++i) {
        Vec3d inBox;
        for (int c = 0; c < 3; ++c)
            inBox[c] = kChoices[i][c] == 0 ? low[c] : high[c];
        Vec3d corner = toBox.T() * inBox;
        // Bottom corners are projected onto the floor, because points close to it were sorted out
        // as inliers and the box would lose that height. With normal (0, 0, 1) and d = -100, a
        // corner at height 130 is 30 above the plane and moves to 100.
        if (i < 4)
            corner -= n * ((d + n * corner) / (n * n));
        engine.corners[static_cast<std::size_t>(i)] = {static_cast<float>(corner[0]), static_cast<float>(corner[1]),
                                                       static_cast<float>(corner[2])};
        // The bounds are taken again from the finished corners, as the projection changed the
        // bottom height. They are in box axes, while the corners are in world coordinates.
        const Vec3f back = Vec3f(toBox * corner);
        for (int c = 0; c < 3; ++c) {
            boxMin[c] = std::min(boxMin[c], back[c]);
            boxMax[c] = std::max(boxMax[c], back[c]);
        }
    }
    engine.boxMin = boxMin;
    engine.boxMax = boxMax;
    engine.hasBox = engine.checkHasBox();
    Tlog::line() << "Dimensioning box: " << boxMin << " to " << boxMax << std::endl;
    return engine.hasBox;
}

} // namespace dimensioning
