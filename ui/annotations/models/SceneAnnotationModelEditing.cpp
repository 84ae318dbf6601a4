// Edits of existing annotations in place: caption, field values, the first
// latitude/longitude, visibility, open details and the stored camera view.
// Each edit changes the engine's record under the list's write access and
// then tells the views which rows and roles changed.

#include "ui/annotations/models/SceneAnnotationModel.h"

#include <QVector4D>

#include <algorithm>

#include "core/Tlog.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "scene/annotations/WideText.h"
#include "ui/annotations/models/SceneAnnotationModelDetail.h"

using namespace annotation_model_detail;

namespace {

// Latitude, longitude, altitude and EPSG code from QML: a list of four
// numbers keeps double precision; a QVector4D (single precision) is still
// taken; anything else is (0, 0, 0, 0).
TooN::Vector<4, double> latLongFromVariant(const QVariant& value)
{
    // A QVector4D is kept out of the list branch so that it goes straight to the fallback below.
    // The list branch matters for accuracy: a float near 123 degrees moves in steps of about
    // 0.0000076 degrees, close to a metre on the ground at the equator, while a double holds the
    // value far more finely.
    if (value.userType() != QMetaType::QVector4D && value.canConvert<QVariantList>()) {
        const QVariantList list = value.toList();
        if (list.size() == 4) {
            TooN::Vector<4, double> v;
            bool allNumbers = true;
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                v[i] = list[i].toDouble(&ok);
                allNumbers = allNumbers && ok;
            }
            if (allNumbers)
                return v;
        }
    }
    // Default construction gives four zeros, and these are what the caller gets when neither
    // branch below applies.
    QVector4D vector;
    if (value.userType() == QMetaType::QVector4D)
        vector = value.value<QVector4D>();
    else if (value.canConvert<QVector4D>())
        vector = value.value<QVector4D>();
    return TooN::makeVector<double>(vector.x(), vector.y(), vector.z(), vector.w());
}

} // namespace

// Packs a QML value in the C++ type that belongs to the field type: std::wstring, std::string,
// double or a vector of four doubles. boost::any converts nothing when it is read, so the reader
// must ask for exactly the type stored here; changing a type in this switch means changing the
// matching setter too.
boost::any SceneAnnotationModel::fieldValueFromVariant(int fieldType, const QVariant& value)
{
    switch (fieldType) {
    case AnnotationFieldBase::Text: return value.toString().toStdWString();
    case AnnotationFieldBase::Url: return value.toString().toStdString();
    case AnnotationFieldBase::Number: return value.toDouble();
    case AnnotationFieldBase::LatLong: return latLongFromVariant(value);
    case AnnotationFieldBase::Photo:
    case AnnotationFieldBase::File:
    case AnnotationFieldBase::Plane:
    case AnnotationFieldBase::Cylinder: return boost::any();  // their setters take no value
    // In setFieldValue this leaves the slot before the field is written, so an unknown type
    // changes nothing and no view is told of a change.
    default: throw AnnotationFieldBase::UnknownFieldTypeException{fieldType};
    }
}

// Works in the order the other edits here follow: lock the engine, change the record inside the
// inner scope, then mark and announce after the scope has ended. The write access is released by
// then, so a view that reads the row back in direct response to the signal does not do so while
// this edit still holds the list.
void SceneAnnotationModel::setAnnotationCaption(int index, QString newCaption)
{
    guardSlot("SceneAnnotationModel::setAnnotationCaption", [&] {
        Tlog::verboseLine() << "Annotation: Set caption (" << index << ", " << newCaption.toStdString() << ")."
                            << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setAnnotationCaption");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            // The row comes from the UI and is checked under the write access, so the list can't
            // change between check and use. The return leaves only the lambda, but that also skips
            // the unsaved mark and the signals: a bad row is a silent no-op.
            if (!isAnnotationRow(*set, index))
                return;
            SceneAnnotation& annotation = *set->annotations[std::size_t(index)];
            annotation.setCaption(newCaption.toStdWString());
            // The journal is optional, and without one the edit still takes place. The entry names
            // the annotation by uid rather than by row, and takes the caption back from the
            // annotation, so it records what was stored and not what was passed in.
            if (SaveState* journal = saveStateRef())
                journal->pushChangeAnnotationCaption(annotation.uid(), annotations::toUtf8(annotation.getCaption()));
        }
        markUnsaved(*engine);
        // A caption edit also announces the sort key and the field values, so views that order by
        // caption or show it as a field refresh too.
        emitRowChanged(index, index, {CaptionRole, SortKeyRole, FieldValueRole});
    });
}

void SceneAnnotationModel::setFieldValue(int indexModel, int indexField, QVariant value)
{
    guardSlot("SceneAnnotationModel::setFieldValue", [&] {
        Tlog::verboseLine() << "Annotation: Set setFieldValue (" << indexModel << ", " << indexField << ")."
                            << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setFieldValue");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, indexModel))
                return;
            SceneAnnotation& annotation = *set->annotations[std::size_t(indexModel)];
            // The type is asked of the annotation itself, not of the caller, so the packed value
            // matches the field it goes to. Conversion runs before setFieldValue is entered, and
            // if it throws the old value stays.
            annotation.setFieldValue(indexField, fieldValueFromVariant(annotation.getFieldType(indexField), value));
        }
        markUnsaved(*engine);
        // Fields are the columns of an annotation's row, so just one cell is announced. The call
        // is to the model's own index method, which a parameter named index, as other methods here
        // have, would hide.
        const QModelIndex cell = index(indexModel, indexField);
        emit dataChanged(cell, cell, {CaptionRole, ModelIndexRole, FieldValueRole, LatLongRole, HasLatLongContentRole});
    });
}

void SceneAnnotationModel::setFirstLatLong(int annotationIndex, double latitude, double longitude, int epsgCode)
{
    guardSlot("SceneAnnotationModel::setFirstLatLong", [&] {
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setFirstLatLong");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, annotationIndex))
                return;
            // Just the field that findLatLongField returns is edited. An annotation without one is
            // left alone, and nothing is marked or announced.
            AnnotationFieldLatLong* field = set->annotations[std::size_t(annotationIndex)]->findLatLongField();
            if (field == nullptr)
                return;
            // These three members are written and the rest of the field keeps its values. The code
            // must be the one the two numbers are given in, as nothing is converted here.
            field->latitude = latitude;
            field->longitude = longitude;
            field->epsgCode = epsgCode;
        }
        markUnsaved(*engine);
        emitRowChanged(annotationIndex, annotationIndex, {SortKeyRole, FieldValueRole, LatLongRole, HasLatLongContentRole});
    });
}

void SceneAnnotationModel::setAnnotationVisibility(int index, bool visible)
{
    guardSlot("SceneAnnotationModel::setAnnotationVisibility", [&] {
        Tlog::verboseLine() << "Annotation: Set visibility (" << index << ", " << (visible ? 1 : 0) << ")."
                            << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setAnnotationVisibility");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, index))
                return;
            set->annotations[std::size_t(index)]->visible = visible;
        }
        markUnsaved(*engine);
        Tlog::verboseLine() << "SceneAnnotationModel::setAnnotationVisibility" << std::endl;
        emitRowChanged(index, index, {IsVisibleRole});
        // One row can change the answer for the whole list, for example when the last visible
        // annotation is hidden, so the summary is announced along with the row.
        emit visibilityOfAllChanged();
        redrawView(Qt::QueuedConnection);
    });
}

void SceneAnnotationModel::setAllAnnotationsVisibility(bool desiredState)
{
    guardSlot("SceneAnnotationModel::setAllAnnotationsVisibility", [&] {
        Tlog::verboseLine() << "Annotation: Toggle all." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setAllAnnotationsVisibility");
        // The count is taken inside the scope and kept outside it, because the list may not be
        // touched once the write access has ended.
        int count = 0;
        {
            AnnotationsWrite set(annotationsOf(*engine));
            for (const auto& annotation : set->annotations)
                annotation->visible = desiredState;
            count = static_cast<int>(set->annotations.size());
        }
        markUnsaved(*engine);
        emitRowChanged(0, count - 1, {IsVisibleRole});
        emit visibilityOfAllChanged();
    });
}

void SceneAnnotationModel::toggleAllAnnotations()
{
    guardSlot("SceneAnnotationModel::toggleAllAnnotations", [&] {
        Tlog::verboseLine() << "Annotation: Toggle all." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::toggleAllAnnotations");
        int count = 0;
        {
            AnnotationsWrite set(annotationsOf(*engine));
            // Any visible one hides them all; only when none is visible do
            // they all show.
            const bool anyVisible = std::any_of(set->annotations.begin(), set->annotations.end(),
                                                [](const auto& a) { return a->visible; });
            // The flag is worked out before this loop starts, since testing while writing would
            // change the answer midway. With states on, off, off it is true and all go off; the
            // next call finds none on and turns all three on.
            for (const auto& annotation : set->annotations)
                annotation->visible = !anyVisible;
            count = static_cast<int>(set->annotations.size());
            markUnsaved(*engine);
        }
        emitRowChanged(0, count - 1, {IsVisibleRole});
        emit visibilityOfAllChanged();
        redrawView(Qt::QueuedConnection);
    });
}

void SceneAnnotationModel::setAnnotationShowDetailState(int row, bool state)
{
    guardSlot("SceneAnnotationModel::setAnnotationShowDetailState", [&] {
        // Shared by the two checks below, so a bad row gives the same log line whichever of them
        // catches it.
        const auto rowError = [row] {
            Tlog::line().markError() << "SceneAnnotationModel::setAnnotationShowDetailState: no annotation in row "
                                     << row << std::endl;
        };
        // A cheap test that turns away a bad row before the engine is locked. It doesn't replace
        // the check under the write access, which sees the list as it is at the time of the edit
        // and also catches an empty slot.
        if (row < 0 || row >= rowCount()) {
            rowError();
            return;
        }
        const boost::shared_ptr<TarnOperator> engine =
            lockEngineOrThrow("SceneAnnotationModel::setAnnotationShowDetailState");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, row)) {
                rowError();
                return;
            }
            // Unlike visibility, open details are changed without a call to markUnsaved, here and
            // in setAllAnnotationsShowDetailState.
            set->annotations[std::size_t(row)]->showDetails = state;
        }
        Tlog::verboseLine() << "SceneAnnotationModel::setAnnotationShowDetailState" << " " << row << " "
                            << (state ? 1 : 0) << std::endl;
        emitRowChanged(row, row, {ShowDetailsState});
        emit showDetailsOfAllChanged();
    });
}

void SceneAnnotationModel::setAllAnnotationsShowDetailState(bool desiredState)
{
    guardSlot("SceneAnnotationModel::setAllAnnotationsShowDetailState", [&] {
        const boost::shared_ptr<TarnOperator> engine =
            lockEngineOrThrow("SceneAnnotationModel::setAllAnnotationsShowDetailState");
        int count = 0;
        {
            AnnotationsWrite set(annotationsOf(*engine));
            for (const auto& annotation : set->annotations)
                annotation->showDetails = desiredState;
            count = static_cast<int>(set->annotations.size());
        }
        // Rows run from 0 to count - 1, so three annotations give 0 to 2 and an empty list gives 0
        // to -1.
        emitRowChanged(0, count - 1, {ShowDetailsState});
        emit showDetailsOfAllChanged();
    });
}

// Leaves locking and signals to the call below. With details open, closed, open the result is all
// open; the next call finds all open and closes them.
void SceneAnnotationModel::toggleAllAnnotationsShowDetailState()
{
    // Details close only when all are open; otherwise they all open.
    setAllAnnotationsShowDetailState(!getShowDetailsOfAll());
}

void SceneAnnotationModel::setAnnotationCameraPose(int index)
{
    guardSlot("SceneAnnotationModel::setAnnotationCameraPose", [&] {
        Tlog::verboseLine() << "Annotation: Set camera pose (" << index << ")." << std::endl;
        const boost::shared_ptr<TarnOperator> engine = lockEngineOrThrow("SceneAnnotationModel::setAnnotationCameraPose");
        {
            AnnotationsWrite set(annotationsOf(*engine));
            if (!isAnnotationRow(*set, index))
                return;
            SceneAnnotation& annotation = *set->annotations[std::size_t(index)];
            // Pose and scale describe one view together, so both are taken from the current view
            // and written under the same access. Replacing just one would leave a stored view that
            // was never on screen.
            annotation.cameraPose = viewCameraPose();
            annotation.cameraPoseDistance = viewCameraScale();
        }
        markUnsaved(*engine);
        Tlog::verboseLine() << "SceneAnnotationModel::setAnnotationCameraPose" << std::endl;
        // The stored pose reaches the views as separate rotation and translation roles, so both
        // are listed beside the distance.
        emitRowChanged(index, index, {CameraPoseDistanceRole, CameraPoseRotationRodriguezRole, CameraPoseTranslationRole});
    });
}
