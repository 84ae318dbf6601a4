/*
 * Puts the operator back to its starting state, loads stored scans into it and gathers the key
 * frames around a given one. Every reset goes through resetSceneImpl, and loadScene resets first,
 * then hands the stream to the installed reader. The reader is process-wide and guarded by a
 * mutex.
 */
#include "tracking/engine/TarnOperator.h"

#include <fstream>
#include <mutex>

#include "core/Tlog.h"
#include "core/globals/CurrentScan.h"
#include "core/globals/ProgramVersion.h"
#include "tracking/engine/SceneFileReading.h"
#include "tracking/recording/RawFrameRecorder.h"

namespace {

std::mutex deserializerMutex;
// The native scan-file reader until someone installs another.
SceneDeserializer sceneDeserializer = readNativeSceneFile;

// Returns a copy, so a load runs without the mutex: installing another reader meanwhile neither
// waits for the load nor changes the one in use.
SceneDeserializer installedDeserializer()
{
    std::lock_guard<std::mutex> hold(deserializerMutex);
    return sceneDeserializer;
}

} // namespace

void installSceneDeserializer(SceneDeserializer reader)
{
    std::lock_guard<std::mutex> hold(deserializerMutex);
    // An empty function is accepted; loadScene then logs an error and returns false.
    sceneDeserializer = std::move(reader);
}

void TarnOperator::clearScene()
{
    resetScene(true);
}

void TarnOperator::resetScene(bool releaseGl)
{
    resetSceneImpl(releaseGl, true);
}

void TarnOperator::resetSceneImpl(bool releaseGl, bool invalidateDesignCache)
{
    invalidateGeometryCachesImpl(invalidateDesignCache);
    scene_->clear();
    scene_->resetUserCoordinateSystem();
    currentPose = TooN::SIM3<double>();
    frameMotion = TooN::SIM3<double>();
    motionBeforeLast = TooN::SIM3<double>();
    resumePosition = {0.0, 0.0, 0.0};
    parts_->clearVisionGyro();
    modeWord.mode = static_cast<std::int32_t>(TrackingMode::Idle);
    trackingStatus = 0;
    scratchQuince.reset();
    pointCloud.clear();
    surfaceMesh.reset();

    frameScale = -1.0f;
    trackingQuality = 0.5f;
    graphDistance = 0;
    resumePrepared = false;
    framesSinceResume = 0;
    // Must not go on pointing to a key frame of the cleared scene.
    referenceQuince = nullptr;
    backupTrackerEngaged = false;
    relocFrameCounter = 0;
    newQuinceCreated = false;
    pixelMovementSmoothed = 0.0f;
    pixelMovementRaw = 0.0f;
    motionUnsteady = 0;
    setSceneModified(false);

    parts_->resetBackupTracker();
    // Clearing the scene model leaves its version alone, so it is stamped anew here.
    scene_->setProgramVersion(appVersionNumberValue());
    scene_->emptySceneLog();
    // str() empties the text, while clear() resets only the stream's error state; both are needed
    // for a fresh stream.
    sceneHistoryStream.str(std::string());
    sceneHistoryStream.clear();

    clearControlTargetMatches();
    resetControlTargetFit(true);
    trackingQuinces.clear();
    trackingQuincePoses.clear();

    rawRecorder.reset();
    rawRecorderFileName.clear();
    if (releaseGl)
        releasePyramidGpuObjects();
    cameraHelperCache.clear();
    parts_->clearRelocalizer();
    poseGraphRecords.clear();
}

bool TarnOperator::loadScene(std::istream& in, BufferAllocator* allocator, HVCalibration* calibration,
                             ProgressHandler* progress, void* passThrough, int option)
{
    // The old scene is gone from here on, also when no reader is installed or the load fails.
    resetScene(true);
    const SceneDeserializer reader = installedDeserializer();
    if (!reader) {
        Tlog::line().markError() << "loadScene: no scan-file reader is installed" << std::endl;
        return false;
    }
    bool flag = false;
    // The reader gets the address of frameScale, which the reset above has just set to its
    // starting value.
    const bool loaded = reader(in, *scene_, cameraHelperCache, allocator, calibration, &frameScale, &flag, progress,
                               passThrough, option);
    // Set whether or not the load succeeded; a reader that leaves the flag alone gives state 1.
    sceneDisplayState = flag ? 0 : 1;
    return loaded;
}

void TarnOperator::invalidateGeometryCaches()
{
    invalidateGeometryCachesImpl(true);
}

void TarnOperator::invalidateGeometryCachesImpl(bool invalidateDesignCache)
{
    // Dropped in either case; the parameter decides only about the design cache files.
    primitiveDetector.reset();
    if (invalidateDesignCache)
        scene_->clearDesignCacheFiles();
}

void TarnOperator::ensureSceneHelpers()
{
    if (!sceneHelpers)
        sceneHelpers = engine::makeSceneHelpers();
}

void TarnOperator::releasePyramidGpuObjects()
{
    // The pyramid record of this build keeps its levels on the processor
    // only; there are no GL objects to give back.
}

// Walks the neighbour graph breadth first from `start`, which must not be null, and returns pairs
// of ring number and key frame. The start counts as ring 0, so rings = 1 gives the start alone and
// rings = 3 gives rings 0 to 2.
void TarnOperator::collectNeighbourKeyFrames(Quince* start, int rings, std::vector<std::pair<int, Quince*>>& out)
{
    const int count = scene_->quinceCount();
    for (int i = 0; i < count; ++i)
        scene_->quinceAt(i).mVisited = false;
    std::vector<std::pair<int, Quince*>> list{{0, start}};
    start->mVisited = true;
    std::size_t previousBegin = 0;
    for (int ring = 1; ring < rings; ++ring) {
        const std::size_t previousEnd = list.size();
        // Entries are reached by index because emplace_back may move the list. With two neighbours
        // of the start, ring 1 reads entry 0 and appends entries 1 and 2; ring 2 then reads just
        // those two.
        for (std::size_t e = previousBegin; e < previousEnd; ++e)
            for (const auto& neighbour : list[e].second->optimizationState().neighbours)
                if (neighbour.first != nullptr && !neighbour.first->mVisited) {
                    // Marked when listed, so a key frame reached from two others appears once, in
                    // its nearest ring.
                    neighbour.first->mVisited = true;
                    list.emplace_back(ring, neighbour.first);
                }
        previousBegin = previousEnd;
    }
    for (int i = 0; i < count; ++i)
        scene_->quinceAt(i).mVisited = false;
    // Covers a start that is not among the scene's key frames.
    start->mVisited = false;
    out = std::move(list);
}
