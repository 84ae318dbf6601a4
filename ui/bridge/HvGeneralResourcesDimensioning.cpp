// The box-dimensioning slots of the engine-thread resources: the floor pick,
// the box selection, the parameters and the reset.

#include "ui/bridge/HvGeneralResources.h"

#include <mutex>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "measure/dimensioning/BoxDimensioning.h"
#include "scene/Scene.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

// The four components keep their order: x, y, z, then w.
dimensioning::SelectionPlane toPlane(const QVector4D& plane)
{
    return TooN::makeVector(plane.x(), plane.y(), plane.z(), plane.w());
}

// The base pyramid level the floor fit samples key frames at.
constexpr int kDimensioningBaseLevel = 3;

} // namespace

void HvGeneralResources::pickFloorPlane(std::vector<Vector3f> rPoints, Vector3f pickedPoint)
{
    // The locked pointer keeps the scene alive until the slot returns, even if it is replaced
    // meanwhile.
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    // The picks raise an error without a scene, whereas the parameter and reset slots below only
    // log and return.
    if (!op)
        GS_RAISE_INTERNAL_ERROR("Floor pick without a scene", 3310);
    std::vector<TooN::Vector<3, float>> patch;
    patch.reserve(rPoints.size());
    for (const Vector3f& p : rPoints)
        patch.push_back(TooN::makeVector(p.x(), p.y(), p.z()));
    SceneBusyHold busy(op->busyState(), false);
    DimensioningEngine& engine = op->sceneModel().mDimensioning;
    const int code = dimensioning::pickFloorPlane(engine, patch, op->sceneModel().mQuinces, op->cameraHelperCache,
                                                  TooN::makeVector(pickedPoint.x(), pickedPoint.y(), pickedPoint.z()));
    Tlog::line() << "Dimensioning floor pick: " << code << std::endl;
    // The outcome signal follows the engine's floor state, not the returned code, which is only
    // logged. dimensioningBoxEditorChanged follows in both cases.
    if (engine.isFloorValid())
        emit dimensioningBoxEditorInitialized();
    else
        emit dimensioningBoxEditorFailedToInitialize();
    emit dimensioningBoxEditorChanged();
}

void HvGeneralResources::dimensioningPlaneFrustumSelection(QVector4D planeA, QVector4D planeB, QVector4D planeC,
                                                           QVector4D planeD)
{
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    if (!op)
        GS_RAISE_INTERNAL_ERROR("Box selection without a scene", 3340);
    SceneBusyHold busy(op->busyState(), false);
    DimensioningEngine& engine = op->sceneModel().mDimensioning;
    // A box is fitted only on a valid floor. An ignored selection emits no signal at all, neither
    // successful nor failed, so a caller must not wait for one.
    if (!engine.isFloorValid()) {
        Tlog::line() << "Dimensioning: box selection before a usable floor ignored" << std::endl;
        return;
    }
    const int result = dimensioning::planeFrustumSelection(
        engine, {toPlane(planeA), toPlane(planeB), toPlane(planeC), toPlane(planeD)});
    // Sent before the outcome and also when the fit failed; kBoxFitted is the only result that
    // counts as success.
    emit dimensioningBoxEditorChanged();
    if (result == dimensioning::kBoxFitted)
        emit dimensioningBoxEditorSelectionSuccessful();
    else
        emit dimensioningBoxEditorSelectionFailed();
}

void HvGeneralResources::dimensioningSetParameters(float expectedAccuracy, float filterStrength,
                                                   bool improveUserRotation)
{
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    if (!op) {
        Tlog::line().markError() << "Dimensioning parameters without a scene ignored" << std::endl;
        return;
    }
    // Emits no change signal, unlike the picks and the reset. The pyramid level is fixed here and
    // cannot be set by the caller.
    op->sceneModel().mDimensioning.setParameters(expectedAccuracy, filterStrength, improveUserRotation,
                                                 kDimensioningBaseLevel);
}

void HvGeneralResources::dimensioningReset()
{
    const boost::shared_ptr<TarnOperator> op = getOperatorForScene(QString()).lock();
    if (!op) {
        Tlog::line().markError() << "Dimensioning reset without a scene ignored" << std::endl;
        return;
    }
    DimensioningEngine& engine = op->sceneModel().mDimensioning;
    {
        // The block releases the mutex before the signal below. std::mutex is not recursive, so a
        // directly connected listener that locks the engine again would otherwise block itself.
        std::lock_guard<std::mutex> hold(engine.mutex());
        engine.reset();
    }
    emit dimensioningBoxEditorChanged();
}
