// The alignment picks fitted on the real detection: planes on the depth the
// picking view read back around the pick; without such depth, and for
// cylinders, those of the scan by the engine's primitive detector and those
// of the design on its mesh.

#include "ui/design/workflow/PrimitivePickFitter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include <QObject>
#include <QVector3D>

#include "core/GuardedValue.h"
#include "core/Tlog.h"
#include "imaging/PlaneFitting.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "scene/Scene.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/design/SceneDesignData.h"
#include "scene/measure/DetectedPrimitives.h"
#include "scene/measure/PrimitiveDetectionResult.h"

namespace designpick {
namespace {

using Vec3 = TooN::Vector<3, double>;
using Handler = DesignCompareHandler;

// The robust fit's settings for alignment picks: the same the user
// coordinate system uses (millimetres).
RobustPlaneFitSettings alignmentPlaneFitSettings()
{
    RobustPlaneFitSettings settings;
    settings.confidence = 0.99f;
    settings.inlierDistance = 5.0f;
    settings.maxFitPoints = 5000;
    return settings;
}

Vec3 toVec3(const QVector3D& p) { return TooN::makeVector<double>(p.x(), p.y(), p.z()); }

Vec3 meshVertex(const PrimitiveDetectionResult& mesh, std::uint32_t index)
{
    const std::size_t i = 3 * std::size_t(index);
    return TooN::makeVector<double>(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
}

// The point of triangle (a, b, c) nearest to p, by the triangle's Voronoi
// regions (vertices, edges, face).
Vec3 pickFitClosestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0 && d2 <= 0)
        return a;
    const Vec3 bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0 && d4 <= d3)
        return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + (d1 / (d1 - d3)) * ab;
    const Vec3 cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + (d2 / (d2 - d6)) * ac;
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
    const double denominator = va + vb + vc;
    if (!(std::abs(denominator) > 0))
        return a; // a degenerate triangle: its corner stands for it
    return a + (vb / denominator) * ab + (vc / denominator) * ac;
}

// The corners of the triangles that pass within `reach` of p, each place
// once: a faceted design repeats a corner for every triangle that has it.
std::vector<TooN::Vector<3, float>> cornersOfTrianglesNear(const PrimitiveDetectionResult& mesh, const Vec3& p,
                                                           double reach)
{
    const std::size_t vertexCount = mesh.vertexCount();
    std::vector<std::array<float, 3>> corners;
    const auto addCorner = [&](std::uint32_t index) {
        const std::size_t v = 3 * std::size_t(index);
        corners.push_back({mesh.vertices[v], mesh.vertices[v + 1], mesh.vertices[v + 2]});
    };
    for (std::size_t t = 0; t + 2 < mesh.faceIndices.size(); t += 3) {
        const std::uint32_t i = mesh.faceIndices[t], j = mesh.faceIndices[t + 1], k = mesh.faceIndices[t + 2];
        // The mesh may come from outside (a downloaded design): an index
        // past the vertices is skipped, not read.
        if (i >= vertexCount || j >= vertexCount || k >= vertexCount)
            continue;
        const Vec3 nearest = pickFitClosestPointOnTriangle(p, meshVertex(mesh, i), meshVertex(mesh, j),
                                                           meshVertex(mesh, k));
        const Vec3 gap = nearest - p;
        if (gap * gap <= reach * reach)
            for (std::uint32_t index : {i, j, k})
                addCorner(index);
    }
    std::sort(corners.begin(), corners.end());
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    std::vector<TooN::Vector<3, float>> points;
    points.reserve(corners.size());
    for (const auto& c : corners)
        points.push_back(TooN::makeVector(c[0], c[1], c[2]));
    return points;
}

std::vector<float> flattened(const std::vector<TooN::Vector<3, float>>& points)
{
    std::vector<float> out;
    out.reserve(3 * points.size());
    for (const auto& p : points)
        out.insert(out.end(), {p[0], p[1], p[2]});
    return out;
}

// The viewing direction of a camera: the third row of its scene-to-camera
// rotation, in single precision as the views keep their cameras.
Vec3 viewingDirection(const TooN::SE3<double>& cameraPose)
{
    const Vec3 row = cameraPose.get_rotation().get_matrix()[2];
    return TooN::makeVector<double>(float(row[0]), float(row[1]), float(row[2]));
}

// Runs `work` where the hooks say and hands back its result; an exception
// there is carried over to this thread, so that the workflow's slot guard
// reports it instead of the other thread ending the process.
template <typename Result>
Result runFit(const PickFitterHooks& hooks, const std::function<Result()>& work)
{
    if (!hooks.onEngineThread)
        return work();
    Result result{};
    std::exception_ptr failure;
    hooks.onEngineThread([&] {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

std::optional<TooN::SE3<double>> cameraOf(const PickFitterHooks& hooks, QObject* view)
{
    std::optional<TooN::SE3<double>> pose = hooks.cameraPose ? hooks.cameraPose(view) : std::nullopt;
    if (!pose)
        Tlog::line().markError() << "DCH: the picked view shows no camera; no primitive is fitted." << std::endl;
    return pose;
}

PrimitiveDetection::PrimitiveDetector* detectorOf(const PickFitterHooks& hooks, TarnOperator& engine)
{
    PrimitiveDetection::PrimitiveDetector* detector =
        hooks.preparedDetector ? hooks.preparedDetector(engine) : nullptr;
    if (detector == nullptr)
        Tlog::line().markError() << "DCH: the scan has no prepared primitive detection." << std::endl;
    return detector;
}

// Whether the view's depth patch was read back around the pick: the pick is
// one of its points, give or take the fit's inlier distance. A patch the view
// kept from an earlier click shows another place.
bool patchHoldsPick(const std::vector<TooN::Vector<3, float>>& patch, const Vec3& picked)
{
    const double reach = alignmentPlaneFitSettings().inlierDistance;
    return std::any_of(patch.begin(), patch.end(), [&](const TooN::Vector<3, float>& p) {
        const Vec3 offset = TooN::makeVector<double>(p[0], p[1], p[2]) - picked;
        return offset * offset <= reach * reach;
    });
}

// Runs `fit` on the scene's design mesh under a read of the design data
// (the workflow takes its write only after the fit).
template <typename Fit>
auto onDesignMesh(TarnOperator& engine, Fit&& fit)
{
    GuardedValue<SceneDesignData>::ReadAccess design(engine.sceneModel().mShared.designData);
    return fit(design->designMesh());
}

std::optional<Handler::PlaneFit> fitScanPlane(PrimitiveDetection::PrimitiveDetector& detector, const Vec3& picked,
                                              const TooN::SE3<double>& cameraPose)
{
    DetectedPlane plane;
    PrimitiveDetectionResult mesh;
    float size = 0.0f;
    detector.detectPlane(plane, mesh, size, picked, viewingDirection(cameraPose));
    if (!plane.valid)
        return std::nullopt;
    Handler::PlaneFit fit;
    fit.plane = plane;
    turnNormalTowardsCamera(fit.plane.normal, picked, cameraPose);
    fit.plane.anchorAt(picked);
    fit.inliers = std::move(mesh.vertices);
    return fit;
}

std::optional<Handler::CylinderFit> fitScanCylinder(PrimitiveDetection::PrimitiveDetector& detector,
                                                    const Vec3& picked)
{
    DetectedCylinder cylinder;
    PrimitiveDetectionResult mesh;
    float size = 0.0f;
    detector.detectCylinder(cylinder, mesh, size, picked);
    if (!cylinder.valid)
        return std::nullopt;
    Handler::CylinderFit fit;
    fit.cylinder = cylinder;
    fit.inliers = std::move(mesh.vertices);
    return fit;
}

std::optional<Handler::CylinderFit> fitDesignCylinder(const PrimitiveDetectionResult& designMesh, const Vec3& picked)
{
    DetectedCylinder cylinder;
    PrimitiveDetectionResult inliers;
    if (!PrimitiveDetection::PrimitiveDetector::estimateCylinderOnMesh(cylinder, inliers, picked, designMesh) ||
        !cylinder.valid)
        return std::nullopt;
    Handler::CylinderFit fit;
    fit.cylinder = cylinder;
    fit.inliers = std::move(inliers.vertices);
    return fit;
}

} // namespace

void turnNormalTowardsCamera(TooN::Vector<3, double>& normal, const TooN::Vector<3, double>& picked,
                             const TooN::SE3<double>& cameraPose)
{
    // In single precision, as the views compare it.
    const TooN::Vector<3, double> pickInCamera = cameraPose * picked;
    const TooN::Vector<3, double> normalRotated = cameraPose.get_rotation() * normal;
    const TooN::Vector<3, float> towardsPick = TooN::unit(TooN::makeVector<float>(
        float(pickInCamera[0]), float(pickInCamera[1]), float(pickInCamera[2])));
    const TooN::Vector<3, float> normalInCamera =
        TooN::makeVector<float>(float(normalRotated[0]), float(normalRotated[1]), float(normalRotated[2]));
    if (towardsPick * normalInCamera > 0.0f)
        normal = -normal;
}

std::optional<DesignCompareHandler::PlaneFit> fitPlaneOnPoints(std::vector<TooN::Vector<3, float>> points,
                                                               const TooN::Vector<3, double>& picked,
                                                               const TooN::SE3<double>& cameraPose)
{
    PlaneEquation equation;
    std::vector<TooN::Vector<3, float>> inliers;
    if (!fitPlaneHoldingPoint(alignmentPlaneFitSettings(), std::move(points), picked, equation, inliers))
        return std::nullopt;
    Handler::PlaneFit fit;
    fit.plane.valid = true;
    fit.plane.support = 1.0;
    fit.plane.normal = TooN::makeVector<double>(equation.normal[0], equation.normal[1], equation.normal[2]);
    fit.plane.point = -double(equation.d) * fit.plane.normal;
    turnNormalTowardsCamera(fit.plane.normal, picked, cameraPose);
    fit.plane.anchorAt(picked);
    fit.inliers = flattened(inliers);
    return fit;
}

std::optional<DesignCompareHandler::PlaneFit> fitPlaneOnDesignMesh(const PrimitiveDetectionResult& mesh,
                                                                   const TooN::Vector<3, double>& picked,
                                                                   const TooN::SE3<double>& cameraPose)
{
    return fitPlaneOnPoints(cornersOfTrianglesNear(mesh, picked, alignmentPlaneFitSettings().inlierDistance), picked,
                            cameraPose);
}

DesignCompareHandler::PickFitter makePrimitivePickFitter(PickFitterHooks hooks)
{
    DesignCompareHandler::PickFitter fitter;
    fitter.fitPlane = [hooks](QObject* view, TarnOperator& engine, const QVector3D& pos,
                              Handler::DCPickTarget target) -> std::optional<Handler::PlaneFit> {
        const std::optional<TooN::SE3<double>> camera = cameraOf(hooks, view);
        if (!camera)
            return std::nullopt;
        const Vec3 picked = toVec3(pos);
        // The depth the user clicked on, as the view drew it, in either view.
        std::vector<TooN::Vector<3, float>> patch;
        if (hooks.depthPatchPoints)
            patch = hooks.depthPatchPoints(view);
        if (patchHoldsPick(patch, picked))
            return fitPlaneOnPoints(std::move(patch), picked, *camera);
        if (!patch.empty())
            Tlog::verboseLine() << "DCH: the view's depth patch lies away from the pick; it is not fitted." << std::endl;
        if (target == Handler::DC_PICKTARGET_DESIGN)
            return onDesignMesh(engine, [&](const PrimitiveDetectionResult& mesh) {
                return fitPlaneOnDesignMesh(mesh, picked, *camera);
            });
        return runFit<std::optional<Handler::PlaneFit>>(hooks, [&]() -> std::optional<Handler::PlaneFit> {
            PrimitiveDetection::PrimitiveDetector* detector = detectorOf(hooks, engine);
            return detector != nullptr ? fitScanPlane(*detector, picked, *camera) : std::nullopt;
        });
    };
    fitter.fitCylinder = [hooks](QObject*, TarnOperator& engine, const QVector3D& pos,
                                 Handler::DCPickTarget target) -> std::optional<Handler::CylinderFit> {
        const Vec3 picked = toVec3(pos);
        if (target == Handler::DC_PICKTARGET_DESIGN)
            return onDesignMesh(engine,
                                [&](const PrimitiveDetectionResult& mesh) { return fitDesignCylinder(mesh, picked); });
        return runFit<std::optional<Handler::CylinderFit>>(hooks, [&]() -> std::optional<Handler::CylinderFit> {
            PrimitiveDetection::PrimitiveDetector* detector = detectorOf(hooks, engine);
            return detector != nullptr ? fitScanCylinder(*detector, picked) : std::nullopt;
        });
    };
    return fitter;
}

} // namespace designpick
