// Rows added to and removed from the scan's annotation list: points and
// photos placed at a clicked position, planes and cylinders fitted by the
// engine thread, annotations that got their class after a photo started
// them, deletions, the hit tests that mark measurement targets, and the
// replay of the journal's annotation records.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "measure/primitives/PrimitiveDetector.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "shell/FileTypes.h"
#include "shell/InvokeAndWait.h"
#include "scene/annotations/AnnotationQueries.h"
#include "ui/annotations/models/AnnotationClassFieldsModel.h"
#include "ui/annotations/models/PhotoThumbnail.h"
#include "ui/annotations/models/SceneAnnotationModelDetail.h"
#include "ui/bridge/HvGeneralResources.h"
#include "scene/measure/MeasurementTargets.h"
#include "scene/measure/ScenePrimitive.h"

using namespace annotation_model_detail;

namespace {

// The roles that depend on a row's position in the list.
const QVector<int> kRowDependentRoles = {
    SceneAnnotationModel::MainPhotoUrl,   SceneAnnotationModel::MainPhotoUrlThumbnail,
    SceneAnnotationModel::PhotoSourceCameraRole, SceneAnnotationModel::ModelIndexRole,
    SceneAnnotationModel::HasLatLongContentRole, SceneAnnotationModel::LatLongRole};

// True only for a detector of the concrete type that reports all three stages done: prepared, key
// frame data, neighbour lists. With any of them missing, addNewAnnotation parks the request
// instead of asking for a detection.
bool primitiveDetectorIsPrepared(TarnOperator& engine)
{
    // An engine that has no detector yet counts as not prepared, so the first plane or cylinder
    // request ends up parked.
    if (!engine.primitiveDetector)
        return false;
    // The cast to the engine's interface comes first so that dynamic_cast can then ask for the
    // concrete class. The raw pointer outlives the temporary shared pointer because the engine's
    // own member still holds the detector.
    const auto* detector = dynamic_cast<const PrimitiveDetection::PrimitiveDetector*>(
        std::static_pointer_cast<engine::PrimitiveDetector>(engine.primitiveDetector).get());
    return detector != nullptr && detector->prepared() && detector->keyFrameDataReady() &&
           detector->neighbourListsReady();
}

// Every end of every measurement (the one being placed included) that is
// attached to the primitive loses its target. Ends name a primitive by its
// kind and its number, which stays with the primitive when earlier rows go,
// so ends on other primitives keep their targets as they are.
void detachMeasurementsFrom(SceneMeasurementSet& measurements, const SceneAnnotation& annotation)
{
    // Points, photos and other kinds that are not primitives leave here, so deleting one of them
    // changes no measurement in this function.
    const auto* primitive = dynamic_cast<const ScenePrimitiveBase*>(&annotation);
    if (primitive == nullptr)
        return;
    // Beyond the check above, a primitive that is not a plane is taken as a cylinder. A further
    // primitive kind would need its own case here, or its number would be compared with those of
    // cylinders.
    const int kind = annotation.kind() == SceneAnnotation::Plane ? MeasurementTargetType::PLANE
                                                                   : MeasurementTargetType::CYLINDER;
    // Kind and number must both match. When plane 3 is deleted, an end on (PLANE, 3) is cleared,
    // while ends on (CYLINDER, 3) or (PLANE, 4) stay. Both ends are tested separately, since
    // either may sit on the primitive.
    const auto detach = [&](SceneMeasurementPointToPoint& m) {
        for (int end = 0; end < 2; ++end) {
            const MeasurementPrimitiveReference& target = m.primitives[std::size_t(end)];
            if (target.kind == kind && target.id == primitive->id)
                m.clearTarget(end);
        }
    };
    for (const auto& m : measurements.measurements)
        if (m)
            detach(*m);
    // The measurement still being placed is kept outside the list, so it needs its own call;
    // otherwise it could go on naming a primitive that is gone.
    detach(measurements.inProgress);
}

} // namespace

// Points are built and appended right here, while planes and cylinders go through
// addPrimitiveAnnotation. The caption argument is unnamed and has no effect. A result of -1 does
// not always mean failure: a primitive request parked until the detector is ready gives the same
// answer.
int SceneAnnotationModel::addNewAnnotation(QString, QVector3D position, QPointF quincePosition, int quinceIndex,
                                           int classIndex, AnnotationType::AnnotationTypeEnum type)
{
    // Every failure answers -1 and leaves the list and the views untouched.
    try {
        AnnotationClassFieldsModel* classModel = classFields();
        // The selection must be made before the point branch, where applySelectedClass takes the
        // class from the editor's current selection and not from classIndex.
        if (classModel != nullptr)
            classModel->setSelectedClassIndex(classIndex);
        if (sceneVI_.isNull()) {
            GS_WRITE_ERROR_REPORT("SceneAnnotationModel::addNewAnnotation: no scene view", 610);
            return -1;
        }
        // Holding the strong pointer for the whole call keeps the engine alive while the code
        // below works on references into it.
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::addNewAnnotation");
        Tlog::verboseLine() << "Annotation: Add new annotation ([" << position.x() << ", " << position.y() << ", "
                            << position.z() << "]), KF " << quinceIndex << std::endl;
        const AnnotationIdentifier keyFrame = keyFrameUid(*engine, quinceIndex);
        int row = -1;
        if (type == AnnotationType::Point) {
            recordUsage(QStringLiteral("Add_Annotation"), QStringLiteral("Point_") + QString::number(classIndex));
            {
                // The write access lasts just for this block. Marking the scan unsaved and
                // announcing the row come after it, because views that hear of a new row read the
                // model back, and those reads take the same lock.
                AnnotationsWrite set(annotationsOf(*engine));
                auto annotation = std::make_shared<SceneAnnotation>(toAnnotationPosition(position));
                annotation->quinceUid = keyFrame;
                // Without the class editor (not handed over yet) the
                // built-in point class still gives a caption field.
                if (classModel != nullptr)
                    classModel->applySelectedClass(annotation.get());
                else
                    annotation->applyDefaultClass();
                set->annotations.push_back(annotation);
                // The new entry is the last one: with four annotations before, the size is now 5
                // and the row is 4.
                row = static_cast<int>(set->annotations.size()) - 1;
                // Recorded while the list is still locked, so that no other writer can slip a
                // change between the append and its journal record. Without a journal the
                // annotation is still added.
                if (SaveState* journal = saveStateRef())
                    journal->pushNewAnnotation(annotation);
            }
            markUnsaved(*engine);
            announceInsertedRow(row);
        } else if (type == AnnotationType::Plane || type == AnnotationType::Cylinder) {
            recordUsage(QStringLiteral("Add_Annotation"),
                        (type == AnnotationType::Plane ? QStringLiteral("Plane") : QStringLiteral("Cylinder")) +
                            QString::number(classIndex));
            // The usage event above has been recorded by now, even if the request is just parked.
            // Nothing is inserted or signalled on this path; the work resumes through the
            // primitiveDetectionPrepared slot.
            if (!primitiveDetectorIsPrepared(*engine)) {
                parkPrimitiveRequest(position, quincePosition, quinceIndex, classIndex, type);
                return -1;
            }
            row = addPrimitiveAnnotation(*engine, position, classIndex, type);
        } else {
            GS_WRITE_ERROR_REPORT("SceneAnnotationModel::addNewAnnotation: not a point, plane or cylinder", 611);
            return -1;
        }
        // Reached for points and for detections that ran. After a detection that added nothing,
        // row is -1 and is passed on as such.
        finishAddition(row, quincePosition, quinceIndex, type);
        return row;
    } catch (...) {
        return -1;
    }
}

// Has the engine thread do the detection and finds the result by comparing the list's size before
// and after. Returns the new row, or -1 when the list did not change in size. The class index is
// unnamed and unused here.
int SceneAnnotationModel::addPrimitiveAnnotation(TarnOperator& engine, const QVector3D& position, int,
                                                 AnnotationType::AnnotationTypeEnum type)
{
    HvGeneralResources* engineThread = resources();
    if (engineThread == nullptr)
        GS_RAISE_INTERNAL_ERROR("SceneAnnotationModel: no engine resources to detect a primitive", 612);
    // Declared outside the block because it is compared after the wait, when the lock has been
    // given up and taken again.
    std::size_t before = 0;
    {
        AnnotationsWrite set(annotationsOf(engine));
        before = set->annotations.size();
    }
    // No lock is held here: the engine thread appends the primitive under
    // its own write access while this thread waits.
    const auto kind = type == AnnotationType::Plane ? PrimitiveDetection::Plane : PrimitiveDetection::Cylinder;
    const Vector3f at(position.x(), position.y(), position.z());
    // Pose and scale are read from the view on the calling thread, before the wait, so the engine
    // thread works with values that belong to the moment of the request.
    const TooN::SE3<double> pose = viewCameraPose();
    const float scale = viewCameraScale();
    // The lambda captures locals by reference, which is valid because this call blocks until the
    // lambda has run. Turning it into a queued call would require capturing by value.
    if (!invokeAndWait(engineThread, [&] { engineThread->detectPrimitive(kind, at, pose, scale); }))
        GS_RAISE_INTERNAL_ERROR("SceneAnnotationModel: the primitive detection could not be asked", 613);
    int row = -1;
    {
        AnnotationsWrite set(annotationsOf(engine));
        // The primitive is expected at the end of the list: a size of 7 before and 8 after gives
        // row 7. This relies on the detection appending its result, not inserting it elsewhere.
        if (set->annotations.size() != before) {
            row = static_cast<int>(set->annotations.size()) - 1;
            if (SaveState* journal = saveStateRef())
                journal->pushNewAnnotation(set->annotations.back());
        }
    }
    // Both calls run after the lock is released, and are left out when nothing was found, so a
    // detection without result does not mark the scan as unsaved here.
    if (row >= 0) {
        markUnsaved(engine);
        announceInsertedRow(row);
    }
    return row;
}

// Stores the arguments of a plane or cylinder request in the pending members and asks the engine
// thread to prepare its detector. Returns at once, without waiting for the preparation.
void SceneAnnotationModel::parkPrimitiveRequest(const QVector3D& position, const QPointF& quincePosition,
                                                int quinceIndex, int classIndex, AnnotationType::AnnotationTypeEnum type)
{
    HvGeneralResources* engineThread = resources();
    // Raised before any pending member is written, so a request parked earlier stays as it was. In
    // addNewAnnotation the exception becomes -1.
    if (engineThread == nullptr)
        GS_RAISE_INTERNAL_ERROR("SceneAnnotationModel: no engine resources to prepare the primitive detection", 614);
    // A later request replaces the parked one.
    primitiveRequestPending_ = true;
    pendingPosition_ = position;
    pendingQuincePosition_ = quincePosition;
    pendingQuinceIndex_ = quinceIndex;
    pendingClassIndex_ = classIndex;
    pendingType_ = type;
    // A weak Qt pointer: it turns null by itself if the resources object is destroyed while the
    // request waits.
    parkedOn_ = engineThread;
    // Always queued: the engine announces readiness from inside its
    // preparation, which still holds the scene's busy mark that the
    // detection takes again.
    connect(engineThread, &HvGeneralResources::primitiveDetectionPrepared, this,
            &SceneAnnotationModel::primitiveDetectionPrepared,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // The connection is made before the preparation is asked for, so its announcement cannot be
    // missed. The unique flag keeps a second parked request from connecting twice, which would run
    // the slot twice for one announcement. The method is looked up by name at run time, so a
    // renamed method or a changed parameter type would still compile here.
    QMetaObject::invokeMethod(engineThread, "preparePrimitiveDetectionInBackend", Qt::QueuedConnection,
                              Q_ARG(bool, true));
}

// Signals shared by the point and primitive paths of addNewAnnotation. It must run with no
// annotation lock held, since the receivers may read the model.
void SceneAnnotationModel::finishAddition(int row, const QPointF& quincePosition, int quinceIndex,
                                          AnnotationType::AnnotationTypeEnum type)
{
    // With row -1 there is no row to reload, but the signals below still go out, and
    // newAnnotationPlaced then carries -1.
    if (row >= 0)
        emitRowChanged(row, row);
    emit numberOfAnnotationsChanged();
    redrawView(Qt::DirectConnection);
    emit newAnnotationPlaced(row, quincePosition, quinceIndex, type);
    emit visibilityOfAllChanged();
    emit showDetailsOfAllChanged();
}

// Reads, decodes and shrinks the photo before it takes the list's lock, so slow file work does not
// hold up other readers. The annotation is appended only once it is complete. Failures give -1,
// and for a file that cannot be opened or decoded photoProblem_ holds the reason for the user.
int SceneAnnotationModel::addNewPhotoAnnotation(QString caption, QVector3D position, QPointF quincePosition,
                                                int quinceIndex, int classIndex, QString filePath)
{
    // Cleared first, so that a message from an earlier refusal cannot be taken for the result of
    // this call.
    photoProblem_.clear();
    try {
        if (sceneVI_.isNull()) {
            GS_WRITE_ERROR_REPORT("SceneAnnotationModel::addNewPhotoAnnotation: no scene view", 615);
            return -1;
        }
        AnnotationClassFieldsModel* classModel = classFields();
        if (classModel != nullptr)
            classModel->setSelectedClassIndex(classIndex);
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::addNewPhotoAnnotation");
        const QString suffix = preferredSuffixForFileName(filePath);
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            photoProblem_ = tr("The photo could not be opened: %1").arg(file.errorString());
            return -1;
        }
        // The undecoded file bytes are kept because they are what gets stored. The decoded image
        // serves as a check and supplies the size and the thumbnail.
        const QByteArray bytes = file.readAll();
        // A photo the scan file could not read back is not taken in.
        const QImage image = annotation_photos::decodePhoto(bytes, suffix.toLatin1());
        if (image.isNull()) {
            photoProblem_ = annotation_photos::photoRefusal(bytes, suffix.toLatin1());
            Tlog::line().markError() << "Annotation: photo " << filePath.toStdString() << " refused: "
                                     << photoProblem_.toStdString() << std::endl;
            return -1;
        }
        // The thumbnail is handed over as raw pixels, which mean something only together with the
        // width, height and QImage format number passed beside them. Both it and the file bytes
        // are given as bare pointers, so these locals must outlive the setPhoto call.
        QImage thumbnail;
        generateThumbnail(image, thumbnail);
        const AnnotationIdentifier keyFrame = keyFrameUid(*engine, quinceIndex);
        recordUsage(QStringLiteral("Add_Annotation"), QStringLiteral("Photo_") + QString::number(classIndex));
        int row = -1;
        {
            AnnotationsWrite set(annotationsOf(*engine));
            auto annotation = std::make_shared<SceneAnnotationPhoto>(toAnnotationPosition(position));
            // The class goes on before the photo is set, because it decides which fields the
            // annotation has, and mandatoryPhoto below needs a photo field.
            if (classModel != nullptr)
                classModel->applySelectedClass(annotation.get());
            // Throws (after its error line) when the class has no photo field.
            annotation->mandatoryPhoto().setPhoto(
                bytes.constData(), bytes.size(), image.width(), image.height(),
                reinterpret_cast<const char*>(thumbnail.constBits()), static_cast<int>(thumbnail.sizeInBytes()),
                thumbnail.width(), thumbnail.height(), static_cast<int>(thumbnail.format()), std::wstring(),
                suffix.toStdString());
            annotation->setCaption(caption.toStdWString());
            annotation->cameraPose = viewCameraPose();
            annotation->cameraPoseDistance = viewCameraScale();
            annotation->quinceUid = keyFrame;
            // Appended last: if setting the photo throws, the unfinished object is dropped with
            // its shared pointer, the list keeps its size and the call returns -1.
            set->annotations.push_back(annotation);
            row = static_cast<int>(set->annotations.size()) - 1;
            if (SaveState* journal = saveStateRef())
                journal->pushNewAnnotation(annotation);
        }
        markUnsaved(*engine);
        announceInsertedRow(row);
        redrawView(Qt::DirectConnection);
        emit newAnnotationPlaced(row, quincePosition, quinceIndex, AnnotationType::Photo);
        emitRowChanged(row, row);
        emit numberOfAnnotationsChanged();
        return row;
    } catch (...) {
        return -1;
    }
}

// First of two steps that turn an unfinished annotation into a real one. It gives the entry its
// class, fields and target kind but leaves the object's type as it is;
// completeUnfinishedAnnotation later reads targetKind to choose the final type. Returns false,
// with nothing changed, for a missing engine or class, a bad row, or an entry that is not
// unfinished.
bool SceneAnnotationModel::initializeUnfinished(int indexModel, AnnotationClassFieldsModel* annotationClass)
{
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine || annotationClass == nullptr)
        return false;
    {
        AnnotationsWrite set(annotationsOf(*engine));
        if (!isAnnotationRow(*set, indexModel))
            return false;
        auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(set->annotations[std::size_t(indexModel)].get());
        // Only an annotation still waiting for its class takes one here.
        if (unfinished == nullptr)
            return false;
        const AnnotationType::AnnotationTypeEnum type = annotationClass->getSelectedClassType();
        // A class without a type is handled apart and leaves the target kind at None, which
        // completeUnfinishedAnnotation declines.
        unfinished->targetKind = type == AnnotationType::None
                                     ? SceneAnnotation::None
                                     : static_cast<SceneAnnotation::Kind>(kindFromAnnotationType(type));
        initializeUnfinishedAnnotation(set->annotations, indexModel, annotationClass->selectedClassName().toStdWString(),
                                       annotationClass->isBuiltInClass(), annotationClass->getFields());
        markUnsaved(*engine);
    }
    // The lock has been released by now, so views may read the row again while they handle these
    // signals.
    redrawView(Qt::DirectConnection);
    emitRowChanged(indexModel, indexModel, {ModelIndexRole, IsInitializedRole});
    emit numberOfAnnotationsChanged();
    return true;
}

// Second step after initializeUnfinished: replaces the unfinished object by one of its target type
// in the same row. Only Point and Photo targets can be completed; other kinds return false and
// leave the entry untouched.
bool SceneAnnotationModel::completeUnfinishedAnnotation(int indexModel)
{
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        return false;
    int last = -1;
    {
        AnnotationsWrite set(annotationsOf(*engine));
        if (!isAnnotationRow(*set, indexModel))
            return false;
        auto* unfinished = dynamic_cast<SceneAnnotationUnfinished*>(set->annotations[std::size_t(indexModel)].get());
        if (unfinished == nullptr)
            return false;
        // A new object is needed because the other code tells annotations apart by their C++ type,
        // and an existing object cannot change its type.
        std::shared_ptr<SceneAnnotation> finished;
        if (unfinished->targetKind == SceneAnnotation::Point)
            finished = std::make_shared<SceneAnnotation>();
        else if (unfinished->targetKind == SceneAnnotation::Photo)
            finished = std::make_shared<SceneAnnotationPhoto>();
        else
            return false;
        // Every member of the common record, the identity and the field
        // objects included: the finished annotation is the same annotation.
        static_cast<SceneAnnotation&>(*finished) = static_cast<const SceneAnnotation&>(*unfinished);
        unfinished->photo.clear();
        // The slot may have held the last reference to the old object, so the unfinished pointer
        // must not be used from here on. The row number stays the same, and no insertion or
        // removal is announced.
        set->annotations[std::size_t(indexModel)] = finished;
        last = static_cast<int>(set->annotations.size()) - 1;
        markUnsaved(*engine);
    }
    redrawView(Qt::DirectConnection);
    // The reload runs from this row to the end of the list, not just over the changed row:
    // completing row 2 of 5 reloads rows 2 to 4.
    emitRowChanged(indexModel, last,
                   {ModelIndexRole, TypeRole, MainPhotoUrl, MainPhotoUrlThumbnail, PhotoSourceCameraRole, CaptionRole,
                    SortKeyRole});
    emit numberOfAnnotationsChanged();
    return true;
}

// Removes a row in a fixed order: check the row, announce the removal, detach measurements, erase,
// journal, then close the removal and refresh. The coordinate annotation and replayed deletions
// come through here too.
void SceneAnnotationModel::deleteAnnotation(int index)
{
    guardSlot("SceneAnnotationModel::deleteAnnotation", [&] {
        Tlog::verboseLine() << "Annotation: Delete (" << index << ")." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::deleteAnnotation");
        {
            // Checked under a short read access of its own, before beginRemoveRows, so that a bad
            // row raises its error without leaving Qt's removal half open.
            AnnotationsRead set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, index))
                GS_RAISE_INTERNAL_ERROR_DETAIL("Annotation row out of range", 616, std::to_string(index));
        }
        // Announced before the locks are taken: views read the model while
        // they hear of the removal.
        beginRemoveRows(QModelIndex(), index, index);
        int remaining = 0;
        {
            // Both locks are held together so that no reader sees a measurement attached to a
            // primitive already gone. The list is locked before the measurements, as in both hit
            // tests; taking them the other way round could deadlock.
            AnnotationsWrite set(annotationsOf(*engine));
            MeasurementsWrite measurements(measurementsOf(*engine));
            // A copy of the shared pointer, not a reference into the vector: it keeps the
            // annotation alive past the erase, and its uid is still needed for the journal.
            const std::shared_ptr<SceneAnnotation> annotation = set->annotations[std::size_t(index)];
            detachMeasurementsFrom(*measurements, *annotation);
            set->annotations.erase(set->annotations.begin() + index);
            if (SaveState* journal = saveStateRef())
                journal->pushDeleteAnnotation(annotation->uid());
            remaining = static_cast<int>(set->annotations.size());
        }
        markUnsaved(*engine);
        // Comes after the locks are released, because views may read the shortened list as soon as
        // the removal is closed.
        endRemoveRows();
        emit numberOfAnnotationsChanged();
        // Rows behind the deleted one have moved up by one, so their position-dependent roles are
        // reloaded. Deleting row 1 of 5 leaves 4 rows and reloads rows 1 to 3.
        emitRowChanged(index, remaining - 1, kRowDependentRoles);
        redrawView(Qt::DirectConnection);
    });
}

// Finds the first latitude/longitude annotation and hands its row to deleteAnnotation. When there
// is none, it does nothing.
void SceneAnnotationModel::deleteCoordAnnotation()
{
    if (sceneVI_.isNull()) {
        GS_WRITE_ERROR_REPORT("SceneAnnotationModel::deleteCoordAnnotation: no scene view", 617);
        return;
    }
    int row = -1;
    try {
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::deleteCoordAnnotation");
        // This access ends with the try block, and must do so: deleteAnnotation below takes the
        // list's lock itself. That is why just the row number is carried out of the block.
        AnnotationsWrite set(annotationsOf(*engine));
        const auto found = std::find_if(set->annotations.begin(), set->annotations.end(), [](const auto& a) {
            return a && a->kind() == SceneAnnotation::CoordLatLong;
        });
        if (found != set->annotations.end())
            row = static_cast<int>(found - set->annotations.begin());
    } catch (...) {
        return;  // the engine access has written its error line
    }
    if (row >= 0)
        deleteAnnotation(row);
}

// Looks for the nearest annotation of six kinds around the position, as candidates for the
// measurement end pointIndex. Results go to possibleTargetRow_, with -1 for a kind without a
// candidate, and only rows whose state changed are reloaded, which matters when the pointer moves
// often.
void SceneAnnotationModel::hitTest(QVector3D position, int pointIndex)
{
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        return;
    std::vector<int> changedRows;
    {
        AnnotationsRead set(annotationsOf(*engine));
        MeasurementsRead measurements(measurementsOf(*engine));
        const int selected = measurements->selectedIndex;
        // The selected index may be negative, past the end or point at an empty entry. In each of
        // these cases the measurement in progress is used instead.
        const bool hasSelected = selected >= 0 && selected < static_cast<int>(measurements->measurements.size()) &&
                                 measurements->measurements[std::size_t(selected)];
        // A reference into the measurement set, valid only while the read access above is held.
        const SceneMeasurementPointToPoint& m =
            hasSelected ? *measurements->measurements[std::size_t(selected)] : measurements->inProgress;
        const int otherEnd = pointIndex == 0 ? 1 : 0;
        const int otherKind = m.primitives[std::size_t(otherEnd)].kind;
        // If the other end already sits on a plane or cylinder, this end is offered neither: slots
        // 1 and 2 are set to -1 without a search, which also unmarks candidates found earlier.
        const bool withPrimitives = otherKind != MeasurementTargetType::PLANE && otherKind != MeasurementTargetType::CYLINDER;
        const TooN::Vector<3, double> p = TooN::makeVector<double>(position.x(), position.y(), position.z());
        // Slots of possibleTargetRow_, with the kind each one searches.
        const std::array<std::pair<int, int>, 6> searches = {{{0, SceneAnnotation::Point},
                                                              {3, SceneAnnotation::Photo},
                                                              {4, SceneAnnotation::Unfinished},
                                                              {5, SceneAnnotation::CoordLatLong},
                                                              {1, SceneAnnotation::Plane},
                                                              {2, SceneAnnotation::Cylinder}}};
        for (const auto& [slot, kind] : searches) {
            const bool primitive = kind == SceneAnnotation::Plane || kind == SceneAnnotation::Cylinder;
            const int row = primitive && !withPrimitives
                                ? -1
                                : measurement_targets::findNearestOfType(*set, kind, p, otherEnd);
            int& previous = possibleTargetRow_[std::size_t(slot)];
            // An unchanged slot causes no signal. If slot 0 goes from row 4 to row 7, both are
            // reloaded, 7 to gain its mark and 4 to lose it; from 4 to -1, just row 4 is.
            if (row == previous)
                continue;
            if (row >= 0)
                changedRows.push_back(row);
            if (previous >= 0)
                changedRows.push_back(previous);
            previous = row;
        }
    }
    // Signalled after both locks are released, since the views answer by reading the role back
    // through the model.
    for (int row : changedRows)
        emitRowChanged(row, row, {IsPossibleMeasurementTargetRole});
}

// Like hitTest, but for connecting annotations: it keeps all rows near the position in one list,
// not one nearest row for each kind.
void SceneAnnotationModel::hitTestForConnection(QVector3D position)
{
    // Copied before the member is overwritten, because rows that are no longer near must be
    // reloaded too, or they would keep their old mark on screen.
    const std::vector<int> previous = connectTargetRows_;
    const boost::shared_ptr<TarnOperator> engine = viewEngine().lock();
    if (!engine)
        return;
    {
        AnnotationsRead set(annotationsOf(*engine));
        MeasurementsRead measurements(measurementsOf(*engine));
        connectTargetRows_ = measurement_targets::indicesNear(
            *set, TooN::makeVector<double>(position.x(), position.y(), position.z()));
    }
    // Old and new rows are reloaded without comparing them, so a row in both lists is signalled
    // twice.
    for (int row : previous)
        emitRowChanged(row, row, {IsPossibleMeasurementTargetRole});
    for (int row : connectTargetRows_)
        emitRowChanged(row, row, {IsPossibleMeasurementTargetRole});
}

void SceneAnnotationModel::clearTargetsForConnecting()
{
    guardSlot("SceneAnnotationModel::clearTargetsForConnecting", [&] {
        // Emptied before the signal, so that views reading the role back see the cleared state.
        // All rows are reloaded, not just those that were in the list.
        connectTargetRows_.clear();
        emitRowChanged(0, rowCount() - 1, {IsPossibleMeasurementTargetRole});
    });
}

// --- the journal's annotation records, replayed into the reopened scan

void SceneAnnotationModel::connectJournalPlayback()
{
    // Without a journal there is nothing to connect, so this has to run again once one is set.
    SaveState* journal = saveStateRef();
    if (journal == nullptr)
        return;
    // The unique flag makes repeated calls harmless to the replay: a doubled connection would
    // append the same replayed annotation twice.
    connect(journal, &SaveState::playbackNewAnnotation, this, &SceneAnnotationModel::onPlaybackNewAnnotation,
            Qt::UniqueConnection);
    connect(journal, &SaveState::playbackDeleteAnnotation, this, &SceneAnnotationModel::onPlaybackDeleteAnnotation,
            Qt::UniqueConnection);
    connect(journal, &SaveState::playbackChangeAnnotationCaption, this,
            &SceneAnnotationModel::onPlaybackChangeAnnotationCaption, Qt::UniqueConnection);
}

// Appends an annotation from the journal as it was recorded. No new journal record is pushed here,
// because this one came from the journal.
void SceneAnnotationModel::onPlaybackNewAnnotation(std::shared_ptr<SceneAnnotation> annotation)
{
    const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::onPlaybackNewAnnotation");
    if (!annotation)
        return;
    {
        AnnotationsWrite set(annotationsOf(*engine));
        set->annotations.push_back(std::move(annotation));
    }
    // Called after the block, as the reload reads the list under its lock. It reloads every row
    // and closes all details instead of announcing a single insertion.
    fullRefresh();
}

// Turns the journal's lasting uid into a current row. The lock is released on return, so the row
// holds only until the list next changes and should be used at once.
int SceneAnnotationModel::rowOfUid(const QString& uid)
{
    const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::rowOfUid");
    AnnotationsRead set(annotationsOf(*engine));
    return findAnnotationIndexByUid(set->annotations, uid.toStdString());
}

void SceneAnnotationModel::onPlaybackDeleteAnnotation(QString uid)
{
    // The uid is looked up afresh for each record, since earlier replayed additions and deletions
    // may have shifted the rows.
    deleteAnnotation(rowOfUid(uid));
}

void SceneAnnotationModel::onPlaybackChangeAnnotationCaption(QString uid, QString caption)
{
    setAnnotationCaption(rowOfUid(uid), caption);
}
