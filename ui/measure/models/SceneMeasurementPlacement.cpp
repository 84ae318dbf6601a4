// Placing the points of the current measurement from picks, offering the
// targets near a point, applying the user's choice, and the points as shown
// when an end lies on a plane or a cylinder.

#include "ui/measure/models/SceneMeasurementModel.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "core/GuardedValue.h"
#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/MeasurementTargets.h"
#include "scene/measure/ScenePrimitive.h"
#include "ui/measure/models/SceneMeasurementAccess.h"
#include "ui/sceneview/TarnOperatorLock.h"

namespace {

using MeasurementsWrite = GuardedValue<SceneMeasurementSet>::WriteAccess;
using AnnotationsWrite = GuardedValue<SceneAnnotationSet>::WriteAccess;
namespace targets = measurement_targets;
using namespace measurement_model_detail;
using Point = std::array<float, 3>;

// The points are stored as floats while the target geometry is called with doubles, so a stored
// point is widened here and a result comes back through toFloat.
TooN::Vector<3, double> toDouble(const Point& p)
{
    return TooN::makeVector<double>(p[0], p[1], p[2]);
}

// A template because it takes different vector types: the sample position from the view,
// annotation positions and TooN results. It needs only indexing from 0 to 2, and it narrows each
// coordinate to float.
template <typename Vector>
Point toFloat(const Vector& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Returns a reference into the measurement, so callers assign through it. Index 0 is the start and
// any other value is the end; the callers keep the index in range.
Point& pointOf(SceneMeasurementPointToPoint& m, int index)
{
    return index == 0 ? m.start : m.end;
}

// The shown point is stored apart from the picked one. Projecting onto a plane or cylinder changes
// only this copy, so the pick stays available for computing the feet again.
Point& shownPointOf(SceneMeasurementPointToPoint& m, int index)
{
    return index == 0 ? m.auxiliaryStart : m.auxiliaryEnd;
}

// The options are a bit mask with one bit for each end of the measurement: 1 means offered for the
// start, 2 for the end, 3 for both.
bool hasOptionBit(const SceneAnnotation& annotation, int pointIndex)
{
    return (annotation.measurementTargetOptions & (1u << pointIndex)) != 0;
}

// Withdraws the offers for one end and keeps those for the other: with pointIndex 0 an option
// value of 3 becomes 2, and a value of 1 becomes 0.
void clearOptionBit(SceneAnnotationSet& annotations, int pointIndex)
{
    for (const auto& annotation : annotations.annotations)
        annotation->measurementTargetOptions &= static_cast<std::uint8_t>(~(1u << pointIndex));
}

// The roles of one end that a view must read again after that end moved. The end roles serve for
// any index other than 0.
QVector<int> pointRoles(int pointIndex, bool complete)
{
    QVector<int> roles = pointIndex == 0
                             ? QVector<int>{SceneMeasurementModel::StartPoint3DRole,
                                            SceneMeasurementModel::StartPoint3DAuxRole,
                                            SceneMeasurementModel::StartPointOccludedRole}
                             : QVector<int>{SceneMeasurementModel::EndPoint3DRole,
                                            SceneMeasurementModel::EndPoint3DAuxRole,
                                            SceneMeasurementModel::EndPointOccludedRole};
    // The row's caption and length follow the completion, so views that
    // show the length of complete rows only learn of it here.
    if (complete)
        roles.append({SceneMeasurementModel::CaptionRole, SceneMeasurementModel::IsCompleteRole});
    return roles;
}

// An appended point is taken back when a connection found no single
// annotation for it.
void takePointBack(SceneMeasurementPointToPoint& m)
{
    // The index of the last point has to be taken before the count drops, since its target is
    // cleared at the end. With two points, removed is 1, numPoints becomes 1 and lastPointIndex 0;
    // with one point the count becomes 0 and the clamp holds lastPointIndex at 0.
    const int removed = std::max(clampedCount(m) - 1, 0);
    m.numPoints = std::max(0, m.numPoints - 1);
    m.lastPointIndex = std::clamp(m.numPoints - 1, 0, 1);
    m.clearTarget(removed);
}

// The start replaces the whole caption and the end extends it, so "A" followed by "B" gives "A ->
// B". The start must therefore be captioned first, and captioning the end twice would add a second
// arrow.
void appendCaption(SceneMeasurementPointToPoint& m, int pointIndex, const SceneAnnotation& annotation)
{
    const std::string caption = QString::fromStdWString(annotation.getCaption()).toStdString();
    m.caption = pointIndex == 0 ? caption : m.caption + " -> " + caption;
}

// Copies the measurement under read access that ends on return, so the caller can journal it
// without holding the set. A row outside the set gives no value.
std::optional<SceneMeasurementPointToPoint> copyOfRow(TarnOperator& engine, int row)
{
    GuardedValue<SceneMeasurementSet>::ReadAccess set(sharedOf(engine).measurements);
    if (!isRow(*set, row))
        return std::nullopt;
    return *set->measurements[static_cast<std::size_t>(row)];
}

// The surface point of the primitive under q (foot on a plane, or the
// cylinder's point at q's angle and height); none for a missing primitive.
std::optional<Point> footOn(const SceneAnnotationSet& annotations, int kind, std::int32_t index, const Point& q)
{
    // A missing primitive leaves a null pointer, for which both casts yield null, so the function
    // falls through to the empty result.
    const std::shared_ptr<ScenePrimitiveBase> primitive = targets::findPrimitive(annotations, kind, index);
    if (const auto* plane = dynamic_cast<const ScenePrimitivePlane*>(primitive.get()))
        return toFloat(targets::footOnPlane(plane->plane, toDouble(q)));
    if (const auto* cylinder = dynamic_cast<const ScenePrimitiveCylinder*>(primitive.get()))
        return toFloat(targets::footOnCylinder(cylinder->cylinder, toDouble(q)));
    return std::nullopt;
}

// The shown points of a measurement whose end a (or the other end o) lies on
// a primitive of the kind: a's foot on its own primitive, then a's foot on
// o's primitive, or else o's foot on a's primitive, so that the shown segment
// is the perpendicular between them.
void showFeetOn(const SceneAnnotationSet& annotations, SceneMeasurementPointToPoint& m, int a, int kind)
{
    // With two ends numbered 0 and 1, the other end is 1 - a.
    const int o = 1 - a;
    const auto& onA = m.primitives[static_cast<std::size_t>(a)];
    const auto& onO = m.primitives[static_cast<std::size_t>(o)];
    if (onA.kind != kind && onO.kind != kind)
        return;
    // The feet are computed from the picked points and not from the shown ones, so calling this
    // again does not project an already projected point.
    const Point pointA = pointOf(m, a), pointO = pointOf(m, o);
    // Whether footOn gives a value depends on the primitive alone and not on the point. The one
    // check with pointA therefore also covers the later call with pointO.
    const bool aUsed = onA.kind == kind && footOn(annotations, kind, onA.id, pointA).has_value();
    const bool oUsed = onO.kind == kind && footOn(annotations, kind, onO.id, pointA).has_value();
    if (aUsed)
        shownPointOf(m, a) = *footOn(annotations, kind, onA.id, pointA);
    // Example with only o attached, to the plane z = 0, and a picked at (1, 2, 5): o is shown at
    // (1, 2, 0) and the segment has length 5. If only a is attached, the foot of o replaces the
    // foot of a written just above, which gives the same perpendicular seen from the other side.
    if (oUsed)
        shownPointOf(m, o) = *footOn(annotations, kind, onO.id, pointA);
    else if (aUsed)
        shownPointOf(m, a) = *footOn(annotations, kind, onA.id, pointO);
}

} // namespace

void SceneMeasurementModel::clearAvailability()
{
    // Only the flags are reset. The names keep the text of an earlier search, so a name means
    // something only while its flag is set.
    availableAnnotation_ = availablePhoto_ = availablePlane_ = availableCylinder_ = false;
}

// Handles one pick in two phases: the point is stored and its targets are collected under write
// access, then choices, signals and journal follow without it. Samples taken for purposes other
// than measuring or connecting annotations are ignored.
void SceneMeasurementModel::onReceivedSamplePosition(Vector3 pointInSceneCoords, Aff3d /*toExportTransform*/,
                                                     QPointF quincePosXYNorm, int assocQuinceIndex, int pointIndex,
                                                     int currentSceneInteractionPurpose, bool isMovingNewMeasurement)
{
    guardSlot("SceneMeasurementModel::onReceivedSamplePosition", [&] {
        const bool connecting = currentSceneInteractionPurpose == HvSceneViewItem::ConnectingAnnotations;
        if (currentSceneInteractionPurpose != HvSceneViewItem::Measuring && !connecting)
            return;
        const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
        if (!engine)
            return;
        const Point point = toFloat(pointInSceneCoords);
        bool append = false;
        int mode = 0, offers = 0, row = -1;
        {
            // This access must end with the block, because chooseMeasurementTarget and
            // updateAuxPoints below open their own write access to the same measurements.
            MeasurementsWrite set(sharedOf(*engine).measurements);
            SceneMeasurementPointToPoint& m = currentOf(*set);
            row = selectedRow(*set);
            const int count = clampedCount(m);
            // A pick may replace an existing point or add the next one, but not skip one: with no
            // points yet, index 1 raises the error.
            if (pointIndex < 0 || pointIndex > count)
                GS_RAISE_INTERNAL_ERROR("Measurement point index out of range", 57);
            // An index equal to the count means a new point: with one point stored, index 1
            // appends the end. While a new measurement is being moved the same index only
            // overwrites the position.
            append = pointIndex == count && !isMovingNewMeasurement;
            if (append)
                m.addPoint(point);
            else
                m.setPoint(pointIndex != 0 ? 1 : 0, point);
            mode = clampedCount(m);
            // The point has a new position, so an attachment to its former target no longer holds.
            m.clearTarget(pointIndex);
            if (connecting) {
                offers = collectConnectingOptions(*engine, m, pointIndex, point);
                // A connection needs exactly one annotation at the point. With none, the point is
                // dropped and append turns false. With several, the point is dropped too but
                // append stays true, so the change is still announced below;
                // chooseMeasurementTargetByIndex appends the point once an annotation is picked.
                if (append && offers != 1) {
                    takePointBack(m);
                    append = offers != 0;
                }
            } else {
                offers = collectTargetOptions(*engine, m, pointIndex, point, quincePosXYNorm, assocQuinceIndex);
            }
        }

        const QVector3D shownAt(point[0], point[1], point[2]);
        bool appendFollowUp = false;
        if (connecting) {
            // A single annotation leaves nothing to ask, so it is chosen at once, which also moves
            // the point onto the annotation and extends the caption.
            if (append && offers == 1) {
                chooseMeasurementTarget(MeasurementTargetTypeQML::ANNOTATION, pointIndex);
                emit numberOfPointsChanged();
            } else {
                if (offers > 1 && !isMovingNewMeasurement)
                    emit userMustChooseTarget(shownAt);
                appendFollowUp = true;
            }
        } else if (offers > 0) {
            // Only a newly added point asks the user. Moving an existing one refreshes the offers
            // without raising the question.
            if (append)
                emit userMustChooseTarget(shownAt);
            appendFollowUp = append;
        } else {
            appendFollowUp = true;
        }
        if (appendFollowUp && append) {
            // With offers pending, the shown points wait for the choice, since
            // chooseMeasurementTarget updates them itself. Without offers no choice will follow,
            // so they are updated now.
            if (offers == 0)
                updateAuxPoints(pointIndex);
            emit numberOfPointsChanged();
        }
        // A moved point gets its shown position at once, whether or not targets are on offer,
        // because no question was raised for it.
        if (!connecting && !append)
            updateAuxPoints(pointIndex);

        emit measurementChanged();
        refreshAnnotationTargetMarks();
        if (row >= 0)
            emitRowChanged(row, pointRoles(pointIndex, mode == MeasurementComplete));
        if (mode == MeasurementComplete) {
            // Completion journals the measurement as new, a later move of one
            // of its points as changed, so that recovery keeps it; read after
            // the follow-ups, whose caption, target and shown points belong
            // to it.
            const std::optional<SceneMeasurementPointToPoint> current = copyOfRow(*engine, row);
            if (saveState_ != nullptr && current) {
                if (append)
                    saveState_->pushNewMeasurement(*current);
                else
                    journalChange(*current);
            }
            markUnsaved();
        }
        if (!connecting)
            redraw();
    });
}

// Runs while the caller holds write access to the measurements and opens the annotations second.
// The choosing methods and updateAuxPoints take the two in the same order, and new code should
// keep it, as opposite orders can deadlock. Returns the number of offers, at most one for each of
// the seven kinds.
int SceneMeasurementModel::collectTargetOptions(TarnOperator& engine, SceneMeasurementPointToPoint& m, int a,
                                                const Point& point, QPointF quincePosXYNorm, int keyFrame)
{
    // Remembers which end the offers belong to.
    measTargetChoiceIndex_ = a;
    Scene& scene = engine.sceneModel();
    AnnotationsWrite annotations(scene.mShared.annotations);
    m.clearTarget(a);
    // Marks left from an earlier search for this end must go first, otherwise
    // chooseMeasurementTarget would find annotations that are no longer near the point.
    clearOptionBit(*annotations, a);
    clearAvailability();

    const int other = 1 - a;
    const int otherKind = m.primitives[static_cast<std::size_t>(other)].kind;
    // Once the other end lies on a plane or cylinder, this flag changes the search below, which
    // receives its negation.
    const bool otherOnPrimitive = otherKind == MeasurementTargetType::PLANE ||
                                  otherKind == MeasurementTargetType::CYLINDER;
    const TooN::Vector<3, double> p = toDouble(point);
    const targets::NearestOfEachKind nearest = targets::findNearestOfEachType(*annotations, p, other, !otherOnPrimitive);
    // Ties the row found for each kind to the flag and the name that publish it. A negative row
    // means that nothing of the kind was found, and its flag stays false.
    const std::array<std::tuple<int, bool*, QString*>, 4> offers{
        std::tuple{nearest.point.row, &availableAnnotation_, &nameAnnotation_},
        std::tuple{nearest.photo.row, &availablePhoto_, &namePhoto_},
        std::tuple{nearest.plane.row, &availablePlane_, &namePlane_},
        std::tuple{nearest.cylinder.row, &availableCylinder_, &nameCylinder_}};
    int count = 0;
    for (const auto& [row, available, name] : offers) {
        if (row < 0)
            continue;
        SceneAnnotation& annotation = *annotations->annotations[static_cast<std::size_t>(row)];
        // The mark on the annotation is what links the search to the later choice:
        // chooseMeasurementTarget looks for this bit and does not keep the row.
        annotation.measurementTargetOptions |= static_cast<std::uint8_t>(1u << a);
        *available = true;
        *name = QString::fromStdWString(annotation.getCaption());
        ++count;
    }

    // These persist between picks, so all are reset before searching. Otherwise a pick without a
    // key frame would still carry the corner or tag of the previous one.
    chessCornerQuince_ = chessCornerOption_ = aprilTagQuince_ = aprilTagOption_ = controlTargetOption_ = -1;
    if (engine.hasControlTargetTransform()) {
        // Control targets are given in their own frame, so the point is brought into that frame by
        // the inverse transform. chooseMeasurementTarget applies the forward transform to return
        // to the scene.
        const TooN::Vector<3, double> inControl = scene.mControlTargetTransform.inverse() * p;
        std::vector<std::array<double, 3>> positions;
        positions.reserve(engine.controlTargets.targets.size());
        for (const ControlTarget& target : engine.controlTargets.targets)
            positions.push_back(target.position);
        controlTargetOption_ = targets::nearestControlTarget(positions, inControl);
        count += controlTargetOption_ >= 0 ? 1 : 0;
    }
    // Corners and tags are searched only in the picked key frame; an index such as -1 skips them.
    if (keyFrame >= 0 && keyFrame < static_cast<int>(scene.mQuinces.size())) {
        Quince& quince = *scene.mQuinces[static_cast<std::size_t>(keyFrame)];
        // The pick arrives as a fraction of the image and is scaled to colour pixels, the unit of
        // the corners and tags: 0.25 across a width of 640 is pixel 160.
        const targets::PixelPoint pick{static_cast<float>(quince.mColor.size().x * quincePosXYNorm.x()),
                                       static_cast<float>(quince.mColor.size().y * quincePosXYNorm.y())};
        std::vector<targets::PixelPoint> corners;
        for (const ChessCorner& corner : quince.chessCorners())
            corners.push_back({corner.x, corner.y});
        std::vector<std::pair<int, targets::PixelPoint>> tags;
        for (const auto& [id, tag] : quince.mAprilTags2D)
            tags.push_back({id, {tag.center[0], tag.center[1]}});
        const targets::KeyFrameTargets found = targets::nearestKeyFrameTargets(corners, tags, pick);
        if (found.cornerIndex >= 0) {
            // The key frame is kept with the corner because a corner index has meaning only within
            // its own frame.
            chessCornerQuince_ = keyFrame;
            chessCornerOption_ = found.cornerIndex;
            ++count;
        }
        if (found.tagId >= 0) {
            aprilTagQuince_ = keyFrame;
            // A tag is remembered by its id, not by a position, since mAprilTags2D is looked up by
            // id when the choice is applied.
            aprilTagOption_ = found.tagId;
            ++count;
            Tlog::verboseLine() << "Measurement target search: found april tag to snap to." << std::endl;
        }
    }
    return count;
}

// Marks every annotation near the point and returns how many there are, which decides whether the
// caller connects, asks or drops the point. It sets no flags or names, as the marks alone carry
// the offer here. Like collectTargetOptions, it expects the caller to hold the measurements.
int SceneMeasurementModel::collectConnectingOptions(TarnOperator& engine, SceneMeasurementPointToPoint& m, int a,
                                                    const Point& point)
{
    measTargetChoiceIndex_ = a;
    AnnotationsWrite annotations(sharedOf(engine).annotations);
    m.clearTarget(a);
    clearOptionBit(*annotations, a);
    clearAvailability();
    const std::vector<int> rows = targets::indicesNear(*annotations, toDouble(point));
    for (int row : rows)
        annotations->annotations[static_cast<std::size_t>(row)]->measurementTargetOptions |=
            static_cast<std::uint8_t>(1u << a);
    return static_cast<int>(rows.size());
}

// Applies the user's answer to the offers that an earlier search left in the annotation marks and
// the option members. The picked point moves onto the target where the target is a point, and the
// shown points are derived afterwards.
void SceneMeasurementModel::chooseMeasurementTarget(MeasurementTargetTypeQML::MeasurementTargetEnum type, int a)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine || a < 0 || a > 1)
        return;
    Scene& scene = engine->sceneModel();
    {
        MeasurementsWrite set(scene.mShared.measurements);
        SceneMeasurementPointToPoint& m = currentOf(*set);
        AnnotationsWrite annotations(scene.mShared.annotations);
        const bool connecting = sceneVI_ != nullptr && sceneVI_->isConnectingAnnotations();
        std::int32_t targetIndex = -1;
        // The cast relies on both enumerations giving the same number to the same kind. The cases
        // below may still lower the value to NONE.
        auto recorded = static_cast<MeasurementTargetType::MeasurementTargetEnum>(type);
        const auto& list = annotations->annotations;
        if (connecting)
            for (const auto& annotation : list)
                if (hasOptionBit(*annotation, a))
                    appendCaption(m, a, *annotation);
        // A target whose point could not be placed is not recorded: the
        // point would claim an attachment it does not have.
        std::optional<TooN::Vector<3, float>> moved;
        switch (type) {
        case MeasurementTargetTypeQML::ANNOTATION:
        case MeasurementTargetTypeQML::PHOTO:
            for (std::size_t i = 0; i < list.size(); ++i) {
                const int kind = targets::kindOf(*list[i]);
                if ((kind == targets::kPoint || kind == targets::kPhoto) && hasOptionBit(*list[i], a)) {
                    pointOf(m, a) = toFloat(list[i]->position());
                    // A chosen start is remembered as the origin of the connection; choosing the
                    // end resets it to -1.
                    if (connecting)
                        connectStartAnnotationIndex_ = a == 0 ? static_cast<int>(i) : -1;
                }
            }
            break;
        case MeasurementTargetTypeQML::PLANE:
        case MeasurementTargetTypeQML::CYLINDER:
            for (const auto& annotation : list) {
                const auto* primitive = dynamic_cast<const ScenePrimitiveBase*>(annotation.get());
                // The picked point is left where it is and only the id is recorded.
                // updateAuxPoints later finds the primitive by that id and computes the foot on
                // it.
                if (primitive != nullptr && hasOptionBit(*annotation, a))
                    targetIndex = primitive->id;
            }
            break;
        case MeasurementTargetTypeQML::CHESSCORNER:
        case MeasurementTargetTypeQML::APRILTAG: {
            const bool corner = type == MeasurementTargetTypeQML::CHESSCORNER;
            const int k = corner ? chessCornerQuince_ : aprilTagQuince_;
            std::optional<std::array<float, 2>> pixel;
            // The stored indices come from an earlier pick, so frame, corner and tag are looked up
            // again here. If one is gone, pixel stays empty and the target becomes NONE.
            if (k >= 0 && k < static_cast<int>(scene.mQuinces.size())) {
                Quince& quince = *scene.mQuinces[static_cast<std::size_t>(k)];
                const auto& corners = quince.chessCorners();
                if (corner && chessCornerOption_ >= 0 && chessCornerOption_ < static_cast<int>(corners.size()))
                    pixel = std::array<float, 2>{corners[static_cast<std::size_t>(chessCornerOption_)].x,
                                                 corners[static_cast<std::size_t>(chessCornerOption_)].y};
                const auto tag = quince.mAprilTags2D.find(aprilTagOption_);
                if (!corner && tag != quince.mAprilTags2D.end())
                    pixel = std::array<float, 2>{tag->second.center[0], tag->second.center[1]};
            }
            TooN::Vector<3, float> out;
            // A pixel becomes a scene point only if it can be unprojected. On failure the point
            // keeps its picked position and no attachment is recorded.
            if (pixel && scene.unprojectQuincePixel(k, (*pixel)[0], (*pixel)[1], out))
                moved = out;
            else
                recorded = MeasurementTargetType::NONE;
            break;
        }
        case MeasurementTargetTypeQML::CONTROLTARGET:
            if (controlTargetOption_ >= 0 &&
                controlTargetOption_ < static_cast<int>(engine->controlTargets.targets.size())) {
                const auto& position = engine->controlTargets.targets[static_cast<std::size_t>(controlTargetOption_)]
                                           .position;
                // Brings the control target from its own frame into the scene, where the
                // measurement's points live.
                const TooN::Vector<3, double> inScene =
                    scene.mControlTargetTransform * TooN::makeVector(position[0], position[1], position[2]);
                pointOf(m, a) = toFloat(inScene);
            } else {
                recorded = MeasurementTargetType::NONE;
            }
            break;
        case MeasurementTargetTypeQML::NONE:
            break;
        }
        if (moved)
            pointOf(m, a) = toFloat(*moved);
        // The question for this end is settled, so its marks go, while offers for the other end
        // remain.
        clearOptionBit(*annotations, a);
        m.setTarget(a, recorded, targetIndex);
    }
    // Must run after the block, because it opens both accesses again and reads the target just
    // recorded.
    updateAuxPoints(a);
    journalSelectedChange();
    requestModelRefresh();
}

// Connects one end to an annotation given by its row, as when several were near the pick and the
// point had been taken back. It therefore appends the point itself if the measurement does not
// have it yet.
void SceneMeasurementModel::chooseMeasurementTargetByIndex(int a, int annotationIndex)
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine || a < 0 || a > 1)
        return;
    int row = -1, mode = 0;
    bool completedByAppend = false;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        row = selectedRow(*set);
        if (annotationIndex < 0)
            return;
        AnnotationsWrite annotations(sharedOf(*engine).annotations);
        if (annotationIndex >= static_cast<int>(annotations->annotations.size()))
            return;
        const SceneAnnotation& annotation = *annotations->annotations[static_cast<std::size_t>(annotationIndex)];
        SceneMeasurementPointToPoint& m = currentOf(*set);
        appendCaption(m, a, annotation);
        // With one point stored and a = 1 this appends: lastPointIndex becomes 1 and numPoints 2,
        // which completes the measurement. If the point already exists, only its position is
        // replaced.
        const bool append = a == clampedCount(m);
        if (append) {
            m.lastPointIndex = a;
            m.numPoints = a + 1;
            pointOf(m, a) = toFloat(annotation.position());
        } else {
            m.setPoint(a, toFloat(annotation.position()));
        }
        connectStartAnnotationIndex_ = a == 0 ? annotationIndex : -1;
        clearOptionBit(*annotations, a);
        m.setTarget(a, MeasurementTargetType::ANNOTATION, -1);
        mode = clampedCount(m);
        // Records whether this call completed the row, as opposed to changing one that was
        // complete before. The journal step below depends on the difference.
        completedByAppend = append && mode == MeasurementComplete;
    }
    updateAuxPoints(a);
    refreshAnnotationTargetMarks();
    emit numberOfPointsChanged();
    emit measurementChanged();
    emitRowChanged(row, pointRoles(a, mode == MeasurementComplete));
    // A connection completed here is new to the journal; a change record
    // alone would name a measurement that the replay does not have.
    const std::optional<SceneMeasurementPointToPoint> current = copyOfRow(*engine, row);
    if (completedByAppend && saveState_ != nullptr && current)
        saveState_->pushNewMeasurement(*current);
    else
        journalSelectedChange();
    if (mode == MeasurementComplete)
        markUnsaved();
    redraw();
    if (mode == MeasurementComplete) {
        // Comes last, since updateAuxPoints above finds its row through the selection. Dropping
        // the selection and adding a measurement lets the next pick begin a new connection.
        selectMeasurement(-1);
        addNewMeasurement();
    }
}

// Recomputes what is drawn for end a from the picked points and the recorded targets. It has to be
// called again whenever either of them changes.
void SceneMeasurementModel::updateAuxPoints(int a)
{
    if (a < 0 || a >= 2)
        return;
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    int row = -1;
    {
        MeasurementsWrite set(sharedOf(*engine).measurements);
        SceneMeasurementPointToPoint& m = currentOf(*set);
        row = selectedRow(*set);
        AnnotationsWrite annotations(sharedOf(*engine).annotations);
        // One attached end is enough to switch the measurement to its shown points.
        m.usesAuxiliaryPoints = m.primitives[0].kind != MeasurementTargetType::NONE ||
                                m.primitives[1].kind != MeasurementTargetType::NONE;
        // Starts from the pick, so that a foot from a former target does not stay behind when the
        // end is no longer attached.
        shownPointOf(m, a) = pointOf(m, a);
        // A perpendicular needs both ends, so a lone start is shown where it was picked. The two
        // passes cover an end on a plane and an end on a cylinder.
        if (m.numPoints >= 2) {
            showFeetOn(*annotations, m, a, MeasurementTargetType::PLANE);
            showFeetOn(*annotations, m, a, MeasurementTargetType::CYLINDER);
        }
    }
    // The signals follow the block because directly connected slots run at once and may open the
    // measurements themselves.
    emit measurementTargetOptionsChanged();
    emit measurementChanged();
    emitRowChanged(row, {a == 0 ? StartPoint3DAuxRole : EndPoint3DAuxRole, ShowAuxPointsRole});
    redraw();
}

// Withdraws the offers for both ends by zeroing the whole mask. The recorded targets and the
// availability flags are not touched, and no signal is sent.
void SceneMeasurementModel::clearMeasurementTargetOptions()
{
    const boost::shared_ptr<TarnOperator> engine = engineOrThrow();
    if (!engine)
        return;
    AnnotationsWrite annotations(sharedOf(*engine).annotations);
    for (const auto& annotation : annotations->annotations)
        annotation->measurementTargetOptions = 0;
}
