/*
 * Lets the interface read and edit the user coordinate system of the loaded scene. Access goes
 * largely through withUserSystem(), which holds the engine for the call and does nothing without a
 * scene; edits then emit signals so that bound views read again. Picks and plane constraints take
 * several steps: a flag or mode is set, the attached view delivers a point or a depth patch, and a
 * slot applies it. Starting a pick cancels whatever else is pending. onFileLoaded() has to bring a
 * scene before edits take effect.
 */
#include "ui/geo/editor/HvFeatureCollectionItem.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Scene.h"
#include "sensors/PosePredicates.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"

namespace {

// The provider starts empty, so the constructor that uses it tests it before the call;
// setRootItemProvider() fills it.
std::function<HvApiItem*()>& rootItemProvider()
{
    static std::function<HvApiItem*()> provider;
    return provider;
}

// A new QMatrix4x4 is the identity, so the bottom row stays 0 0 0 1 while rotation and translation
// are filled in. The numbers narrow to float: near 345678 a float moves in steps of 1/32, so
// 345678.123 becomes 345678.125.
QMatrix4x4 matrixOf(const TooN::Matrix<3, 3, double>& r, const TooN::Vector<3, double>& t)
{
    QMatrix4x4 m;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m(row, col) = static_cast<float>(r[row][col]);
        m(row, 3) = static_cast<float>(t[row]);
    }
    return m;
}

QVector3D toQt(const TooN::Vector<3, double>& v)
{
    return QVector3D(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

TooN::Vector<3, double> widen(const PatchPoint& v) { return TooN::makeVector<double>(v[0], v[1], v[2]); }

// Triple product of the columns, read as rows of the transpose. A rotation gives 1 and a rotation
// with one axis mirrored gives -1, so the sign tells right-handed from left-handed.
double determinant3(const TooN::Matrix<3, 3, double>& m) { return m.T()[0] * (m.T()[1] ^ m.T()[2]); }

// The types that cross queued connections and invocations of the editor.
void registerEditorMetaTypes()
{
    // Queued connections and invocations copy their arguments by registered type; an unregistered
    // one cannot be delivered that way. The static runs the lambda once, however many items are
    // constructed.
    static const bool registered = [] {
        qRegisterMetaType<PatchPoint>("PatchPoint");
        qRegisterMetaType<std::vector<PatchPoint>>("std::vector<PatchPoint>");
        qRegisterMetaType<Vector3f>("Vector3f");
        qRegisterMetaType<std::vector<Vector3f>>("std::vector<Vector3f>");
        qRegisterMetaType<EditorDepthPatch>("EditorDepthPatch");
        qRegisterMetaType<ColorPatch>("ColorPatch");
        qRegisterMetaType<TooN::SE3<double>>("SE3d");
        qRegisterMetaType<boost::weak_ptr<TarnOperator>>("boost::weak_ptr<TarnOperator>");
        qRegisterMetaType<SceneState>("SceneState");
        return true;
    }();
    (void)registered;
}

void logNoScene(const char* member) { Tlog::line().markError() << member << "(): No scene available!" << std::endl; }

// The pose p_scene -> p_user of a system pose p_user -> p_scene.
TooN::SE3<double> inverseOf(const TooN::SE3<double>& pose)
{
    // Written out rather than SE3::inverse so that a left-handed rotation is
    // transposed as it is.
    TooN::SE3<double> inverse;
    // The inverse of p -> R p + t is p -> R^T p - R^T t; without rotation, a translation of (1, 0,
    // 0) becomes (-1, 0, 0). The matrix is written through a const_cast because assigning it to
    // the SO3 would coerce it to a proper rotation, which a mirrored matrix is not.
    const TooN::Matrix<3, 3, double> rt = pose.get_rotation().get_matrix().T();
    const_cast<TooN::Matrix<3, 3, double>&>(inverse.get_rotation().get_matrix()) = rt;
    inverse.get_translation() = -(rt * pose.get_translation());
    return inverse;
}

// Applies b first and then a. With a the inverse of a loaded pose and b the current pose, an
// unmoved system gives the identity up to rounding, which is what getHasAnyTransformationChanged()
// tests. The matrix is written directly for the same reason as in inverseOf().
TooN::SE3<double> compose(const TooN::SE3<double>& a, const TooN::SE3<double>& b)
{
    TooN::SE3<double> result;
    const_cast<TooN::Matrix<3, 3, double>&>(result.get_rotation().get_matrix()) =
        a.get_rotation().get_matrix() * b.get_rotation().get_matrix();
    result.get_translation() = a.get_rotation().get_matrix() * b.get_translation() + a.get_translation();
    return result;
}

} // namespace

// --- TimerInfoPackage

TimerInfoPackage::TimerInfoPackage(const TimerInfoPackage& other)
    : QObject(), mRemainingTime(other.mRemainingTime), mMaxTime(other.mMaxTime), mState(other.mState)
{
}

void TimerInfoPackage::setRemainingTime(int value) { set(value, mMaxTime, mState); }

void TimerInfoPackage::setMaxTime(int value) { set(mRemainingTime, value, mState); }

void TimerInfoPackage::setState(int value) { set(mRemainingTime, mMaxTime, value); }

// Changes the three values together and emits one signal, or none if all are equal. The single
// setters pass the other two current values along, so they share this check.
void TimerInfoPackage::set(int remaining, int max, int state)
{
    if (remaining == mRemainingTime && max == mMaxTime && state == mState)
        return;
    mRemainingTime = remaining;
    mMaxTime = max;
    mState = state;
    emit timerInfoChanged();
}

// --- construction and bindings

void HvFeatureCollectionItem::setRootItemProvider(std::function<HvApiItem*()> provider)
{
    rootItemProvider() = std::move(provider);
}

// The delegated constructor first completes the set-up with no general resources; those of the
// root item are bound afterwards if there is one. Returning early therefore still leaves a usable
// item whose scene pointer is empty.
HvFeatureCollectionItem::HvFeatureCollectionItem(QObject* parent) : HvFeatureCollectionItem(nullptr, parent)
{
    HvApiItem* api = rootItemProvider() ? rootItemProvider()() : nullptr;
    if (api == nullptr) {
        Tlog::line().markError() << "HvFeatureCollectionItem: no root item yet; the item works without a scene"
                                 << std::endl;
        return;
    }
    bindGeneralResources(api->generalResources());
}

HvFeatureCollectionItem::HvFeatureCollectionItem(QObject* generalResources, QObject* parent)
    : QObject(parent), mColorPatch(3, 3, QImage::Format_ARGB32)
{
    registerEditorMetaTypes();
    mColorPatch.fill(Qt::transparent);
    // UniqueConnection rejects a connection that already exists, so no signal is delivered twice.
    // The links form a chain: a sign change raises userCoordEditorStateChanged, which raises
    // makeDirty, which attachSceneView() ties to the view's makeDirtyUsePrerender slot.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(this, &HvFeatureCollectionItem::primaryAxisSignChanged, this,
            &HvFeatureCollectionItem::userCoordEditorStateChanged, unique);
    connect(this, &HvFeatureCollectionItem::secondaryAxisSignChanged, this,
            &HvFeatureCollectionItem::userCoordEditorStateChanged, unique);
    connect(this, &HvFeatureCollectionItem::userCoordEditorStateChanged, this, &HvFeatureCollectionItem::makeDirty,
            unique);
    connect(this, &HvFeatureCollectionItem::planeConstraintDepthPatchModeChanged, this,
            &HvFeatureCollectionItem::makeDirty, unique);
    bindGeneralResources(generalResources);
}

void HvFeatureCollectionItem::bindGeneralResources(QObject* generalResources)
{
    mGeneralResources = generalResources;
    if (generalResources == nullptr)
        return;
    // These signatures are matched as text at run time, so a spelling that differs from the
    // declaration on either side leaves the signal unconnected with only a warning. The first link
    // is the one that delivers the scene to this item.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(generalResources, SIGNAL(newSceneLoaded(boost::weak_ptr<TarnOperator>, SceneState)), this,
            SLOT(onFileLoaded(boost::weak_ptr<TarnOperator>, SceneState)), unique);
    connect(generalResources, SIGNAL(savedScene(QString)), this, SLOT(onFileSaved(QString)), unique);
    connect(generalResources, SIGNAL(controlTargetCoordinateSystemChanged()), this,
            SIGNAL(controlTargetCoordinateSystemChanged()), unique);
}

void HvFeatureCollectionItem::attachSceneView(QObject* view)
{
    if (view == nullptr)
        return;
    // Traffic runs both ways: the view delivers sample points, patches and axis occlusion, and
    // gets makeDirty back. The editor's state change is passed on to the view's own
    // sceneViewMatrixChanged signal, so whatever listens to that signal also reacts to an edited
    // system.
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(view, SIGNAL(samplePositionForEditor(PatchPoint, int, int)), this,
            SLOT(onViewSamplePosition(PatchPoint, int, int)), unique);
    connect(view, SIGNAL(depthPatchAvailable(EditorDepthPatch, QSize)), this, SLOT(onDepthPatchAvailable(EditorDepthPatch, QSize)),
            unique);
    connect(view, SIGNAL(colorPatchAvailable(ColorPatch)), this, SLOT(onColorPatchAvailable(ColorPatch)), unique);
    connect(this, SIGNAL(makeDirty()), view, SLOT(makeDirtyUsePrerender()), unique);
    connect(view, SIGNAL(sceneCoordinateAxisOcclusionStateChanged(bool, bool, bool)), this,
            SLOT(onSceneCoordinateAxisOcclusionStateChanged(bool, bool, bool)), unique);
    connect(this, SIGNAL(userCoordEditorStateChanged()), view, SIGNAL(sceneViewMatrixChanged()), unique);
}

void HvFeatureCollectionItem::attachViewInteractionHandler(QObject* handler)
{
    if (handler == nullptr)
        return;
    // getCurrentPose and getCurrentVCDist carry a reference to a local variable that the caller
    // reads right after the emit. Direct delivery makes the handler fill it before the emit
    // returns; a queued call would come too late. With no handler attached, the caller goes on
    // with its initial pose and a distance of 0.
    const auto direct = static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection);
    const auto unique = static_cast<Qt::ConnectionType>(Qt::AutoConnection | Qt::UniqueConnection);
    connect(this, SIGNAL(setRequestSamplePoint(bool)), handler, SLOT(onSetRequestSamplePoint(bool)), direct);
    connect(this, SIGNAL(getCurrentPose(TooN::SE3<double>&)), handler, SLOT(fillCurrentPose(TooN::SE3<double>&)),
            direct);
    connect(this, SIGNAL(getCurrentVCDist(double&)), handler, SLOT(fillViewDistance(double&)), direct);
    connect(handler, SIGNAL(pressAndHoldStateChanged(bool)), this, SLOT(onPressAndHoldStateChanged(bool)), unique);
    connect(handler, SIGNAL(timerTick(int, int, int)), this, SLOT(onSubTimerTick(int, int, int)), unique);
    connect(this, SIGNAL(setColorPatchSize(int)), handler, SLOT(setColorPatchSize(int)), unique);
    connect(this, SIGNAL(getColorPatchSize()), handler, SLOT(colorPatchSize()), unique);
}

void HvFeatureCollectionItem::connectViewInteractionTimerEvents(QObject* view)
{
    // A view without that property yields an invalid QVariant, whose value is a null pointer, so
    // such a view is skipped.
    QObject* handler = view != nullptr ? view->property("viewInteractionHandler").value<QObject*>() : nullptr;
    if (handler != nullptr)
        connect(handler, SIGNAL(timerTick(int, int, int)), this, SLOT(onSubTimerTick(int, int, int)));
}

void HvFeatureCollectionItem::takeConstraintInlierPoints(bool primary, std::vector<PatchPoint>& out)
{
    // Index 0 holds the primary plane's points and index 1 the secondary's, as fitAndStore() files
    // them. Taking empties the slot, so a second call without a new fit gives an empty vector. The
    // address test skips copying the vector onto itself when the caller passes the slot.
    std::vector<PatchPoint>& kept = mConstraintInlierPoints[primary ? 0 : 1];
    if (&out != &kept)
        out = kept;
    kept.clear();
}

// --- scene access

boost::shared_ptr<TarnOperator> HvFeatureCollectionItem::lockedScene() const { return mScene.lock(); }

bool HvFeatureCollectionItem::withUserSystem(
    const std::function<void(TarnOperator&, UserCoordinateSystem&)>& body) const
{
    // The shared pointer keeps the engine alive until body returns, even if its owner drops it
    // meanwhile. A false result means that there was no scene and body did not run; callers such
    // as setOriginToPickedPoint() then skip their signals.
    const boost::shared_ptr<TarnOperator> engine = lockedScene();
    if (!engine)
        return false;
    body(*engine, engine->sceneModel().mUserCoordinateSystem);
    return true;
}

void HvFeatureCollectionItem::onFileLoaded(boost::weak_ptr<TarnOperator> scene, SceneState)
{
    guardSlot("HvFeatureCollectionItem::onFileLoaded", [&] {
        // The scene is stored first because the origin update below works on it. Interactions
        // begun on the previous scene are dropped, and the origin is recomputed from the anchor
        // before the signals make bound properties read the new values.
        mScene = scene;
        cancelPendingInteractions();
        updateOriginFromStatePlane();
        emit userCoordEditorStateChanged();
        emit userCoordSysHandednessChanged();
        emit userCoordSysAvailableChanged();
        emit originOffsetChanged();
        emit controlTargetCoordinateSystemChanged();
        emit sceneChanged();
    });
}

void HvFeatureCollectionItem::onFileSaved(QString) { emit sceneChanged(); }

// --- editor state and queries

int HvFeatureCollectionItem::getUserCoordEditorState()
{
    return guardSlot("HvFeatureCollectionItem::getUserCoordEditorState", [&] {
        // Builds one mask from the stored record; 0 stands both for an untouched system and for no
        // scene. A primary plane on axis 2 sets 1 << 2, and a secondary one on axis 1 sets the
        // secondary X bit shifted left by one.
        int state = 0;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
            const UserCoordinateRecord record = system.record();
            const bool hasPrimary = system.hasPlaneConstraint(true);
            const bool hasSecondary = system.hasPlaneConstraint(false);
            // record() and hasPlaneConstraint() are separate reads, so a plane can change between
            // them. A negative axis would make the shifts below undefined, so it raises an error
            // instead.
            if ((hasPrimary && record.primary.axis < 0) || (hasSecondary && record.secondary.axis < 0))
                GS_RAISE_INTERNAL_ERROR("A plane constraint vanished while the editor state was read", 421);
            if (hasPrimary)
                state |= (record.primary.flipped ? PLANECONSTRAINT_PRIMARY_FLIPPED : 0) | (1 << record.primary.axis);
            if (hasSecondary)
                state |= (record.secondary.flipped ? PLANECONSTRAINT_SECONDARY_FLIPPED : 0) |
                         (PLANECONSTRAINT_SECONDARY_AXIS_X << record.secondary.axis);
            PatchPoint origin;
            if (system.getOriginGlobalPoint(origin))
                state |= TRANSLATIONCONSTRAINT;
            if (!isIdentityPose(record.pose))
                state |= TRANSFORM_IS_NOT_IDENTITY;
            // Written as "not greater than zero" so that a NaN determinant also counts as
            // left-handed.
            if (!(determinant3(record.pose.get_rotation().get_matrix()) > 0.0))
                state |= SYSTEMHANDEDNESS_LHS;
        });
        return state;
    });
}

bool HvFeatureCollectionItem::getPrimaryAxisSign() { return (getUserCoordEditorState() & PLANECONSTRAINT_PRIMARY_FLIPPED) != 0; }

bool HvFeatureCollectionItem::getSecondaryAxisSign()
{
    return (getUserCoordEditorState() & PLANECONSTRAINT_SECONDARY_FLIPPED) != 0;
}

bool HvFeatureCollectionItem::getUserCoordSysAvailable()
{
    return guardSlot("HvFeatureCollectionItem::getUserCoordSysAvailable", [&] {
        // Without a scene the pose keeps its default, the identity, so the system counts as not
        // available.
        TooN::SE3<double> pose;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) { pose = system.getPose(); });
        return !isIdentityPose(pose);
    });
}

bool HvFeatureCollectionItem::getUserCoordSysHandedness() { return getHandednessOfCoordSys(kCoordsUser); }

bool HvFeatureCollectionItem::getHandednessOfCoordSys(int coordSys)
{
    return guardSlot("HvFeatureCollectionItem::getHandednessOfCoordSys", [&] {
        // True means right-handed. It is also the answer for codes not handled here and, through
        // the identity matrix below, for the case of no scene.
        if (coordSys != kCoordsTargets && coordSys != kCoordsUser && coordSys != kCoordsAutoDetected)
            return true;
        TooN::Matrix<3, 3, double> r = TooN::Identity;
        if (const boost::shared_ptr<TarnOperator> engine = lockedScene()) {
            Scene& scene = engine->sceneModel();
            if (coordSys == kCoordsTargets)
                r = scene.controlTargetTransform().get_rotation().get_matrix();
            else if (coordSys == kCoordsUser)
                r = scene.mUserCoordinateSystem.getPose().get_rotation().get_matrix();
            else
                r = scene.mPrincipalPlanes.pose.get_rotation().get_matrix().T();
        }
        // A transpose has the same determinant, so the one taken for the auto-detected planes does
        // not affect the sign.
        return determinant3(r) > 0.0;
    });
}

TooN::SE3<double> HvFeatureCollectionItem::coordinateTransform(int coordSys)
{
    // Unlike the queries above, this one has no neutral answer without a scene: it raises an
    // error, inside the guardSlot() of the matrix getter that called it.
    const boost::shared_ptr<TarnOperator> engine = lockedScene();
    if (!engine)
        GS_RAISE_INTERNAL_ERROR("Coordinate system requested without a scene", 431);
    return engine->sceneModel().getCoordinateTransform(coordSys);
}

QMatrix4x4 HvFeatureCollectionItem::getCoordinateSystemTransformation(int coordSys)
{
    return guardSlot("HvFeatureCollectionItem::getCoordinateSystemTransformation", [&] {
        const TooN::SE3<double> t = coordinateTransform(coordSys);
        return matrixOf(t.get_rotation().get_matrix(), t.get_translation());
    });
}

QMatrix4x4 HvFeatureCollectionItem::getCoordinateSystemTransformationInverse(int coordSys)
{
    return guardSlot("HvFeatureCollectionItem::getCoordinateSystemTransformationInverse", [&] {
        const TooN::SE3<double> t = inverseOf(coordinateTransform(coordSys));
        return matrixOf(t.get_rotation().get_matrix(), t.get_translation());
    });
}

QMatrix4x4 HvFeatureCollectionItem::getCoordinateSystemTransformationInverseRotation(int coordSys)
{
    return guardSlot("HvFeatureCollectionItem::getCoordinateSystemTransformationInverseRotation", [&] {
        // The translation is left out after inverting, so the result turns directions into the
        // system's axes without shifting them.
        const TooN::SE3<double> t = inverseOf(coordinateTransform(coordSys));
        return matrixOf(t.get_rotation().get_matrix(), TooN::makeVector(0.0, 0.0, 0.0));
    });
}

QMatrix4x4 HvFeatureCollectionItem::getUserCoordinateSystem() { return getCoordinateSystemTransformation(kCoordsUser); }

QMatrix4x4 HvFeatureCollectionItem::getControlTargetCoordinateSystem()
{
    return getCoordinateSystemTransformation(kCoordsTargets);
}

QMatrix4x4 HvFeatureCollectionItem::getAutoDetectedCoordinateSystem()
{
    return getCoordinateSystemTransformation(kCoordsAutoDetected);
}

QMatrix4x4 HvFeatureCollectionItem::getDesignCoordinateSystem() { return getCoordinateSystemTransformation(kCoordsDesign); }

QVector3D HvFeatureCollectionItem::getCurrentOriginOffsetGlobal()
{
    return guardSlot("HvFeatureCollectionItem::getCurrentOriginOffsetGlobal", [&] {
        // Zero is the answer when no scene is loaded, since the body below does not run then.
        PatchPoint point = TooN::Zeros;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) { system.getOriginGlobalPoint(point); });
        return toQt(widen(point));
    });
}

QVector3D HvFeatureCollectionItem::getCurrentOriginOffsetLocal()
{
    return guardSlot("HvFeatureCollectionItem::getCurrentOriginOffsetLocal", [&] {
        PatchPoint point = TooN::Zeros;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) { system.getOriginLocalOffset(point); });
        return toQt(widen(point));
    });
}

QVector3D HvFeatureCollectionItem::getCurrentOriginOffsetGlobalInUserSystem()
{
    return guardSlot("HvFeatureCollectionItem::getCurrentOriginOffsetGlobalInUserSystem", [&] {
        QVector3D result;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
            const UserCoordinateRecord record = system.record();
            // Maps the scan point into the user system with the inverse pose. If the system sits
            // at (1, 0, 0) without rotation, the global point (3, 0, 0) becomes (2, 0, 0). Pose
            // and point come from one record, so they belong to the same state.
            result = toQt(inverseOf(record.pose) * widen(record.origin.globalPoint));
        });
        return result;
    });
}

QVector3D HvFeatureCollectionItem::getCurrentOriginOffsetLocalInUserSystem()
{
    return guardSlot("HvFeatureCollectionItem::getCurrentOriginOffsetLocalInUserSystem", [&] {
        QVector3D result;
        withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
            const UserCoordinateRecord record = system.record();
            result = toQt(inverseOf(record.pose) * widen(record.origin.localOffset));
        });
        return result;
    });
}

QVector3D HvFeatureCollectionItem::getCoordinateAxesEndPointState() const
{
    // Each flag becomes 1 or 0 in its own component: x and z occluded gives (1, 0, 1).
    return QVector3D(mAxisOccluded[0] ? 1.0f : 0.0f, mAxisOccluded[1] ? 1.0f : 0.0f, mAxisOccluded[2] ? 1.0f : 0.0f);
}

// --- geographic anchor

bool HvFeatureCollectionItem::editAnchor(const char* member, const std::function<void(UserCoordinateAnchor&)>& edit)
{
    const bool done = withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
        // The edit works on a copy that is written back whole, so changing one field keeps the
        // others as read. The signal follows once the anchor is stored and goes out even for an
        // equal value; without a scene only a log line results.
        UserCoordinateAnchor anchor = system.geoAnchor();
        edit(anchor);
        system.setGeoAnchor(anchor);
    });
    if (!done) {
        logNoScene(member);
        return false;
    }
    emit userCoordLatLongChanged();
    return true;
}

template <typename T>
T HvFeatureCollectionItem::readAnchor(const char* member, T fallback, T UserCoordinateAnchor::*field)
{
    // The member pointer selects the field, so the five anchor getters share this path. The
    // fallback is what they return, together with a log line, when no scene is loaded.
    return guardSlot(member, [&] {
        T value = fallback;
        if (!withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) { value = system.geoAnchor().*field; }))
            logNoScene(member);
        return value;
    });
}

double HvFeatureCollectionItem::getUserCoordLatitude()
{
    return readAnchor("getUserCoordLatitude", 0.0, &UserCoordinateAnchor::latitude);
}

double HvFeatureCollectionItem::getUserCoordLongitude()
{
    return readAnchor("getUserCoordLongitude", 0.0, &UserCoordinateAnchor::longitude);
}

double HvFeatureCollectionItem::getUserCoordHeight()
{
    return readAnchor("getUserCoordHeight", 0.0, &UserCoordinateAnchor::height);
}

int HvFeatureCollectionItem::getUserCoordEPSG()
{
    return readAnchor<std::int32_t>("getUserCoordEPSG", 0, &UserCoordinateAnchor::epsgCode);
}

bool HvFeatureCollectionItem::getIsUserCoordLatLong()
{
    return readAnchor("getIsUserCoordLatLong", false, &UserCoordinateAnchor::isLatLong);
}

void HvFeatureCollectionItem::setUserCoordLatitude(double value)
{
    guardSlot("HvFeatureCollectionItem::setUserCoordLatitude",
              [&] { editAnchor("setUserCoordLatitude", [&](UserCoordinateAnchor& a) { a.latitude = value; }); });
}

void HvFeatureCollectionItem::setUserCoordLongitude(double value)
{
    guardSlot("HvFeatureCollectionItem::setUserCoordLongitude",
              [&] { editAnchor("setUserCoordLongitude", [&](UserCoordinateAnchor& a) { a.longitude = value; }); });
}

void HvFeatureCollectionItem::setUserCoordHeight(double value)
{
    guardSlot("HvFeatureCollectionItem::setUserCoordHeight",
              [&] { editAnchor("setUserCoordHeight", [&](UserCoordinateAnchor& a) { a.height = value; }); });
}

void HvFeatureCollectionItem::setUserCoordEPSG(int value)
{
    guardSlot("HvFeatureCollectionItem::setUserCoordEPSG",
              [&] { editAnchor("setUserCoordEPSG", [&](UserCoordinateAnchor& a) { a.epsgCode = value; }); });
}

void HvFeatureCollectionItem::setIsUserCoordLatLong(bool value)
{
    guardSlot("HvFeatureCollectionItem::setIsUserCoordLatLong",
              [&] { editAnchor("setIsUserCoordLatLong", [&](UserCoordinateAnchor& a) { a.isLatLong = value; }); });
}

void HvFeatureCollectionItem::updateOriginFromStatePlane()
{
    // Turns a latitude and longitude anchor into coordinates for the origin. Nothing happens
    // without a scene, when the anchor is not marked as latitude and longitude, or when the
    // conversion fails.
    UserCoordinateAnchor anchor;
    PatchPoint global = TooN::Zeros;
    if (!withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
            anchor = system.geoAnchor();
            system.getOriginGlobalPoint(global);
        }) ||
        !anchor.isLatLong)
        return;
    // The conversion leaves its result in mStatePlane, so getConvertedX() and getConvertedY() may
    // only be read after it has succeeded.
    if (!mStatePlane.convertToStatePlaneCoord(anchor.latitude, anchor.longitude,
                                              StatePlaneInfo::isNad83Code(anchor.epsgCode)))
        return;
    const double height = getUserCoordHeight();
    withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) {
        // The global point read above is handed back unchanged; only the values tied to it are
        // new: the converted x and y and the anchor's height, each narrowed to float.
        system.setOriginConstraint(global, static_cast<float>(mStatePlane.getConvertedX()),
                                   static_cast<float>(mStatePlane.getConvertedY()), static_cast<float>(height));
    });
    emit userCoordSysAvailableChanged();
}

// --- control targets and changes since loading

bool HvFeatureCollectionItem::getControlTargetsCoordSysAvailable()
{
    try {
        TooN::SE3<double> c;
        if (const boost::shared_ptr<TarnOperator> engine = lockedScene())
            c = engine->sceneModel().controlTargetTransform();
        return !isIdentityPose(c);
    } catch (...) {
        std::cout << "getControlTargetsCoordSysAvailable: exception occured" << std::endl;
        reportSlotException("HvFeatureCollectionItem::getControlTargetsCoordSysAvailable");
        return false;
    }
}

int HvFeatureCollectionItem::getControlTargetsCoordSysMaxIntegerDigits()
{
    return guardSlot("HvFeatureCollectionItem::getControlTargetsCoordSysMaxIntegerDigits", [&] {
        TooN::SE3<double> c;
        if (const boost::shared_ptr<TarnOperator> engine = lockedScene())
            c = engine->sceneModel().controlTargetTransform();
        const TooN::Vector<3, double>& t = c.get_translation();
        // Takes the largest absolute component and rounds its logarithm to the nearest whole
        // number: for 345678, log10 is about 5.54, adding 0.5 gives 6.04, and this is cut to 6. An
        // all-zero translation has a logarithm of minus infinity, which the finite test below
        // turns into 1, the smallest result.
        const double largest = std::max({std::abs(t[0]), std::abs(t[1]), std::abs(t[2])});
        const double digits = std::trunc(std::log10(largest) + 0.5);
        const int result = std::isfinite(digits) && digits > 1.0 ? static_cast<int>(digits) : 1;
        Tlog::line() << "Control-target coordinate digits: nDigits = " << result << std::endl;
        return result;
    });
}

int HvFeatureCollectionItem::getActiveCoordinateSystemAsLoaded()
{
    try {
        const boost::shared_ptr<TarnOperator> engine = lockedScene();
        // Two fallbacks are kept apart: no scene answers with the global system, an exception with
        // the undefined code.
        if (!engine) {
            logNoScene("getActiveCoordinateSystemAsLoaded");
            return kCoordsGlobal;
        }
        const int code = engine->sceneModel().coordsAsLoaded().activeCode;
        Tlog::line() << "getActiveCoordinateSystemAsLoaded() " << code << std::endl;
        return code;
    } catch (...) {
        reportSlotException("HvFeatureCollectionItem::getActiveCoordinateSystemAsLoaded");
        return kCoordsUndefined;
    }
}

bool HvFeatureCollectionItem::getHasAnyTransformationChanged()
{
    return guardSlot("HvFeatureCollectionItem::getHasAnyTransformationChanged", [&] {
        const boost::shared_ptr<TarnOperator> engine = lockedScene();
        if (!engine)
            return false;
        Scene& scene = engine->sceneModel();
        const UserCoordinateRecord now = scene.mUserCoordinateSystem.record();
        const SceneCoordsAsLoaded loaded = scene.coordsAsLoaded();
        // The inverse of the loaded pose times the current one is the identity when nothing moved,
        // which leaves the judgement of equality to isIdentityPose(). The baseline is what
        // coordsAsLoaded() reports, so moving a system away and back counts as unchanged.
        const bool poseKept = isIdentityPose(compose(inverseOf(loaded.userPose), now.pose));
        const bool targetsKept =
            isIdentityPose(compose(inverseOf(loaded.controlTargetTransform), scene.controlTargetTransform()));
        // Exact comparisons: a NaN counts as changed.
        const bool anchorKept = now.anchor.latitude == loaded.anchor.latitude &&
                                now.anchor.longitude == loaded.anchor.longitude &&
                                now.anchor.height == loaded.anchor.height &&
                                now.anchor.isLatLong == loaded.anchor.isLatLong &&
                                now.anchor.epsgCode == loaded.anchor.epsgCode;
        return !(poseKept && targetsKept && anchorKept);
    });
}

// --- interaction state

bool HvFeatureCollectionItem::hasPendingInteraction() const
{
    // Floor picking is not counted here, and cancelPendingInteractions() does not end it either.
    return mPlaneConstraintDepthPatchMode != 0 || mIsPickingOrigin || mIsPickingCoord || mIsPickingLatLong;
}

void HvFeatureCollectionItem::setClickedPointInScene(const QVector3D& point)
{
    if (point.x() == mClickedPointInScene.x() && point.y() == mClickedPointInScene.y() &&
        point.z() == mClickedPointInScene.z())
        return;
    mClickedPointInScene = point;
    emit clickedPointInSceneChanged();
}

void HvFeatureCollectionItem::setPickFloorMode(bool value)
{
    if (value == mPickFloorMode)
        return;
    mPickFloorMode = value;
    emit pickFloorModeChanged();
}

void HvFeatureCollectionItem::cancelPendingInteractions()
{
    // The setters are used rather than plain assignments, so that the interaction handler is sent
    // setRequestSamplePoint(false) for a pick that ends. When they clear a flag or a positive mode
    // they do not call this method again, so there is no recursion.
    if (mPlaneConstraintDepthPatchMode > 0) {
        setPlaneConstraintDepthPatchMode(0);
        emit planeConstraintDepthPatchModeChanged();
    }
    if (mIsPickingOrigin || mIsPickingCoord || mIsPickingLatLong) {
        setIsPickingOrigin(false);
        setIsPickingCoord(false);
        setIsPickingLatLong(false);
        emit isPickingCoordChanged();
    }
    emit pendingInteractionChanged();
}

void HvFeatureCollectionItem::setPickingFlag(bool& flag, bool stateToBe, const char* what)
{
    if (flag == stateToBe)
        return;
    Tlog::line() << "Coordinate system: " << (stateToBe ? "picking " : "no longer picking ") << what << "."
                 << std::endl;
    // The others are cancelled before the new request goes out, since ending a pick sends
    // setRequestSamplePoint(false), which would otherwise undo it. Moving from the origin to a
    // coordinate thus sends false and then true. The flag is set only afterwards, or the
    // cancelling would clear it again.
    if (stateToBe)
        cancelPendingInteractions();
    emit setRequestSamplePoint(stateToBe);
    flag = stateToBe;
    emit isPickingCoordChanged();
    emit pendingInteractionChanged();
}

void HvFeatureCollectionItem::setIsPickingOrigin(bool stateToBe)
{
    setPickingFlag(mIsPickingOrigin, stateToBe, "the origin");
}

void HvFeatureCollectionItem::setIsPickingCoord(bool stateToBe)
{
    setPickingFlag(mIsPickingCoord, stateToBe, "a coordinate");
}

void HvFeatureCollectionItem::setIsPickingLatLong(bool stateToBe)
{
    setPickingFlag(mIsPickingLatLong, stateToBe, "a point to anchor geographically");
}

void HvFeatureCollectionItem::setPlaneConstraintDepthPatchMode(int desiredValue)
{
    if (desiredValue == mPlaneConstraintDepthPatchMode)
        return;
    // Coming from 0, this ends a pick that is still pending. The new mode is assigned only
    // afterwards, because cancelPendingInteractions() resets a positive mode to 0.
    if (mPlaneConstraintDepthPatchMode == 0)
        cancelPendingInteractions();
    else
        emit setRequestSamplePoint(true);
    mPlaneConstraintDepthPatchMode = desiredValue;
    emit planeConstraintDepthPatchModeChanged();
    emit pendingInteractionChanged();
}

void HvFeatureCollectionItem::onSubTimerTick(int curr, int max, int state)
{
    // A tick that repeats the current values is dropped, so a handler connected by both
    // attachViewInteractionHandler() and connectViewInteractionTimerEvents() still causes one
    // signal per change.
    if (mTimerInfoPackage.getRemainingTime() == curr && mTimerInfoPackage.getMaxTime() == max &&
        mTimerInfoPackage.getState() == state)
        return;
    mTimerInfoPackage.set(curr, max, state);
    emit timerInfoPackageChanged();
}

void HvFeatureCollectionItem::onColorPatchAvailable(ColorPatch patch)
{
    // A patch whose stride is shorter than its width, or whose buffer holds fewer than stride
    // times height pixels, is dropped here; the copy below would read past its end. The previous
    // image then stays.
    if (patch.width <= 0 || patch.height <= 0 || patch.stride < patch.width ||
        patch.pixels.size() < static_cast<std::size_t>(patch.stride) * static_cast<std::size_t>(patch.height))
        return;
    if (mColorPatch.width() != patch.width || mColorPatch.height() != patch.height)
        mColorPatch = QImage(patch.width, patch.height, QImage::Format_RGBA8888);
    // Rows are copied one by one because the patch may pad its rows differently from QImage. With
    // a width of 3 and a stride of 4, row 2 starts at element 8 and 12 bytes are copied.
    for (int row = 0; row < patch.height; ++row)
        std::memcpy(mColorPatch.scanLine(row), patch.pixels.data() + static_cast<std::size_t>(row) * patch.stride,
                    static_cast<std::size_t>(patch.width) * 4);
    emit newColorPatchQImageAvailable(mColorPatch);
}

void HvFeatureCollectionItem::onSceneCoordinateAxisOcclusionStateChanged(bool xOccluded, bool yOccluded, bool zOccluded)
{
    mAxisOccluded = {xOccluded, yOccluded, zOccluded};
    emit sceneCoordinateAxisOcclusionStateChanged();
}

// --- picking

void HvFeatureCollectionItem::onViewSamplePosition(PatchPoint point, int quinceIndex, int interactionPurpose)
{
    constexpr int kNoSpecialInteraction = 5;
    if (interactionPurpose == kNoSpecialInteraction)
        onHaveSamplePoint(point, quinceIndex);
}

void HvFeatureCollectionItem::onHaveSamplePoint(PatchPoint point, int quinceIndex)
{
    // A sample that arrives with no pick active, for instance after a cancel, changes nothing.
    if (!mIsPickingOrigin && !mIsPickingCoord && !mIsPickingLatLong)
        return;
    Tlog::line() << "Coordinate system: picked (" << point[0] << ", " << point[1] << ", " << point[2]
                 << ") in key frame " << quinceIndex << "." << std::endl;
    // The point and its key frame are stored before pickingOriginCompleted is emitted, so a
    // handler of that signal can already call setOriginToPickedPoint().
    setClickedPointInScene(QVector3D(point[0], point[1], point[2]));
    mLastOriginPointQuinceIndex = quinceIndex;
    // Handlers tell from the flags, still set, which picking this was.
    emit pickingOriginCompleted();
    mIsPickingOrigin = mIsPickingCoord = mIsPickingLatLong = false;
    emit isPickingCoordChanged();
    emit userCoordEditorStateChanged();
    emit originOffsetChanged();
}

void HvFeatureCollectionItem::setOriginToPickedPoint()
{
    guardSlot("HvFeatureCollectionItem::setOriginToPickedPoint", [&] {
        const QVector3D p = mClickedPointInScene;
        // The last clicked point becomes the origin with zero offsets, and the scene is marked as
        // modified while the engine is still held. The signals follow only if a scene took the
        // change.
        if (!withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
                system.setOriginConstraint(TooN::makeVector(p.x(), p.y(), p.z()), 0.0f, 0.0f, 0.0f);
                engine.setSceneModified(true);
            }))
            return;
        emit userCoordSysAvailableChanged();
        emit originOffsetChanged();
        emit userCoordEditorStateChanged();
    });
}

void HvFeatureCollectionItem::applyOffsetConstraintToExistingOrigin(QVector3D offset)
{
    guardSlot("HvFeatureCollectionItem::applyOffsetConstraintToExistingOrigin", [&] {
        if (!withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
                system.setOriginLocalOffset(offset.x(), offset.y(), offset.z());
                engine.setSceneModified(true);
            }))
            return;
        emit userCoordSysAvailableChanged();
        emit originOffsetChanged();
        emit userCoordEditorStateChanged();
    });
}

void HvFeatureCollectionItem::resetUserCoordSysOrigin()
{
    guardSlot("HvFeatureCollectionItem::resetUserCoordSysOrigin", [&] {
        if (!withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
                system.clearOrigin();
                engine.setSceneModified(true);
            }))
            return;
        emit userCoordSysAvailableChanged();
        emit userCoordEditorStateChanged();
        emit originOffsetChanged();
    });
}

// --- plane constraints

bool HvFeatureCollectionItem::fitAndStore(const std::vector<PatchPoint>& points, int axis, bool primary)
{
    return guardSlot("HvFeatureCollectionItem::fitAndStore", [&] {
        bool ok = false;
        withUserSystem([&](TarnOperator& engine, UserCoordinateSystem&) {
            // The fit gets this plane's slot as its output, from which
            // takeConstraintInlierPoints() hands the points out. Without a scene ok stays false,
            // which the callers report like a failed fit.
            ok = engine.fitUserCoordinatePlane(points, axis, primary, mConstraintInlierPoints[primary ? 0 : 1]);
            if (ok)
                engine.setSceneModified(true);
        });
        return ok;
    });
}

bool HvFeatureCollectionItem::changePlaneConstraintPlane(std::vector<PatchPoint> rSamplePoints, int axis, bool isPrimary)
{
    // On failure the mode stays as it was and no signal goes out, so a pending constraint can be
    // tried again.
    if (!fitAndStore(rSamplePoints, axis, isPrimary)) {
        Tlog::line().markError() << "ChangePlaneConstraint was not successful." << std::endl;
        return false;
    }
    mPlaneConstraintDepthPatchMode = 0;
    emit planeConstraintDepthPatchModeChanged();
    emit userCoordEditorStateChanged();
    return true;
}

void HvFeatureCollectionItem::onDepthPatchAvailable(EditorDepthPatch rDepthPatch, QSize frameSize)
{
    // Patches are kept only while a press could use them. The frame size is stored with its patch
    // because the two are needed together to turn depth into points.
    if (mPlaneConstraintDepthPatchMode <= 0 && !mPickFloorMode)
        return;
    mDepthPatch = rDepthPatch;
    mFrameSize = frameSize;
}

void HvFeatureCollectionItem::onPressAndHoldStateChanged(bool newState)
{
    // The work is done when the hold ends, with the last patch kept by onDepthPatchAvailable(). A
    // pending plane constraint takes precedence over floor picking.
    if (newState)
        return;
    // A long press without a patch is the view's fault: it is logged, and the
    // pending constraint stays for the next press.
    guardSlot("HvFeatureCollectionItem::onPressAndHoldStateChanged", [&] {
        if (mPlaneConstraintDepthPatchMode > 0)
            applyConstraintFromDepthPatch();
        else if (mPickFloorMode)
            doPickFloor();
    });
}

void HvFeatureCollectionItem::applyConstraintFromDepthPatch()
{
    // onDepthPatchAvailable() must have stored a patch and its frame size by now. Raising the
    // error here leaves the mode and the stored constraints untouched.
    if (!mDepthPatch.hasDepth() || mFrameSize.width() <= 0 || mFrameSize.height() <= 0)
        GS_RAISE_INTERNAL_ERROR("A plane constraint was requested without a depth patch", 612);
    // The attached handler fills pose and distance during the two emits, so both are ready when
    // the patch is converted below.
    TooN::SE3<double> pose;
    emit getCurrentPose(pose);
    double distance = 0.0;
    emit getCurrentVCDist(distance);
    const auto points = pointsFromDepthPatch(mDepthPatch, mFrameSize, pose, distance);
    // This counts the valid points of the whole patch. The same limit of five is applied again
    // below to the points on the plane under the press, which can be far fewer.
    if (points->size() < 5) {
        Tlog::verboseLine().markError() << "Not enough valid points in patch!" << std::endl;
        return;
    }
    // The plane the user holds a finger on, not the largest one the patch
    // shows: a table top's patch reaches the wall behind it.
    RobustPlaneFitSettings settings;
    // The system's own fit settings replace the defaults; without a scene the defaults stay, and
    // the fit below then fails.
    withUserSystem([&](TarnOperator&, UserCoordinateSystem& system) { settings = system.planeFitSettings(); });
    const PlaneUnderPress held = planeUnderPress(mDepthPatch, mFrameSize, pose, distance, settings);
    if (held.points.size() < 5) {
        Tlog::line().markError() << "Coordinate system: no plane under the press ("
                                 << (held.whyNone.empty() ? "too few points on it" : held.whyNone)
                                 << "); nothing was changed." << std::endl;
        emit planeConstraintNotFound();
        return;
    }
    // Modes 1 to 3 stand for the primary plane on axes 0 to 2, modes 4 to 6 for the secondary one.
    // Mode 5 gives (5 - 1) % 3 = 1, and 5 < 4 is false: the secondary plane on axis 1.
    const int mode = mPlaneConstraintDepthPatchMode;
    if (!fitAndStore(held.points, (mode - 1) % 3, mode < 4)) {
        Tlog::line().markError() << "ChangePlaneConstraint was not successful." << std::endl;
        Tlog::verboseLine().markError() << "Failed to change plane constraint." << std::endl;
        return;
    }
    Tlog::line() << "Coordinate system: " << (mode < 4 ? "primary" : "secondary") << " plane on axis "
                 << (mode - 1) % 3 << " from " << held.points.size() << " of the patch's " << points->size()
                 << " points." << std::endl;
    // The mode is reset only after a stored fit. The failures above return with it still set, so
    // the user can press again.
    mPlaneConstraintDepthPatchMode = 0;
    emit planeConstraintDepthPatchModeChanged();
    emit userCoordEditorStateChanged();
    emit planeConstraintDepthPatchModeChanged();
    emit pendingInteractionChanged();
}

void HvFeatureCollectionItem::doPickFloor()
{
    Tlog::line() << "HvFeatureCollectionItem::doPickFloor depthPatch: [" << mDepthPatch.depth.size().x << " "
                 << mDepthPatch.depth.size().y << "]" << std::endl;
    TooN::SE3<double> pose;
    emit getCurrentPose(pose);
    double distance = 0.0;
    emit getCurrentVCDist(distance);
    const auto points = pointsFromDepthPatch(mDepthPatch, mFrameSize, pose, distance);
    // The floor needs both the patch's points, for the plane, and the one at its centre, as the
    // picked position. If the centre has no depth, nothing is sent even when the rest of the patch
    // is full.
    const std::optional<PatchPoint> centre = pickPointFromDepthPatch(mDepthPatch, mFrameSize, pose, distance);
    if (points->size() < 5 || !centre) {
        Tlog::verboseLine().markError() << "Floor pick: too few depth points or no depth at the centre" << std::endl;
        return;
    }
    // The engine's slot takes the view's pick type.
    std::vector<Vector3f> floor;
    floor.reserve(points->size());
    for (const PatchPoint& p : *points)
        floor.emplace_back(p[0], p[1], p[2]);
    const Vector3f picked((*centre)[0], (*centre)[1], (*centre)[2]);
    // The call is queued, so Qt copies both arguments and pickFloorPlane runs later from the
    // receiver's event loop. invokeMethod() returns false if no method has this name and these
    // argument types; true only says that the call was posted, not that a floor was found.
    if (mGeneralResources.isNull() ||
        !QMetaObject::invokeMethod(mGeneralResources.data(), "pickFloorPlane", Qt::QueuedConnection,
                                   Q_ARG(std::vector<Vector3f>, floor), Q_ARG(Vector3f, picked))) {
        Tlog::line().markError() << "Floor pick: the engine cannot take the floor plane" << std::endl;
        return;
    }
    emit pickFloorModeChanged();
}

// --- axes, signs, handedness, reset

void HvFeatureCollectionItem::changePrimaryAxis(int newAxis)
{
    guardSlot("HvFeatureCollectionItem::changePrimaryAxis", [&] {
        bool ok = false;
        withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
            // A refused axis leaves the scene unmarked and sends no editor state change.
            // userCoordSysAvailableChanged goes out in either case, provided there is a scene.
            ok = system.setPrimaryAxis(newAxis);
            if (ok)
                engine.setSceneModified(true);
            emit userCoordSysAvailableChanged();
        });
        if (ok)
            emit userCoordEditorStateChanged();
    });
}

void HvFeatureCollectionItem::changeSecondaryAxis(int newAxis)
{
    guardSlot("HvFeatureCollectionItem::changeSecondaryAxis", [&] {
        bool ok = false;
        withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
            ok = system.setSecondaryAxis(newAxis);
            if (ok)
                engine.setSceneModified(true);
            emit userCoordSysAvailableChanged();
        });
        if (ok)
            emit userCoordEditorStateChanged();
    });
}

void HvFeatureCollectionItem::setAxisSign(bool primary, bool value)
{
    guardSlot("HvFeatureCollectionItem::setAxisSign", [&] {
        const int bit = primary ? PLANECONSTRAINT_PRIMARY_FLIPPED : PLANECONSTRAINT_SECONDARY_FLIPPED;
        // The flip call used below only toggles, so the current sign is read first and toggled if
        // it differs: asking for a flipped axis twice toggles it once.
        const bool current = (getUserCoordEditorState() & bit) != 0;
        withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
            if (current != value) {
                system.togglePlaneConstraintFlip(primary);
                engine.setSceneModified(true);
            }
            emit userCoordSysAvailableChanged();
        });
    });
    // Emitted even when nothing was toggled, so a bound control reads the stored sign again. The
    // constructor's connections turn either signal into userCoordEditorStateChanged and then
    // makeDirty.
    if (primary)
        emit primaryAxisSignChanged();
    else
        emit secondaryAxisSignChanged();
}

void HvFeatureCollectionItem::setPrimaryAxisSign(bool value) { setAxisSign(true, value); }

void HvFeatureCollectionItem::setSecondaryAxisSign(bool value) { setAxisSign(false, value); }

void HvFeatureCollectionItem::flipHandednessOfUserCoordSys()
{
    guardSlot("HvFeatureCollectionItem::flipHandednessOfUserCoordSys", [&] {
        if (!withUserSystem([&](TarnOperator& engine, UserCoordinateSystem& system) {
                system.flipHandedness();
                engine.setSceneModified(true);
            }))
            return;
        emit userCoordEditorStateChanged();
        emit userCoordSysHandednessChanged();
        emit userCoordSysAvailableChanged();
    });
}

void HvFeatureCollectionItem::setUserCoordSysHandedness(bool stateToBe)
{
    // Handedness has two states, true being right-handed, so a single flip reaches the wanted one
    // whenever the current one differs.
    if (stateToBe == getHandednessOfCoordSys(kCoordsUser))
        return;
    flipHandednessOfUserCoordSys();
    // These also go out when the flip found no scene and returned early, so a bound control falls
    // back to the actual value.
    emit userCoordEditorStateChanged();
    emit userCoordSysHandednessChanged();
}

void HvFeatureCollectionItem::resetUserCoordSys()
{
    guardSlot("HvFeatureCollectionItem::resetUserCoordSys", [&] {
        // A mask of 0 means that nothing is defined, so the engine is not reset and the scene is
        // not marked as modified. The steps below run in either case.
        if (getUserCoordEditorState() != 0)
            withUserSystem([&](TarnOperator& engine, UserCoordinateSystem&) {
                engine.resetUserCoordinateSystem();
                engine.setSceneModified(true);
            });
        // Goes through editAnchor(), which rewrites this one flag and keeps the latitude,
        // longitude, height and code it reads.
        setIsUserCoordLatLong(false);
        emit userCoordLatLongChanged();
        mPlaneConstraintDepthPatchMode = 0;
        emit planeConstraintDepthPatchModeChanged();
        emit userCoordSysAvailableChanged();
        emit userCoordEditorStateChanged();
        emit userCoordSysHandednessChanged();
        emit originOffsetChanged();
    });
}
