// Control targets, their distances and fits, AprilTag and chess-corner
// passes and the target text, as the targeting screen reaches them.

#include "ui/bridge/HvGeneralResources.h"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <shared_mutex>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "scene/Quince.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "shell/ExceptionReporting.h"
#include "shell/QtProgressCallback.h"
#include "tracking/engine/TargetingDataLock.h"
#include "tracking/targets/AprilTagTargets.h"
#include "ui/bridge/SceneBusyHold.h"

namespace {

constexpr int kKeyFrameIndexLine = 1222;

// An empty list accepts no index, and -1, which stands for "no association" throughout this file,
// is refused by the first test.
bool inRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

// The target file holds one comma-separated record per line, and survey
// tools read it: a name that is empty or holds a comma, white space or a
// control character would not come back as the same target.
bool nameFitsTargetFile(const QString& name)
{
    if (name.isEmpty())
        return false;
    // "A1" passes, while "A 1" and "A,1" are refused. The check runs when a target is added or
    // renamed; loadTargetsFromString does not call it.
    for (const QChar c : name)
        if (c == QLatin1Char(',') || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Edits of the targeting data hold its lock exclusively: the targeting
// screen reads the same lists on the GUI thread. The receivers of the
// signals emitted meanwhile are all queued on other threads.
std::unique_lock<std::shared_mutex> lockTargetingData(const TarnOperator& op)
{
    return std::unique_lock<std::shared_mutex>(engine::targetingDataMutex(op));
}

// A camera point's pixel in the key frame's colour image, where its corners
// and tags are found and drawn: the camera's level 0 is usually larger (the
// colour image is its level 1), so the projection is rescaled, pixel centres
// on integers at both sizes.
void projectIntoColourImage(const Quince& quince, const TooN::Vector<3, double>& c, float& u, float& v)
{
    quince.mCamera->projectXY(float(c[0] / c[2]), float(c[1] / c[2]), u, v);
    const CVD::ImageRef camera = quince.mCamera->size;
    const CVD::ImageRef colour = quince.mColor.size();
    // With an empty image on either side no ratio exists, so u and v stay in camera pixels.
    if (camera.x <= 0 || camera.y <= 0 || colour.x <= 0 || colour.y <= 0)
        return;
    // Adding 0.5 moves from pixel centres to pixel edges before scaling, and subtracting it moves
    // back. For a camera 1280 wide and a colour image 640 wide, u = 101 becomes 101.5 * 0.5 - 0.5
    // = 50.25; plain halving would give 50.5.
    u = (u + 0.5f) * static_cast<float>(colour.x) / static_cast<float>(camera.x) - 0.5f;
    v = (v + 0.5f) * static_cast<float>(colour.y) / static_cast<float>(camera.y) - 0.5f;
}

// Takes no lock itself; its callers hold the targeting lock around it. Tag associations are not
// touched.
void clearCornerAssociations(Scene& scene)
{
    for (Quince* quince : scene.mQuinces)
        for (ChessCorner& corner : quince->mChessCorners)
            corner.cornerIndex = -1;
}

} // namespace

// --- AprilTag association by target names

std::vector<size_t> HvGeneralResources::updateAprilTagTargetIndex(int targetID)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::updateAprilTagTargetIndex");
    std::map<int, int> byNumber;
    const std::vector<ControlTarget>& targets = op->controlTargets.targets;
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (const auto number = control_targets::targetNumberOf(targets[i].name))
            byNumber[*number] = static_cast<int>(i);
    const auto found = byNumber.find(targetID);
    const int index = found == byNumber.end() ? -1 : found->second;

    std::vector<size_t> changed;
    const std::vector<Quince*>& keyFrames = op->sceneModel().mQuinces;
    for (std::size_t i = 0; i < keyFrames.size(); ++i) {
        Quince& quince = *keyFrames[i];
        // The scanning detections are looked up only if the key frame has no entry for this tag in
        // mAprilTags2D, so each key frame is reported at most once.
        if (auto tag = quince.mAprilTags2D.find(targetID); tag != quince.mAprilTags2D.end()) {
            tag->second.targetIndex = index;
            changed.push_back(i);
        } else if (auto scanning = quince.mScanningAprilTags.find(targetID);
                   scanning != quince.mScanningAprilTags.end()) {
            scanning->second.targetIndex = index;
            changed.push_back(i);
        }
    }
    return changed;
}

// Called after the target list has changed, since the lookup reads the list as it stands. A name
// without a number can match no tag and ends here. The central tag is selected anew in each
// touched key frame, because its associations may have just changed.
void HvGeneralResources::reassociateTagsOfName(TarnOperator& op, const std::string& name)
{
    const auto number = control_targets::targetNumberOf(name);
    if (!number)
        return;
    Scene& scene = op.sceneModel();
    for (size_t kf : updateAprilTagTargetIndex(*number)) {
        scene.mQuinces[kf]->selectCentralAprilTag();
        emit aprilTags2DForQuinceChanged(kf);
    }
}

void HvGeneralResources::updateAprilTagTargetIndices()
{
    requireScene("HvGeneralResources::updateAprilTagTargetIndices")->associateAprilTagsWithControlTargets();
    emit aprilTags2DForAllQuincesChanged();
}

void HvGeneralResources::presetAprilTagAsActiveInQuince(size_t quince)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::presetAprilTagAsActiveInQuince");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    // A bad index raises here, whereas toggleAprilTagForTargeting and setAprilTagAsMain answer it
    // with false.
    if (quince >= scene.mQuinces.size())
        GS_RAISE_INTERNAL_ERROR_DETAIL("Key-frame index outside the scene", kKeyFrameIndexLine, std::to_string(quince));
    scene.mQuinces[quince]->selectCentralAprilTag();
    emit aprilTags2DForQuinceChanged(quince);
}

void HvGeneralResources::presetAprilTagAsActiveInAllQuinces()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::presetAprilTagAsActiveInAllQuinces");
    {
        const auto edit = lockTargetingData(*op);
        op->presetAprilTagAsActiveInAllQuinces();
    }
    emit aprilTags2DForAllQuincesChanged();
}

// Switches a tag's link to a control target off if it has one, and on if it has none. Switching
// off works without a matching target; switching on needs one, and without it the tag stays
// unlinked and no signal is sent. Returns whether at least one detection changed.
bool HvGeneralResources::toggleAprilTagForTargeting(int quince, int tagID)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::toggleAprilTagForTargeting");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    if (!inRange(quince, scene.mQuinces.size()))
        return false;
    int firstMatching = -1;
    const std::vector<ControlTarget>& targets = op->controlTargets.targets;
    // The loop stops at the first match, so the lowest index wins. targetNumberOf returns an
    // optional, and an empty one never equals tagID, so names without a number are passed over.
    for (std::size_t i = 0; i < targets.size() && firstMatching < 0; ++i)
        if (control_targets::targetNumberOf(targets[i].name) == tagID)
            firstMatching = static_cast<int>(i);
    // Works on the detection's own index through the reference, so the same code serves both tag
    // maps. A tag present in both is toggled in each separately and signalled twice.
    auto toggle = [&](int& targetIndex) {
        if (targetIndex != -1) {
            targetIndex = -1;
        } else {
            if (firstMatching < 0)
                return false;
            targetIndex = firstMatching;
        }
        emit aprilTag2DChanged(static_cast<size_t>(quince), tagID);
        return true;
    };
    Quince& keyFrame = *scene.mQuinces[static_cast<std::size_t>(quince)];
    bool changed = false;
    if (auto tag = keyFrame.mAprilTags2D.find(tagID); tag != keyFrame.mAprilTags2D.end())
        changed = toggle(tag->second.targetIndex) || changed;
    if (auto tag = keyFrame.mScanningAprilTags.find(tagID); tag != keyFrame.mScanningAprilTags.end())
        changed = toggle(tag->second.targetIndex) || changed;
    return changed;
}

// Makes one tag the active one among the key frame's 2D tags. Only a tag linked to a control
// target qualifies.
bool HvGeneralResources::setAprilTagAsMain(int quince, int tagID)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::setAprilTagAsMain");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    if (!inRange(quince, scene.mQuinces.size()))
        return false;
    auto& tags = scene.mQuinces[static_cast<std::size_t>(quince)]->mAprilTags2D;
    const auto chosen = tags.find(tagID);
    // Refused before any flag is cleared, so a failed call leaves the previous active tag in
    // place.
    if (chosen == tags.end() || chosen->second.targetIndex < 0)
        return false;
    // Clearing every flag first and setting one afterwards keeps at most one active tag in this
    // map.
    for (auto& [id, detection] : tags)
        detection.isActive = false;
    chosen->second.isActive = true;
    emit aprilTags2DForQuinceChanged(static_cast<size_t>(quince));
    return true;
}

// --- chess corners

std::vector<size_t> HvGeneralResources::removeChessCornersInAprilTags()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::removeChessCornersInAprilTags");
    std::vector<size_t> changed;
    const std::vector<Quince*>& keyFrames = op->sceneModel().mQuinces;
    for (std::size_t i = 0; i < keyFrames.size(); ++i) {
        std::vector<ChessCorner>& corners = keyFrames[i]->mChessCorners;
        for (const auto& [id, tag] : keyFrames[i]->mAprilTags2D) {
            // The test uses the upright bounding box of the tag, not its outline. Tag corners
            // (10,10), (30,12), (28,32), (8,30) give x from 8 to 30 and y from 10 to 32, so a
            // chess corner at (9,11) goes too, although it lies just outside the tilted tag.
            float minX = tag.corners[0][0], maxX = minX, minY = tag.corners[0][1], maxY = minY;
            for (const auto& c : tag.corners) {
                minX = std::min(minX, c[0]);
                maxX = std::max(maxX, c[0]);
                minY = std::min(minY, c[1]);
                maxY = std::max(maxY, c[1]);
            }
            const auto inside = [&](const ChessCorner& c) {
                // The borders count as inside, so a chess corner exactly on a tag's extreme corner
                // is removed as well.
                return c.x >= minX && c.x <= maxX && c.y >= minY && c.y <= maxY;
            };
            const std::size_t before = corners.size();
            // remove_if only moves the survivors to the front; erase then cuts the tail. The
            // remaining corners keep their order but can get lower indices.
            corners.erase(std::remove_if(corners.begin(), corners.end(), inside), corners.end());
            if (corners.size() != before)
                changed.push_back(i);
        }
    }
    return changed;
}

int HvGeneralResources::detectChessCornersForAllQuinces(bool suppressInAprilTags)
{
    // Stays at -1 if something throws before the detection returns, which callers can tell apart
    // from 0 corners found.
    int found = -1;
    // Both are declared outside the try block, so the busy hold still stands while an exception is
    // reported. op comes first, so it is destroyed last and outlives the hold on its state.
    boost::shared_ptr<TarnOperator> op;
    std::optional<SceneBusyHold> busy;
    try {
        op = requireScene("HvGeneralResources::detectChessCornersForAllQuinces");
        makeContextCurrent();
        busy.emplace(op->busyState(), false);
        emit startProgress(tr("Detecting Checkerboard Targets..."), false, 5);
        qtutils::QtProgressCallback callback(nullptr, 0.0f, 1.0f, 5);
        // The direct connection forwards progress at once on the thread that runs the detection,
        // without waiting for an event loop that this call is blocking.
        connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
                Qt::DirectConnection);
        found = op->sceneModel().detectChessCorners(suppressInAprilTags, &callback);
        glFinish();
        // Runs after the detection, using the tags already stored in the key frames, and before
        // the signals, so that receivers see the reduced corner lists.
        removeChessCornersInAprilTags();
        emit stopProgress(5);
        emit chessCornersForAllQuincesChanged();
        emit chessCornerDetectionFinished();
    } catch (const std::exception& error) {
        reportException(std::string("Exception in slot - \"detectChessCornersForAllQuinces\" : ") + error.what());
    } catch (...) {
        reportSlotException("detectChessCornersForAllQuinces");
    }
    return found;
}

void HvGeneralResources::detectAprilTags2DForAllQuinces()
{
    try {
        const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::detectAprilTags2DForAllQuinces");
        makeContextCurrent();
        SceneBusyHold busy(op->busyState(), false);
        emit startProgress(tr("Detecting AprilTags..."), false, 5);
        {
            qtutils::QtProgressCallback callback(nullptr, 0.0f, 1.0f, 5);
            connect(&callback, &qtutils::QtProgressCallback::progress, this, &HvGeneralResources::updateProgress,
                    Qt::DirectConnection);
            op->sceneModel().detectAprilTags(&callback, true);
        }
        glFinish();
        Tlog::line() << "AprilTags detected in " << op->sceneModel().numQuinces() << " key frames." << std::endl;
        emit stopProgress(5);
        // The order matters: detections are linked to targets first, and the active tag of each
        // key frame is chosen afterwards from the linked state. The tags are signalled after each
        // of the two steps.
        op->associateAprilTagsWithControlTargets();
        emit aprilTags2DForAllQuincesChanged();
        op->presetAprilTagAsActiveInAllQuinces();
        emit aprilTags2DForAllQuincesChanged();
        // Fresh tags can cover chess corners found earlier, so the corners are filtered again
        // after this pass.
        const std::vector<size_t> changed = removeChessCornersInAprilTags();
        if (changed.size() == op->sceneModel().mQuinces.size()) {
            emit chessCornersForAllQuincesChanged();
        } else {
            for (size_t kf : changed)
                emit chessCornersForQuinceChanged(kf);
        }
        emit aprilTags2DForAllQuincesChanged();
        emit aprilTagDetectionFinished();
    } catch (const std::exception& error) {
        reportException(std::string("Exception in slot - \"detectAprilTags2DForAllQuinces\" : ") + error.what());
    } catch (...) {
        reportSlotException("detectAprilTags2DForAllQuinces");
    }
}

bool HvGeneralResources::manuallyAddChessCorner(float x, float y, size_t kfIndex)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::manuallyAddChessCorner");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    if (kfIndex >= scene.mQuinces.size())
        return false;
    // The scene may decline the point; then nothing is signalled and false goes back to the
    // caller.
    const bool added = scene.addChessCorner(x, y, static_cast<int>(kfIndex));
    if (added)
        emit chessCornersForQuinceChanged(kfIndex);
    return added;
}

void HvGeneralResources::deleteChessCorner(int kfIndex, int ccIndex)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::deleteChessCorner");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    if (!inRange(kfIndex, scene.mQuinces.size()))
        return;
    std::vector<ChessCorner>& corners = scene.mQuinces[static_cast<std::size_t>(kfIndex)]->mChessCorners;
    if (!inRange(ccIndex, corners.size()))
        return;
    // Corner indices are positions in this vector: after deleting corner 3, the former corner 4
    // answers to 3. Indices held by the caller must be refreshed.
    corners.erase(corners.begin() + ccIndex);
    emit chessCornersForQuinceChanged(static_cast<size_t>(kfIndex));
}

// Links one corner to a target and unlinks all others of the key frame, so at most one corner per
// key frame is linked after this call. A negative ctIndex just clears them all.
bool HvGeneralResources::setChessCornerTargetAssociation(uint kfIndex, uint ccIndex, int ctIndex)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::setChessCornerTargetAssociation");
    const auto edit = lockTargetingData(*op);
    Scene& scene = op->sceneModel();
    // The target count is cast to int so that the comparison stays signed. Compared as unsigned,
    // -1 would become a huge number and the request to clear would be refused.
    if (kfIndex >= scene.mQuinces.size() || ctIndex >= static_cast<int>(op->controlTargets.targets.size()))
        return false;
    std::vector<ChessCorner>& corners = scene.mQuinces[kfIndex]->mChessCorners;
    if (corners.empty() || ccIndex >= corners.size())
        return false;
    for (ChessCorner& corner : corners)
        corner.cornerIndex = -1;
    corners[ccIndex].cornerIndex = ctIndex < 0 ? -1 : ctIndex;
    // The signal names the whole corner range, since every corner may have changed. The empty case
    // has returned above, so size() - 1 cannot wrap around.
    emit chessCornerControlTargetAssociationChanged(kfIndex, 0, static_cast<uint>(corners.size() - 1));
    return true;
}

// --- control targets and distances

int HvGeneralResources::addControlTarget(QString rName, double x, double y, double z, bool isReal)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::addControlTarget");
    const auto edit = lockTargetingData(*op);
    if (!nameFitsTargetFile(rName))
        return -1;
    std::vector<ControlTarget>& targets = op->controlTargets.targets;
    for (const ControlTarget& target : targets)
        if (QString::fromStdString(target.name) == rName)
            return -1;
    ControlTarget target;
    target.position = {x, y, z};
    target.name = rName.toStdString();
    target.isReal = isReal;
    target.resetFit();
    targets.push_back(target);
    emit controlTargetsChanged();
    // Must follow push_back: a tag seen before its target existed can be linked only once the
    // target is in the list.
    reassociateTagsOfName(*op, target.name);
    return static_cast<int>(targets.size()) - 1;
}

int HvGeneralResources::addControlTargetDistance(int idx1, int idx2, double dist)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::addControlTargetDistance");
    const auto edit = lockTargetingData(*op);
    ControlTargetList& list = op->controlTargets;
    // A distance joins two different existing targets. Both indices are checked before anything is
    // stored.
    if (!inRange(idx1, list.targets.size()) || !inRange(idx2, list.targets.size()) || idx1 == idx2)
        return -1;
    // A distance has no direction, so with (2,5) stored, both (2,5) and (5,2) are refused as
    // duplicates.
    for (const ControlTargetDistance& d : list.distances)
        if ((d.first == idx1 && d.second == idx2) || (d.first == idx2 && d.second == idx1))
            return -1;
    list.distances.push_back({idx1, idx2, static_cast<float>(dist)});
    emit controlTargetDistancesChanged();
    return static_cast<int>(list.distances.size()) - 1;
}

// Finds a target by its old name and rewrites it in place, so its index, and with it the links
// from corners, tags and distances, stays valid. Returns that index, or -1 with nothing changed.
int HvGeneralResources::changeControlTarget(QString rOldName, QString rName, double x, double y, double z, bool isReal)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::changeControlTarget");
    const auto edit = lockTargetingData(*op);
    if (!nameFitsTargetFile(rName))
        return -1;
    ControlTargetList& list = op->controlTargets;
    int index = -1;
    for (std::size_t i = 0; i < list.targets.size() && index < 0; ++i)
        if (QString::fromStdString(list.targets[i].name) == rOldName)
            index = static_cast<int>(i);
    if (index < 0)
        return -1;
    // The name is tested for duplicates only when it changes; otherwise the target would collide
    // with itself and its position could not be edited.
    if (rName != rOldName)
        for (const ControlTarget& other : list.targets)
            if (QString::fromStdString(other.name) == rName)
                return -1;

    ControlTarget& target = list.targets[static_cast<std::size_t>(index)];
    bool removedDistances = false;
    // Only the step from not real to real drops distances. Editing a target that is already real
    // leaves the list alone.
    if (isReal && !target.isReal) {
        // A surveyed target needs no measured distances: they are dropped.
        for (std::size_t i = list.distances.size(); i-- > 0;) {
            if (list.distances[i].first == index || list.distances[i].second == index) {
                list.distances.erase(list.distances.begin() + static_cast<std::ptrdiff_t>(i));
                removedDistances = true;
            }
        }
    }
    target.name = rName.toStdString();
    target.isReal = isReal;
    target.position = {x, y, z};
    emit controlTargetsChanged();
    bool whole = false;
    const int number = rName.toInt(&whole, 10);
    if (whole) {
        Scene& scene = op->sceneModel();
        for (size_t kf : updateAprilTagTargetIndex(number)) {
            scene.mQuinces[kf]->selectCentralAprilTag();
            emit aprilTags2DForQuinceChanged(kf);
        }
    }
    if (removedDistances)
        emit controlTargetDistancesChanged();
    return index;
}

int HvGeneralResources::changeControlTargetDistance(int old_idx1, int old_idx2, int idx1, int idx2, double dist)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::changeControlTargetDistance");
    const auto edit = lockTargetingData(*op);
    ControlTargetList& list = op->controlTargets;
    const std::size_t n = list.targets.size();
    // Old and new pairs must each name two different existing targets before the list is searched.
    if (!inRange(old_idx1, n) || !inRange(old_idx2, n) || old_idx1 == old_idx2 || !inRange(idx1, n) ||
        !inRange(idx2, n) || idx1 == idx2 || list.distances.empty())
        return -1;
    int index = -1;
    // The old pair is matched in its stored order: for a record (2,5) the caller passes 2 and 5,
    // not 5 and 2.
    for (std::size_t i = 0; i < list.distances.size() && index < 0; ++i)
        if (list.distances[i].first == old_idx1 && list.distances[i].second == old_idx2)
            index = static_cast<int>(i);
    if (index < 0)
        return -1;
    // When only the length changes, this search is skipped, as the record being edited would match
    // itself.
    if (old_idx1 != idx1 || old_idx2 != idx2)
        for (const ControlTargetDistance& d : list.distances)
            if ((d.first == idx1 && d.second == idx2) || (d.first == idx2 && d.second == idx1))
                return -1;
    list.distances[static_cast<std::size_t>(index)] = {idx1, idx2, static_cast<float>(dist)};
    emit controlTargetDistancesChanged();
    return index;
}

// Removing a target moves all later ones down by one, so each index held by corners, tags and
// distances is adjusted before the target itself goes.
bool HvGeneralResources::deleteControlTarget(int targetIndex)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::deleteControlTarget");
    const auto edit = lockTargetingData(*op);
    ControlTargetList& list = op->controlTargets;
    if (!inRange(targetIndex, list.targets.size()))
        return false;
    // When target 2 is deleted, an index of 2 becomes -1, 3 becomes 2, and 1 stays. An index that
    // is already -1 stays too, because targetIndex is at least 0 here.
    const auto shifted = [targetIndex](int& index) {
        if (index == targetIndex)
            index = -1;
        else if (index > targetIndex)
            --index;
    };
    for (Quince* quince : op->sceneModel().mQuinces) {
        for (ChessCorner& corner : quince->mChessCorners)
            shifted(corner.cornerIndex);
        for (auto& [id, tag] : quince->mAprilTags2D)
            shifted(tag.targetIndex);
        for (auto& [id, tag] : quince->mScanningAprilTags)
            shifted(tag.targetIndex);
    }
    // Distances that end at the deleted target are erased, the others renumbered. The loop runs
    // backwards so that erase does not shift entries still to be visited.
    for (std::size_t i = list.distances.size(); i-- > 0;) {
        ControlTargetDistance& d = list.distances[i];
        if (d.first == targetIndex || d.second == targetIndex) {
            list.distances.erase(list.distances.begin() + static_cast<std::ptrdiff_t>(i));
            // After the erase, d no longer refers to the entry just handled, so the adjustments
            // below must be skipped.
            continue;
        }
        if (d.first > targetIndex)
            --d.first;
        if (d.second > targetIndex)
            --d.second;
    }
    std::erase_if(matchResults_, [targetIndex](const ControlTargetMatchResult& r) { return r.ctIndex == targetIndex; });
    // A copy, not a reference: the erase below moves later targets into this slot, and the name is
    // needed afterwards.
    const std::string removedName = list.targets[static_cast<std::size_t>(targetIndex)].name;
    list.targets.erase(list.targets.begin() + targetIndex);
    emit chessCornerControlTargetAssociationsChanged();
    emit controlTargetsChanged();
    emit controlTargetDistancesChanged();
    emit controlTargetMatchResultChanged();
    // Runs on the shortened list, so tags of this number can pass to another target whose name
    // yields the same number, or end up without one.
    reassociateTagsOfName(*op, removedName);
    return true;
}

bool HvGeneralResources::deleteControlTargetDistance(int distanceIndex)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::deleteControlTargetDistance");
    const auto edit = lockTargetingData(*op);
    std::vector<ControlTargetDistance>& distances = op->controlTargets.distances;
    if (!inRange(distanceIndex, distances.size()))
        return false;
    distances.erase(distances.begin() + distanceIndex);
    emit controlTargetDistancesChanged();
    return true;
}

// Unlinks chess corners only; the targets, their distances and the tag links remain.
void HvGeneralResources::clearAllAssociations()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::clearAllAssociations");
    {
        const auto edit = lockTargetingData(*op);
        clearCornerAssociations(op->sceneModel());
    }
    emit chessCornerControlTargetAssociationsChanged();
    emit chessCornersForAllQuincesChanged();
}

// Empties the target and distance lists, the match results and the corner links together, because
// the last three refer to targets by index and would otherwise point into an empty list.
void HvGeneralResources::clearAllControlTargetsAndAssociations()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::clearAllControlTargetsAndAssociations");
    const auto edit = lockTargetingData(*op);
    op->controlTargets.targets.clear();
    op->controlTargets.distances.clear();
    matchResults_.clear();
    clearCornerAssociations(op->sceneModel());
    emit chessCornerControlTargetAssociationsChanged();
    emit chessCornersForAllQuincesChanged();
    emit controlTargetsChanged();
    emit controlTargetDistancesChanged();
    emit controlTargetMatchResultChanged();
    // Runs after the targets are cleared, so the tags are associated against the empty list before
    // the active tags are chosen again.
    op->associateAprilTagsWithControlTargets();
    emit aprilTags2DForAllQuincesChanged();
    op->presetAprilTagAsActiveInAllQuinces();
    emit aprilTags2DForAllQuincesChanged();
}

void HvGeneralResources::clearTargetFit()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::clearTargetFit");
    const auto edit = lockTargetingData(*op);
    op->resetControlTargetFit(true);
    // The results hold pixels projected through the fitted transform, so they are dropped along
    // with the fit.
    matchResults_.clear();
    emit controlTargetMatchResultChanged();
    emit controlTargetCoordinateSystemChanged();
    emit controlTargetsChanged();
    emit fitControlTargetsChanged(false);
}

// Resets the fit before emptying the lists, then drops the match results and corner links that
// refer to targets by index. The signals wait until all of it is done.
void HvGeneralResources::clearTargetingData()
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::clearTargetingData");
    const auto edit = lockTargetingData(*op);
    op->resetControlTargetFit(true);
    op->controlTargets.targets.clear();
    op->controlTargets.distances.clear();
    matchResults_.clear();
    clearCornerAssociations(op->sceneModel());
    emit controlTargetCoordinateSystemChanged();
    emit controlTargetDistancesChanged();
    emit controlTargetMatchResultChanged();
    emit controlTargetsChanged();
    emit aprilTags2DForAllQuincesChanged();
    emit chessCornersForAllQuincesChanged();
    emit chessCornerControlTargetAssociationsChanged();
    emit fitControlTargetsChanged(false);
}

// Replaces the caller's vector with a copy, so later fits or deletions do not alter what the
// caller holds.
void HvGeneralResources::getControlTargetMatchResults(std::vector<ControlTargetMatchResult>& rToData)
{
    rToData = matchResults_;
}

// --- fits

bool HvGeneralResources::runTargetFit(TarnOperator& op, bool leftHanded, bool aprilTags)
{
    std::vector<ControlTargetMatch> matches;
    const bool accepted = op.fitControlTargets(leftHanded, aprilTags, aprilTags, matches);
    Scene& scene = op.sceneModel();
    matchResults_.clear();
    // Per key frame, the corners the fit matched with their score.
    std::map<int, std::vector<std::pair<int, float>>> matchedCorners;
    for (const ControlTargetMatch& match : matches) {
        ControlTargetMatchResult result;
        // Assigning through the base reference copies the match fields and leaves the fields that
        // only the result has.
        static_cast<ControlTargetMatch&>(result) = match;
        // The score falls with the squared distance: 0 gives 1 / 0.01 = 100, and 0.09 gives 1 /
        // 0.1 = 10. The added 0.01 prevents a division by zero for a perfect match and caps the
        // score near 100.
        result.score = 1.0f / (match.distanceSq + 0.01f);
        // A match with an index outside the scene or the target list is still recorded, only
        // without a projection or a corner link.
        if (inRange(match.kfIndex, scene.mQuinces.size()) && inRange(match.ctIndex, op.controlTargets.targets.size())) {
            const Quince& quince = *scene.mQuinces[static_cast<std::size_t>(match.kfIndex)];
            const auto& p = op.controlTargets.targets[static_cast<std::size_t>(match.ctIndex)].position;
            // Key-frame pose after the scene's control-target transform.
            const TooN::Vector<3, double> inScene =
                scene.mControlTargetTransform.get_rotation() * TooN::makeVector(p[0], p[1], p[2]) +
                scene.mControlTargetTransform.get_translation();
            // Scale and rotation act first and the translation is added unscaled, the same split
            // of a pose as in similarityFromMatrix.
            const TooN::Vector<3, double> c = quince.mPose.get_scale() * (quince.mPose.get_rotation() * inScene) +
                                              quince.mPose.get_translation();
            // A point at zero depth has no projection, and a key frame may lack a camera; in both
            // cases the result keeps its initial pixel values.
            if (quince.mCamera && c[2] != 0.0)
                projectIntoColourImage(quince, c, result.projectedU, result.projectedV);
            // Corner links are written only by the corner fit, so a tag fit leaves matchedCorners
            // empty and the selection below does nothing.
            if (!aprilTags) {
                std::vector<ChessCorner>& corners = scene.mQuinces[static_cast<std::size_t>(match.kfIndex)]->mChessCorners;
                if (inRange(match.ccIndex, corners.size())) {
                    corners[static_cast<std::size_t>(match.ccIndex)].cornerIndex = match.ctIndex;
                    matchedCorners[match.kfIndex].emplace_back(match.ccIndex, result.score);
                }
            }
        }
        matchResults_.push_back(result);
    }
    // Each key frame keeps the matched corner that scores best and lies
    // closest to its image centre.
    for (const auto& [kf, corners] : matchedCorners) {
        Quince& quince = *scene.mQuinces[static_cast<std::size_t>(kf)];
        const double w = quince.mColor.size().x, h = quince.mColor.size().y;
        int best = -1;
        // The start value lies far below real values, so a match at the very image corner, whose
        // value is 0, can still be chosen.
        double bestValue = -1e300;
        for (const auto& [cc, score] : corners) {
            const ChessCorner& c = quince.mChessCorners[static_cast<std::size_t>(cc)];
            const double dx = c.x - w / 2, dy = c.y - h / 2;
            // The second factor is 1 at the image centre and 0 at its corners. In a 640x480 image
            // the divisor is 102400 + 57600 = 160000, so a corner at (480,240) gets 1 - 25600 /
            // 160000 = 0.84. A score of 10 at the centre gives 0.1 and beats a score of 100 at an
            // image corner, which gives 0.
            const double value = score / 100.0 * (1.0 - (dx * dx + dy * dy) / (w * w / 4 + h * h / 4));
            // The strict comparison keeps the earlier match when two values are equal.
            if (value > bestValue) {
                bestValue = value;
                best = cc;
            }
        }
        // All other corners of this key frame lose their link, including older links from before
        // the fit. Key frames without a match are not in the map and keep theirs.
        for (std::size_t i = 0; i < quince.mChessCorners.size(); ++i)
            if (static_cast<int>(i) != best)
                quince.mChessCorners[i].cornerIndex = -1;
    }
    return accepted;
}

bool HvGeneralResources::fitControlTargets(bool leftHanded, bool)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::fitControlTargets");
    // With no targets there is nothing to fit, so the call ends without a signal and the earlier
    // match results stay.
    if (op->controlTargets.targets.empty())
        return false;
    SceneBusyHold busy(op->busyState(), false);
    bool accepted = false;
    {
        const auto edit = lockTargetingData(*op);
        accepted = runTargetFit(*op, leftHanded, false);
    }
    emit fitControlTargetsChanged(accepted);
    emit controlTargetMatchResultChanged();
    emit controlTargetCoordinateSystemChanged();
    emit controlTargetsChanged();
    emit chessCornersForAllQuincesChanged();
    emit chessCornerControlTargetAssociationsChanged();
    return accepted;
}

// Same sequence as fitControlTargets, but matching tags instead of chess corners. It therefore
// signals the tags and not the corner links, which this fit leaves alone.
bool HvGeneralResources::fitAprilTagsToControlTargets(bool leftHanded)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::fitAprilTagsToControlTargets");
    if (op->controlTargets.targets.empty())
        return false;
    SceneBusyHold busy(op->busyState(), false);
    bool accepted = false;
    {
        const auto edit = lockTargetingData(*op);
        accepted = runTargetFit(*op, leftHanded, true);
    }
    emit fitControlTargetsChanged(accepted);
    emit controlTargetMatchResultChanged();
    emit controlTargetCoordinateSystemChanged();
    emit controlTargetsChanged();
    emit aprilTags2DForAllQuincesChanged();
    return accepted;
}

// --- the target text

bool HvGeneralResources::loadTargetsFromString(std::string rData, float unitScaleToMM, bool isNEZ,
                                               bool overwrite_exisiting)
{
    const boost::shared_ptr<TarnOperator> op = requireScene("HvGeneralResources::loadTargetsFromString");
    const auto edit = lockTargetingData(*op);
    ControlTargetList& list = op->controlTargets;

    std::vector<ControlTarget> loaded;
    std::vector<ControlTargetDistance> unused;
    std::vector<NamedControlTargetDistance> loadedDistances;
    TarnOperator::parseTargets(rData, loaded, unused, &loadedDistances);
    // Text without a single target is rejected before the list is touched, even if it holds
    // distances.
    if (loaded.empty())
        return false;
    for (ControlTarget& target : loaded) {
        // The first two coordinates trade places before scaling: (1, 2, 3) with isNEZ and a factor
        // of 1000 is stored as (2000, 1000, 3000). Measured distances need only the factor.
        if (isNEZ)
            std::swap(target.position[0], target.position[1]);
        for (double& v : target.position)
            v *= unitScaleToMM;
    }
    for (NamedControlTargetDistance& d : loadedDistances)
        d.distance *= unitScaleToMM;

    // The old distances by names, so they survive the re-indexing.
    std::vector<ControlTarget> old = list.targets;
    std::vector<NamedControlTargetDistance> oldDistances;
    for (const ControlTargetDistance& d : list.distances)
        if (inRange(d.first, old.size()) && inRange(d.second, old.size()))
            oldDistances.push_back({d.distance, old[std::size_t(d.second)].name, old[std::size_t(d.first)].name});

    std::set<std::string> newNames, common;
    for (const ControlTarget& t : loaded)
        newNames.insert(t.name);
    for (const ControlTarget& t : old)
        if (newNames.count(t.name))
            common.insert(t.name);
    const auto named = [&](const std::string& name) { return common.count(name) != 0; };
    // One shared end is enough: a distance that touches a name known to both sides is dropped from
    // the losing side, even if the winning side brings no distance for that pair.
    const auto distanceNamed = [&](const NamedControlTargetDistance& d) { return named(d.firstName) || named(d.secondName); };
    // With old targets A, B, C and a text that holds B and D, overwriting gives A, C, B, D with
    // the new B. Otherwise the new B is discarded and the list becomes A, B, C, D.
    if (overwrite_exisiting) {
        std::erase_if(old, [&](const ControlTarget& t) { return named(t.name); });
        std::erase_if(oldDistances, distanceNamed);
    } else {
        std::erase_if(loaded, [&](const ControlTarget& t) { return named(t.name); });
        std::erase_if(loadedDistances, distanceNamed);
    }

    // Names of the associated targets before the change, per corner.
    std::vector<std::vector<std::string>> cornerNames;
    // This must come before list.targets is replaced, because the indices are still those of the
    // old list. An unlinked or out-of-range corner gets an empty name.
    Scene& scene = op->sceneModel();
    for (const Quince* quince : scene.mQuinces) {
        cornerNames.emplace_back();
        for (const ChessCorner& corner : quince->mChessCorners)
            cornerNames.back().push_back(inRange(corner.cornerIndex, list.targets.size())
                                             ? list.targets[std::size_t(corner.cornerIndex)].name
                                             : std::string());
    }

    list.targets = std::move(old);
    list.targets.insert(list.targets.end(), loaded.begin(), loaded.end());
    // Searches the merged list, so a distance from the text may also name a target that was there
    // before.
    const auto indexOfName = [&](const std::string& name) {
        for (std::size_t i = 0; i < list.targets.size(); ++i)
            if (list.targets[i].name == name)
                return static_cast<int>(i);
        return -1;
    };
    // Rebuilt from names with the surviving old distances first. If A, B, C becomes A, C, B, the
    // distance between A and C changes from (0,2) to (0,1). A distance with an end that is not in
    // the list is skipped.
    list.distances.clear();
    for (const auto* source : {&oldDistances, &loadedDistances})
        for (const NamedControlTargetDistance& d : *source) {
            const int first = indexOfName(d.firstName), second = indexOfName(d.secondName);
            if (first >= 0 && second >= 0)
                list.distances.push_back({first, second, d.distance});
        }
    for (std::size_t kf = 0; kf < scene.mQuinces.size(); ++kf) {
        std::vector<ChessCorner>& corners = scene.mQuinces[kf]->mChessCorners;
        for (std::size_t c = 0; c < corners.size() && c < cornerNames[kf].size(); ++c)
            if (corners[c].cornerIndex != -1)
                corners[c].cornerIndex = cornerNames[kf][c].empty() ? -1 : indexOfName(cornerNames[kf][c]);
    }

    // Signals start only now, when targets, distances and corner links agree again.
    emit controlTargetsChanged();
    emit controlTargetDistancesChanged();
    // Tags hold target indices as well, so they are associated again with the merged list before
    // the active tags are chosen.
    op->associateAprilTagsWithControlTargets();
    emit aprilTags2DForAllQuincesChanged();
    op->presetAprilTagAsActiveInAllQuinces();
    emit aprilTags2DForAllQuincesChanged();
    emit aprilTags2DForAllQuincesChanged();
    emit chessCornersForAllQuincesChanged();
    return true;
}
