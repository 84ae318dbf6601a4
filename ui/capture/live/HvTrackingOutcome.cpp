// What the live scanning item makes of each frame's outcome: properties,
// guidance, the application state, and the end of a scan.

#include "ui/capture/live/HvTrackingItem.h"

#include <cmath>
#include <sstream>

#include "core/InternalError.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "scene/Scene.h"
#include "sensors/BasicCamera.h"
#include "shell/ExceptionReporting.h"
#include "shell/InvokeAndWait.h"
#include "tracking/engine/SceneEngineAdapter.h"
#include "tracking/engine/TarnOperator.h"
#include "ui/bridge/HvApiItem.h"
#include "ui/bridge/HvGeneralResources.h"
#include "ui/bridge/HvTrackingResources.h"

namespace {

// Compared with a strict greater-than, so a frame with exactly 0.44 of its depth missing still
// passes.
constexpr float kMissingDepthLimit = 0.44f;
constexpr int kDefaultMinimumRangeMm = 750;
constexpr int kMaximumRangeMm = 3000;
constexpr float kSceneSizeWarning = 0.8f;
constexpr float kSceneSizeFull = 1.0f;
// Measured against the last published value, not the previous frame, so slow drift adds up until
// it counts: after publishing 0.010, a reading of 0.013 is held back and 0.016 goes out.
constexpr float kPixelMovementStep = 0.005f;
constexpr float kClosenessStep = 1e-6f;
constexpr std::uint64_t kFrameTimeCheckFrames = 150;
constexpr float kFrameTimeCheckFps = 30.0f;

// A NaN on either side counts as a change, so a value that stays NaN is announced again on every
// frame.
bool differs(float a, float b)
{
    return std::isnan(a) || std::isnan(b) || a != b;
}

} // namespace

void HvTrackingItem::handleCapturedFrame(TrackingStepOutput output, int events)
{
    guardSlot("HvTrackingItem::handleCapturedFrame", [&] { handleCapturedFrameUnguarded(output, events); });
}

void HvTrackingItem::handleCapturedFrameUnguarded(const TrackingStepOutput& output, int events)
{
    // Both are read once, because slots run directly by the signals below may change the members;
    // the checks in this method then agree with each other for the whole frame.
    const bool requestPending = sensorRequestPending_;
    HvCapturingHandler* renderer = renderer_;
    emit fpsChanged();

    if (renderer != nullptr) {
        if (output.threeDCam2DImageTexNum != threeDCam2DImageTexNum_) {
            threeDCam2DImageTexNum_ = output.threeDCam2DImageTexNum;
            emit threeDCam2DImageTexNumChanged();
        }
        // While a sensor request is pending, neither the application state nor the key frame count
        // follows the frame.
        if (!requestPending) {
            const bool noFrame = (events & CaptureEvent::NoFrameProcessed) != 0;
            if (noFrame)
                Tlog::verboseLine() << "HvTrackingItem::handleCapturedFrame: No good frame was captured!" << std::endl;
            HvTrackingResources* tracking = trackingResources();
            boost::shared_ptr<ApiSensor> sensor = tracking != nullptr ? tracking->currentSensor() : nullptr;
            const bool capturing = sensor && sensor->isDriverCapturing();
            if (!sensor)
                Tlog::verboseLine() << "HvTrackingItem::handleCapturedFrame: No sensor!" << std::endl;
            else if (!capturing)
                Tlog::verboseLine() << "HvTrackingItem::handleCapturedFrame: Sensor is not capturing!" << std::endl;
            if (capturing && !noFrame) {
                // Status 4, the search for the place to append, falls under capture here; only
                // status 3 shows as relocalizing.
                setRootAppState(output.status == 0   ? HvApiItem::APP_SCANNING_IDLE
                                : output.status == 3 ? HvApiItem::APP_SCANNING_RELOCALIZING
                                                     : HvApiItem::APP_SCANNING_CAPTURE);
                if (output.numQuinces != sceneSize_) {
                    sceneSize_ = output.numQuinces;
                    Tlog::verboseLine() << "HvTrackingItem: the scan has " << sceneSize_ << " key frames"
                                        << std::endl;
                    emit numKfsChanged();
                }
            }
        }
    }

    const bool scanFinished = (events & CaptureEvent::ScanFinished) != 0;
    // The member keeps an emergency stop in force on later frames, even when their event bits no
    // longer carry it.
    const bool emergency = emergencyStopped_ || (events & CaptureEvent::EmergencyStop) != 0;
    const bool leave = (events & (CaptureEvent::DiscardToGallery | CaptureEvent::DiscardToSceneView)) != 0 || emergency;

    bool handedOver = false;
    // A finished scan is ended only with a renderer and no pending request. Otherwise the frame is
    // treated as an ordinary one, even though its ScanFinished bit is set.
    if (!scanFinished || renderer == nullptr || requestPending) {
        // The output must be applied before it is stored: previousOutput_ is passed by reference,
        // and overwriting it first would make every comparison with the previous frame find no
        // change.
        applyTrackingStepOutput(output, previousOutput_);
        previousOutput_ = output;
        const TarnOperator* engine = renderer != nullptr ? renderer->ownedEngine() : nullptr;
        // With a renderer, the signal goes out only when the engine pointer changes. Without one,
        // a null engine is announced on every such frame.
        if (renderer == nullptr || engine != lastAnnouncedEngine_) {
            lastAnnouncedEngine_ = engine;
            emit sceneChanged(engine);
        }
    } else {
        // True means the engine lives on with someone else, which suppresses the leave signals
        // further down; false lets them go out if a leave bit is set.
        handedOver = endScan(events);
    }

    const bool driverError = (events & CaptureEvent::CameraDriverError) != 0;
    // sensorDisconnected_ latches, so a driver that keeps failing stops the capture and reports
    // the disconnection once; later error frames are reported as handled frames.
    if (driverError && !sensorDisconnected_ && !requestPending) {
        sensorDisconnected_ = true;
        startStopCameraCapture(false);
        emit sensorWasPhysicallyDisconnected();
    } else {
        emit handledTrackingFrame();
    }

    // One destination is chosen even when several bits are set: the scene view wins over the
    // gallery, and the emergency signal goes out only when neither was asked for.
    if (!handedOver && leave && !requestPending) {
        startStopCameraCapture(false);
        if (events & CaptureEvent::DiscardToSceneView)
            emit leaveDiscardGoToSceneView();
        else if (events & CaptureEvent::DiscardToGallery)
            emit leaveDiscardGoToGallery();
        else
            emit emergencyStoppedCapture();
    }

    if (events & CaptureEvent::HiResShotTaken) {
        ++numTakenHighResShots_;
        emit tookHiResShot();
    }
    if (events & CaptureEvent::HiResShotFailed)
        emit hiResShotFailed();
    // The success bit is read only together with PlanePickDone; on its own it has no effect.
    if (events & CaptureEvent::PlanePickDone) {
        if (events & CaptureEvent::PlanePickSucceeded)
            emit succeededPickPlane();
        else
            emit failedPickPlane();
        emit planeClustersChanged();
        emit stairCaseStatusStringChanged();
    }
    // If both bits are set, success wins and the failure is not announced. The attach events below
    // follow the same rule.
    if (events & CaptureEvent::AnnotationPickSucceeded) {
        ++numScanTimeAnnotations_;
        emit succeededPickAnnotation();
    } else if (events & CaptureEvent::AnnotationPickFailed) {
        emit failedPickAnnotation();
    }
    if (events & CaptureEvent::AttachSucceeded)
        emit succeededAttachToAnnotation();
    else if (events & CaptureEvent::AttachFailed)
        emit failedAttachToAnnotation();

    // After a driver error or on the last frame of a scan, the session time keeps its previous
    // value instead of dropping to 0.
    if (!driverError && !scanFinished) {
        HvTrackingResources* tracking = trackingResources();
        boost::shared_ptr<ApiSensor> sensor = tracking != nullptr ? tracking->currentSensor() : nullptr;
        // The driver knows a session time only while it captures.
        primaryCamCurrentSessionTimeUs_ =
            sensor && sensor->driver && sensor->isDriverCapturing() ? sensor->driver->timeSinceStartCaptureUs() : 0;
    }
}

// The end of a scan; true when the engine was handed over.
bool HvTrackingItem::endScan(int events)
{
    // The caller has already checked that renderer_ is set; it is dereferenced below without
    // another test.
    GSGlobals::instance().releaseThreadBufferAllocators();
    // Whoever shows the scan's images lets go of it before it moves or goes.
    lastAnnouncedEngine_ = nullptr;
    // Because lastAnnouncedEngine_ was cleared, the next ordinary frame whose renderer owns an
    // engine announces that engine again.
    emit sceneChanged(nullptr);
    startStopCameraCapture(false);

    // The two bits that name a destination do not discard anything here; they only decide which
    // signal the caller emits afterwards.
    const bool discard = emergencyStopped_ || (events & CaptureEvent::DiscardScan) != 0;
    if (discard) {
        renderer_->discardScan();
        return false;
    }

    HvGeneralResources* general = generalResources();
    // Kept in a variable because it is needed again after the engine has been taken: it tells a
    // new scan's engine, which may be deleted below, from one that was appended to and belongs to
    // others.
    const bool owned = renderer_->ownsEngine();
    TarnOperator* engine = owned ? renderer_->takeOwnedEngine() : nullptr;
    boost::shared_ptr<TarnOperator> appendedTo;
    if (engine == nullptr && general != nullptr) {
        // The shared pointer is held until this method returns, so the engine behind the raw
        // pointer cannot disappear while it is being used here.
        appendedTo = general->getOperatorForScene(QString()).lock();
        engine = appendedTo.get();
    }
    // Reached when the renderer owns no engine and there is also no open scene to append to, or no
    // general resources to ask for one.
    if (engine == nullptr)
        GS_RAISE_INTERNAL_ERROR("HvTrackingItem::handleCapturedFrame: no engine at the end of the scan "
                                "(HvTrackingOutcome.cpp)",
                                104);

    Tlog::line() << "HvTrackingItem: scan finished with " << engine->numQuinces() << " key frames" << std::endl;
    if (engine->numQuinces() < 1) {
        // Nothing to keep: a new scan's engine is released on the engine
        // thread, with the engine's GL context current.
        if (owned) {
            if (general != nullptr)
                QMetaObject::invokeMethod(general, "deleteTarnOperatorOnHVThread", Qt::QueuedConnection,
                                          Q_ARG(TarnOperator*, engine));
            else
                delete engine;
        }
        // A scan stopped before its first key frame (a stop right after the
        // start): nothing to save or process, so the page does not wait for
        // a scan; the gallery is where the next one starts.
        specialProcessing_.reset();
        Tlog::line() << "HvTrackingItem: the scan ended before its first key frame; nothing is kept." << std::endl;
        // Queued, so the signal goes out only after the current frame has been handled completely.
        // With this item as the context, Qt drops the call if the item is destroyed first.
        QMetaObject::invokeMethod(this, [this] { emit leaveDiscardGoToGallery(); }, Qt::QueuedConnection);
        return false;
    }

    // Set before the engine is passed on, so that whoever receives it already finds the final view
    // rotation.
    engine->viewRotation = viewRotation_;
    // Every scan that ends with key frames is a new unsaved scan of the
    // user's, whatever comes after it: marked before anything may fail.
    adoptFinishedScan(engine, general);
    if (specialProcessing_) {
        const SpecialProcessing request = *specialProcessing_;
        if (general == nullptr)
            GS_RAISE_INTERNAL_ERROR("HvTrackingItem: no engine thread for the post-capture steps", 105);
        // The steps save the scan first; their outcome arrives as
        // postCaptureStepsFinished.
        QMetaObject::invokeMethod(general, "specialPostCaptureSteps", Qt::QueuedConnection,
                                  Q_ARG(TarnOperator*, engine), Q_ARG(QString, request.fileOutPath),
                                  Q_ARG(QString, request.controlFilePath), Q_ARG(float, request.controlUnitScaleMm),
                                  Q_ARG(bool, request.isLeftHandedControlSystem),
                                  Q_ARG(double, request.outputUnitScale));
        return true;
    }
    // Emitted only for a scan without post-capture steps; with them, this method has already
    // returned.
    emit scanningFinished();
    return true;
}

// Runs for new and appended scans alike. The engine must outlive the hand-over, because it is
// written to once more afterwards.
void HvTrackingItem::adoptFinishedScan(TarnOperator* engine, HvGeneralResources* general)
{
    Scene* scene = engine::sceneOf(engine->scene());
    // Decided before the hand-over and stored after it, so neither a rename nor a saveKind written
    // during that call can alter it. A missing scene or the name "Scene" gives 1, any other name
    // gives 2.
    const std::uint8_t marker = (scene == nullptr || scene->mName == "Scene") ? 1 : 2;
    engine->setSceneModified(true);
    // The lambda captures by reference, so the call has to finish before this method goes on; a
    // plain queued call would be left with dangling references.
    if (general != nullptr)
        invokeAndWait(general, [&] { general->setNewSceneToOwn(engine, newScanDir_); });
    engine->saveKind = marker;
}

// Publishes the values that changed, then settles on the guidance for this frame. The scene size
// comes first: near or above the limit it returns early, and the rules for the single states are
// not reached.
void HvTrackingItem::applyTrackingStepOutput(const TrackingStepOutput& output, const TrackingStepOutput& previous)
{
    GSGlobals& globals = GSGlobals::instance();
    // The general limit in key frames; it stays in force unless a sensor is present, no request is
    // pending and the user has set a limit of their own.
    int limit = globals.mSceneSizeLimit;

    isLocalizingToAppend_ = output.status == 4;
    // Searching for the place to append also counts as lost, so moving between 3 and 4 does not
    // emit isLostChanged.
    const bool lost = output.status == 3 || output.status == 4;
    if (lost != isLost_) {
        isLost_ = lost;
        emit isLostChanged();
    }
    if (differs(output.sceneFitness, sceneFitness_)) {
        sceneFitness_ = output.sceneFitness;
        emit sceneFitnessChanged();
    }
    if (output.numActiveRelocFrames != numActiveRelocFrames_) {
        numActiveRelocFrames_ = output.numActiveRelocFrames;
        emit numActiveRelocFramesChanged();
    }
    if (output.depthAtCenterMm != depthAtCenterMm_) {
        depthAtCenterMm_ = output.depthAtCenterMm;
        emit depthAtCenterChanged();
    }
    indexOfPotentialLoopCloseFrame_ = output.indexOfPotentialLoopCloseFrame;
    distanceOfPotentialLoopCloseFrame_ = output.distanceOfPotentialLoopCloseFrame;
    // Sent on every frame without comparing. A negative index means there is no candidate, so the
    // warning below needs an index of 0 or more.
    emit potentialLoopCloseFrameChanged();
    if (output.indexOfPotentialLoopCloseFrame >= 0 && !output.haveAprilTagsFromScanning)
        emit largeSceneLoopCloseNoAprilTags();

    HvTrackingResources* tracking = trackingResources();
    boost::shared_ptr<ApiSensor> sensor = tracking != nullptr ? tracking->currentSensor() : nullptr;
    bool good = true;
    if (sensorRequestPending_ || !sensor) {
        good = output.frameTimes.isGood(kFrameTimeCheckFrames, kFrameTimeCheckFps);
    } else {
        // The driver's answer comes first, then the sensor properties held globally, then -1.
        // Units 0 to 2 pass without a frame time check; -1 does not.
        const int uid = sensor->driver ? sensor->driver->sensorUID()
                        : globals.hasSensorProperties() ? static_cast<int>(globals.sensorProperties().sensorUid())
                                                        : -1;
        good = (uid >= 0 && uid <= 2) || output.frameTimes.isGood(kFrameTimeCheckFrames, kFrameTimeCheckFps);
        if (userSceneSizeLimit_ >= 1) {
            const CVD::ImageRef size = globals.camera().size;
            // The user's limit is in millions of points and is converted to key frames, rounding
            // down. At 640 x 480 a key frame counts for about 251,900 points, so a limit of 10
            // gives 39 key frames.
            const int pointsPerQuince = static_cast<int>(0.82 * size.x * size.y);
            limit = static_cast<int>(static_cast<float>(userSceneSizeLimit_ * 1000000.0) /
                                     static_cast<float>(pointsPerQuince));
        }
    }
    const float relative = static_cast<float>(output.numQuinces) / static_cast<float>(limit);
    if (differs(relative, relativeSceneSize_)) {
        relativeSceneSize_ = relative;
        emit relativeSceneSizeChanged();
    }
    // Frame times are reported only before scanning starts, and then on every frame, whether or
    // not the verdict changed.
    if (output.status == 0) {
        if (good) {
            emit goodFrameTimes();
        } else {
            std::ostringstream report;
            output.frameTimes.print(report);
            Tlog::line() << report.str() << std::endl;
            emit badFrameTimes();
        }
    }
    if (std::fabs(output.pixelMovementSmoothed - pixelMovementSmoothed_) > kPixelMovementStep) {
        pixelMovementSmoothed_ = output.pixelMovementSmoothed;
        emit pixelMovementSmoothedChanged();
    }
    if (std::fabs(output.pixelMovementRaw - pixelMovementRaw_) > kPixelMovementStep) {
        pixelMovementRaw_ = output.pixelMovementRaw;
        emit pixelMovementRawChanged();
    }

    const int state = output.status;
    // Idle, lost and append-search frames keep their own guidance however large the scene is. With
    // a limit of 39 key frames, 31 give 0.79 and no warning, 32 give 0.82 and a warning, 39 are
    // still a warning, and 40 count as full.
    if (state != 0 && state != 3 && state != 4 && relativeSceneSize_ > kSceneSizeWarning) {
        if (relativeSceneSize_ > kSceneSizeFull) {
            // Only a full scene also switches tracking off; the warning leaves it running.
            setTrackingUnguarded(false);
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeFull);
        } else {
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_sceneSizeWarning);
        }
        return;
    }
    switch (state) {
    case 0:
        if (output.invalidDepthFraction > kMissingDepthLimit)
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_tooLittleDepthToStart);
        else
            applyDistanceRule(output, previous);
        break;
    case 1:
        // Holds for the first tracked frame after a loss; on the next one the previous status is
        // 1, and depth and distance decide the guidance again.
        if (previous.status == 3) {
            if (lostFrameCount_ > 0)
                Tlog::verboseLine() << "Tracking found again (after " << lostFrameCount_ << " tracking-lost frames)"
                                    << std::endl;
            else if (appendSearchFrameCount_ > 0)
                Tlog::verboseLine() << "Tracking found again (after " << appendSearchFrameCount_
                                    << " frames trying to reloc to append)" << std::endl;
            lostFrameCount_ = 0;
            appendSearchFrameCount_ = 0;
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_found);
        } else if (output.invalidDepthFraction > kMissingDepthLimit) {
            Tlog::verboseLine() << "Too little depth to map: " << output.invalidDepthFraction << " / "
                                << kMissingDepthLimit << std::endl;
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_tooLittleDepthToMap);
        } else {
            applyDistanceRule(output, previous);
        }
        break;
    case 2:
        // Bad tracking is shown on the first frame of a run with status 2; the frames after it get
        // distance guidance.
        if (previous.status == 2)
            applyDistanceRule(output, previous);
        else
            setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_trackBad);
        break;
    case 3:
        // A count of zero marks the start of a loss, so the log gets one line per loss and not one
        // per frame. The append search below counts in the same way.
        if (lostFrameCount_ == 0)
            Tlog::verboseLine() << "Tracking lost." << std::endl;
        ++lostFrameCount_;
        setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_lost);
        break;
    case 4:
        if (appendSearchFrameCount_ == 0)
            Tlog::verboseLine() << "Searching the position to append." << std::endl;
        ++appendSearchFrameCount_;
        setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_localizeToAppend);
        break;
    default: applyDistanceRule(output, previous); break;
    }
}

// Besides choosing the distance guidance, this announces changed relocalization counts and
// closeness, comparing with the previous frame rather than with a stored member.
void HvTrackingItem::applyDistanceRule(const TrackingStepOutput& output, const TrackingStepOutput& previous)
{
    if (output.numSuccessfulRelocs != previous.numSuccessfulRelocs) {
        emit numSuccessfulRelocsChanged();
        emit stairCaseStatusStringChanged();
    }
    if (std::fabs(output.closenessLevel - previous.closenessLevel) > kClosenessStep) {
        emit closenessLevelChanged();
        emit stairCaseStatusStringChanged();
    }
    const int stairMinimum = stairCaseMinRange();
    // A negative stair case minimum means none is set, while 0 is a valid one. Without it, 600 mm
    // is too close; with a minimum of 400 it is fine. Both ends of the range are allowed, so
    // exactly 750 or 3000 gives no guidance.
    const int minimumRange = stairMinimum >= 0 ? stairMinimum : kDefaultMinimumRangeMm;
    if (output.meanDepth < static_cast<float>(minimumRange))
        setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_tooClose);
    else if (output.meanDepth > static_cast<float>(kMaximumRangeMm))
        setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_tooFar);
    else
        setSceneFeedback(SceneFeedbackQML::SCENE_FEEDBACK_none);
}
