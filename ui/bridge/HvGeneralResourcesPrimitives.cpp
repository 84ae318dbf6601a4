// Plane and cylinder annotations detected at a picked point.

#include "ui/bridge/HvGeneralResources.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "scene/Scene.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/bridge/SceneBusyHold.h"
#include "scene/measure/ScenePrimitive.h"

namespace {

// The tolerance of detections the user starts (the dominant-plane search
// keeps the one preparation leaves).
constexpr float kInteractiveTolerance = 0.75f;

void removeAnnotation(AnnotationList& list, const std::shared_ptr<ScenePrimitiveBase>& annotation)
{
    // Shared pointers compare by the object they point to, so this takes out that very annotation
    // and not one with equal values. If it is not in the list, nothing changes.
    list.erase(std::remove(list.begin(), list.end(), annotation), list.end());
}

// Runs the detection into the new annotation; false when nothing was found.
bool detectInto(PrimitiveDetection::PrimitiveDetector& detector, ScenePrimitiveBase& annotation,
                const TooN::Vector<3, double>& picked, const TooN::SE3<double>& cameraPose)
{
    PrimitiveDetectionResult mesh;
    float sizeValue = 0.0f;
    if (auto* plane = dynamic_cast<ScenePrimitivePlane*>(&annotation)) {
        // The view direction is the camera's z axis: the third row of the
        // scene-to-camera rotation.
        const TooN::Vector<3, double> viewDirection = cameraPose.get_rotation().get_matrix()[2];
        detector.detectPlane(plane->plane, mesh, sizeValue, picked, viewDirection);
        if (!plane->plane.valid)
            return false;
    } else {
        // The reference cast throws std::bad_cast for an annotation that is neither plane nor
        // cylinder. detectPrimitive then takes the annotation out of the list again.
        auto& cylinder = dynamic_cast<ScenePrimitiveCylinder&>(annotation);
        detector.detectCylinder(cylinder.cylinder, mesh, sizeValue, picked);
        if (!cylinder.cylinder.valid)
            return false;
        // The length is computed only once the cylinder is known to be valid.
        cylinder.computeLength();
    }
    annotation.setMesh(std::move(mesh));
    return true;
}

} // namespace

// The detector is made on first use and then kept by the operator, so later calls reuse its
// prepared data. The returned reference is good only while the operator keeps that detector.
PrimitiveDetection::PrimitiveDetector& HvGeneralResources::preparedPrimitiveDetector(TarnOperator& op,
                                                                                     bool neighbourLists)
{
    if (!op.primitiveDetector)
        op.primitiveDetector = engine::makePrimitiveDetector();
    auto* detector = dynamic_cast<PrimitiveDetection::PrimitiveDetector*>(
        std::static_pointer_cast<engine::PrimitiveDetector>(op.primitiveDetector).get());
    // The dynamic cast gives null when the operator holds another kind of detector. That becomes
    // an internal error here, ahead of the first use of the pointer.
    if (detector == nullptr)
        GS_RAISE_INTERNAL_ERROR("The engine holds no plane and cylinder detector", __LINE__);
    // Neighbour lists count only when asked for. A detector prepared without them is prepared
    // again on a call with true, whereas one that has them also serves a call with false.
    if (!detector->prepared() || !detector->keyFrameDataReady() ||
        (neighbourLists && !detector->neighbourListsReady())) {
        detector->prepare(op, true, neighbourLists);
        PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(kInteractiveTolerance);
    }
    return *detector;
}

void HvGeneralResources::preparePrimitiveDetectionInBackend(bool prepareKfNeighborhood)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::preparePrimitiveDetectionInBackend");
    makeContextCurrent();
    SceneBusyHold busy(op->busyState(), false);
    preparedPrimitiveDetector(*op, prepareKfNeighborhood);
    // Set again because the call above leaves the tolerance alone when the detector was already
    // prepared.
    PrimitiveDetection::PrimitiveDetector::setDetectionTolerance(kInteractiveTolerance);
    emit primitiveDetectionPrepared();
}

void HvGeneralResources::detectPrimitive(PrimitiveDetection::PrimitiveType type, Vector3f pos,
                                         TooN::SE3<double> cameraPose, float cameraDistance)
{
    (void)cameraDistance;   // kept with the annotation once annotations carry their view
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::detectPrimitive");
    makeContextCurrent();
    SceneBusyHold busy(op->busyState(), false);
    Scene& scene = op->sceneModel();
    // Held until the method returns, through preparation and detection, so that adding the
    // annotation, filling it and possibly removing it happen under one write access.
    GuardedValue<SceneAnnotationSet>::WriteAccess annotations(scene.mShared.annotations);
    if (type != PrimitiveDetection::Plane && type != PrimitiveDetection::Cylinder)
        return;
    const TooN::Vector<3, double> picked = TooN::makeVector<double>(pos.x(), pos.y(), pos.z());
    // A detection before the tools were opened prepares as they would.
    PrimitiveDetection::PrimitiveDetector& detector = preparedPrimitiveDetector(*op, true);
    // The annotation enters the list before anything is detected. Each way to fail, an exception
    // or an empty result, must therefore take it out again, or an annotation without a mesh would
    // remain.
    const std::shared_ptr<ScenePrimitiveBase> annotation =
        createScenePrimitiveAnnotation(annotations->annotations, type, picked);
    bool found = false;
    try {
        found = detectInto(detector, *annotation, picked, cameraPose);
    } catch (...) {
        removeAnnotation(annotations->annotations, annotation);
        // Rethrows the original exception, so the caller still learns of the failure after the
        // list is restored.
        throw;
    }
    if (!found)
        removeAnnotation(annotations->annotations, annotation);
    // Waits until the GL commands issued so far are complete. The write access and the busy hold
    // are released only after this, when their destructors run.
    glFinish();
}
