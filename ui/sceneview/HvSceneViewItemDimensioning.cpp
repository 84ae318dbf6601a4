// The scene view item's side of the two outline tools: the fill volume's fit
// on the view's last depth read-back (which waits for a read-back of the view
// currently shown), the re-picks of dragged fill-volume corners, and the
// dimensioning rectangle turned into four planes for the engine thread.

#include "ui/sceneview/HvSceneViewItem.h"

#include <cmath>
#include <cstring>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "measure/fillvolume/FillVolumeMeasurement.h"
#include "render/SceneRenderer.h"
#include "scene/Scene.h"
#include "sensors/LinearCamera.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/TarnOperatorLock.h"

namespace {

using FillVolumeViewBounds = fillvolume::ViewBounds;

std::vector<FillVolume::Point> dimensioningFillVolumeCorners(const QVector<QVector3D>& points)
{
    std::vector<FillVolume::Point> out;
    out.reserve(static_cast<std::size_t>(points.size()));
    for (const QVector3D& p : points)
        out.push_back({p.x(), p.y(), p.z()});
    return out;
}

// The comparison is exact: any difference in rotation or translation, however small, makes it
// another view, and a NaN never matches.
bool dimensioningSamePose(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    const TooN::Matrix<3> ra = a.get_rotation().get_matrix(), rb = b.get_rotation().get_matrix();
    for (int r = 0; r < 3; ++r) {
        if (a.get_translation()[r] != b.get_translation()[r])
            return false;
        for (int c = 0; c < 3; ++c)
            if (ra[r][c] != rb[r][c])
                return false;
    }
    return true;
}

// A plane (unit normal n, -n . anchor) from camera-frame values carried into
// the scene by the inverse of the view pose.
QVector4D dimensioningScenePlane(const TooN::SE3<double>& cameraToScene, const TooN::Vector<3>& cameraAnchor,
                                 const TooN::Vector<3>& cameraNormal)
{
    // The anchor is a point and takes rotation and translation, the normal is a direction and
    // takes the rotation only. The fourth value makes normal . p + w positive on the side the
    // normal points to: anchor (2, 0, 0) with normal (1, 0, 0) gives (1, 0, 0, -2), so x = 5
    // yields 3 and x = 1 yields -1.
    const TooN::Vector<3> anchor = cameraToScene * cameraAnchor;
    TooN::Vector<3> normal = cameraToScene.get_rotation() * cameraNormal;
    // The perspective normals come in longer than one. Without this division the plane's value at
    // a point would not be a distance in scene units.
    normal = normal / TooN::norm(normal);
    return QVector4D(float(normal[0]), float(normal[1]), float(normal[2]), float(-(normal * anchor)));
}

// The orthographic bounds of a view of `size`: the near-plane frustum of the
// view camera scaled out to the orbit distance.
FillVolumeViewBounds dimensioningOrthographicBounds(float fovDeg, CVD::ImageRef size, double orbitDistance)
{
    // An empty view has no ratio; -1 is passed instead of dividing by zero.
    const double aspect = size.y > 0 ? double(size.x) / size.y : -1.0;
    const FrustumParameters f = LinearCamera(fovDeg, size).frustumParameters(size, SceneRenderer::kNearPlane,
                                                                            SceneRenderer::kFarPlane, aspect);
    // A frustum's cross-section grows in proportion to the distance, so a half-width a at the near
    // plane becomes a * s at the orbit distance. Callers index the result: 0 and 1 are left and
    // right, 2 and 3 bottom and top, then near and far.
    const double s = orbitDistance / SceneRenderer::kNearPlane;
    return {s * f.left, s * f.right, s * f.bottom, s * f.top, s * f.nearPlane, s * f.farPlane};
}

} // namespace

// --- the fill volume's fit

template <typename Change>
void HvSceneViewItem::changeFillVolume(Change&& change)
{
    // The common path of the fill-volume edits. The shared pointer keeps the scan alive while the
    // change runs, and the signal follows the change so that listeners read the new volume. If the
    // change throws, there is neither a signal nor a redraw.
    const boost::shared_ptr<TarnOperator> engine = lockTarnOperatorOrThrow(scene_);
    change(engine->sceneModel().mFillVolume);
    emit fillVolumeChanged();
    makeDirtyUsePrerender();
}

void HvSceneViewItem::changeFillVolumeHeight(float valueInMm)
{
    changeFillVolume([&](FillVolume& volume) { fillvolume::changeHeight(volume, valueInMm); });
}

void HvSceneViewItem::changeFillVolumeRotation(float valueX, float valueY)
{
    changeFillVolume([&](FillVolume& volume) { fillvolume::changeRotation(volume, valueX, valueY); });
}

void HvSceneViewItem::clearFillVolumeData()
{
    changeFillVolume([](FillVolume& volume) { fillvolume::clear(volume); });
}


void HvSceneViewItem::fillVolumeFindPlaneAndTriangulate(QVector<QVector3D> points)
{
    if (points.isEmpty())
        return;
    // The integration reads view depth per pixel: only a fully orthographic
    // view has depth that is a plain distance along one direction.
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    // Exactly 1 is required: a view still blending at 0.99 raises the error before the volume is
    // touched or a fit is queued.
    if (handler.camera().state().orthoLambda != 1.0f)
        GS_RAISE_INTERNAL_ERROR("Fill volume measured in a view that is not orthographic", 2102);
    if (!sceneRenderer_) {
        // No drawing (the item is not shown): the depth handed over with
        // setLastFrameDepth, taken as seen by the camera the user orbits.
        const CVD::ImageRef viewSize(static_cast<int>(width()), static_cast<int>(height()));
        const FillVolumeViewBounds bounds =
            dimensioningOrthographicBounds(float(HvSceneDrawer::kFieldOfViewDeg), viewSize, handler.viewScale());
        const TooN::SE3<double> pose = handler.cameraPose();
        changeFillVolume([&](FillVolume& volume) {
            fillvolume::findPlaneAndTriangulate(volume, dimensioningFillVolumeCorners(points), pose, bounds, viewSize,
                                                lastFrameDepth_);
        });
        return;
    }
    if (depthReadBackShowsCurrentView()) {
        runFillVolumeFit(points);
        return;
    }
    // The last read-back shows another view (the flight to the floor has
    // just ended): measure on the next one, which a full render brings.
    Tlog::line() << "Fill volume waits for the depth of the current view." << std::endl;
    // One request can wait at a time, and a newer one replaces it. The full render asked for here
    // leads through noteDepthReadBack to onDepthReadBackArrived, which takes the fit up again.
    pendingFillVolumeFit_ = points;
    markDirty(2);
}

bool HvSceneViewItem::depthReadBackShowsCurrentView() const
{
    std::lock_guard<std::mutex> hold(depthReadBackMutex_);
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    // Serial 0 means that no read-back has been noted yet; without this test the record's initial
    // values could pass for a real view. Blend, orbit distance and pose must all match, since each
    // of them changes what a depth pixel means.
    return depthReadBackView_.serial > 0 && depthReadBackView_.orthoBlend == handler.camera().state().orthoLambda &&
           depthReadBackView_.orbitDistance == handler.viewScale() &&
           dimensioningSamePose(depthReadBackView_.viewPose, handler.cameraPose());
}

// Records which view the depth just read belongs to. The values come from the frame's own
// settings, because the interaction handler may have moved on since that frame was set up. A frame
// that wanted no read-back leaves the record as it is.
void HvSceneViewItem::noteDepthReadBack(const SceneViewFrameSettings& settings)
{
    if (!settings.render.depthReadBackWanted)
        return;
    quint64 serial = 0;
    {
        std::lock_guard<std::mutex> hold(depthReadBackMutex_);
        serial = ++depthReadBackView_.serial;
        depthReadBackView_.viewPose = settings.render.viewPose;
        depthReadBackView_.orbitDistance = settings.render.orbitDistance;
        depthReadBackView_.orthoBlend = settings.render.orthoBlend;
    }
    // Posted after the mutex is released, since the handler takes the same mutex again in
    // depthReadBackShowsCurrentView.
    invokeLater(this, [this, serial] { onDepthReadBackArrived(serial); });
}

void HvSceneViewItem::onDepthReadBackArrived(quint64 /*serial*/)
{
    // If the view has moved again in the meantime, the request stays pending for a later
    // read-back. When several arrivals are queued, the first that matches runs the fit and the
    // others find nothing waiting.
    if (!pendingFillVolumeFit_ || !depthReadBackShowsCurrentView())
        return;
    // A copy is needed: the reset on the next line, and the one in runFillVolumeFit, would destroy
    // the points a reference refers to.
    const QVector<QVector3D> points = *pendingFillVolumeFit_;
    pendingFillVolumeFit_.reset();
    guardSlot("HvSceneViewItem::fillVolumeFindPlaneAndTriangulate", [&] { runFillVolumeFit(points); });
}

void HvSceneViewItem::runFillVolumeFit(const QVector<QVector3D>& points)
{
    // A fit that runs directly also drops one that was still waiting; otherwise the older outline
    // would overwrite this result when the next depth arrives.
    pendingFillVolumeFit_.reset();
    CVD::Image<unsigned short> depth;
    FillVolumeViewBounds bounds{};
    TooN::SE3<double> pose;
    {
        // A copy of its own: the render thread refills the read-back.
        std::lock_guard<std::mutex> hold(sceneRenderer_->rendererLock());
        const CVD::Image<unsigned short>& readBack = sceneRenderer_->readBackDepthImage();
        depth = CVD::Image<unsigned short>(readBack.size());
        // Before there are pixels the pointer may be null, and memcpy must not be given a null
        // source even for zero bytes.
        if (readBack.data() != nullptr)
            std::memcpy(depth.data(), readBack.data(),
                        sizeof(unsigned short) * std::size_t(readBack.size().x) * std::size_t(readBack.size().y));
        // Orbit distance and pose are taken from the record, not from the handler, so that they
        // describe the view the depth pixels were drawn in.
        bounds = dimensioningOrthographicBounds(sceneRenderer_->fieldOfView(), readBack.size(),
                                                depthReadBackView_.orbitDistance);
        pose = depthReadBackView_.viewPose;
    }
    // By now the renderer lock is released, so drawing does not wait for the fit. The item's size
    // is passed beside the depth image because the two sizes may differ.
    const CVD::ImageRef viewSize(static_cast<int>(width()), static_cast<int>(height()));
    changeFillVolume([&](FillVolume& volume) {
        fillvolume::findPlaneAndTriangulate(volume, dimensioningFillVolumeCorners(points), pose, bounds, viewSize,
                                            depth);
    });
}

// --- dragged fill-volume corners

void HvSceneViewItem::onFillVolumePointChanged(int index, QVector2D newPosition)
{
    guardSlot("HvSceneViewItem::onFillVolumePointChanged", [&] {
        // While a pick is under way further moves of the drag are ignored, so the stored index
        // keeps belonging to the request that was sent.
        if (fillVolumePointPending_ || !viewInteractionHandler_)
            return;
        fillVolumePointPending_ = true;
        fillVolumePointIndex_ = index;
        requestPatchesAround(newPosition);
    });
}

void HvSceneViewItem::onFillVolumeDragStopped(int index)
{
    // The drag ends on the last temporary point; no new pick is made for the release position.
    // Clearing the flag lets the next drag send its request.
    fillVolumePointPending_ = false;
    emit setFillVolumePointFinal(index, fillVolumeTempPoint_);
}

// --- dimensioning

std::array<QVector4D, 4> HvSceneViewItem::dimensioningSelectionPlanes(QVector2D minPoint, QVector2D maxPoint) const
{
    // Turns the rectangle into four planes through its sides, each with its normal pointing
    // inwards, so a point is inside when all four give a positive value. This relies on minPoint
    // being the smaller corner in x and y; swapped corners would turn the normals outwards.
    const double x0 = minPoint.x(), y0 = minPoint.y(), x1 = maxPoint.x(), y1 = maxPoint.y();
    const double xc = (x0 + x1) / 2.0, yc = (y0 + y1) / 2.0;
    const int w = static_cast<int>(width()), h = static_cast<int>(height());
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    const TooN::SE3<double> toScene = handler.cameraPose().inverse();
    const float fovDeg = sceneRenderer_ ? sceneRenderer_->getFieldOfView() : float(HvSceneDrawer::kFieldOfViewDeg);
    using TooN::makeVector;
    if (handler.camera().state().orthoLambda >= 1.0f) {
        const FillVolumeViewBounds b = dimensioningOrthographicBounds(fovDeg, CVD::ImageRef(w, h), handler.viewScale());
        // Maps a pixel linearly onto the bounds: with w = 800 and bounds from -2 to 2, x = 200
        // gives -2 + 0.25 * 4 = -1. Depth 0 will do because the side planes run parallel to the
        // viewing direction.
        const auto at = [&](double x, double y) {
            return makeVector(b[0] + x / w * (b[1] - b[0]), b[2] + y / h * (b[3] - b[2]), 0.0);
        };
        // The engine slot receives the planes by position: the side at x0, at y0, at x1, then at
        // y1. The perspective branch has to keep the same order.
        return {dimensioningScenePlane(toScene, at(x0, yc), makeVector(1.0, 0.0, 0.0)),
                dimensioningScenePlane(toScene, at(xc, y0), makeVector(0.0, 1.0, 0.0)),
                dimensioningScenePlane(toScene, at(x1, yc), makeVector(-1.0, 0.0, 0.0)),
                dimensioningScenePlane(toScene, at(xc, y1), makeVector(0.0, -1.0, 0.0))};
    }
    const double f = (w / 2.0) / std::tan(double(fovDeg) * M_PI / 360.0);
    const double cx = w / 2.0 - 0.5, cy = h / 2.0 - 0.5;
    // The sideways slope of the ray through a pixel, which is its offset at depth 1. For a width
    // of 800 at 90 degrees, f = 400 and cx = 399.5, so x = 599.5 gives 0.5.
    const auto u = [&](double x) { return (x - cx) / f; };
    const auto v = [&](double y) { return (y - cy) / f; };
    // Each normal is perpendicular to its anchor, so the plane passes through the camera centre.
    // For the side at x0 a camera point yields X - u * Z before scaling: with u = 0.5, the point
    // (3, 0, 4) gives 3 - 2 = 1 and lies inside.
    return {dimensioningScenePlane(toScene, makeVector(u(x0), v(yc), 1.0), makeVector(1.0, 0.0, -u(x0))),
            dimensioningScenePlane(toScene, makeVector(u(xc), v(y0), 1.0), makeVector(0.0, 1.0, -v(y0))),
            dimensioningScenePlane(toScene, makeVector(u(x1), v(yc), 1.0), makeVector(-1.0, 0.0, u(x1))),
            dimensioningScenePlane(toScene, makeVector(u(xc), v(y1), 1.0), makeVector(0.0, -1.0, v(y1)))};
}

void HvSceneViewItem::dimensioningCreatePlaneFrustumSelection(QVector2D rScreenMinPoint, QVector2D rScreenMaxPoint)
{
    guardSlot("HvSceneViewItem::dimensioningCreatePlaneFrustumSelection", [&] {
        // Without an engine object this ends silently, whereas callGeneralResources would log an
        // error.
        if (generalResources() == nullptr)
            return;
        const std::array<QVector4D, 4> planes = dimensioningSelectionPlanes(rScreenMinPoint, rScreenMaxPoint);
        callGeneralResources("dimensioningPlaneFrustumSelection", false, Q_ARG(QVector4D, planes[0]),
                             Q_ARG(QVector4D, planes[1]), Q_ARG(QVector4D, planes[2]), Q_ARG(QVector4D, planes[3]));
    });
}

void HvSceneViewItem::dimensioningSetParameters(float expectedAccuracy, float filterStrength, bool improveUserRotation)
{
    if (generalResources() == nullptr)
        return;
    callGeneralResources("dimensioningSetParameters", false, Q_ARG(float, expectedAccuracy),
                         Q_ARG(float, filterStrength), Q_ARG(bool, improveUserRotation));
}

void HvSceneViewItem::dimensioningReset()
{
    // The axis lock is lifted and the view redrawn even when there is no engine object to reset.
    viewInteractionHandler_->camera().state().lockViewAxis = false;
    if (generalResources() != nullptr)
        callGeneralResources("dimensioningReset", false);
    makeDirtyUsePrerender();
}
