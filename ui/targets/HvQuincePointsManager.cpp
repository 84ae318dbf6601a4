/*
 * Projects a scene's annotations and measurements into each of its key frames and keeps the
 * results in one set of lists per key frame for QML to draw. A scene announcement sizes the lists
 * and leaves them empty; signals from the two attached models then fill, trim or renumber them.
 * Each update copies what it needs out of the engine's guarded sets, projects the copies with the
 * scene held, and changes the lists only after the scene is let go. Annotation and line records
 * carry their model row as id, which is how a later change or removal finds them. The points of
 * the selected measurement use id 0 for its start and 1 for its end instead.
 */
#include "ui/targets/HvQuincePointsManager.h"

#include <QVector3D>

#include <algorithm>
#include <cmath>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "shell/ExceptionReporting.h"
#include "scene/annotations/SceneAnnotation.h"
#include "scene/annotations/SceneAnnotationSet.h"
#include "ui/annotations/models/SceneAnnotationModel.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/measure/models/SceneMeasurementAccess.h"
#include "ui/measure/models/SceneMeasurementModel.h"
#include "ui/targets/SceneRead.h"

namespace {

// One provider shared by all managers of the process. Being a function-local static, it is built
// on first use, so setting it does not depend on the order in which global objects are
// constructed.
std::function<HvApiItem*()>& quincePointsRootItemProvider()
{
    static std::function<HvApiItem*()> provider;
    return provider;
}

// Measurement roles whose change moves the selected measurement's ends.
constexpr int kStartPoint3DRole = 257;
constexpr int kEndPoint3DRole = 258;
// These numbers have to equal the ones the measurement model sends in the roles of dataChanged; on
// a mismatch the selected end points would not follow the change.
constexpr int kIsVisibleRole = 267;
// Coordinates beyond this (millimetres) are unplaced or broken points.
constexpr float kQuinceLargestCoordinate = 1e7f;

// A measurement as the line lists need it, copied out of the engine's set
// so that the projection runs without holding the set's access.
struct QuinceMeasurementCopy {
    // Index in the engine's set, which becomes the line's id. It is stored because skipped
    // measurements make the position in the copied list differ from the row.
    std::size_t row = 0;
    TooN::Vector<3, float> a, b;
    float length = 0.0f;
    bool selected = false;
    bool visible = true;
    // True when at least one of the two ends refers to a primitive of some kind.
    bool attached = false;
};

// Tells whether a segment has finite ends that lie, like its length, within the limit. The length
// needs its own test: ends at x = 8e6 and x = -8e6 both pass, but they are 1.6e7 apart and the
// segment is refused.
bool quinceDrawableSegment(const TooN::Vector<3, float>& a, const TooN::Vector<3, float>& b, float length)
{
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(a[i]) || !std::isfinite(b[i]))
            return false;
    }
    // The product of two vectors is their dot product, so the roots are distances from the origin,
    // not single coordinates. A finite coordinate such as 1e20 overflows to infinity when squared
    // as a float, and the comparison then refuses it as well.
    return length <= kQuinceLargestCoordinate && std::sqrt(a * a) <= kQuinceLargestCoordinate &&
           std::sqrt(b * b) <= kQuinceLargestCoordinate;
}

// Copies the drawable measurements of rows first..last, both included. Rows outside the set are
// ignored: with 4 measurements, a request for 2..9 reads rows 2 and 3. The result may be shorter
// than the range, so callers must use the row of a copy and not its position.
std::vector<QuinceMeasurementCopy> copyQuinceMeasurements(TarnOperator& engine, int first, int last)
{
    std::vector<QuinceMeasurementCopy> copies;
    // The read access lasts until the function returns, so the pointers into the set stay valid
    // during the loop and only copied values leave it.
    GuardedValue<SceneMeasurementSet>::ReadAccess set(measurement_model_detail::sharedOf(engine).measurements);
    const int end = std::min(last + 1, static_cast<int>(set->measurements.size()));
    for (int i = std::max(first, 0); i < end; ++i) {
        const SceneMeasurementPointToPoint& m = *set->measurements[static_cast<std::size_t>(i)];
        // With fewer than two points there is no segment yet; a single placed point is shown
        // through the point lists instead.
        if (m.numPoints < 2)
            continue;
        // Both ends are taken from the same pair, so a line never joins an auxiliary point to a
        // plain one.
        const std::array<float, 3>& a = m.usesAuxiliaryPoints ? m.auxiliaryStart : m.start;
        const std::array<float, 3>& b = m.usesAuxiliaryPoints ? m.auxiliaryEnd : m.end;
        QuinceMeasurementCopy copy;
        copy.row = static_cast<std::size_t>(i);
        copy.a = TooN::makeVector(a[0], a[1], a[2]);
        copy.b = TooN::makeVector(b[0], b[1], b[2]);
        copy.length = std::sqrt((copy.a - copy.b) * (copy.a - copy.b));
        if (!quinceDrawableSegment(copy.a, copy.b, copy.length))
            continue;
        copy.selected = i == set->selectedIndex;
        copy.visible = m.visible;
        copy.attached = m.primitives[0].kind != MeasurementTargetType::NONE ||
                        m.primitives[1].kind != MeasurementTargetType::NONE;
        copies.push_back(copy);
    }
    return copies;
}

// Nothing is skipped here, so position i in the result belongs to annotation i and callers can use
// the index as the row.
std::vector<TooN::Vector<3, double>> copyQuinceAnnotationPositions(TarnOperator& engine)
{
    std::vector<TooN::Vector<3, double>> positions;
    GuardedValue<SceneAnnotationSet>::ReadAccess set(engine.sceneModel().mShared.annotations);
    positions.reserve(set->annotations.size());
    for (const auto& annotation : set->annotations) {
        const AnnotationPosition& p = annotation->position();
        positions.push_back(TooN::makeVector<double>(p[0], p[1], p[2]));
    }
    return positions;
}

// Runs `project` over the scene's key frames, prepared for projection, with
// the scene held; nothing when the engine is gone.
template <typename Project>
void withQuinceProjectors(const boost::weak_ptr<TarnOperator>& engine, Project&& project)
{
    // The returned 0 only satisfies readScene, which wants a result. The projector list is a
    // temporary that ends with the call, so `project` must copy out what it needs and keep no
    // reference to it.
    targets::readScene(engine, 0, [&](TarnOperator&, Scene& scene) {
        project(makeQuinceProjectors(scene.mQuinces));
        return 0;
    });
}

// One past the largest id any list holds: the rows the lists knew of before
// a removal, whatever the model counts by the time it reports it.
template <typename List>
int quinceIdsInUse(const std::vector<List*>& lists)
{
    // Records with ids 0 and 4 in one list and 2 in another give 5. Empty lists give 0, and the
    // table built from that is empty too.
    std::size_t end = 0;
    for (const List* list : lists) {
        for (const auto& record : list->records())
            end = std::max(end, record.id + 1);
    }
    return static_cast<int>(end);
}

// The renumbering after rows first..last of m rows went: later rows move up.
std::vector<std::size_t> quinceRenumberTable(int rowsBefore, int first, int last)
{
    const int removed = last - first + 1;
    // With 6 rows before and rows 2..3 removed, the table is 0, 1, 0, 0, 2, 3: old row 4 becomes 2
    // and old row 5 becomes 3. The zeros of the removed rows are mere fillers, so records with
    // those ids have to be gone before the table is applied.
    std::vector<std::size_t> table(static_cast<std::size_t>(std::max(rowsBefore, 0)), 0);
    for (int i = 0; i < rowsBefore; ++i) {
        if (i < first)
            table[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i);
        else if (i > last)
            table[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i - removed);
    }
    return table;
}

// Gives QML a view of the vector itself, not a copy: count and element are read from it at each
// request. The vector must therefore outlive the property, which holds here because it is a member
// of the owner. With only these two functions supplied, QML can read the list but not change it.
template <typename List>
QQmlListProperty<List> quinceListProperty(QObject* owner, std::vector<List*>& lists)
{
    return QQmlListProperty<List>(
        owner, &lists,
        [](QQmlListProperty<List>* property) {
            return static_cast<int>(static_cast<std::vector<List*>*>(property->data)->size());
        },
        [](QQmlListProperty<List>* property, int index) -> List* {
            const auto& all = *static_cast<std::vector<List*>*>(property->data);
            // QML may still ask for an index it learned before the vector shrank; it then gets
            // null.
            return index >= 0 && static_cast<std::size_t>(index) < all.size() ? all[static_cast<std::size_t>(index)]
                                                                               : nullptr;
        });
}

// Bounds check shared by the per-key-frame getters; a negative or too large index gives null.
template <typename List>
List* quinceListAt(const std::vector<List*>& lists, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < lists.size() ? lists[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

} // namespace

HvQuincePointsManager::HvQuincePointsManager(QObject* parent) : QObject(parent)
{
    // The manager listens to its own change signals, so emitting one from a setter attaches the
    // new model and fills the lists before the setter returns.
    connect(this, &HvQuincePointsManager::sceneAnnotationModelChanged, this,
            &HvQuincePointsManager::onSceneAnnotationModelChanged);
    connect(this, &HvQuincePointsManager::sceneMeasurementModelChanged, this,
            &HvQuincePointsManager::onSceneMeasurementModelChanged);
}

// The lists are the manager's children and go with it.
HvQuincePointsManager::~HvQuincePointsManager() = default;

// Has to be called before connectToApi, which reports an error when there is no provider or the
// provider returns null.
void HvQuincePointsManager::setRootItemProvider(std::function<HvApiItem*()> provider)
{
    quincePointsRootItemProvider() = std::move(provider);
}

void HvQuincePointsManager::setSceneAnnotationModel(SceneAnnotationModel* model)
{
    if (model == annotationModel_)
        return;
    // Without this the previous model, if it lives on, would keep changing lists that now show the
    // rows of another model.
    if (annotationModel_ != nullptr)
        disconnect(annotationModel_, nullptr, this, nullptr);
    // Stored before the signal goes out, because the slot it triggers reads this member.
    annotationModel_ = model;
    emit sceneAnnotationModelChanged();
}

void HvQuincePointsManager::setSceneMeasurementModel(SceneMeasurementModel* model)
{
    if (model == measurementModel_)
        return;
    if (measurementModel_ != nullptr)
        disconnect(measurementModel_, nullptr, this, nullptr);
    measurementModel_ = model;
    emit sceneMeasurementModelChanged();
}

// QML may hold any list it was handed: lists that stay are cleared and kept,
// surplus ones are deleted once the event loop has let go of them.
template <typename List>
void HvQuincePointsManager::resizeLists(std::vector<List*>& lists, std::size_t count)
{
    // Surplus lists are scheduled for deletion before the vector drops their pointers. Going from
    // 5 lists to 3, lists 3 and 4 are deleted later while 0 to 2 stay the same objects, emptied.
    for (std::size_t i = count; i < lists.size(); ++i)
        lists[i]->deleteLater();
    if (lists.size() > count)
        lists.resize(count);
    for (List* list : lists)
        list->clear();
    // New lists start empty and get the manager as parent, which then owns them.
    while (lists.size() < count)
        lists.push_back(new List(this));
}

// Makes the lists match the scene's key frames but projects nothing: they stay empty until a model
// signal or a newly attached model fills them.
void HvQuincePointsManager::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState state)
{
    engine_ = std::move(scenePtr);
    // A negative count is taken as 0, since the cast to an unsigned size would turn it into a huge
    // number.
    const auto count = static_cast<std::size_t>(std::max(state.numQuinces, 0));
    resizeLists(annotationLists_, count);
    resizeLists(pointLists_, count);
    resizeLists(lineLists_, count);
    segments_.assign(count, QVector4D(-1.0f, 0.0f, 0.0f, 0.0f));
    // Signalled only after all three sets have their new size, so a handler that reads any of them
    // finds the same number of key frames.
    emit annotationsListsChanged();
    emit measurementPointListsChanged();
    emit measurementLinesChanged();
}

void HvQuincePointsManager::onSceneContentHasChanged()
{
    // Only the key frame count is filled in, as onNewSceneLoaded reads nothing else of the state.
    // When the engine is gone the count is 0 and all lists go.
    SceneState state;
    state.numQuinces = targets::readScene(engine_, 0, [](TarnOperator&, Scene& scene) {
        return static_cast<std::int32_t>(scene.mQuinces.size());
    });
    // The handle is passed by value, so the member is copied first and then set again from that
    // copy.
    onNewSceneLoaded(engine_, state);
}

// Drops all lists but keeps the engine handle, so a later onSceneContentHasChanged can build them
// again for the same scene.
void HvQuincePointsManager::reset()
{
    resizeLists(annotationLists_, 0);
    resizeLists(pointLists_, 0);
    resizeLists(lineLists_, 0);
    emit annotationsListsChanged();
    emit measurementPointListsChanged();
    emit measurementLinesChanged();
}

void HvQuincePointsManager::connectToApi()
{
    guardSlot("HvQuincePointsManager::connectToApi", [&] {
        const auto& provider = quincePointsRootItemProvider();
        // Calling an empty std::function would throw, so a provider that was never set is treated
        // like one that returns null.
        HvApiItem* api = provider ? provider() : nullptr;
        if (api == nullptr || api->generalResources() == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvQuincePointsManager::connectToApi: no root item", 634);
        // The engine thread announces scenes; they are handled here, once.
        const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
        // Queued delivery moves the handling to this object's thread, and the unique flag keeps a
        // second connectToApi from having each scene handled twice.
        connect(api->generalResources(), &HvGeneralResources::newSceneLoaded, this,
                &HvQuincePointsManager::onNewSceneLoaded, type);
    });
}

// --- annotations

void HvQuincePointsManager::onSceneAnnotationModelChanged()
{
    if (annotationModel_ == nullptr)
        return;
    using M = HvQuincePointsManager;
    // This slot is public and can run again for the same model; unique connections keep each
    // change from being handled more than once.
    connect(annotationModel_, &QAbstractItemModel::dataChanged, this, &M::onSceneAnnotationModel_DataChanged,
            Qt::UniqueConnection);
    connect(annotationModel_, &QAbstractItemModel::rowsRemoved, this, &M::onSceneAnnotationModel_RowsRemoved,
            Qt::UniqueConnection);
    connect(annotationModel_, &QAbstractItemModel::modelReset, this, &M::onSceneAnnotationModelReset,
            Qt::UniqueConnection);
    rebuildAnnotationPoints();
}

void HvQuincePointsManager::onSceneAnnotationModelReset()
{
    rebuildAnnotationPoints();
}

// Entries of rows the model no longer has would otherwise stay behind.
void HvQuincePointsManager::rebuildAnnotationPoints()
{
    if (annotationModel_ == nullptr)
        return;
    for (QuincePointsModel* list : annotationLists_)
        list->clear();
    const int rows = annotationModel_->rowCount();
    // An empty model must not reach the update: a last row of -1 would become the largest possible
    // id once cast to an unsigned size.
    if (rows > 0)
        updateAnnotationPoints(0, rows - 1);
}

void HvQuincePointsManager::onSceneAnnotationModel_DataChanged(const QModelIndex& topLeft,
                                                               const QModelIndex& bottomRight, const QVector<int>& roles)
{
    // In Qt an empty role list means that anything may have changed, so the points are projected
    // again. When roles are named, the projected points stay and only the row range is passed on.
    if (roles.isEmpty())
        updateAnnotationPoints(topLeft.row(), bottomRight.row());
    else
        emit annotationsUpdated(topLeft.row(), bottomRight.row());
}

void HvQuincePointsManager::onSceneAnnotationModel_RowsRemoved(const QModelIndex&, int first, int last)
{
    // Built before anything is removed, so that it covers all ids the lists hold. With ids 0, 1
    // and 4 held and row 1 removed, the table is 0, 0, 1, 2, 3 and id 4 becomes 3.
    const std::vector<std::size_t> table = quinceRenumberTable(quinceIdsInUse(annotationLists_), first, last);
    for (QuincePointsModel* list : annotationLists_) {
        // Removal has to come before renumbering: in the other order the row that moves up into
        // first..last would be deleted with the old ones.
        list->removeIdRange(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
        list->renumberIds(table);
    }
}

// Replaces the records of rows first..last in each key frame's list. The old ones go even when the
// engine is gone or the rows no longer exist, and annotationsUpdated is sent in either case.
void HvQuincePointsManager::updateAnnotationPoints(int first, int last)
{
    // Holds the engine for the whole update, so it cannot go away between copying the positions
    // and projecting them.
    const boost::shared_ptr<TarnOperator> engine = engine_.lock();
    std::vector<TooN::Vector<3, double>> positions;
    if (engine)
        positions = copyQuinceAnnotationPositions(*engine);
    for (QuincePointsModel* list : annotationLists_)
        list->removeIdRange(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    const int end = std::min(last + 1, static_cast<int>(positions.size()));
    // Projected with the scene held, entered after: the views that react to
    // the new rows must not run while the engine waits for the scene.
    std::vector<std::vector<QuincePoint>> entries;
    if (engine && first < end) {
        withQuinceProjectors(engine_, [&](const std::vector<QuinceProjector>& projectors) {
            // The scene may have gained or lost key frames since the lists were sized; only the
            // indices that both sides have are used.
            entries.resize(std::min(projectors.size(), annotationLists_.size()));
            for (int i = std::max(first, 0); i < end; ++i) {
                for (std::size_t k = 0; k < entries.size(); ++k) {
                    const QuinceProjection seen = projectors[k].projectPoint(positions[std::size_t(i)], true);
                    // An annotation that a key frame does not see gets no record there, so a list
                    // may be shorter than the model and its records must be matched by id. An
                    // occluded one keeps its record with the flag set.
                    if (seen.isSeen())
                        entries[k].push_back({seen.x, seen.y, static_cast<std::size_t>(i), seen.isOccluded});
                }
            }
        });
    }
    for (std::size_t k = 0; k < entries.size(); ++k)
        annotationLists_[k]->appendRecords(entries[k]);
    emit annotationsUpdated(first, last);
}

void HvQuincePointsManager::projectIntoQuinces(const TooN::Vector<3, double>& point,
                                               std::vector<QuinceProjection>& results, bool checkOcclusion)
{
    // Cleared first, so that results of an earlier call cannot remain when the engine is gone and
    // the projection does not run.
    results.clear();
    withQuinceProjectors(engine_, [&](const std::vector<QuinceProjector>& projectors) {
        results.reserve(projectors.size());
        for (const QuinceProjector& projector : projectors)
            results.push_back(projector.projectPoint(point, checkOcclusion));
    });
}

// --- measurements

void HvQuincePointsManager::onSceneMeasurementModelChanged()
{
    if (measurementModel_ == nullptr)
        return;
    using M = HvQuincePointsManager;
    connect(measurementModel_, &QAbstractItemModel::dataChanged, this, &M::onSceneMeasurementModel_DataChanged,
            Qt::UniqueConnection);
    connect(measurementModel_, &QAbstractItemModel::rowsRemoved, this, &M::onSceneMeasurementModel_RowsRemoved,
            Qt::UniqueConnection);
    connect(measurementModel_, &QAbstractItemModel::modelReset, this, &M::onSceneMeasurementModelReset,
            Qt::UniqueConnection);
    rebuildMeasurementLines();
}

void HvQuincePointsManager::onSceneMeasurementModelReset()
{
    rebuildMeasurementLines();
}

void HvQuincePointsManager::rebuildMeasurementLines()
{
    if (measurementModel_ == nullptr)
        return;
    for (QuinceLinesModel* list : lineLists_)
        list->clear();
    const int rows = measurementModel_->rowCount();
    // As with the annotations, an empty model would turn the last row of -1 into a huge id.
    if (rows > 0)
        updateMeasurementLines(0, rows - 1);
}

// Lines of removed measurements go; later measurements moved up a row, and
// their lines follow, so that a line's id stays its measurement's row.
void HvQuincePointsManager::onSceneMeasurementModel_RowsRemoved(const QModelIndex&, int first, int last)
{
    // The table has to be made while the lists still hold the old ids, and the records are removed
    // before it is applied.
    const std::vector<std::size_t> table = quinceRenumberTable(quinceIdsInUse(lineLists_), first, last);
    for (QuinceLinesModel* list : lineLists_) {
        list->removeIdRange(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
        list->renumberIds(table);
    }
    emit measurementLinesChanged();
}

// Replaces the lines of rows first..last in each key frame's list. A measurement that is
// incomplete, out of range or gone from the set loses its old lines and gets no new ones.
void HvQuincePointsManager::updateMeasurementLines(int first, int last)
{
    const boost::shared_ptr<TarnOperator> engine = engine_.lock();
    for (QuinceLinesModel* list : lineLists_)
        list->removeIdRange(static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    std::vector<QuinceMeasurementCopy> measurements;
    if (engine)
        measurements = copyQuinceMeasurements(*engine, first, last);
    std::vector<std::vector<QuinceLine>> lines;
    // With nothing to draw, the scene is not taken and no projectors are built.
    if (!measurements.empty()) {
        withQuinceProjectors(engine_, [&](const std::vector<QuinceProjector>& projectors) {
            lines.resize(std::min(projectors.size(), lineLists_.size()));
            for (std::size_t k = 0; k < lines.size(); ++k) {
                for (const QuinceMeasurementCopy& m : measurements) {
                    const std::optional<QuinceSegment> s = projectors[k].projectSegment(m.a, m.b);
                    // The length is the one measured in space, so it is the same in each key
                    // frame. Hidden measurements get a line too, with their visible flag false.
                    if (s)
                        lines[k].push_back({s->x, s->y, s->x2, s->y2, m.length, m.row, false, m.selected, m.visible,
                                            m.attached});
                }
            }
        });
    }
    for (std::size_t k = 0; k < lines.size(); ++k)
        lineLists_[k]->appendRecords(lines[k]);
    emit measurementLinesChanged();
}

void HvQuincePointsManager::onSceneMeasurementModel_DataChanged(const QModelIndex& topLeft,
                                                                const QModelIndex& bottomRight,
                                                                const QVector<int>& roles)
{
    // The lines are renewed whatever roles changed, because their records also carry the selected,
    // visible and attached flags.
    updateMeasurementLines(topLeft.row(), bottomRight.row());
    if (measurementModel_ == nullptr)
        return;
    const int numberOfPoints = measurementModel_->getSelectedNumberOfPoints();
    if (numberOfPoints == 0 || !measurementModel_->getSelectedVisible()) {
        // No selected point, or a hidden measurement: both ids, 0 for the start and 1 for the end,
        // are taken out of each key frame.
        for (QuincePointsModel* list : pointLists_)
            list->removeIdRange(0, 1);
        return;
    }
    // With a single point, an end point left from an earlier selection would otherwise stay on
    // screen.
    if (numberOfPoints == 1) {
        for (QuincePointsModel* list : pointLists_)
            list->removeIdRange(1, 1);
    }
    // Visibility counts as well as the positions: hiding the measurement removed its points, so
    // showing it again has to put them back.
    if (roles.contains(kStartPoint3DRole) || roles.contains(kEndPoint3DRole) || roles.contains(kIsVisibleRole))
        placeSelectedMeasurementPoints(numberOfPoints);
}

// Projects one or two ends into each key frame, with the position in `ends` serving as record id.
// The caller has made sure that the measurement model exists.
void HvQuincePointsManager::placeSelectedMeasurementPoints(int numberOfPoints)
{
    std::vector<QVector3D> ends{measurementModel_->getSelectedStartPointToShow()};
    if (numberOfPoints >= 2)
        ends.push_back(measurementModel_->getSelectedEndPointToShow());
    std::vector<QuinceProjection> results;
    for (std::size_t id = 0; id < ends.size(); ++id) {
        const QVector3D& end = ends[id];
        // The scene is held only inside this call, so the list changes and signals below run
        // without it.
        projectIntoQuinces(TooN::makeVector<double>(end.x(), end.y(), end.z()), results, true);
        const std::size_t frames = std::min(results.size(), pointLists_.size());
        for (std::size_t k = 0; k < frames; ++k) {
            // An end that is no longer seen in a key frame must lose its old record, or the point
            // would stay at its former place.
            if (results[k].isSeen())
                pointLists_[k]->putRecord({results[k].x, results[k].y, id, results[k].isOccluded});
            else
                pointLists_[k]->removeIdRange(id, id);
            // Sent once per end and key frame: two ends in 3 key frames give 6 signals.
            emit measurementModelDataForQuinceChanged(static_cast<int>(k));
        }
    }
}

// --- getters

QuincePointsModel* HvQuincePointsManager::getAnnotationsModel(int quinceIndex) const
{
    return quinceListAt(annotationLists_, quinceIndex);
}

QuincePointsModel* HvQuincePointsManager::getMeasurementPointsModel(int quinceIndex) const
{
    return quinceListAt(pointLists_, quinceIndex);
}

QuinceLinesModel* HvQuincePointsManager::getMeasurementLinesModel(int quinceIndex) const
{
    return quinceListAt(lineLists_, quinceIndex);
}

QQmlListProperty<QuincePointsModel> HvQuincePointsManager::getAnnotationsLists()
{
    return quinceListProperty(this, annotationLists_);
}

QQmlListProperty<QuincePointsModel> HvQuincePointsManager::getMeasurementPointLists()
{
    return quinceListProperty(this, pointLists_);
}

QQmlListProperty<QuinceLinesModel> HvQuincePointsManager::getMeasurementLineLists()
{
    return quinceListProperty(this, lineLists_);
}

// Returns a pointer into the manager's own storage, or null for an index out of range. The next
// scene load refills the vector and may move it, so the pointer must not be kept.
QVector4D* HvQuincePointsManager::getMeasurementLinesAt(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= segments_.size())
        return nullptr;
    return &segments_[static_cast<std::size_t>(index)];
}

// Unlike getMeasurementLinesAt this returns copies, which stay valid after the next scene load.
QVariantList HvQuincePointsManager::getMeasurementLines() const
{
    QVariantList lines;
    for (const QVector4D& segment : segments_)
        lines.append(QVariant::fromValue(segment));
    return lines;
}
