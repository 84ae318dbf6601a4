// The scene view item's camera flights for the two outline tools: the fill
// volume's bird's-eye view of the floor and the flights back to the views it
// saved, and box dimensioning's flights when its floor has been found (down
// onto the floor, orthographic) and when a box has been fitted (onto the box,
// perspective). All fly like any other camera move, one step per drawn frame.

#include "ui/sceneview/HvSceneViewItem.h"

#include <algorithm>
#include <optional>

#include "core/Tlog.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/ViewFraming.h"

namespace {

constexpr int kToolFlightDurationMs = 1000;
constexpr double kBirdsEyeDefaultDistance = 5000.0;
constexpr double kBoxViewDistance = 5000.0;

TooN::Matrix<3> toolFlightDiagonal(double a, double b, double c)
{
    TooN::Matrix<3> m = TooN::Zeros;
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    return m;
}

// A quarter turn about z.
TooN::Matrix<3> toolFlightQuarterTurnAboutZ()
{
    TooN::Matrix<3> m = TooN::Zeros;
    m[0][1] = -1.0;
    m[1][0] = 1.0;
    m[2][2] = 1.0;
    return m;
}

// Extents of the points along the axes of `toAxes` (single precision, as the
// vantage points take theirs); nullopt without points.
std::optional<TooN::Vector<3, float>> floorPointExtentAlong(const std::vector<DimensioningEngine::Point>& points,
                                                            const TooN::Matrix<3>& toAxes)
{
    if (points.empty())
        return std::nullopt;
    TooN::Vector<3, float> low = TooN::makeVector(1e10f, 1e10f, 1e10f);
    TooN::Vector<3, float> high = TooN::makeVector(-1e10f, -1e10f, -1e10f);
    for (const DimensioningEngine::Point& p : points) {
        const TooN::Vector<3> rotated = toAxes * TooN::makeVector(double(p[0]), double(p[1]), double(p[2]));
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], float(rotated[i]));
            high[i] = std::max(high[i], float(rotated[i]));
        }
    }
    return high - low;
}

TooN::Vector<3> dimensioningBoxCentroid(const std::array<DimensioningEngine::Corner, 8>& corners)
{
    TooN::Vector<3> sum = TooN::Zeros;
    for (const DimensioningEngine::Corner& c : corners)
        sum += TooN::makeVector(double(c[0]), double(c[1]), double(c[2]));
    return sum / double(corners.size());
}

// A camera at `position` looking along the third column of `rotation`
// (world from camera), as the camera-from-world pose a flight takes.
TooN::SE3<double> toolFlightCameraAt(const TooN::Matrix<3>& rotation, const TooN::Vector<3>& position)
{
    return TooN::SE3<double>(TooN::SO3<double>(rotation), position).inverse();
}

enum class FillVolumeViewKind { BeforeFill, Fill };

struct FillVolumeView {
    TooN::SE3<double> pose;
    double distance = 0.0;
    float blend = 0.0f;
};

// One of the views the fill volume saved, read under its lock; none (logged)
// without a scene. Both fly with the projection the user had before the
// measurement.
std::optional<FillVolumeView> fillVolumeViewOf(const boost::weak_ptr<TarnOperator>& scene, const char* slot,
                                               FillVolumeViewKind kind)
{
    const boost::shared_ptr<TarnOperator> engine = scene.lock();
    if (!engine) {
        Tlog::line().markError() << slot << ": No scene!" << std::endl;
        return std::nullopt;
    }
    const FillVolume& volume = engine->sceneModel().mFillVolume;
    std::lock_guard<std::mutex> hold(volume.mutex());
    if (kind == FillVolumeViewKind::BeforeFill)
        return FillVolumeView{volume.savedViewPose, volume.savedViewDistance, volume.savedViewProjection};
    return FillVolumeView{volume.fillViewPose, volume.fillViewDistance, volume.savedViewProjection};
}

} // namespace

void HvSceneViewItem::setDimensioningAutoFlyToView(bool autoFly)
{
    if (dimensioningAutoFlyToView_ == autoFly)
        return;
    dimensioningAutoFlyToView_ = autoFly;
    emit dimensioningAutoFlyToViewChanged();
}

TooN::SE3<double> HvSceneViewItem::getDimensioningBirdsEyeViewPose(double& rToDistance)
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return TooN::SE3<double>();
    const DimensioningEngine& dimensioning = engine->sceneModel().mDimensioning;
    const TooN::Matrix<3> floor = dimensioning.birdsEyeViewPose().get_rotation().get_matrix();
    const DimensioningEngine::Point picked = dimensioning.pickedPointCopy();
    const std::vector<DimensioningEngine::Point> points = dimensioning.floorPointsCopy();

    // Looking down the floor's normal; a quarter turn about it when the
    // floor's points reach further along the image's height than its width.
    TooN::Matrix<3> b = floor * toolFlightDiagonal(1.0, -1.0, -1.0);
    std::optional<TooN::Vector<3, float>> extent = floorPointExtentAlong(points, b.T());
    if (extent && (*extent)[1] > (*extent)[0]) {
        b = floor * toolFlightQuarterTurnAboutZ() * toolFlightDiagonal(1.0, -1.0, -1.0);
        std::swap((*extent)[0], (*extent)[1]);
    }
    if (extent)
        rToDistance = sceneview::framingDistance(*extent, sceneview::viewOpening(viewHfovDeg_, viewSize_, size()));
    else
        Tlog::line().markError() << "HvSceneViewItem::getDimensioningBirdsEyeViewPose: no floor points; the distance "
                                 << "stays " << rToDistance << "." << std::endl;
    const TooN::SO3<double> rotation(b);  // rows made orthonormal
    const TooN::Vector<3> centre = TooN::makeVector(double(picked[0]), double(picked[1]), double(picked[2]));
    return TooN::SE3<double>(rotation, centre - rToDistance * rotation.get_matrix().T()[2]);
}

void HvSceneViewItem::flyToDimensioningFloorBirdsEyeView(bool saveOriginalPose)
{
    guardSlot("HvSceneViewItem::flyToDimensioningFloorBirdsEyeView", [&] {
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::flyToDimensioningFloorBirdsEyeView: No scene!" << std::endl;
            return;
        }
        double distance = kBirdsEyeDefaultDistance;
        const TooN::SE3<double> worldFromCamera = getDimensioningBirdsEyeViewPose(distance);
        if (saveOriginalPose) {
            FillVolume& volume = engine->sceneModel().mFillVolume;
            std::lock_guard<std::mutex> hold(volume.mutex());
            volume.savedViewPose = viewInteractionHandler_->cameraPose();
            volume.savedViewDistance = viewInteractionHandler_->viewScale();
            volume.savedViewProjection = viewInteractionHandler_->camera().state().orthoLambda;
        }
        flyToPose(worldFromCamera.inverse(), distance, 1.0f, kToolFlightDurationMs);
    });
}

void HvSceneViewItem::flyToCameraViewBeforeFillVolume()
{
    const char* slot = "HvSceneViewItem::flyToCameraViewBeforeFillVolume";
    guardSlot(slot, [&] {
        if (const std::optional<FillVolumeView> view = fillVolumeViewOf(scene_, slot, FillVolumeViewKind::BeforeFill))
            flyToPose(view->pose, view->distance, view->blend, kToolFlightDurationMs);
    });
}

void HvSceneViewItem::flyToCameraViewFillVolume()
{
    const char* slot = "HvSceneViewItem::flyToCameraViewFillVolume";
    guardSlot(slot, [&] {
        if (const std::optional<FillVolumeView> view = fillVolumeViewOf(scene_, slot, FillVolumeViewKind::Fill))
            flyToPose(view->pose, view->distance, view->blend, kToolFlightDurationMs);
    });
}

void HvSceneViewItem::onDimensioningBoxEditorInitialized()
{
    if (!dimensioningAutoFlyToView_)
        return;
    flyToDimensioningFloorBirdsEyeView(true);
    // The floor stays level in the view while the user draws the rectangle.
    if (!lockViewAxis())
        setLockViewAxis(true);
}

void HvSceneViewItem::onDimensioningBoxEditorSelectionSuccessful()
{
    if (!dimensioningAutoFlyToView_)
        return;
    guardSlot("HvSceneViewItem::onDimensioningBoxEditorSelectionSuccessful", [&] {
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::onDimensioningBoxEditorSelectionSuccessful: No scene!"
                                     << std::endl;
            return;
        }
        const TooN::Vector<3> centroid = dimensioningBoxCentroid(engine->sceneModel().mDimensioning.cornersCopy());
        // The camera keeps its orientation and looks at the box from afar.
        const TooN::Matrix<3> rotation = viewInteractionHandler_->cameraPose().inverse().get_rotation().get_matrix();
        flyToPose(toolFlightCameraAt(rotation, centroid - kBoxViewDistance * rotation.T()[2]), kBoxViewDistance, 0.0f,
                  kToolFlightDurationMs);
    });
    setLockViewAxis(false);
}
