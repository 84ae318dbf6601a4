/*
 * Connects the QML targeting screen with the engine thread in both directions. Requests go out
 * through connectedEngine() and callQueued, which does not wait, or callBlocking, which brings
 * back a result. Engine signals come back as queued slots that refresh the cached copies and then
 * emit the matching change signals. Questions bypass the engine and go through readScene on
 * scene_, which gives a default value when there is no scene. The item has to be attached to the
 * engine first; until a scene is loaded, counts and indices read -1 and flags read false.
 */
#include "ui/targets/HvTargetingItem.h"

#include <QQmlEngine>
#include <QThread>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <utility>

#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "shell/ExceptionReporting.h"
#include "tracking/engine/TargetingDataLock.h"
#include "tracking/engine/TarnOperator.h"
#include "scene/measure/ScaleBarSet.h"
#include "ui/targets/EngineRequest.h"
#include "ui/targets/SceneRead.h"
#include "ui/targets/TargetFile.h"
#include "ui/targets/TargetsEngineLink.h"

namespace {

// A corner counts as the nearest one only inside this fraction of the
// image's width.
constexpr float kCornerSearchRadiusOfWidth = 1.0f / 32.0f;

using targets::readScene;

// Merges the tag ids seen during scanning over all key frames. The set drops repeats and sorts the
// ids: frames holding {7, 3} and {12, 7} give 3, 7, 12. Callers hold the scene through readScene
// while this runs.
std::set<int> scanningTagIds(const Scene& scene)
{
    std::set<int> ids;
    for (const Quince* quince : scene.mQuinces)
        for (const auto& entry : quince->mScanningAprilTags)
            ids.insert(entry.first);
    return ids;
}

// Same merge as scanningTagIds, but over mAprilTags2D, the tags found by the separate detection.
// The two sets can differ, so a caller has to choose the one it means.
std::set<int> detectedTagIds(const Scene& scene)
{
    std::set<int> ids;
    for (const Quince* quince : scene.mQuinces)
        for (const auto& entry : quince->mAprilTags2D)
            ids.insert(entry.first);
    return ids;
}

// Guards indexing into mQuinces with an index that comes from QML. The sign is tested before the
// cast, since -1 would turn into a huge unsigned value. With three key frames, 0 to 2 pass, while
// -1 and 3 are refused.
bool keyFrameIndexValid(const Scene& scene, int kfIndex)
{
    return kfIndex >= 0 && static_cast<std::size_t>(kfIndex) < scene.mQuinces.size();
}

// Copies what the screen shows of one bar into a plain value, so the status object keeps no link
// to the engine's bar. The index is the bar's position in the list it was read from.
ScaleBarStatusQML::Values statusValues(const brunson::ScaleBar& bar, int index)
{
    ScaleBarStatusQML::Values values;
    values.barIndex = index;
    values.id1 = bar.id1;
    values.id2 = bar.id2;
    values.detectionStatus = bar.detectionStatus();
    values.acceptanceStatus = bar.acceptance;
    values.length = static_cast<float>(bar.acceptedLength);
    values.color = QVector4D(bar.color.red, bar.color.green, bar.color.blue, bar.color.alpha);
    // Passed separately because QVector4D has room for just the four colour channels.
    values.colorExtra = bar.color.extra;
    return values;
}

// QQmlListProperty takes plain function pointers, so the item is recovered from list->object. The
// cast relies on scaleBarStatusQMLLists() having stored the item itself there.
int statusCount(QQmlListProperty<ScaleBarStatusQML>* list)
{
    return static_cast<HvTargetingItem*>(list->object)->getScaleBarStatusQMLCount();
}

// Goes through the range-checked getter, so an index left over from a longer list yields null
// rather than reading past the end.
ScaleBarStatusQML* statusAt(QQmlListProperty<ScaleBarStatusQML>* list, int index)
{
    return static_cast<HvTargetingItem*>(list->object)->getScaleBarStatusQML(static_cast<int>(index));
}

using targets::callBlocking;
using targets::callBlockingVoid;
using targets::callQueued;

} // namespace

HvTargetingItem::HvTargetingItem(QObject* parent) : QObject(parent)
{
    // Made by QML before the root item is handed over, the item stays without
    // a scene and connects when the program hands the root item over: an
    // exception here would only abort the QML object's creation.
    if (attachToEngine())
        return;
    Tlog::line().markError() << "HvTargetingItem::HvTargetingItem (" << __FILE__
                             << "): no root item yet; the targeting item waits for it" << std::endl;
    // The connection stays in place after it has done its work. A later arrival is harmless,
    // because attachToEngine returns at once while an engine is attached.
    connect(&TargetsEngineLink::instance(), &TargetsEngineLink::rootItemArrived, this,
            &HvTargetingItem::attachToEngine);
}

// The status objects are created without a parent and marked as owned by C++, so neither Qt's
// object tree nor the QML engine deletes them. Those already replaced are no longer in this list
// and go through their own deleteLater.
HvTargetingItem::~HvTargetingItem()
{
    qDeleteAll(scaleBarStatuses_);
}

// Requests call this instead of reading engine_, so one made after the root item exists attaches
// the item on the way. The result is null as long as there is no engine to attach to.
HvGeneralResources* HvTargetingItem::connectedEngine()
{
    attachToEngine();
    return engine_.data();
}

bool HvTargetingItem::attachToEngine()
{
    // Keeps the signals from being connected twice, which would run every refresh twice. engine_
    // is a QPointer and turns null when the engine object is destroyed, so a later call can attach
    // to a new one.
    if (engine_)
        return true;
    HvGeneralResources* engine = TargetsEngineLink::instance().engine();
    if (engine == nullptr)
        return false;
    engine_ = engine;
    connectEngineSignals(engine);
    // A scene loaded before the connections were made is not announced again, so it is fetched
    // here once. Connecting first matters: a scene loaded between the two steps is then still
    // announced. If there is none yet, scene_ stays empty until newSceneLoaded arrives.
    const boost::weak_ptr<TarnOperator> current = engine->getOperatorForScene(QString());
    if (!current.expired())
        onNewSceneLoaded(current, SceneState());
    return true;
}

void HvTargetingItem::connectEngineSignals(HvGeneralResources* engine)
{
    using E = HvGeneralResources;
    // Queued delivery moves the work to the thread this item lives on, so the caches and QML
    // bindings are touched there and not on the engine thread. Argument types such as the weak
    // pointer and SceneState must be known to Qt's metatype system for this.
    const auto queued = Qt::QueuedConnection;
    connect(engine, &E::newSceneLoaded, this, &HvTargetingItem::onNewSceneLoaded, queued);
    connect(engine, &E::sceneContentHasChanged, this, &HvTargetingItem::onSceneContentHasChanged, queued);
    // The queued refresh is posted before the direct signal is emitted on the
    // engine thread, so a QML handler of targetFitHasFinished (which runs on
    // the GUI thread after it) reads the new figures.
    connect(engine, &E::fitControlTargetsChanged, this, &HvTargetingItem::onFitControlTargetsChanged, queued);
    // Passing this as the context object makes Qt run the lambda on the item's thread and drop the
    // connection when the item is destroyed. Nothing is cached here: the signals make QML call the
    // getters, which count in the scene again.
    connect(
        engine, &E::chessCornersForAllQuincesChanged, this,
        [this] {
            emit haveDoneChessCornerDetectionChanged();
            emit totalNumberChessCornersChanged();
        },
        queued);
    connect(
        engine, &E::aprilTags2DForAllQuincesChanged, this,
        [this] {
            emit haveDoneAprilTagDetectionChanged();
            emit totalNumberAprilTagsChanged();
        },
        queued);
    connect(engine, &E::chessCornerDetectionFinished, this, &HvTargetingItem::chessCornerDetectionFinished, queued);
    connect(engine, &E::aprilTagDetectionFinished, this, &HvTargetingItem::aprilTagDetectionFinished, queued);
    connect(engine, &E::fitControlTargetsChanged, this, &HvTargetingItem::targetFitHasFinished, Qt::DirectConnection);
    connect(engine, &E::brunsonScaleBarsChanged, this, &HvTargetingItem::onBrunsonScaleBarsChanged, queued);
    // A temperature change also rebuilds the bar list. This connection stands before the one that
    // forwards the signal, and queued calls to one receiver arrive in order, so QML hears of the
    // new temperature when the bars are already refreshed.
    connect(engine, &E::brunsonScaleBarTemperatureChanged, this, &HvTargetingItem::onBrunsonScaleBarsChanged, queued);
    connect(engine, &E::brunsonScaleBarTemperatureChanged, this, &HvTargetingItem::brunsonScaleBarTemperatureChanged,
            queued);
}

// --- engine announcements

void HvTargetingItem::onNewSceneLoaded(boost::weak_ptr<TarnOperator> scenePtr, SceneState)
{
    guardSlot("HvTargetingItem::onNewSceneLoaded", [&] {
        // Has to come first, since every refresh below reads through scene_ and would otherwise
        // show the previous scan's data.
        scene_ = std::move(scenePtr);
        // Reloads the figures from the new scene. The false is merely passed on to the listeners
        // of fitControlTargetsChanged; it does not clear fit_.
        onFitControlTargetsChanged(false);
        emit haveDoneChessCornerDetectionChanged();
        emit haveDoneAprilTagDetectionChanged();
        onSceneContentHasChanged();
        // The bar list of the previous scan would otherwise stay on show
        // until the engine next announces a bar change.
        onBrunsonScaleBarsChanged();
    });
}

void HvTargetingItem::onFitControlTargetsChanged(bool hasFit)
{
    guardSlot("HvTargetingItem::onFitControlTargetsChanged", [&] {
        // The optional separates "no scene" from a scene whose figures still have their initial
        // values. The figures are copied out, so nothing refers to the scene once readScene has
        // returned.
        const std::optional<TargetFitMetaData> fit = readScene(
            scene_, std::optional<TargetFitMetaData>(), [](TarnOperator& op, Scene&) { return std::optional(*op.targetFitMetaData()); });
        if (!fit) {
            Tlog::line().markError() << "HvTargetingItem::onFitControlTargetsChanged: no scene" << std::endl;
            return;
        }
        // Stored before the signals go out, because the QML bindings react to fitMetaDataChanged
        // by reading the getters, which return fit_. Without a scene this point is not reached:
        // the earlier figures stay and neither signal is sent.
        fit_ = *fit;
        emit fitMetaDataChanged();
        emit fitControlTargetsChanged(hasFit);
    });
}

void HvTargetingItem::onSceneContentHasChanged()
{
    guardSlot("HvTargetingItem::onSceneContentHasChanged", [&] {
        // These three need no refresh beforehand, as their getters read the scene at the time of
        // the call. The accepted lengths are a cached copy and must be replaced before their own
        // signal is emitted.
        emit hasAprilTagsFromScanningChanged();
        emit totalNumberChessCornersChanged();
        emit totalNumberAprilTagsChanged();
        acceptedBrunsonLengths_ = readScene(scene_, QVector<qreal>(), [](TarnOperator&, Scene& scene) {
            QVector<qreal> lengths;
            for (float length : scene.mScaleBars.acceptedLengths())
                lengths.push_back(static_cast<qreal>(length));
            return lengths;
        });
        emit acceptedBrunsonLengthsChanged();
        emit brunsonScaleBarTemperatureChanged();
    });
}

void HvTargetingItem::onBrunsonScaleBarsChanged()
{
    guardSlot("HvTargetingItem::onBrunsonScaleBarsChanged", [&] {
        std::vector<ScaleBarStatusQML*> statuses;
        // The shared pointer keeps the operator alive while the bars are read. If the scene is
        // gone, the list stays empty and the replacement below clears the bars on show.
        if (const boost::shared_ptr<TarnOperator> op = scene_.lock()) {
            // A copy of the bars, so the loop and the indices given out refer to one fixed list.
            const std::vector<brunson::ScaleBar> bars = op->sceneModel().mScaleBars.bars();
            for (std::size_t i = 0; i < bars.size(); ++i)
                statuses.push_back(new ScaleBarStatusQML(statusValues(bars[i], static_cast<int>(i))));
        }
        // The new list must be in place before the signal, since QML answers it by asking for the
        // count and the entries again.
        replaceScaleBarStatuses(std::move(statuses));
        emit brunsonScaleBarsChanged();
    });
}

// Takes over the objects in the list passed in; the caller must not delete them or pass one that
// is already on show, because everything in the old list is scheduled for deletion.
void HvTargetingItem::replaceScaleBarStatuses(std::vector<ScaleBarStatusQML*> statuses)
{
    // getScaleBarStatusQML is invokable and returns objects without a parent. Unless told
    // otherwise, the QML engine would take ownership of such an object and could garbage-collect
    // it while scaleBarStatuses_ still points to it.
    for (ScaleBarStatusQML* status : statuses)
        QQmlEngine::setObjectOwnership(status, QQmlEngine::CppOwnership);
    for (ScaleBarStatusQML* old : std::exchange(scaleBarStatuses_, std::move(statuses)))
        old->deleteLater();
}

// --- requests

void HvTargetingItem::trigger_DetectChessCornersInAllQuinces(bool suppressAprilTags)
{
    // The arguments are captured by value because the lambda may run after this method has
    // returned, when a reference to a parameter would dangle. The same holds for the other
    // callQueued requests; the blocking ones may capture by reference, as their caller waits.
    callQueued(connectedEngine(), "HvTargetingItem::trigger_DetectChessCornersInAllQuinces",
               [suppressAprilTags](HvGeneralResources& e) { e.detectChessCornersForAllQuinces(suppressAprilTags); });
}

void HvTargetingItem::trigger_DetectAprilTags2DInAllQuinces()
{
    callQueued(connectedEngine(), "HvTargetingItem::trigger_DetectAprilTags2DInAllQuinces",
               [](HvGeneralResources& e) { e.detectAprilTags2DForAllQuinces(); });
}

bool HvTargetingItem::manuallyAddChessCorner(float x, float y, int kfIndex)
{
    return guardSlot("HvTargetingItem::manuallyAddChessCorner", [&] {
        // The pixel is taken from the colour image's size; the scene is
        // released before the request, which waits for the engine thread.
        struct Pixel {
            bool valid = false;
            float x = 0.0f, y = 0.0f;
        };
        const Pixel pixel = readScene(scene_, Pixel(), [&](TarnOperator&, Scene& scene) {
            if (!keyFrameIndexValid(scene, kfIndex))
                return Pixel();
            const CVD::ImageRef size = scene.mQuinces[static_cast<std::size_t>(kfIndex)]->mColor.size();
            return Pixel{true, x * static_cast<float>(size.x), y * static_cast<float>(size.y)};
        });
        if (!pixel.valid)
            return false;
        return callBlocking<bool>(connectedEngine(), "HvTargetingItem::manuallyAddChessCorner", false, [&](HvGeneralResources& e) {
            return e.manuallyAddChessCorner(pixel.x, pixel.y, static_cast<size_t>(kfIndex));
        });
    });
}

void HvTargetingItem::deleteChessCorner(int kfIndex, int ccIndex)
{
    callQueued(connectedEngine(), "HvTargetingItem::deleteChessCorner",
               [kfIndex, ccIndex](HvGeneralResources& e) { e.deleteChessCorner(kfIndex, ccIndex); });
}

void HvTargetingItem::updateBestATPerQuinceSelection()
{
    // Waits for the engine, so the caller can read the new selection as soon as this returns.
    callBlockingVoid(connectedEngine(), "HvTargetingItem::updateBestATPerQuinceSelection",
                     [](HvGeneralResources& e) { e.presetAprilTagAsActiveInAllQuinces(); });
}

int HvTargetingItem::addControlTarget(QString rName, double x, double y, double z, bool isReal)
{
    // Gives callBlocking -1 as its default result, so callers should treat a negative value as no
    // target added. The other int requests below do the same, and the bool ones use false.
    return callBlocking<int>(connectedEngine(), "HvTargetingItem::addControlTarget", -1,
                             [&](HvGeneralResources& e) { return e.addControlTarget(rName, x, y, z, isReal); });
}

int HvTargetingItem::changeControlTarget(QString rOldName, QString rName, double x, double y, double z, bool isReal)
{
    return callBlocking<int>(connectedEngine(), "HvTargetingItem::changeControlTarget", -1, [&](HvGeneralResources& e) {
        return e.changeControlTarget(rOldName, rName, x, y, z, isReal);
    });
}

int HvTargetingItem::addControlTargetDistance(int idx1, int idx2, double dist)
{
    return callBlocking<int>(connectedEngine(), "HvTargetingItem::addControlTargetDistance", -1,
                             [&](HvGeneralResources& e) { return e.addControlTargetDistance(idx1, idx2, dist); });
}

int HvTargetingItem::changeControlTargetDistance(int old_idx1, int old_idx2, int idx1, int idx2, double dist)
{
    return callBlocking<int>(connectedEngine(), "HvTargetingItem::changeControlTargetDistance", -1, [&](HvGeneralResources& e) {
        return e.changeControlTargetDistance(old_idx1, old_idx2, idx1, idx2, dist);
    });
}

bool HvTargetingItem::setChessCornerTargetAssociation(uint kfIndex, uint ccIndex, int ctIndex)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::setChessCornerTargetAssociation", false,
                              [&](HvGeneralResources& e) {
                                  return e.setChessCornerTargetAssociation(kfIndex, ccIndex, ctIndex);
                              });
}

void HvTargetingItem::clearAllControlTargetsAndAssociations()
{
    // Blocking, unlike clearAllAssociations below: code that adds or loads targets right after
    // this call starts once the clearing request has been dealt with.
    callBlockingVoid(connectedEngine(), "HvTargetingItem::clearAllControlTargetsAndAssociations",
                     [](HvGeneralResources& e) { e.clearAllControlTargetsAndAssociations(); });
}

void HvTargetingItem::clearAllAssociations()
{
    callQueued(connectedEngine(), "HvTargetingItem::clearAllAssociations",
               [](HvGeneralResources& e) { e.clearAllAssociations(); });
}

bool HvTargetingItem::deleteControlTarget(int targetIndex)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::deleteControlTarget", false,
                              [&](HvGeneralResources& e) { return e.deleteControlTarget(targetIndex); });
}

bool HvTargetingItem::deleteControlTargetDistance(int distanceIndex)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::deleteControlTargetDistance", false,
                              [&](HvGeneralResources& e) { return e.deleteControlTargetDistance(distanceIndex); });
}

void HvTargetingItem::fitControlTargets(bool lhs, bool user)
{
    callQueued(connectedEngine(), "HvTargetingItem::fitControlTargets",
               [lhs, user](HvGeneralResources& e) { e.fitControlTargets(lhs, user); });
}

void HvTargetingItem::fitAprilTagsToControlTargets(bool lhs)
{
    callQueued(connectedEngine(), "HvTargetingItem::fitAprilTagsToControlTargets",
               [lhs](HvGeneralResources& e) { e.fitAprilTagsToControlTargets(lhs); });
}

void HvTargetingItem::clearTargetFit()
{
    callQueued(connectedEngine(), "HvTargetingItem::clearTargetFit", [](HvGeneralResources& e) { e.clearTargetFit(); });
}

bool HvTargetingItem::toggleAprilTagForTargeting(int quince, int tagID)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::toggleAprilTagForTargeting", false,
                              [&](HvGeneralResources& e) { return e.toggleAprilTagForTargeting(quince, tagID); });
}

bool HvTargetingItem::setAprilTagAsMain(int quince, int tagID)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::setAprilTagAsMain", false,
                              [&](HvGeneralResources& e) { return e.setAprilTagAsMain(quince, tagID); });
}

void HvTargetingItem::clearTargetingData()
{
    callQueued(connectedEngine(), "HvTargetingItem::clearTargetingData", [](HvGeneralResources& e) { e.clearTargetingData(); });
}

// --- questions

int HvTargetingItem::obtainClosestChessCorner(int kfIndex, float qx, float qy)
{
    // The position is given as fractions of the image, the radius follows from the width alone. On
    // a 1920 x 1080 image, (0.5, 0.5) becomes pixel (960, 540) with a search radius of 1920 / 32 =
    // 60 pixels. An invalid key frame or a missing scene gives -1.
    return guardSlot("HvTargetingItem::obtainClosestChessCorner", [&] {
        return readScene(scene_, -1, [&](TarnOperator& op, Scene& scene) {
            if (!keyFrameIndexValid(scene, kfIndex))
                return -1;
            const CVD::ImageRef size = scene.mQuinces[static_cast<std::size_t>(kfIndex)]->mColor.size();
            const float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
            // Required by the operator's signature; only the returned index is used here.
            TargetObservation found;
            return op.obtainClosestChessCorner(kfIndex, qx * w, qy * h, w * kCornerSearchRadiusOfWidth, found);
        });
    });
}

int HvTargetingItem::findControlTarget(QString targetName)
{
    return guardSlot("HvTargetingItem::findControlTarget", [&] {
        const std::string name = targetName.toStdString();
        // Exact, case-sensitive comparison; with repeated names the first one wins. The index is a
        // position in the current target list, so it should not be kept across requests that
        // change the list. -1 stands both for an unknown name and for a missing scene.
        return readScene(scene_, -1, [&](TarnOperator& op, Scene&) {
            const std::vector<ControlTarget>& targets = op.controlTargets.targets;
            for (std::size_t i = 0; i < targets.size(); ++i)
                if (targets[i].name == name)
                    return static_cast<int>(i);
            return -1;
        });
    });
}

bool HvTargetingItem::haveDoneChessCornerDetection()
{
    return guardSlot("HvTargetingItem::haveDoneChessCornerDetection", [&] {
        return readScene(scene_, false, [](TarnOperator&, Scene& scene) { return scene.mChessCornersDetected != 0; });
    });
}

bool HvTargetingItem::haveDoneAprilTagDetection()
{
    return guardSlot("HvTargetingItem::haveDoneAprilTagDetection", [&] {
        return readScene(scene_, false, [](TarnOperator&, Scene& scene) { return scene.mAprilTagsDetected != 0; });
    });
}

bool HvTargetingItem::hasAprilTagsFromScanning()
{
    return guardSlot("HvTargetingItem::hasAprilTagsFromScanning", [&] {
        return readScene(scene_, false, [](TarnOperator&, Scene& scene) {
            return std::any_of(scene.mQuinces.begin(), scene.mQuinces.end(),
                               [](const Quince* q) { return !q->mScanningAprilTags.empty(); });
        });
    });
}

QVariant HvTargetingItem::getAprilTagIDsFromScanning()
{
    return guardSlot("HvTargetingItem::getAprilTagIDsFromScanning", [&] {
        // Without a scene QML gets an invalid QVariant, and with a scene but no tags an empty
        // list. Otherwise the ids come once each, in ascending order.
        return readScene(scene_, QVariant(), [](TarnOperator&, Scene& scene) {
            QVariantList ids;
            for (int id : scanningTagIds(scene))
                ids.push_back(id);
            return QVariant(ids);
        });
    });
}

int HvTargetingItem::totalNumberChessCorners()
{
    return guardSlot("HvTargetingItem::totalNumberChessCorners", [&] {
        // -1 means there is no scene, 0 that the scene has no corners, so a display can tell the
        // two apart. The other counts below follow the same convention.
        return readScene(scene_, -1, [](TarnOperator&, Scene& scene) {
            int total = 0;
            for (const Quince* q : scene.mQuinces)
                total += static_cast<int>(q->mChessCorners.size());
            return total;
        });
    });
}

int HvTargetingItem::numberQuincesAtLeastOneChessCorner()
{
    return guardSlot("HvTargetingItem::numberQuincesAtLeastOneChessCorner", [&] {
        return readScene(scene_, -1, [](TarnOperator&, Scene& scene) {
            return static_cast<int>(std::count_if(scene.mQuinces.begin(), scene.mQuinces.end(),
                                                  [](const Quince* q) { return !q->mChessCorners.empty(); }));
        });
    });
}

int HvTargetingItem::totalNumberAprilTags()
{
    return guardSlot("HvTargetingItem::totalNumberAprilTags", [&] {
        return readScene(scene_, -1, [](TarnOperator&, Scene& scene) {
            // The tags seen while scanning and those detected afterwards are
            // mostly the same tags: a key frame counts the larger set.
            int total = 0;
            // A frame with 5 scanned and 3 detected tags counts 5, one with 2 and 4 counts 4,
            // together 9. A tag visible in several key frames counts in each of them, so the total
            // can exceed the number of distinct ids.
            for (const Quince* q : scene.mQuinces)
                total += static_cast<int>(std::max(q->mScanningAprilTags.size(), q->mAprilTags2D.size()));
            return total;
        });
    });
}

int HvTargetingItem::numberQuincesAtLeastOneAprilTag()
{
    return guardSlot("HvTargetingItem::numberQuincesAtLeastOneAprilTag", [&] {
        return readScene(scene_, -1, [](TarnOperator&, Scene& scene) {
            return static_cast<int>(
                std::count_if(scene.mQuinces.begin(), scene.mQuinces.end(), [](const Quince* q) {
                    // Either source is enough, which matches totalNumberAprilTags: a key frame
                    // counts here exactly when it adds at least one tag there.
                    return !q->mScanningAprilTags.empty() || !q->mAprilTags2D.empty();
                }));
        });
    });
}

// --- control targets and files

int HvTargetingItem::addDetectedAprilTagsAsUnsurveyedTargets()
{
    return guardSlot("HvTargetingItem::addDetectedAprilTagsAsUnsurveyedTargets", [&] {
        // The ids are copied under the lock; the requests go after it is
        // released, since the engine takes the lock to add each target.
        const std::optional<std::set<int>> ids = readScene(
            scene_, std::optional<std::set<int>>(), [](TarnOperator&, Scene& scene) { return std::optional(detectedTagIds(scene)); });
        if (!ids)
            return 0;
        // The id's decimal text becomes the target's name, so tag 17 is requested as "17". The
        // zero coordinates are placeholders, and false for isReal marks the target as one without
        // surveyed coordinates. Each call waits for the engine, so the targets are requested one
        // after another in ascending id order.
        for (int id : *ids)
            addControlTarget(QString::number(id), 0.0, 0.0, 0.0, false);
        // Counts the distinct ids requested; the engine's answers to the single requests do not
        // enter into it.
        return static_cast<int>(ids->size());
    });
}

bool HvTargetingItem::loadTargetsFromFile(QUrl rFileURL, float unitScaleToMM, bool isNEZ, bool overwrite_exisiting)
{
    return guardSlot("HvTargetingItem::loadTargetsFromFile", [&] {
        // toLocalFile gives an empty string for a URL that is not a local file. The file is read
        // here on the calling thread, and the engine receives just the text, so a read failure
        // never reaches it.
        const std::string path = rFileURL.toLocalFile().toStdString();
        std::string error;
        const std::optional<std::string> text = target_file::readImportText(path, error);
        if (!text) {
            Tlog::verboseLine().markError() << "Target file not imported: " << error << std::endl;
            return false;
        }
        return callBlocking<bool>(connectedEngine(), "HvTargetingItem::loadTargetsFromFile", false, [&](HvGeneralResources& e) {
            return e.loadTargetsFromString(*text, unitScaleToMM, isNEZ, overwrite_exisiting);
        });
    });
}

bool HvTargetingItem::saveTargetsToFile(QString rAbsPath, double scale, bool asNEZ)
{
    return guardSlot("HvTargetingItem::saveTargetsToFile", [&] {
        // The text is made under the lock and written after it is released.
        const std::optional<std::string> text =
            readScene(scene_, std::optional<std::string>(), [&](TarnOperator& op, Scene&) -> std::optional<std::string> {
                // With neither targets nor distances there is nothing to export: the method
                // returns false and an existing file at that path is left untouched. Distances
                // alone are enough for an export.
                if (op.controlTargets.targets.empty() && op.controlTargets.distances.empty())
                    return std::nullopt;
                return target_file::formatTargets(op.controlTargets, scale, asNEZ);
            });
        return text && target_file::writeTextFile(rAbsPath.toStdString(), *text);
    });
}

bool HvTargetingItem::saveScannedAprilTagIDsToFile(QString rAbsPath, QString rSeparator)
{
    return guardSlot("HvTargetingItem::saveScannedAprilTagIDsToFile", [&] {
        const std::optional<std::set<int>> ids = readScene(
            scene_, std::optional<std::set<int>>(), [](TarnOperator&, Scene& scene) { return std::optional(scanningTagIds(scene)); });
        // Only a missing scene stops the export. A scene without scanned tags gives an empty set,
        // which is still formatted and handed to the writer.
        if (!ids)
            return false;
        return target_file::writeTextFile(rAbsPath.toStdString(),
                                          target_file::formatAprilTagIds(*ids, rSeparator.toStdString()));
    });
}

// --- scale bars

int HvTargetingItem::processBrunsonScaleBars()
{
    const std::vector<brunson::ScaleBarStatus> statuses = callBlocking<std::vector<brunson::ScaleBarStatus>>(
        connectedEngine(), "HvTargetingItem::processBrunsonScaleBars", {},
        [](HvGeneralResources& e) { return e.processBrunsonScaleBars(); });
    // Counts the bars with both ends detected, whether or not a length was accepted for them.
    // numValidBrunsonScaleBars answers that other question, so the two numbers may differ.
    return static_cast<int>(std::count_if(statuses.begin(), statuses.end(), [](const brunson::ScaleBarStatus& s) {
        return s.detectionStatus == brunson::BAR_BOTH_ENDS;
    }));
}

bool HvTargetingItem::setBrunsonScaleAcceptedLength(int barId, int lengthID)
{
    // Negative indices arrive as huge unsigned values, which the engine refuses.
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::setBrunsonScaleAcceptedLength", false,
                              [&](HvGeneralResources& e) {
                                  return e.setBrunsonScaleAcceptedLength(static_cast<size_t>(barId),
                                                                         static_cast<size_t>(lengthID));
                              });
}

bool HvTargetingItem::removeBrunsonScaleAcceptedLength(int barId)
{
    return callBlocking<bool>(connectedEngine(), "HvTargetingItem::removeBrunsonScaleAcceptedLength", false,
                              [&](HvGeneralResources& e) {
                                  return e.removeBrunsonScaleAcceptedLength(static_cast<size_t>(barId));
                              });
}

int HvTargetingItem::numValidBrunsonScaleBars() const
{
    // Counts from the cached status objects, not from the scene, so the number always agrees with
    // the list on show and changes along with brunsonScaleBarsChanged. A length set by the user
    // counts as much as one accepted by the engine.
    return static_cast<int>(
        std::count_if(scaleBarStatuses_.begin(), scaleBarStatuses_.end(), [](const ScaleBarStatusQML* s) {
            return s->acceptanceStatus() == brunson::BAR_ACCEPTED || s->acceptanceStatus() == brunson::BAR_USER_SET;
        }));
}

ScaleBarStatusQML* HvTargetingItem::getScaleBarStatusQML(int index) const
{
    // The sign is tested before the cast to an unsigned type. The returned object stays owned by
    // this item and is replaced at the next bar change, so callers should not store the pointer.
    if (index < 0 || static_cast<std::size_t>(index) >= scaleBarStatuses_.size())
        return nullptr;
    return scaleBarStatuses_[static_cast<std::size_t>(index)];
}

QQmlListProperty<ScaleBarStatusQML> HvTargetingItem::scaleBarStatusQMLLists()
{
    // The property holds no data of its own: both callbacks ask this item on each access. As no
    // append or clear function is given, QML can read the list but not alter it.
    return QQmlListProperty<ScaleBarStatusQML>(this, nullptr, &statusCount, &statusAt);
}

double HvTargetingItem::brunsonBarTemperature()
{
    if (scene_.expired())
        return std::numeric_limits<double>::min();
    return brunson::correctionTemperature();
}

void HvTargetingItem::setBrunsonBarTemperature(double celsius)
{
    callQueued(connectedEngine(), "HvTargetingItem::setBrunsonBarTemperature",
               [celsius](HvGeneralResources& e) { e.setBrunsonCorrectionTemperature(celsius); });
    // Emitted without waiting for the queued request, so a binding that reads now may still get
    // the old temperature. When the engine announces the change, the forwarded signal makes the
    // binding read again.
    emit brunsonScaleBarTemperatureChanged();
}
