/*
 * Serves the scan's measurements to Qt views and applies the user's list edits, keeping the
 * save-state journal in step. Queries lock the engine quietly and give a fallback when there is
 * none. Edits change the set inside an inner block and emit model signals outside it, because
 * views answer by calling rowCount and data, which open an access scope of their own. Within a
 * call a measurement is known by its row; the journal knows it by uid, so playback looks the row
 * up before it changes or removes one. The selection is an index stored in the set, so inserting
 * or removing rows has to keep it on the right measurement.
 */
#include "ui/measure/models/SceneMeasurementModel.h"

#include <algorithm>
#include <cmath>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/MeasurementExport.h"
#include "scene/measure/MeasurementTargets.h"
#include "scene/measure/ScenePrimitive.h"
#include "ui/measure/models/SceneMeasurementAccess.h"
#include "ui/sceneview/TarnOperatorLock.h"

namespace {

using MeasurementsRead = GuardedValue<SceneMeasurementSet>::ReadAccess;
using MeasurementsWrite = GuardedValue<SceneMeasurementSet>::WriteAccess;
using AnnotationsWrite = GuardedValue<SceneAnnotationSet>::WriteAccess;
namespace targets = measurement_targets;
using namespace measurement_model_detail;

using Point = std::array<float, 3>;

QVector3D toQt(const Point& p)
{
    return QVector3D(p[0], p[1], p[2]);
}

} // namespace

SceneMeasurementModel::SceneMeasurementModel(QObject* parent) : QAbstractListModel(parent)
{
    // The model listens to its own property signals, so a write from QML or from C++ ends in the
    // same hook-up code. Both setters store the new pointer before they emit, which the slots rely
    // on.
    connect(this, &SceneMeasurementModel::sceneVIChanged, this, &SceneMeasurementModel::onSceneVIChanged);
    // Direct, so the journal's playback signals are already connected when setSaveStateRef
    // returns, and a playback started right after it is not missed.
    connect(this, &SceneMeasurementModel::saveStateChanged, this, &SceneMeasurementModel::onSaveStateChanged,
            Qt::DirectConnection);
}

SceneMeasurementModel::~SceneMeasurementModel() = default;

void SceneMeasurementModel::setSceneVI(HvSceneViewItem* item)
{
    // Writing the same item again is not a change: without this test a QML binding that
    // re-evaluates would run the hook-ups and notify every reader for nothing.
    if (sceneVI_ == item)
        return;
    sceneVI_ = item;
    emit sceneVIChanged();
}

void SceneMeasurementModel::setSaveStateRef(SaveState* journal)
{
    if (saveState_ == journal)
        return;
    saveState_ = journal;
    emit saveStateChanged();
}

boost::shared_ptr<TarnOperator> SceneMeasurementModel::engineOrNull() const
{
    // The returned shared pointer keeps the engine alive for as long as the caller holds it, so
    // callers store it in a local instead of locking again for each access.
    return sceneVI_ != nullptr ? sceneVI_->scene().lock() : nullptr;
}

boost::shared_ptr<TarnOperator> SceneMeasurementModel::engineOrThrow() const
{
    if (sceneVI_ == nullptr)
        return nullptr;
    return lockTarnOperatorOrThrow(sceneVI_->scene());
}

// The fallback fixes the return type, and it must be exactly what the reader returns for a
// measurement. The result is handed back by value, so nothing refers into the set after the scope
// closes.
template <typename Read>
auto SceneMeasurementModel::readCurrent(Read read,
                                        decltype(read(std::declval<const SceneMeasurementPointToPoint&>())) fallback)
    const -> decltype(fallback)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return fallback;
    // Declared after the engine pointer, so it is destroyed first: the access scope closes while
    // the engine that owns the set is still alive. The same order of locals is needed wherever a
    // scope is opened.
    MeasurementsRead set(sharedOf(*engine).measurements);
    return read(currentOf(*set));
}

int SceneMeasurementModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows, so a view asking for the children of an entry
    // gets none.
    if (parent.isValid())
        return 0;
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return 0;
    MeasurementsRead set(sharedOf(*engine).measurements);
    return static_cast<int>(set->measurements.size());
}

QVariant SceneMeasurementModel::data(const QModelIndex& index, int role) const
{
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return {};
    MeasurementsRead set(sharedOf(*engine).measurements);
    const int row = index.row();
    // Also catches an invalid index, whose row is -1, and a row a view still remembers after the
    // list became shorter.
    if (!isRow(*set, row))
        return {};
    const SceneMeasurementPointToPoint& m = *set->measurements[static_cast<std::size_t>(row)];
    // Clamped once, so the cases below can compare with 1 and 2 whatever is stored: a numPoints of
    // 7 reads as 2 and one of -1 as 0.
    const int count = clampedCount(m);
    const QVector3D origin(0.0f, 0.0f, 0.0f);
    switch (role) {
    case StartPoint3DRole: return count >= 1 ? toQt(m.start) : origin;
    case EndPoint3DRole: return count >= 2 ? toQt(m.end) : origin;
    // A point that is not placed yet counts as occluded. With one point placed, the start reports
    // its stored flag, while the end reports the origin as its position and true here.
    case StartPointOccludedRole: return count < 1 || m.endHidden[0];
    case EndPointOccludedRole: return count < 2 || m.endHidden[1];
    case IsCompleteRole: return count == MeasurementComplete;
    case StartPoint3DAuxRole: return count >= 1 ? toQt(m.auxiliaryStart) : origin;
    case EndPoint3DAuxRole: return count >= 2 ? toQt(m.auxiliaryEnd) : origin;
    case ShowAuxPointsRole: return m.usesAuxiliaryPoints;
    case CaptionRole:
        // The caption the list and the view show: in the interface's language.
        if (count < 2)
            return tr("Measuring...");
        if (!m.caption.empty())
            return QString::fromStdString(m.caption);
        // The number is the row plus one and is not stored, so row 0 shows "Measurement 1", and
        // the default names of later rows shift when an earlier row is deleted.
        return tr("Measurement %1").arg(row + 1);
    case IsCustomCaptionRole: return !m.caption.empty();
    case IsVisibleRole: return m.visible;
    case IsSelectedRole: return row == set->selectedIndex;
    default: return {};
    }
}

QHash<int, QByteArray> SceneMeasurementModel::roleNames() const
{
    // QML delegates bind to these strings. A role missing here cannot be reached by name from QML
    // and is also left out of the map that get() builds.
    return {
        {StartPoint3DRole, "startPoint3D"},
        {EndPoint3DRole, "endPoint3D"},
        {StartPointOccludedRole, "startPointOccluded"},
        {EndPointOccludedRole, "endPointOccluded"},
        {IsCompleteRole, "isComplete"},
        {StartPoint3DAuxRole, "startPoint3DAux"},
        {EndPoint3DAuxRole, "endPoint3DAux"},
        {ShowAuxPointsRole, "showAuxPoints"},
        {CaptionRole, "caption"},
        {IsCustomCaptionRole, "isCustomCaption"},
        {IsVisibleRole, "isVisible"},
        {IsSelectedRole, "isSelected"},
    };
}

QVariantMap SceneMeasurementModel::get(int row) const
{
    QVariantMap map;
    const QHash<int, QByteArray> names = roleNames();
    // An out-of-range row gives an invalid index, so the map still holds every role name, each
    // with an empty value. Each data() call opens its own access scope, so the map is not read
    // under one single lock.
    for (auto it = names.begin(); it != names.end(); ++it)
        map.insert(QString::fromLatin1(it.value()), data(index(row), it.key()));
    return map;
}

// --- journal and redraw helpers

void SceneMeasurementModel::markUnsaved()
{
    if (const boost::shared_ptr<TarnOperator> engine = engineOrNull())
        engine->setSceneModified(true);
}

void SceneMeasurementModel::redraw(Qt::ConnectionType type)
{
    // Called by name, so makeDirtyUsePrerender has to stay known to Qt's meta-object system. With
    // the automatic type the call is direct when the item lives in the current thread and queued
    // otherwise.
    if (sceneVI_ != nullptr)
        QMetaObject::invokeMethod(sceneVI_, "makeDirtyUsePrerender", type);
}

void SceneMeasurementModel::journalChange(const SceneMeasurementPointToPoint& measurement)
{
    // A measurement with fewer than two points is left out of the journal here, so callers may
    // pass on any edit without testing it first.
    if (saveState_ != nullptr && measurement.isComplete())
        saveState_->pushChangeMeasurement(measurement);
}

void SceneMeasurementModel::journalSelectedChange()
{
    if (saveState_ == nullptr)
        return;
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    // The measurement is copied under read access and journalled after the scope has closed, so
    // the journal never works on an object that an edit could be changing.
    std::optional<SceneMeasurementPointToPoint> selected;
    {
        MeasurementsRead set(sharedOf(*engine).measurements);
        // Tested directly instead of through currentOf, which would fall back to the measurement
        // in progress when nothing is selected.
        if (isRow(*set, set->selectedIndex))
            selected = *set->measurements[static_cast<std::size_t>(set->selectedIndex)];
    }
    if (selected)
        journalChange(*selected);
}

void SceneMeasurementModel::emitRowChanged(int row, const QVector<int>& roles)
{
    // rowCount opens a read scope of its own, so this must not be called while the caller still
    // holds access to the set.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row), index(row), roles);
}

void SceneMeasurementModel::emitAllRowsChanged(const QVector<int>& roles)
{
    const int rows = rowCount();
    // An empty list has no last row: index(-1) would be invalid, and dataChanged needs a valid
    // range.
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1), roles);
}

// --- list edits

void SceneMeasurementModel::addNewMeasurement()
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    // Views learn of the row before it exists, as the item-model contract
    // asks; only the GUI thread adds rows.
    int row = -1;
    {
        MeasurementsRead set(sharedOf(*engine).measurements);
        // While a measurement is selected, further points belong to it, so no second one is
        // started. The selection has to be cleared first, as selectMeasurement(-1) does.
        if (set->selectedIndex >= 0)
            return;
        row = static_cast<int>(set->measurements.size());
    }
    beginInsertRows(QModelIndex(), row, row);
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        set->measurements.push_back(std::make_shared<SceneMeasurementPointToPoint>());
        row = static_cast<int>(set->measurements.size()) - 1;
        // Selecting the new row makes currentOf return it, so the getters for the current
        // measurement describe it from now on.
        set->selectedIndex = row;
    }
    endInsertRows();
    emitRowChanged(row, {CaptionRole, IsCustomCaptionRole, IsVisibleRole});
    emit numberOfMeasurementsChanged();
    emit numberOfPointsChanged();
    emit measurementChanged();
}

// A negative index clears the selection, a valid row selects it, and an index beyond the list
// changes nothing and emits nothing.
void SceneMeasurementModel::selectMeasurement(int index)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return;
    int abandoned = -1;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        if (index < 0) {
            // Clearing the selection abandons a measurement with fewer than two points. Its row is
            // only noted here, because deleteMeasurement opens its own access scope and must wait
            // until this one has closed.
            if (isRow(*set, set->selectedIndex) &&
                set->measurements[static_cast<std::size_t>(set->selectedIndex)]->numPoints < 2)
                abandoned = set->selectedIndex;
            set->selectedIndex = -1;
            connectStartAnnotationIndex_ = -1;
        } else if (isRow(*set, index)) {
            set->selectedIndex = index;
        } else {
            return;
        }
    }
    if (abandoned >= 0) {
        // Measuring is ended here because deleteMeasurement will not do it: the selection is
        // already -1 by then, so the row it removes no longer counts as the selected one.
        if (sceneVI_ != nullptr)
            sceneVI_->setIsMeasuring(false);
        deleteMeasurement(abandoned);
    }
    redraw();
    emit measurementChanged();
    emit numberOfPointsChanged();
    requestModelRefresh();
}

void SceneMeasurementModel::deleteMeasurement(int index)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    // Tested before beginRemoveRows, since a begun removal must be completed with a matching row
    // and endRemoveRows.
    if (!engine || index < 0 || index >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), index, index);
    bool selectedWent = false;
    bool complete = false;
    std::string uid;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        if (index == set->selectedIndex) {
            set->selectedIndex = -1;
            connectStartAnnotationIndex_ = -1;
            selectedWent = true;
        } else if (index < set->selectedIndex) {
            // The selection stays on the same measurement, whose row moves up.
            --set->selectedIndex;
        }
        const auto it = set->measurements.begin() + index;
        complete = (*it)->isComplete();
        // Copied before the erase, which may release the last reference to the measurement; the
        // journal needs the uid afterwards.
        uid = (*it)->uid;
        set->measurements.erase(it);
    }
    // Removing an unfinished measurement does not mark the scene as modified.
    if (complete)
        markUnsaved();
    if (saveState_ != nullptr)
        saveState_->pushDeleteMeasurement(uid);
    endRemoveRows();
    redraw();
    if (selectedWent && sceneVI_ != nullptr)
        sceneVI_->setIsMeasuring(false);
    emit numberOfMeasurementsChanged();
    // A cleared selection of -1 always passes. The other branch handles a stored index that is
    // still beyond the list: with 4 left after a removal and only 2 rows, the selection is
    // cleared. That cannot recurse further, because selectMeasurement deletes only a row that
    // exists.
    if (getSelectedIndex() < rowCount()) {
        emit measurementChanged();
        emit numberOfPointsChanged();
        requestModelRefresh();
    } else {
        selectMeasurement(-1);
    }
}

void SceneMeasurementModel::duplicateSelectedMeasure()
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    // The copy goes directly below its source: source row 2 gives a copy in row 3, and later rows
    // move down by one.
    int source = -1;
    {
        MeasurementsRead set(sharedOf(*engine).measurements);
        if (!isRow(*set, set->selectedIndex))
            return;
        source = set->selectedIndex;
    }
    beginInsertRows(QModelIndex(), source + 1, source + 1);
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        auto copy = std::make_shared<SceneMeasurementPointToPoint>(
            *set->measurements[static_cast<std::size_t>(source)]);
        // The copy needs its own uid, because playback finds measurements by uid and could not
        // tell two with the same one apart.
        copy->cloneWithNewUid();
        set->measurements.insert(set->measurements.begin() + source + 1, copy);
        if (saveState_ != nullptr)
            saveState_->pushNewMeasurement(*copy);
    }
    endInsertRows();
    markUnsaved();
    emit dataChanged(index(source), index(source + 1), {CaptionRole, IsCustomCaptionRole, IsVisibleRole});
    emit numberOfMeasurementsChanged();
    // Moves the selection from the source to the copy. It also refreshes the rows and emits the
    // signals for the current measurement, so it comes last, when the scope is closed and the
    // insertion is finished.
    selectMeasurement(source + 1);
}

void SceneMeasurementModel::clearIncompleteMeasurement()
{
    guardSlot("SceneMeasurementModel::clearIncompleteMeasurement", [&] {
        Tlog::verboseLine() << "clearIncompleteMeasurement()" << std::endl;
        const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
        if (!engine)
            return;
        int row = -1;
        {
            MeasurementsWrite set(sharedOf(*engine).measurements);
            SceneMeasurementPointToPoint& current = currentOf(*set);
            // Both tests are needed: with nothing selected, currentOf returns the measurement in
            // progress, which has no row to delete, and a selected one with two points is finished
            // and must stay.
            if (current.numPoints >= 2 || !isRow(*set, set->selectedIndex))
                return;
            current.reset();
            row = set->selectedIndex;
        }
        // Runs after the scope has closed. It also clears the selection and the remembered start
        // annotation, so the refresh below already finds nothing selected.
        deleteMeasurement(row);
        clearMeasurementTargetOptions();
        redraw();
        emit measurementChanged();
        emit numberOfPointsChanged();
        emit numberOfMeasurementsChanged();
        emit measurementTargetOptionsChanged();
        requestModelRefresh();
    });
}

void SceneMeasurementModel::setMeasurementCaption(int index, QString caption)
{
    guardSlot("SceneMeasurementModel::setMeasurementCaption", [&] {
        Tlog::verboseLine() << "Measurement: Set caption (" << index << ", " << caption.toStdString() << ")."
                            << std::endl;
        const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
        if (!engine)
            return;
        std::optional<SceneMeasurementPointToPoint> changed;
        {
            MeasurementsWrite set(sharedOf(*engine).measurements);
            if (!isRow(*set, index))
                return;
            SceneMeasurementPointToPoint& m = *set->measurements[static_cast<std::size_t>(index)];
            // An empty caption is accepted and brings back the numbered default name, since data()
            // treats an empty string as no custom caption.
            m.caption = caption.toStdString();
            // Copied while access is held, so that journalling can follow once the scope has
            // closed. An invalid row has returned before this, so the optional is filled whenever
            // it is read below.
            changed = m;
        }
        markUnsaved();
        // Journalled so that a recovered run keeps the new name.
        journalChange(*changed);
        Tlog::verboseLine() << "SceneMeasurementModel::setMeasurementCaption" << std::endl;
        emitRowChanged(index, {CaptionRole, IsCustomCaptionRole});
        emit measurementChanged();
        // Queued, so the redraw starts from the event loop after this slot has returned and not in
        // the middle of it.
        redraw(Qt::QueuedConnection);
    });
}

void SceneMeasurementModel::setMeasurementVisibility(int index, bool visible)
{
    guardSlot("SceneMeasurementModel::setMeasurementVisibility", [&] {
        Tlog::verboseLine() << "Measurement: Set visibility (" << index << ", " << (visible ? 1 : 0) << ")."
                            << std::endl;
        const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
        if (!engine)
            return;
        std::optional<SceneMeasurementPointToPoint> changed;
        {
            MeasurementsWrite set(sharedOf(*engine).measurements);
            if (!isRow(*set, index))
                return;
            SceneMeasurementPointToPoint& m = *set->measurements[static_cast<std::size_t>(index)];
            m.visible = visible;
            changed = m;
        }
        markUnsaved();
        // Hiding is part of the measurement's stored state, so it is journalled like a rename;
        // journalChange drops it for an unfinished measurement.
        journalChange(*changed);
        Tlog::verboseLine() << "SceneMeasurementModel::setMeasurementVisibility" << std::endl;
        emitRowChanged(index, {IsVisibleRole});
        emit measurementChanged();
        redraw(Qt::QueuedConnection);
    });
}

// --- getters

int SceneMeasurementModel::getSelectedNumberOfPoints()
{
    return guardSlot("SceneMeasurementModel::getSelectedNumberOfPoints",
                     [&] { return readCurrent([](const SceneMeasurementPointToPoint& m) { return clampedCount(m); }, 0); });
}

int SceneMeasurementModel::getSelectedIndex() const
{
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return 0;
    MeasurementsRead set(sharedOf(*engine).measurements);
    // The stored value without a range check. deleteMeasurement depends on that to notice a
    // selection beyond the end of the list.
    return set->selectedIndex;
}

QVector3D SceneMeasurementModel::getSelectedStartPoint() const
{
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return toQt(m.start); }, QVector3D());
}

QVector3D SceneMeasurementModel::getSelectedEndPoint() const
{
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return m.numPoints >= 1 ? toQt(m.end) : QVector3D(); },
                       QVector3D());
}

QVector3D SceneMeasurementModel::getSelectedStartPointToShow() const
{
    return readCurrent(
        [](const SceneMeasurementPointToPoint& m) {
            // Follows the measurement's own choice: the auxiliary point when it uses them,
            // otherwise the measured one, and a zero vector until a point is placed.
            return m.numPoints < 1 ? QVector3D() : toQt(m.usesAuxiliaryPoints ? m.auxiliaryStart : m.start);
        },
        QVector3D());
}

QVector3D SceneMeasurementModel::getSelectedEndPointToShow() const
{
    return readCurrent(
        [](const SceneMeasurementPointToPoint& m) {
            return m.numPoints < 1 ? QVector3D() : toQt(m.usesAuxiliaryPoints ? m.auxiliaryEnd : m.end);
        },
        QVector3D());
}

SceneMeasurementModel::MeasureMode SceneMeasurementModel::getSelectedMeasureMode() const
{
    // The enumerators equal the number of placed points, so the clamped count converts directly: 0
    // is not set, 1 incomplete, 2 complete. The clamp keeps other stored values inside the enum.
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return MeasureMode(clampedCount(m)); },
                       MeasurementNotSet);
}

bool SceneMeasurementModel::getSelectedVisible() const
{
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return m.visible; }, false);
}

bool SceneMeasurementModel::getSelectedShowAuxPoints() const
{
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return m.usesAuxiliaryPoints; }, false);
}

bool SceneMeasurementModel::getSelectedStartPointOccluded() const
{
    // Before the start is placed this is true, as in data(), but without an engine the answer is
    // false.
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return m.numPoints < 1 || m.endHidden[0]; },
                       false);
}

bool SceneMeasurementModel::getSelectedEndPointOccluded() const
{
    return readCurrent([](const SceneMeasurementPointToPoint& m) { return m.numPoints < 2 || m.endHidden[1]; },
                       false);
}

// --- refreshes

void SceneMeasurementModel::refreshAnnotationTargetMarks()
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    MeasurementsRead set(sharedOf(*engine).measurements);
    // Both scopes are held together, measurements first and annotations second. Other code that
    // needs both should open them in this order, so that two threads cannot wait for each other.
    AnnotationsWrite annotations(sharedOf(*engine).annotations);
    for (std::size_t i = 0; i < annotations->annotations.size(); ++i) {
        SceneAnnotation& annotation = *annotations->annotations[i];
        // The marks are rebuilt from zero on each run; otherwise an annotation would keep the mark
        // of a measurement that was deleted or moved to another target.
        annotation.measurementTargetChoices = 0;
        const int kind = targets::kindOf(annotation);
        if (const auto* primitive = dynamic_cast<const ScenePrimitiveBase*>(&annotation)) {
            for (const auto& m : set->measurements) {
                // Bit 1 marks a start target and bit 2 an end target, gathered over all
                // measurements: a primitive that starts one and ends another gets 3. Kind and id
                // must both match, as the comparison does not rely on ids being unique across
                // kinds.
                if (m->primitives[0].kind == kind && m->primitives[0].id == primitive->id)
                    annotation.measurementTargetChoices |= 1u;
                else if (m->primitives[1].kind == kind && m->primitives[1].id == primitive->id)
                    annotation.measurementTargetChoices |= 2u;
            }
        } else if ((kind == targets::kPoint || kind == targets::kPhoto || kind == targets::kCoordinate) &&
                   static_cast<int>(i) == connectStartAnnotationIndex_) {
            // Marks the annotation remembered as the start of a connection. The index is -1 when
            // there is none, which matches no annotation.
            annotation.measurementTargetChoices |= 1u;
        }
    }
}

void SceneMeasurementModel::requestModelRefresh()
{
    // Runs first, so that views reading the annotations in answer to the signals below already
    // find the new marks. It opens its own scopes, so callers must have closed theirs.
    refreshAnnotationTargetMarks();
    emit measurementChanged();
    emit numberOfPointsChanged();
    emitAllRowsChanged({StartPoint3DRole, EndPoint3DRole, StartPoint3DAuxRole, EndPoint3DAuxRole, CaptionRole,
                        IsCustomCaptionRole, IsVisibleRole, IsSelectedRole});
}

void SceneMeasurementModel::requestModelRefreshFromBackend()
{
    emit measurementChanged();
    emit numberOfPointsChanged();
    emit numberOfMeasurementsChanged();
    const int selected = getSelectedIndex();
    // Only the occlusion flags of the selected row are announced here; requestModelRefresh covers
    // the positions, captions and selection of all rows.
    if (sceneVI_ != nullptr && selected >= 0)
        emitRowChanged(selected, {StartPointOccludedRole, EndPointOccludedRole});
}

void SceneMeasurementModel::signalModelUpdateFromGUIThread(bool fullReset)
{
    if (fullReset) {
        // A reset makes views drop their rows and read everything again, which is needed when the
        // number or order of rows may differ. Otherwise it is enough to announce the roles that
        // changed.
        beginResetModel();
        endResetModel();
        refreshAnnotationTargetMarks();
    } else {
        emitAllRowsChanged({IsVisibleRole, StartPointOccludedRole, EndPointOccludedRole});
    }
    emit numberOfMeasurementsChanged();
}

// --- hook-ups

void SceneMeasurementModel::onSceneVIChanged()
{
    if (sceneVI_ == nullptr)
        return;
    // Queued, so the slot runs from this object's event loop and not inside the emitter's call,
    // where an access scope might still be open. Unique, so returning to an item that was
    // connected before does not make the slots run twice.
    connect(sceneVI_, &HvSceneViewItem::informQtModelThatMeasurementsChanged, this,
            &SceneMeasurementModel::signalModelUpdateFromGUIThread,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(sceneVI_, &HvSceneViewItem::haveSamplePosition, this, &SceneMeasurementModel::onReceivedSamplePosition,
            Qt::UniqueConnection);
    connect(sceneVI_, &HvSceneViewItem::clearIncompleteMeasurement, this,
            &SceneMeasurementModel::clearIncompleteMeasurement, Qt::UniqueConnection);
    connect(sceneVI_, &HvSceneViewItem::clearMeasurementTargetOptions, this,
            &SceneMeasurementModel::clearMeasurementTargetOptions, Qt::UniqueConnection);
}

void SceneMeasurementModel::onSaveStateChanged()
{
    if (saveState_ == nullptr)
        return;
    connect(saveState_, &SaveState::playbackNewMeasurement, this, &SceneMeasurementModel::onPlaybackNewMeasurement,
            Qt::DirectConnection);
    connect(saveState_, &SaveState::playbackDeleteMeasurement, this,
            &SceneMeasurementModel::onPlaybackDeleteMeasurement, Qt::DirectConnection);
    connect(saveState_, &SaveState::playbackChangeMeasurement, this,
            &SceneMeasurementModel::onPlaybackChangeMeasurement, Qt::DirectConnection);
}

void SceneMeasurementModel::onPlaybackNewMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine || !measurement)
        return;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        set->measurements.push_back(std::move(measurement));
    }
    markUnsaved();
    beginResetModel();
    endResetModel();
    refreshAnnotationTargetMarks();
    emit numberOfMeasurementsChanged();
}

void SceneMeasurementModel::onPlaybackDeleteMeasurement(QString uid)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    int row = -1;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        // Found under access, deleted after the scope has closed, since deleteMeasurement opens
        // its own. A uid that is not in the list gives a negative row and is skipped.
        row = set->indexOfUid(uid.toStdString());
    }
    if (row >= 0)
        deleteMeasurement(row);
}

void SceneMeasurementModel::onPlaybackChangeMeasurement(std::shared_ptr<SceneMeasurementPointToPoint> measurement)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine || !measurement)
        return;
    int row = -1;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        row = set->indexOfUid(measurement->uid);
        // Replaces the shared pointer and leaves the row and the selection as they are. The
        // argument is empty after the move, so its uid has to be read before.
        if (row >= 0)
            set->measurements[static_cast<std::size_t>(row)] = std::move(measurement);
    }
    if (row < 0)
        return;
    markUnsaved();
    beginResetModel();
    endResetModel();
    refreshAnnotationTargetMarks();
    emit numberOfMeasurementsChanged();
}

// --- export

bool SceneMeasurementModel::exportToFile(QString cleanFilePath, double unitScale, QString unitName)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrNull();
    if (!engine)
        return false;
    // The view is not null here, because engineOrNull returns an engine only through it.
    const TooN::SE3<double> transform = sceneVI_->activeCoordSystemTransform();
    // Read access is held until the export returns, so the list cannot change halfway through the
    // file.
    MeasurementsRead set(sharedOf(*engine).measurements);
    return measurement_export::exportToFile(set->measurements, transform, cleanFilePath.toStdString(), unitScale,
                                            unitName.toStdString());
}
