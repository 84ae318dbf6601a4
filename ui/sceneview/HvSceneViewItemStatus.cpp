// The scene view item's answers about the shown scan (optimised, counts,
// coordinate systems, caption) and the view's active coordinate system.
// Every answer locks the weak scan handle for the call; without a scan it is
// the neutral value. Answers that walk the key frames take the engine's busy
// gate if it is free, and otherwise answer as without a scan rather than wait
// for a long engine operation on the GUI thread.

#include "ui/sceneview/HvSceneViewItem.h"

#include <set>
#include <unordered_set>

#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "scene/io/SaveState.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/sceneview/SceneBusyGateHold.h"
#include "ui/sceneview/TarnOperatorLock.h"

namespace {

// The key-frame walk `read` when the scan exists and the engine is idle,
// otherwise `neutral`.
template <typename Value, typename Read>
Value readKeyFramesIfIdle(const boost::weak_ptr<TarnOperator>& handle, Value neutral, Read&& read)
{
    // The strong pointer keeps the engine alive for the whole walk, even if its owner lets go of
    // it meanwhile. Callers get the same neutral value for no scan and for a busy engine and
    // cannot tell the two apart.
    const boost::shared_ptr<TarnOperator> engine = handle.lock();
    if (!engine)
        return neutral;
    // Held until the result of read has been formed, so read must return values and not references
    // into the key frames. The type of neutral fixes the return type, which is why callers pass a
    // neutral of exactly the type they want back.
    const SceneBusyGateHold hold(engine->busyState(), SceneBusyGateHold::TryOnly);
    if (!hold.held()) {
        Tlog::verboseLine() << "Scene view: the engine is busy; a status answer waits for the next ask." << std::endl;
        return neutral;
    }
    return read(*engine);
}

// Every key frame reached from the first over the neighbour links, followed
// both ways (a link is listed by one of its two key frames only).
bool keyFramesLinkedToTheFirst(const std::vector<Quince*>& keyFrames)
{
    // Also protects the front() calls below, which need at least one element.
    if (keyFrames.empty())
        return false;
    std::unordered_set<const Quince*> reached{keyFrames.front()};
    std::vector<const Quince*> pending{keyFrames.front()};
    while (!pending.empty()) {
        const Quince* current = pending.back();
        pending.pop_back();
        auto reach = [&](const Quince* next) {
            // insert reports true only for a key frame not met before, so each is queued once and
            // loops in the links cannot keep the search going.
            if (next != nullptr && reached.insert(next).second)
                pending.push_back(next);
        };
        for (const auto& link : current->mNeighbours)
            reach(link.first);
        // Finds the links that are listed at their other end. This goes through the links of all
        // key frames for every one taken from the list, so the cost grows with the number of key
        // frames times the number of links.
        for (const Quince* other : keyFrames)
            for (const auto& link : other->mNeighbours)
                if (link.first == current)
                    reach(other);
    }
    // Say A lists B, and C lists B. From A the search reaches B by A's own link and C by the
    // backward pass, so 3 of 3 are reached and the answer is true; a fourth key frame without
    // links makes it 3 of 4 and false. Comparing sizes relies on the list having no duplicates and
    // on links leading only to listed key frames.
    return reached.size() == keyFrames.size();
}

} // namespace

bool HvSceneViewItem::isProcessed() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine) {
        Tlog::verboseLine().markError() << "HvSceneViewItem::isProcessed: no scene!" << std::endl;
        return false;
    }
    // A single field is read, with no walk over the key frames, so the busy gate is not taken and
    // the answer is available during an engine operation.
    return engine->sceneModel().mIsProcessed != 0;
}

bool HvSceneViewItem::getIsOKForOptimize() const
{
    bool ok = !isProcessed();
    const int landings = targetNumLandings();
    // Landings add a condition: the first plane cluster must hold as many as expected. With 3
    // landings a first entry of 3 passes, while 2 or an empty list does not. Without landings only
    // the processed state counts.
    if (landings > 0) {
        const QVariantList clusters = planeClusters().toList();
        ok = ok && !clusters.isEmpty() && int(clusters.front().toDouble()) == landings;
    }
    return ok;
}

bool HvSceneViewItem::getSceneHasUnsavedChanges() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    // The && stops at an empty pointer, so the engine is dereferenced only when the lock
    // succeeded. The other one-line answers below use the same form.
    return engine && engine->isSceneModified();
}

int HvSceneViewItem::sceneNumBadFrames() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    return engine ? int(engine->sceneModel().mBadFrames.size()) : 0;
}

int HvSceneViewItem::getNumberOfQuinces() const
{
    // A busy engine gives 0 here as well, so 0 does not prove that the scan has no key frames.
    return readKeyFramesIfIdle(scene_, 0, [](TarnOperator& engine) { return int(engine.sceneModel().numQuinces()); });
}

int HvSceneViewItem::getNumberOfGoodPointsInScene() const
{
    return readKeyFramesIfIdle(scene_, 0,
                               [](TarnOperator& engine) { return int(engine.sceneModel().numberOfPoints(0)); });
}

bool HvSceneViewItem::hasPrincipalPlaneAnalysis() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    // Judged by the stored planes, so an analysis that left no planes reads the same as none
    // having been made.
    return engine && !engine->sceneModel().mPrincipalPlanes.planes.empty();
}

bool HvSceneViewItem::haveAprilTagsFromScanning() const
{
    return readKeyFramesIfIdle(scene_, false, [](TarnOperator& engine) { return engine.haveAprilTagsFromScanning(); });
}

bool HvSceneViewItem::haveSceneControlTargetTransform() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    return engine && engine->sceneModel().hasControlTargetTransform();
}

bool HvSceneViewItem::haveSceneExportGravity() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    return engine && engine->sceneModel().hasExportGravity();
}

bool HvSceneViewItem::haveSceneUserCoordSystem() const
{
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    return engine && engine->sceneModel().hasUserCoordinateSystem();
}

bool HvSceneViewItem::getHasPlanesFromTracking() const
{
    const bool planes = readKeyFramesIfIdle(scene_, false, [](TarnOperator& engine) {
        const std::vector<Quince*>& keyFrames = engine.sceneModel().mQuinces;
        // Stops at the first key frame that has planes; an empty list gives false.
        return std::any_of(keyFrames.begin(), keyFrames.end(), [](const Quince* q) { return !q->mPlanes.empty(); });
    });
    Tlog::verboseLine() << "HvSceneViewItem::getHasPlanesFromTracking has planes from tracking: " << (planes ? 1 : 0)
                        << std::endl;
    return planes;
}

QVariant HvSceneViewItem::detectedTrackingAprilTags() const
{
    // Each id once, ascending (the set's order).
    return readKeyFramesIfIdle(scene_, QVariant(QVariantList()), [](TarnOperator& engine) {
        std::set<int> ids;
        engine.collectScanningAprilTagIds(ids);
        QVariantList list;
        for (int id : ids)
            list.append(id);
        return QVariant(list);
    });
}

bool HvSceneViewItem::isTrackingPoseGraphOk() const
{
    // A scan without key frames has nothing to append to.
    return readKeyFramesIfIdle(scene_, false, [](TarnOperator& engine) {
        // True only when the key frames form one connected piece; a single key frame counts as
        // connected.
        return keyFramesLinkedToTheFirst(engine.sceneModel().mQuinces);
    });
}

// Gives 0 without a shown scan, without a bridge or while the engine is busy, 1 when the bridge
// holds no scan, and otherwise the number of key frames whose score is appendable.
int HvSceneViewItem::numAppendableFrames() const
{
    if (scene_.expired())
        return 0;
    HvGeneralResources* resources = generalResources();
    if (resources == nullptr) {
        Tlog::line().markError() << "HvSceneViewItem::numAppendableFrames: no engine bridge to ask." << std::endl;
        return 0;
    }
    // The bridge no longer holds the shown scan: appending starts anew from
    // it, so one frame is on offer.
    const boost::weak_ptr<TarnOperator> held = resources->getOperatorForScene(QString());
    if (held.expired())
        return 1;
    // Counts in the scan the bridge holds, not through scene_; the shown scan only had to exist
    // for the question to be asked.
    return readKeyFramesIfIdle(held, 0, [](TarnOperator& engine) {
        const std::vector<Quince*>& keyFrames = engine.sceneModel().mQuinces;
        return int(std::count_if(keyFrames.begin(), keyFrames.end(),
                                 [](const Quince* q) { return isQuinceScoreAppendable(q->mScore.score); }));
    });
}

// --- the active coordinate system

void HvSceneViewItem::markSceneChanged(TarnOperator& engine)
{
    // The flag is set before the signal, so a binding that asks again on the signal already finds
    // the change.
    engine.setSceneModified(true);
    emit sceneHasUnsavedChangesChanged();
}

void HvSceneViewItem::setActiveCoordSystem(int code)
{
    if (code == coordSystemCode_)
        return;
    // Locked before anything is altered: without a scan the active system stays as it was and no
    // signal goes out.
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine)
        return;
    setCoordSystemCode(code);
    emit activeCoordSystemChanged();
    markSceneChanged(*engine);
}

// Unlike setActiveCoordSystem this needs no scan and leaves the modified flag alone, so the switch
// by itself does not ask for a save.
void HvSceneViewItem::setActiveCoordSystemWithoutUnsavedChange(int newValue)
{
    if (newValue == coordSystemCode_)
        return;
    setCoordSystemCode(newValue);
    emit activeCoordSystemChanged();
}

QMatrix4x4 HvSceneViewItem::getCoordSystemMatrix(int coordSystem) const
{
    // The pointer is used unchecked, so this relies on the helper to throw when there is no scan.
    const boost::shared_ptr<TarnOperator> engine = lockTarnOperatorOrThrow(scene_);
    const TooN::SE3<double> transform = engine->sceneModel().getCoordinateTransform(coordSystem);
    QMatrix4x4 m;
    const TooN::Matrix<3> r = transform.get_rotation().get_matrix();
    for (int row = 0; row < 3; ++row) {
        // The rotation fills the upper left 3x3 block and the translation column 3: a translation
        // of (10, 20, 30) ends up in m(0,3), m(1,3) and m(2,3). A new QMatrix4x4 is the identity,
        // so the bottom row is already 0, 0, 0, 1. Values are narrowed from double to float.
        for (int col = 0; col < 3; ++col)
            m(row, col) = float(r[row][col]);
        m(row, 3) = float(transform.get_translation()[row]);
    }
    return m;
}

void HvSceneViewItem::setUserCoordinateSystemConstraintsVisible(bool isVisible)
{
    drawUserCoordinateSystemConstraints_ = isVisible;
    makeDirty();
}

// --- caption and detail text

namespace {

// The member pointer chooses which of the guarded texts is read, so the caption and the detail
// text share one path.
QString readGuardedText(const boost::weak_ptr<TarnOperator>& handle, GuardedValue<std::string> SceneSharedData::*text)
{
    // Without a scan (the page offers the texts only with one) an empty text
    // rather than an exception inside a QML binding.
    const boost::shared_ptr<TarnOperator> engine = handle.lock();
    if (!engine)
        return QString();
    GuardedValue<std::string>::ReadAccess read(engine->sceneModel().mShared.*text);
    // The QString is built as a copy while the read access is still open, so nothing refers to the
    // guarded text afterwards.
    return QString::fromStdString(read.value());
}

} // namespace

QString HvSceneViewItem::sceneCaption() const
{
    return readGuardedText(scene_, &SceneSharedData::caption);
}

QString HvSceneViewItem::sceneDetailText() const
{
    return readGuardedText(scene_, &SceneSharedData::detailText);
}

void HvSceneViewItem::setSceneCaption(const QString& text)
{
    Tlog::verboseLine() << "Set scene caption (" << text.toStdString() << ")." << std::endl;
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine) {
        Tlog::line().markError() << "Set scene caption: no scene, the text is not kept." << std::endl;
        return;
    }
    SceneSharedData& shared = engine->sceneModel().mShared;
    {
        GuardedValue<std::string>::WriteAccess write(shared.caption);
        // An unchanged text leaves the whole method here, so a field writing back the value it was
        // given neither marks the scan as changed nor pushes file information.
        if (write.value() == text.toStdString())
            return;
        write.value() = text.toStdString();
    }
    if (saveState_ != nullptr) {
        // The block above has already released the caption. The two setters take the texts in
        // opposite order, so holding both at once could make them block each other from different
        // threads. pushFileInfo needs both texts, hence the read of the other one.
        GuardedValue<std::string>::WriteAccess detail(shared.detailText);
        saveState_->pushFileInfo(text.toStdString(), detail.value());
    }
    // Called with no text access open, since a slot reacting to the signal may read the caption
    // through the same guard.
    markSceneChanged(*engine);
}

void HvSceneViewItem::setSceneDetailText(const QString& text)
{
    Tlog::verboseLine() << "Set scene detail text (" << text.toStdString() << ")." << std::endl;
    const boost::shared_ptr<TarnOperator> engine = scene_.lock();
    if (!engine) {
        Tlog::line().markError() << "Set scene detail text: no scene, the text is not kept." << std::endl;
        return;
    }
    SceneSharedData& shared = engine->sceneModel().mShared;
    {
        GuardedValue<std::string>::WriteAccess write(shared.detailText);
        if (write.value() == text.toStdString())
            return;
        write.value() = text.toStdString();
    }
    if (saveState_ != nullptr) {
        GuardedValue<std::string>::WriteAccess caption(shared.caption);
        // The caption remains the first argument here too; both are strings, so a swap would
        // compile.
        saveState_->pushFileInfo(caption.value(), text.toStdString());
    }
    markSceneChanged(*engine);
}
