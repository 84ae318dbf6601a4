// The scene view item's camera flights: every move to a viewpoint (home, a
// key frame, a photo, a picked point, a vantage point) runs as one eased
// flight, stepped once per rendered frame; user input is blocked by the page
// while it runs.

#include "ui/sceneview/HvSceneViewItem.h"

#include <QWheelEvent>

#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The six numbers are a pose logarithm, translation part first and rotation part last, as TooN
// orders them. With a zero rotation the first half is the plain translation: (1, 2, 3) gives a
// pose moved by (1, 2, 3). With any other rotation exp mixes the two halves, so the first half
// must not be read or set as a camera position.
TooN::SE3<double> poseFromHalves(const QVector3D& translation, const QVector3D& rotation)
{
    return TooN::SE3<double>::exp(TooN::makeVector(double(translation.x()), double(translation.y()),
                                                   double(translation.z()), double(rotation.x()),
                                                   double(rotation.y()), double(rotation.z())));
}

// Flight targets travel as single-precision halves of the pose logarithm on
// every path, so that a pose from QML and one from C++ land alike.
std::pair<QVector3D, QVector3D> halvesOfPose(const TooN::Vector<6>& ln)
{
    return {QVector3D(float(ln[0]), float(ln[1]), float(ln[2])), QVector3D(float(ln[3]), float(ln[4]), float(ln[5]))};
}

// The logarithm of a similarity has a seventh element, the log of its scale. Slicing off the first
// six leaves it behind, so the flight gets a rigid target and the distance has to be passed
// separately.
std::pair<QVector3D, QVector3D> halvesOfPose(const TooN::SIM3<double>& pose)
{
    const TooN::Vector<7> ln = pose.ln();
    return halvesOfPose(TooN::Vector<6>(ln.slice<0, 6>()));
}

// A template because the type that Tlog::verboseLine returns is not named here. The half (1, 2, 3)
// is written as [1, 2, 3].
template <typename Line>
void writeHalf(Line& line, const QVector3D& half)
{
    line << "[" << half.x() << ", " << half.y() << ", " << half.z() << "]";
}

} // namespace

void HvSceneViewItem::setUpFlightsAndRequests()
{
    // The values the engine requests carry through queued calls.
    qRegisterMetaType<SceneExportOptionsRaw>("SceneExportOptionsRaw");
    // Both types are arguments of the queued calls "saveScene" and "saveSceneAs", which are made
    // by name. Qt can copy an argument into a queued event only if its type name is registered,
    // and otherwise the call is not made.
    qRegisterMetaType<OutputTransformCode>("OutputTransformCode");
    qRegisterMetaType<TarnSerializationFormat>("TarnSerializationFormat");
    ViewInteractionHandler* handler = viewInteractionHandler_.get();
    // The slot has two overloads, so the three-argument one has to be picked explicitly. It is the
    // one that takes the duration from the handler, including 0 for a jump.
    connect(handler, &ViewInteractionHandler::needFlyTo, this,
            qOverload<TooN::SE3<double>, double, int>(&HvSceneViewItem::flyToPoseAndCoi));
    connect(handler, &ViewInteractionHandler::debugUIRequested, this, &HvSceneViewItem::debugUIRequested);
    // A flight advances once per rendered frame: step, redraw, render, step.
    connect(this, &HvSceneViewItem::renderingFinished, this, [this] {
        // Frames are also rendered without a flight, and those must not advance anything. The last
        // step leaves stepping() false, which ends the cycle at this test.
        if (flight_.stepping())
            flyStep();
    });
}

// Announces real changes only, so setting the same value twice gives one signal.
void HvSceneViewItem::setCameraFlightInProgress(bool inProgress)
{
    if (cameraFlightInProgress_ == inProgress)
        return;
    cameraFlightInProgress_ = inProgress;
    emit cameraFlightInProgressChanged();
}

void HvSceneViewItem::noteSceneIsMoved(bool moved)
{
    if (moved == sceneIsMoved_)
        return;
    sceneIsMoved_ = moved;
    emit sceneIsMovedChanged();
}

// The other two overloads end here with their defaults filled in. A request made while a flight is
// running is dropped, not queued and not merged. The return inside the lambda leaves just the
// guarded part.
void HvSceneViewItem::fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez,
                          double cameraPoseDistance, float orthoLambda, int desiredFlightDurationMs)
{
    guardSlot("HvSceneViewItem::fly", [&] {
        if (flight_.active() || flight_.stepping())
            return;
        {
            // The braces end the life of the log line before startFlight runs, because the first
            // step is taken in that same call and may write a log line of its own.
            auto line = Tlog::verboseLine();
            line << "Camera flight started (";
            writeHalf(line, cameraPoseTranslation);
            writeHalf(line, cameraPoseRotationRodriguez);
            line << ", " << cameraPoseDistance << std::endl;
        }
        startFlight(poseFromHalves(cameraPoseTranslation, cameraPoseRotationRodriguez), cameraPoseDistance,
                    orthoLambda, desiredFlightDurationMs);
    });
}

void HvSceneViewItem::fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez,
                          double cameraPoseDistance, float orthoLambda)
{
    fly(cameraPoseTranslation, cameraPoseRotationRodriguez, cameraPoseDistance, orthoLambda, 1000);
}

void HvSceneViewItem::fly(QVector3D cameraPoseTranslation, QVector3D cameraPoseRotationRodriguez,
                          double cameraPoseDistance)
{
    // Passing the current blend as the target keeps the projection as it is: a perspective view
    // stays perspective through the flight, an orthographic one stays orthographic.
    fly(cameraPoseTranslation, cameraPoseRotationRodriguez, cameraPoseDistance,
        viewInteractionHandler_->camera().state().orthoLambda, 1000);
}

// Takes the start of the flight from the handler as it stands now (pose, view scale and projection
// blend) and runs the first step at once instead of waiting for a frame.
void HvSceneViewItem::startFlight(const TooN::SE3<double>& target, double distance, float orthoLambda,
                                  int durationMs)
{
    const ViewInteractionHandler& handler = *viewInteractionHandler_;
    flight_.begin(handler.cameraPose(), handler.viewScale(), handler.camera().state().orthoLambda, target, distance,
                  orthoLambda, durationMs);
    // Must come before flyStep. If that first step already ends the flight, flyStep sets the
    // property back to false; in the reverse order it would stay true with nothing running.
    setCameraFlightInProgress(true);
    makeDirty();
    flyStep();
}

// Advances the flight, copies its pose, distance and blend into the view, and asks for a redraw.
// The renderingFinished signal of that redraw calls it again, so the flight keeps pace with the
// frames and needs no timer.
void HvSceneViewItem::flyStep()
{
    guardSlot("HvSceneViewItem::flyStep", [&] {
        flight_.advance();
        viewInteractionHandler_->setCameraPoseAndDistance(flight_.currentPose(), flight_.currentDistance());
        // A reference into the camera's state: the assignment below changes the projection the
        // next frame is drawn with.
        float& lambda = viewInteractionHandler_->camera().state().orthoLambda;
        // Orthographic means a blend of exactly 1. A flight from 0 to 1 by way of 0.5 therefore
        // signals once, on reaching 1, and a flight from 1 to 0 signals on the first step that
        // leaves 1.
        const bool wasOrthographic = lambda == 1.0f;
        lambda = flight_.currentBlend();
        if (wasOrthographic != (lambda == 1.0f))
            emit orthographicViewChanged();
        // After the last step stepping() is false, so the scene counts as moved only if the user
        // is interacting at that moment.
        noteSceneIsMoved(viewInteractionHandler_->isInteracting() || flight_.stepping());
        emit sceneCenterOfInterestChanged();
        if (flight_.stepping()) {
            makeDirty();
            return;
        }
        Tlog::verboseLine() << "Camera flight ended." << std::endl;
        makeDirtyForceRerender();
        // The end is announced while cameraFlightInProgress_ is still true; the property follows
        // in the next line. A slot connected directly to this signal still reads a flight in
        // progress.
        emit cameraFlightEnded();
        setCameraFlightInProgress(false);
    });
}

// Goes through fly and not straight to startFlight, so that a pose from C++ is rounded to single
// precision like one from QML and meets the same test for a running flight.
void HvSceneViewItem::flyToPose(const TooN::SE3<double>& pose, double distance, float orthoLambda, int durationMs)
{
    const auto [translation, rotation] = halvesOfPose(pose.ln());
    fly(translation, rotation, distance, orthoLambda, durationMs);
}

void HvSceneViewItem::flyToPoseAndCoi(TooN::SE3<double> pose, double cameraPoseDistanceToCoi,
                                      int desiredFlightDurationMs)
{
    // A duration of 0 is a jump: the pose is set at once and a full redraw requested. No flight
    // begins, so no flight signal is sent, and the projection blend is left alone.
    if (desiredFlightDurationMs == 0) {
        viewInteractionHandler_->setCameraPoseAndDistance(pose, cameraPoseDistanceToCoi);
        makeDirtyForceRerender();
        return;
    }
    flyToPose(pose, cameraPoseDistanceToCoi, viewInteractionHandler_->camera().state().orthoLambda,
              desiredFlightDurationMs);
}

void HvSceneViewItem::flyToPoseAndCoi(TooN::SE3<double> pose, double cameraPoseDistanceToCoi)
{
    flyToPoseAndCoi(pose, cameraPoseDistanceToCoi, 1000);
}

void HvSceneViewItem::flyHome()
{
    const VirtualSphereCameraView& camera = viewInteractionHandler_->camera();
    flyToPoseAndCoi(camera.homeCameraPose(), camera.parameters().homeDistance);
}

void HvSceneViewItem::flyToSimilarity(const TooN::SIM3<double>& pose, double distance)
{
    const auto [translation, rotation] = halvesOfPose(pose);
    fly(translation, rotation, distance);
}

void HvSceneViewItem::flyToKeyFrame(int index)
{
    guardSlot("HvSceneViewItem::flyToKeyFrame", [&] {
        if (api_ == nullptr)
            return;
        // The item holds the engine weakly. The locked pointer keeps it, and the key frames read
        // through it, alive until the lambda returns.
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::flyToKeyFrame: No scene!" << std::endl;
            return;
        }
        const std::vector<Quince*>& keyFrames = engine->sceneModel().mQuinces;
        // The index may come from the page. With 5 key frames 0 to 4 pass, while -1 and 5 are
        // logged and ignored.
        if (index < 0 || index >= static_cast<int>(keyFrames.size())) {
            Tlog::line().markError() << "HvSceneViewItem::flyToKeyFrame: no key frame " << index << " of "
                                     << keyFrames.size() << "." << std::endl;
            return;
        }
        // A key frame supplies a pose but no distance here, so the current view scale is kept as
        // the target distance.
        flyToSimilarity(keyFrames[std::size_t(index)]->mPose, viewInteractionHandler_->viewScale());
    });
}

void HvSceneViewItem::flyToHiResShot(int index)
{
    guardSlot("HvSceneViewItem::flyToHiResShot", [&] {
        if (api_ == nullptr)
            return;
        const boost::shared_ptr<TarnOperator> engine = scene_.lock();
        if (!engine) {
            Tlog::line().markError() << "HvSceneViewItem::flyToHiResShot: No scene!" << std::endl;
            return;
        }
        TooN::SIM3<double> pose;
        double focusDistance = 0.0;
        {
            // Pose and distance are copied out so that the read access ends with this block,
            // before the flight starts and emits its signals.
            GuardedValue<SceneHiResShotSet>::ReadAccess shots(engine->sceneModel().mShared.hiResShots);
            if (index < 0 || index >= static_cast<int>(shots->shots.size())) {
                Tlog::line().markError() << "HvSceneViewItem::flyToHiResShot: no shot " << index << " of "
                                         << shots->shots.size() << "." << std::endl;
                return;
            }
            const HiResShot& shot = shots->shots[std::size_t(index)];
            pose = shot.pose;
            focusDistance = shot.focusDistance;
        }
        flyToSimilarity(pose, focusDistance);
    });
}

void HvSceneViewItem::simWheel()
{
    // A nudge in and back out: the page redraws the scene's depth under its
    // overlays after a flight.
    for (const int delta : {-12, 12}) {
        // Qt counts wheel angles in eighths of a degree and a usual notch is 120, so 12 is a tenth
        // of a notch. The event is handed straight to the handler, not posted, so it can live on
        // the stack.
        QWheelEvent wheel(QPointF(0, 0), QPointF(0, 0), QPoint(0, 0), QPoint(0, delta), Qt::MiddleButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        viewInteractionHandler_->wheelEvent(&wheel);
    }
}

bool HvSceneViewItem::isOrthographicView() const
{
    return viewInteractionHandler_->camera().state().orthoLambda == 1.0f;
}

bool HvSceneViewItem::lockViewAxis() const
{
    return viewInteractionHandler_->camera().state().lockViewAxis;
}

void HvSceneViewItem::setLockViewAxis(bool lock)
{
    // A reference into the camera's state, so the assignment below is already the change; the
    // signal follows once the new value can be read.
    bool& stored = viewInteractionHandler_->camera().state().lockViewAxis;
    if (stored == lock)
        return;
    stored = lock;
    guardSlot("HvSceneViewItem::setLockViewAxis", [&] { emit lockViewAxisChanged(); });
}
