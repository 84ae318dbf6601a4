// How the annotation model follows the engine, the scene view and the
// measurement model, completes a plane or cylinder request once the detector
// is ready, and keeps the annotation that marks the origin of a user
// coordinate system given in latitude and longitude.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include <algorithm>

#include "core/InternalError.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/SceneAnnotationModelDetail.h"
#include "ui/bridge/HvGeneralResources.h"
#include "geo/GnssData.h"
#include "ui/sceneview/HvSceneViewItem.h"

using namespace annotation_model_detail;

// Connects by signal name at run time. The text must match the signal's normalized signature
// exactly, and a model without it is passed over quietly. The unique connection keeps a repeated
// call with the same model from running the slot twice per change.
void SceneAnnotationModel::onMeasurementModelChanged()
{
    guardSlot("SceneAnnotationModel::onMeasurementModelChanged", [&] {
        if (measurementModel_.isNull())
            return;
        // Any model offering the signal will do; the measurement model is
        // not linked here.
        if (measurementModel_->metaObject()->indexOfSignal("measurementChanged()") >= 0)
            connect(measurementModel_, SIGNAL(measurementChanged()), this, SLOT(onMeasurementChanged()),
                    Qt::UniqueConnection);
    });
}

void SceneAnnotationModel::onMeasurementChanged()
{
    guardSlot("SceneAnnotationModel::onMeasurementChanged", [&] {
        // A new measurement can alter these two answers for every row, not just one, so the whole
        // range is announced while the other roles are left alone.
        emitRowChanged(0, rowCount() - 1, {IsMeasurementTargetOptionRole, IsMeasurementTargetChoiceRole});
    });
}

void SceneAnnotationModel::onSceneVIChanged()
{
    guardSlot("SceneAnnotationModel::onSceneVIChanged", [&] {
        // The cast gives null both for no item and for an item of another type, and in either case
        // nothing is connected.
        auto* item = qobject_cast<HvSceneViewItem*>(sceneVI_.data());
        if (item == nullptr)
            return;
        // Qt can recognise a duplicate here because the slot is a member function; a unique
        // connection doesn't work with a lambda.
        connect(item, &HvSceneViewItem::informQtModelThatAnnotationsChanged, this,
                &SceneAnnotationModel::signalModelUpdateFromGUIThread, Qt::UniqueConnection);
        connect(item, &HvSceneViewItem::sceneLoadingDone, this, &SceneAnnotationModel::fullRefresh,
                Qt::UniqueConnection);
    });
}

// The short path announces new values for rows the views already know. It can't tell them of added
// or removed rows, so a sender that changed the number of annotations must pass true.
void SceneAnnotationModel::signalModelUpdateFromGUIThread(bool fullReset)
{
    if (fullReset) {
        fullRefresh();
        return;
    }
    emitRowChanged(0, rowCount() - 1, {IsVisibleRole, IsOccludedRole, TypeRole});
}

// Replays a parked addNewAnnotation call with the arguments saved in the pending members. The
// detector connection is dropped before the replay, so a later signal from the same detector
// doesn't run it a second time, and a replay that parks again starts from a clean state.
void SceneAnnotationModel::primitiveDetectionPrepared()
{
    if (sceneVI_.isNull()) {
        // The request stays parked for a view that comes back.
        GS_WRITE_ERROR_REPORT("SceneAnnotationModel::primitiveDetectionPrepared: no scene view", 620);
        return;
    }
    if (!parkedOn_.isNull())
        disconnect(parkedOn_, SIGNAL(primitiveDetectionPrepared()), this, SLOT(primitiveDetectionPrepared()));
    parkedOn_.clear();
    // The signal can arrive with nothing waiting, and then only the connection is cleaned up.
    if (!primitiveRequestPending_)
        return;
    // Cleared first: a detector still not ready parks the request again.
    primitiveRequestPending_ = false;
    addNewAnnotation(QString(), pendingPosition_, pendingQuincePosition_, pendingQuinceIndex_, pendingClassIndex_,
                     pendingType_);
}

// Returns the row of the origin annotation, or -1 when there is no view or an exception was
// thrown. An origin that exists is moved and keeps its caption and class; the caption argument is
// used only when one is created.
int SceneAnnotationModel::updateCoordinateOriginAnnotation(QString caption, QVector3D position, int quinceIndex,
                                                           double latitude, double longitude, double height,
                                                           int epsgCode)
{
    if (sceneVI_.isNull()) {
        GS_WRITE_ERROR_REPORT("SceneAnnotationModel::updateCoordinateOriginAnnotation: no scene view", 621);
        return -1;
    }
    try {
        const boost::shared_ptr<TarnOperator> engine =
            lockEngineOrThrow("SceneAnnotationModel::updateCoordinateOriginAnnotation");
        // Looked up before the write access to the list is taken. An index outside the key frames
        // doesn't stop the update; the origin then stores the all-zero identity.
        const AnnotationIdentifier keyFrame = keyFrameUid(*engine, quinceIndex);
        int row = -1;
        bool created = false;
        {
            AnnotationsWrite set(annotationsOf(*engine));
            // The origin is the annotation of the coordinate kind, whatever
            // its caption: a user's annotation that happens to carry the
            // same caption is not the origin.
            const auto found = std::find_if(set->annotations.begin(), set->annotations.end(), [](const auto& a) {
                // A slot in the list can be empty, so the pointer is tested before its kind is
                // read.
                return a && a->kind() == SceneAnnotation::CoordLatLong;
            });
            std::shared_ptr<SceneAnnotation> origin;
            if (found != set->annotations.end()) {
                origin = *found;
                row = static_cast<int>(found - set->annotations.begin());
                origin->setPosition(toAnnotationPosition(position));
            } else {
                origin = std::make_shared<SceneAnnotationCoord>(toAnnotationPosition(position));
                AnnotationClassFieldsModel* classModel = classFields();
                if (classModel != nullptr) {
                    // This moves the selection of the class model itself to the first class, and
                    // it is still there after the call.
                    classModel->setSelectedClassIndex(0);
                    classModel->applySelectedClass(origin.get());
                } else {
                    origin->applyDefaultClass();
                }
                origin->setCaption(caption.toStdWString());
                created = true;
            }
            // From here on new and existing origins are treated alike, so coordinates, camera view
            // and key frame always belong to the same call.
            origin->setLatLong(latitude, longitude, height, epsgCode);
            origin->cameraPose = viewCameraPose();
            origin->cameraPoseDistance = viewCameraScale();
            origin->quinceUid = keyFrame;
            if (created) {
                // Added only once every value is set, so the list and the journal both receive a
                // complete annotation. The new row is the last one: with three annotations before,
                // the size becomes 4 and the row 3.
                set->annotations.push_back(origin);
                row = static_cast<int>(set->annotations.size()) - 1;
                if (SaveState* journal = saveStateRef())
                    journal->pushNewAnnotation(origin);
            }
            markUnsaved(*engine);
        }
        // Runs after the write access has ended. The inserted row is announced first, because the
        // signals after it name a row or a count that the views must already know. An update of an
        // existing origin skips this and sends just the change below.
        if (created) {
            announceInsertedRow(row);
            emit newAnnotationPlaced(row, QPointF(0, 0), quinceIndex, AnnotationType::CoordLatLong);
            emit numberOfAnnotationsChanged();
        }
        emitRowChanged(row, row);
        redrawView(Qt::AutoConnection);
        return row;
    } catch (...) {
        return -1;
    }
}

