/*
 * Holds one engine, owned or borrowed, and turns queued capture commands and camera frames into
 * calls on it. runCaptureCommands works through a batch in order; starts, shots and picks only
 * post a request, which the engine takes up in a later frame step. runFrame runs that step, maps
 * the resulting mode to a status, copies the engine's figures into the output and feeds the
 * overlay. Methods that go through requireEngine raise an error until newEngine or attachEngine
 * has supplied an engine, while finish and the state queries accept its absence.
 */
#include "tracking/engine/CaptureRunner.h"

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "gl/GLObjectRegistry.h"
#include "tracking/engine/TarnOperator.h"
#include "geo/GnssData.h"

CaptureRunner::CaptureRunner(std::unique_ptr<engine::OverlayAndFusion> overlay)
    : threadPool_(std::make_unique<ThreadPool>(4)), overlay_(std::move(overlay))
{
}

CaptureRunner::~CaptureRunner()
{
    // Runs before the members are destroyed, so an owned engine goes while the overlay and the
    // thread pool still exist.
    deleteOwnedEngine();
}

void CaptureRunner::deleteOwnedEngine()
{
    // A borrowed engine is only forgotten here; deleting it stays with its owner.
    if (ownsEngine_ && engine_ != nullptr)
        delete engine_;
    engine_ = nullptr;
    ownsEngine_ = false;
}

// The argument picks the error: 202 for runFrame and drawOverlay, 201 for any other value. Callers
// can use the reference unchecked, since a null engine never gets past this point.
TarnOperator& CaptureRunner::requireEngine(int reportLine) const
{
    if (engine_ == nullptr) {
        if (reportLine == 202)
            GS_RAISE_INTERNAL_ERROR("Frame run without an engine", 202);
        GS_RAISE_INTERNAL_ERROR("Capture command without an engine", 201);
    }
    return *engine_;
}

bool CaptureRunner::isEngineActive() const
{
    return engine_ != nullptr && engine_->trackingMode() != TrackingMode::Idle;
}

void CaptureRunner::newEngine()
{
    // The old engine goes first; should the constructor throw, the runner is left with no engine
    // and nothing to delete.
    deleteOwnedEngine();
    engine_ = new TarnOperator();
    ownsEngine_ = true;
}

void CaptureRunner::attachEngine(TarnOperator* engine)
{
    // The previous engine is deleted if owned, before the new pointer is stored, so the argument
    // must not be an engine this runner already owns.
    deleteOwnedEngine();
    engine_ = engine;
    ownsEngine_ = false;
    // An attached engine starts idle whatever mode it came with, so an old mode does not keep
    // startWhenIdle from posting its request.
    if (engine_ != nullptr)
        engine_->modeWord.mode = static_cast<std::int32_t>(TrackingMode::Idle);
}

// Clears the ownership along with the pointer, so neither the destructor nor a later newEngine
// deletes what was handed out. An engine the runner owned is now the caller's to delete; a
// borrowed one still belongs to its owner. Returns null when there is none.
TarnOperator* CaptureRunner::takeEngine()
{
    TarnOperator* engine = engine_;
    engine_ = nullptr;
    ownsEngine_ = false;
    return engine;
}

void CaptureRunner::startWhenIdle()
{
    TarnOperator& e = requireEngine(201);
    // A pending request is not replaced and a running scan is not restarted; both cases return
    // silently.
    if (e.pendingRequest() == 0 && e.trackingMode() == TrackingMode::Idle)
        e.postRequest(EngineRequest::StartNewModel);
}

void CaptureRunner::resumeAtQuince(std::size_t index, bool option)
{
    TarnOperator& e = requireEngine(201);
    // With 5 key frames, 0 to 4 pass and 5 raises error 203, before any of the resume fields has
    // changed.
    if (index >= static_cast<std::size_t>(e.numQuinces()))
        GS_RAISE_INTERNAL_ERROR_DETAIL("Resume key frame index out of range", 203, std::to_string(index));
    const int i = static_cast<int>(index);
    e.resumeQuinceIndex = i;
    // The inverse pose takes camera coordinates to scene coordinates, so its translation is where
    // the key frame's camera stood.
    const TooN::Vector<3, double> position = e.scene().quinceAt(i).mInversePose.get_translation();
    e.resumePosition = {position[0], position[1], position[2]};
    e.resumeOption = option;
    // Posted last, so that index, position and option are in place when the engine takes the
    // request up.
    e.postRequest(EngineRequest::ResumeAtQuince);
}

void CaptureRunner::finish()
{
    if (engine_ != nullptr)
        engine_->finishScanning();
}

bool CaptureRunner::isStartUnderWay() const
{
    if (engine_ == nullptr || engine_->trackingMode() != TrackingMode::Idle)
        return false;
    const auto pending = static_cast<EngineRequest>(engine_->pendingRequest());
    return pending == EngineRequest::StartNewModel || pending == EngineRequest::StartTracking ||
           pending == EngineRequest::ResumeAtQuince;
}

void CaptureRunner::postHiResShotFromFrame() { requireEngine(201).postRequest(EngineRequest::HiResShotFromFrame); }

void CaptureRunner::postHiResShotFromPhoto() { requireEngine(201).postRequest(EngineRequest::HiResShotFromPhoto); }

void CaptureRunner::postPhotoOrAnnotationRequest(bool photo)
{
    requireEngine(201).postRequest(photo ? EngineRequest::StorePhoto : EngineRequest::PickAnnotation);
}

void CaptureRunner::postPickPlane() { requireEngine(201).postRequest(EngineRequest::PickPlane); }

void CaptureRunner::setEstimatePlane(bool on) { requireEngine(201).estimatePlaneDuringTracking = on; }

void CaptureRunner::setPhotoPath(const std::string& path) { requireEngine(201).photoPath = path; }

void CaptureRunner::startAprilTagScanning(bool on, const std::int32_t params[2])
{
    requireEngine(201).setAprilTagScanning(on, params);
}

void CaptureRunner::appendGnssData(const std::vector<GnssData>& fixes)
{
    requireEngine(201).scene().editGnssFixes(
        [&](std::vector<GnssData>& list) { list.insert(list.end(), fixes.begin(), fixes.end()); });
}

void CaptureRunner::setViewSize(int width, int height)
{
    // A sensor is required even when there is no overlay to size.
    if (!GSGlobals::instance().hasSensorProperties())
        GS_RAISE_INTERNAL_ERROR("View size set before a sensor is selected", 204);
    if (overlay_)
        overlay_->setViewSize(width, height);
}

TrackingStepOutput CaptureRunner::runFrame(ProcessedRGBDImage& frame, const UiFrameSettings& settings,
                                           FrameAnalysisStats* stats)
{
    TarnOperator& e = requireEngine(202);
    GSGlobals& globals = GSGlobals::instance();
    // These checks come before the settings and statistics are touched, so a call that fails here
    // leaves both as they were.
    if (!globals.isInitialised())
        GS_RAISE_INTERNAL_ERROR("Engine state not initialised", 205);
    if (!globals.hasSensorProperties())
        GS_RAISE_INTERNAL_ERROR("No sensor selected", 206);
    if (stats == nullptr)
        GS_RAISE_INTERNAL_ERROR("Frame run without statistics", 207);

    long poseSourceUsers = 0;
    if (frame.mRawFrame)
        poseSourceUsers = frame.mRawFrame->orientationSource().use_count();

    TrackingStepOutput out;
    out.status = 1;
    out.indexOfPotentialLoopCloseFrame = -1;
    out.pixelMovementSmoothed = -1.0f;
    out.pixelMovementRaw = -1.0f;

    e.frameSettings = settings;
    stats->reset();

    // A frame without RGBD data skips the step and counts as failed, which gives status 3 below.
    const bool result = frame.mRgbd ? e.processFrame(frame, overlay_.get(), stats, nullptr) : false;
    const TrackingMode mode = e.trackingMode();
    // The order matters: a failed step gives 3 in any mode, so failing while Resuming is 3 and not
    // 4. The initial 1 stays for a successful step in a mode not named here, such as Tracking.
    if (!result || mode == TrackingMode::Relocalizing)
        out.status = 3;
    else if (mode == TrackingMode::Resuming)
        out.status = 4;
    else if (mode == TrackingMode::Idle)
        out.status = 0;

    out.numPoints = e.scene().numberOfPoints(0);
    if (overlay_) {
        out.threeDCam2DImageTexNum = overlay_->frameTextureName();
        out.imageTexWidth = overlay_->frameTextureSize().x;
        out.imageTexHeight = overlay_->frameTextureSize().y;
    }
    out.frameTimes = e.frameTimeStats;
    out.numActiveRelocFrames = e.trackingParts().relocalizerUsableFrames();

    // Static storage keeps the copy alive while pool tasks may still read it. The one instance is
    // shared by all runners, so runFrame must stay on a single thread.
    static ProcessedRGBDImage frameCopy;  // render thread only
    // Remembered here so that the wait further down matches what was started, even if the engine's
    // flag changes in between.
    const bool backupRan = e.backupTrackerEngaged;
    if (backupRan) {
        frameCopy = frame;
        e.runBackupTracker(frameCopy, threadPool_.get());
    }

    flushGlObjectDeletions();

    // Tested after the mode mapping, so 2 replaces whichever status was set above.
    if (isFastMotionStatus(mode, poseSourceUsers > 0, e.trackingQuality, e.pixelMovementSmoothed))
        out.status = 2;

    out.meanDepth = stats->meanDepth;
    out.sceneFitness = sceneFitnessOf(*stats);
    out.invalidDepthFraction = stats->invalidDepthFraction;
    out.depthAtCenterMm = stats->centreDepth;
    out.numQuinces = e.numQuinces();
    out.pixelMovementSmoothed = e.pixelMovementSmoothed;
    out.pixelMovementRaw = e.pixelMovementRaw;
    out.haveAprilTagsFromScanning = e.haveAprilTagsFromScanning();
    if (e.referenceQuince != nullptr) {
        float distance = 0.0f;
        const int index = e.scene().findLoopClosureCandidate(e.referenceQuince, 80.0f, 3000.0f, distance);
        // A negative index means no candidate, and the output keeps the -1 it was given at the
        // start.
        if (index >= 0) {
            out.indexOfPotentialLoopCloseFrame = index;
            out.distanceOfPotentialLoopCloseFrame = distance;
        }
    }
    out.numSuccessfulRelocs = e.trackingParts().relocalizerSuccessCount();
    out.closenessLevel = e.meanQuinceCloseness();

    if (overlay_)
        overlay_->transfer().setDiscontinuityMask();

    const GSGlobals::FeatureSwitches features = globals.enabledFeatures();
    // Only a successfully tracked frame is fused. Switch 1 gates both parts, so switch 2 alone has
    // no effect here.
    if (overlay_ && mode == TrackingMode::Tracking && result && features[1]) {
        // Key frames are fused only in steady motion close to the graph. The motion fusion below
        // also runs on unsteady frames and is told so through its last argument.
        if (e.motionUnsteady == 0 && e.graphDistance <= 5)
            overlay_->fuseMovedKeyframes(e, 1000.0f, globals.sensorOptions().value12, globals.threadPool());
        if (features[2])
            overlay_->updateMotionFusion(e.frameMotion, e.pixelMovementRaw, e.graphDistance, e.motionUnsteady != 0);
    }

    // Tasks on the pool must be done before frameCopy is emptied below.
    if (backupRan && !globals.mSingleThreaded)
        threadPool_->waitForGroup(-1, 0);

    frameCopy.reset();
    e.keepFramePyramids();
    flushGlObjectDeletions();
    return out;
}

void CaptureRunner::drawOverlay(int textureId)
{
    // The engine is demanded before the overlay is looked at, so a missing one raises 202 even
    // when there is nothing to draw.
    TarnOperator& e = requireEngine(202);
    if (!overlay_)
        return;
    overlay_->drawOverlay(e, textureId);
    if (GSGlobals::instance().enabledFeatures()[2])
        overlay_->toggleBufferFlags();
}

int runCaptureCommands(CaptureRunner* runner, std::vector<QueuedCaptureCommand>& batch, CaptureRendererState& state)
{
    int events = 0;
    // Both flags last for this batch only.
    bool finished = false;
    bool startSeen = false;
    for (const QueuedCaptureCommand& command : batch) {
        // Worked out anew for each command, since a stop earlier in the batch ends the scan for
        // those after it. A start does not make it true, because it only posts a request: a shot
        // queued right behind a start on an idle engine is dropped.
        const bool active = runner != nullptr && runner->isEngineActive() && !finished;
        switch (command.code) {
        case CaptureCommand::StartTracking:
            // Once the first start has used up the append record, a second would ask for a new
            // model, so repeats are ignored.
            if (startSeen)
                break;
            startSeen = true;
            if (runner == nullptr) {
                Tlog::line() << "Start tracking without a capture runner." << std::endl;
                break;
            } else {
                const std::int32_t highRes[2] = {800, 600};
                const std::int32_t plain[2] = {-1, -1};
                runner->startAprilTagScanning(true, state.enableHighResATDetection ? highRes : plain);
                if (state.appendRecord) {
                    // Copied out and cleared before the call, so a record serves one start only,
                    // even when resumeAtQuince throws.
                    const AppendRecord record = *state.appendRecord;
                    state.appendRecord.reset();
                    runner->resumeAtQuince(record.quinceIndex, record.option);
                } else {
                    runner->startWhenIdle();
                }
            }
            break;
        case CaptureCommand::StopTracking:
            if (runner == nullptr) {
                Tlog::line() << "Stop tracking without a capture runner." << std::endl;
                break;
            }
            // A stop right after a start, before the frames have taken the
            // start up, ends the scan as well: it would otherwise begin after
            // its stop, with nobody to stop it.
            if (active || (!finished && runner->isStartUnderWay())) {
                if (!active)
                    Tlog::line() << "The scan is stopped before its tracking began." << std::endl;
                // Set before finish runs, so that a failure there still reports the end and makes
                // later commands inactive. Start followed by stop on an idle engine takes this
                // path: active is false, isStartUnderWay is true, and the batch returns 0x1.
                events |= 0x1;
                finished = true;
                // The scan ends whatever its GPU passes say: the view must
                // still stop and hand the engine over.
                try {
                    runner->finish();
                } catch (const std::exception& error) {
                    Tlog::line().markError() << "Finishing the scan failed: " << error.what() << std::endl;
                }
            }
            // Done for every stop that has a runner, even when there was no scan to finish.
            GSGlobals::instance().releaseThreadBufferAllocators();
            break;
        case CaptureCommand::HiResShotWith3DCam:
            if (runner == nullptr)
                Tlog::line() << "High-resolution shot without a capture runner." << std::endl;
            else if (active)
                runner->postHiResShotFromFrame();
            break;
        case CaptureCommand::HiResShotFromTabletCam:
        case CaptureCommand::AttachPhotoToLastAnnotation:
            if (runner == nullptr) {
                // Nothing to hand the photo to; the view only learns that no shot came.
                Tlog::line() << "Photo command without a capture runner." << std::endl;
                break;
            }
            if (active) {
                // The path is stored before the request is posted, so it is there when the engine
                // acts on it.
                runner->setPhotoPath(command.path);
                if (command.code == CaptureCommand::HiResShotFromTabletCam)
                    runner->postHiResShotFromPhoto();
                else
                    runner->postPhotoOrAnnotationRequest(true);
            }
            break;
        case CaptureCommand::EstimatePlaneOn:
        case CaptureCommand::EstimatePlaneOff:
            // Needs a runner with an engine but no active scan, so the setting can also be made
            // before tracking begins.
            if (runner != nullptr)
                runner->setEstimatePlane(command.code == CaptureCommand::EstimatePlaneOn);
            break;
        case CaptureCommand::PickPlane:
            if (runner == nullptr)
                Tlog::line() << "Plane pick without a capture runner." << std::endl;
            else if (active)
                runner->postPickPlane();
            break;
        // The discard and end codes only collect bits for the caller and stop nothing here. A stop
        // that ends the scan, followed by EndCapture, returns 0x81.
        case CaptureCommand::DiscardToGallery: events |= 0x10; break;
        case CaptureCommand::DiscardToSceneView: events |= 0x20; break;
        case CaptureCommand::EmergencyStop: events |= 0x40; break;
        case CaptureCommand::EndCapture: events |= 0x80; break;
        case CaptureCommand::TrackingFlagOn: state.trackingFlag = true; break;
        case CaptureCommand::TrackingFlagOff: state.trackingFlag = false; break;
        case CaptureCommand::PickAnnotation:
            if (runner == nullptr)
                Tlog::line() << "Annotation pick without a capture runner." << std::endl;
            else if (active)
                runner->postPhotoOrAnnotationRequest(false);
            break;
        default: break;
        }
    }
    batch.clear();
    return events;
}
