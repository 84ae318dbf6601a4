/*
 * Runs one live scan on the render thread. Qt first calls synchronize(), which copies the item's
 * data for the frame; render() then takes the mutex, makes the runner and engine if a sensor is
 * there, runs the queued commands, fetches and processes one frame, and reports the result through
 * the callbacks. The mutex keeps engine calls from other threads out of a running frame. It is not
 * recursive, so a method that locks it must not be called from code that already holds it. Driver
 * errors and unplugging are remembered across frames.
 */
#include "ui/capture/live/HvCapturingHandler.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickWindow>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "platform/HeapSettings.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlStateSnapshot.h"
#include "ui/capture/live/FailedStepGlReset.h"
#include "tracking/engine/EngineContext.h"
#include "tracking/engine/TarnOperator.h"

namespace {

// One maker shared by all handlers, empty until one is installed. It is read when a runner is
// created, so replacing it does not change the overlay of a runner that exists.
HvCapturingHandler::OverlayMaker& overlayMaker()
{
    static HvCapturingHandler::OverlayMaker maker;
    return maker;
}

// The pointers are tested before the sizes are read. One zero side is enough to refuse a frame: a
// depth image of 320 by 0 gives false.
bool hasPixels(const CapturedFrame& frame)
{
    if (!frame.mRawFrame || !frame.mRgbd)
        return false;
    const CVD::ImageRef depth = frame.mRgbd->mDepth.size();
    const CVD::ImageRef colour = frame.mRgbd->mColor.size();
    return depth.x > 0 && depth.y > 0 && colour.x > 0 && colour.y > 0;
}

// Releases what the render thread's engine work holds between scans.
void releaseRenderThreadResources()
{
    GSGlobals& globals = GSGlobals::instance();
    globals.releaseThreadBufferAllocators();
    globals.stopIdlePoolThreads();
    flushGlObjectDeletions();
}

} // namespace

TrackingStepOutput emptyTrackingStepOutput()
{
    TrackingStepOutput output;
    output.status = 0;
    // Negative values mark what was not measured; 0 could be taken for a real result.
    output.pixelMovementSmoothed = -1.0f;
    output.pixelMovementRaw = -1.0f;
    output.indexOfPotentialLoopCloseFrame = -1;
    output.frameTimes.colorDeviation = -1.0f;
    output.frameTimes.depthDeviation = -1.0f;
    return output;
}

void HvCapturingHandler::setOverlayMaker(OverlayMaker maker)
{
    overlayMaker() = std::move(maker);
}

HvCapturingHandler::HvCapturingHandler(bool captureEnabled, std::optional<AppendTarget> appendTarget)
    : frame_(std::make_unique<CapturedFrame>()), captureEnabled_(captureEnabled)
{
    Tlog::line() << "================= HvCapturingHandler CTOR =================" << std::endl;
    if (appendTarget) {
        AppendRecord record;
        record.engine = appendTarget->engine;
        // Clamped before the cast: -1 turned straight into an unsigned size would become a huge
        // index, whereas here it becomes 0.
        record.quinceIndex = static_cast<std::size_t>(std::max(0, appendTarget->quinceIndex));
        record.option = appendTarget->discardFlag;
        commandState_.appendRecord = record;
    }
    // Frame processing is on until a DisableFrameProcessing arrives.
    commandState_.trackingFlag = true;
}

HvCapturingHandler::~HvCapturingHandler()
{
    Tlog::line() << "================= HvCapturingHandler DTOR =================" << std::endl;
    // Waits for a render or an engine call that is still running under the mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    deleteOwnedEngineAndRelease();
    // The runner's destructor leaves an attached engine alone.
    runner_.reset();
    // The runner's overlay queued its textures and programs for this thread
    // as it went: deleted now, not at the next scan's first frame, so the
    // pages between scans do not hold a scan's worth of GL memory.
    flushGlObjectDeletions();
    platform::returnFreeHeapToSystem();
}

void HvCapturingHandler::deleteOwnedEngineAndRelease()
{
    // The engine is taken out of the runner before it is deleted. An attached engine belongs to
    // someone else and is left alone.
    if (runner_ && runner_->ownsEngine())
        delete runner_->takeEngine();
    releaseRenderThreadResources();
}

QOpenGLFramebufferObject* HvCapturingHandler::createFramebufferObject(const QSize& size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    Tlog::verboseLine() << "HvCapturingHandler::createFramebufferObject(" << size.width() << ", " << size.height()
                        << ")" << std::endl;
    auto* fbo = new QOpenGLFramebufferObject(size, format);
    resize(size);
    // Remembered because render() binds this framebuffer again and the overlay is drawn into it by
    // name.
    framebufferName_ = fbo->handle();
    return fbo;
}

// Locks the mutex itself, so it must be called without it, as createFramebufferObject() and
// synchronizeFrom() do.
void HvCapturingHandler::resize(const QSize& size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (size == size_)
        return;
    Tlog::verboseLine() << "HvCapturingHandler::resize(" << size.width() << ", " << size.height() << ")" << std::endl;
    size_ = size;
    // Without a runner or sensor properties the size is just stored; renderLocked() passes it on
    // when it creates the runner.
    if (runner_ && GSGlobals::instance().hasSensorProperties())
        runner_->setViewSize(size.width(), size.height());
}

void HvCapturingHandler::synchronize(QQuickFramebufferObject* item)
{
    // The item is cast sideways to the two interfaces. One it does not implement comes out as
    // null, which synchronizeFrom() and the render code check for.
    synchronizeFrom(item, dynamic_cast<DataProvider*>(item), dynamic_cast<RenderCallbacks*>(item));
}

void HvCapturingHandler::synchronizeFrom(QQuickItem* item, DataProvider* provider, RenderCallbacks* callbacks)
{
    // Cleared ahead of the null check, so that commands and fixes from an earlier frame are not
    // run again when there is no provider.
    renderData_.commands.clear();
    renderData_.gnssFixes.clear();
    if (provider == nullptr)
        return;
    item_ = item;
    callbacks_ = callbacks;
    // Must come before renderData is read, since this call is where the provider fills it. Qt
    // blocks the GUI thread during synchronize(), so the copy needs no lock.
    provider->updateRenderData();
    const QSize wanted = provider->renderData.size;
    if (wanted != size_) {
        Tlog::verboseLine() << "HvCapturingHandler::synchronize: new size " << wanted.width() << "x" << wanted.height()
                            << " vs. own size " << size_.width() << "x" << size_.height() << ": Calling resize()"
                            << std::endl;
        resize(wanted);
    }
    renderData_ = provider->renderData;
    photoPath_ = renderData_.photoPath;
}

void HvCapturingHandler::render()
{
    if (size_.width() < 1 || size_.height() < 1) {
        Tlog::verboseLine() << "HvCapturingHandler::render: bad size!" << std::endl;
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Once unplugged, a render does nothing but stop the sensor: no commands, no frame step and no
    // callbacks.
    if (unplugged_) {
        if (boost::shared_ptr<ApiSensor> sensor = renderData_.sensor.lock())
            sensor->stopCapture();
        return;
    }
    renderLocked();
}

void HvCapturingHandler::renderLocked()
{
    if (callbacks_ != nullptr)
        callbacks_->onFrameStart();
    // The engine's passes start from plain GL state, not from the scene
    // graph's: no vertex arrays or buffers of Qt Quick stay bound.
    if (item_ != nullptr && item_->window() != nullptr)
        item_->window()->resetOpenGLState();
    QOpenGLContext* gl = QOpenGLContext::currentContext();
    if (gl != nullptr) {
        QOpenGLFunctions* f = gl->functions();
        GLint attributes = 0;
        f->glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
        for (GLint i = 0; i < attributes; ++i)
            f->glDisableVertexAttribArray(static_cast<GLuint>(i));
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // The name is still kNoFramebuffer if no framebuffer was ever created; binding 0 then
        // selects the default one.
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebufferName_ != kNoFramebuffer ? framebufferName_ : 0);
        f->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    TrackingStepOutput output = emptyTrackingStepOutput();
    int events = 0;
    ensureOwnerThreadPool();

    // Holding the shared pointer until the end of the render keeps the sensor alive even if its
    // owner lets go of it meanwhile.
    boost::shared_ptr<ApiSensor> sensor = renderData_.sensor.lock();
    if (sensor) {
        if (!runner_) {
            std::unique_ptr<engine::OverlayAndFusion> overlay;
            if (overlayMaker())
                overlay = overlayMaker()(size_);
            else
                Tlog::line().markError() << "HvCapturingHandler: no live overlay installed; the scan runs without "
                                            "the drawn overlay and live fusion"
                                         << std::endl;
            runner_ = std::make_unique<CaptureRunner>(std::move(overlay));
            if (GSGlobals::instance().hasSensorProperties())
                runner_->setViewSize(size_.width(), size_.height());
        }
        // Tested on each render with a sensor, not just when the runner is new, so a runner that
        // has lost its engine gets another. Appending attaches the existing engine, otherwise the
        // runner makes its own.
        if (!runner_->hasTarnOperator()) {
            if (commandState_.appendRecord && commandState_.appendRecord->engine != nullptr)
                runner_->attachEngine(commandState_.appendRecord->engine);
            else
                runner_->newEngine();
            applyHeldStairCaseSettings();
        }
    }

    // Runs after the engine exists, so that the first frame's commands reach it, and before the
    // frame step, so that DisableFrameProcessing already applies to this frame.
    runCommands(events);

    if (runner_ && runner_->hasTarnOperator() && !renderData_.gnssFixes.empty())
        runner_->appendGnssData(renderData_.gnssFixes);
    // Emptied here so that a second render without a synchronize() between does not append the
    // same fixes twice.
    renderData_.gnssFixes.clear();

    // A driver error keeps the sensor from being read until clearCameraDriverError() is called.
    if (sensor && sensor->isDriverCapturing() && !cameraDriverError_) {
        if (commandState_.trackingFlag)
            runFrameStep(*sensor, output, events);
        else
            events |= CaptureEvent::NoFrameProcessed;
    } else {
        events |= CaptureEvent::NoFrameProcessed;
    }
    // Reported again on each render while the error lasts. Together with NoFrameProcessed the bits
    // are 0x0004 | 0x0002 = 0x0006.
    if (cameraDriverError_)
        events |= CaptureEvent::CameraDriverError;

    // Called with the mutex held, so the callback must not use methods of this class that lock it,
    // such as ownsEngine(); it would wait for itself.
    if (callbacks_ != nullptr)
        callbacks_->onCapturedFrame(output, events);
    if (item_ != nullptr && item_->window() != nullptr)
        item_->window()->resetOpenGLState();
}

void HvCapturingHandler::runCommands(int& events)
{
    std::vector<QueuedCaptureCommand> batch;
    batch.reserve(renderData_.commands.size());
    for (int code : renderData_.commands) {
        QueuedCaptureCommand command;
        command.code = static_cast<CaptureCommand>(code);
        // These two commands work on a photo file, so they alone carry the path copied at the last
        // synchronize().
        if (code == CaptureCommandCode::HiResShotFromPhoto || code == CaptureCommandCode::AnnotationPhotoFromPhoto)
            command.path = photoPath_;
        batch.push_back(std::move(command));
    }
    // Emptied before the batch runs, so that a command that throws is not tried again at the next
    // render.
    renderData_.commands.clear();
    commandState_.enableHighResATDetection = renderData_.enableHighResATDetection;
    // The commands are run without an engine too, with a null runner; commandState_ is passed
    // along either way.
    CaptureRunner* runner = runner_ && runner_->hasTarnOperator() ? runner_.get() : nullptr;
    try {
        // If the call throws, the assignment does not happen and events keeps the bits it had.
        events |= runCaptureCommands(runner, batch, commandState_);
    } catch (const std::exception& error) {
        // A command the engine refused must not end the render thread.
        Tlog::line().markError() << "Capture command failed: " << error.what() << std::endl;
    }
}

void HvCapturingHandler::runFrameStep(ApiSensor& sensor, TrackingStepOutput& output, int& events)
{
    GSGlobals& globals = GSGlobals::instance();
    ThreadPool* pool = globals.threadPool();
    bool grabbed = false;
    if (captureEnabled_ && pool != nullptr) {
        try {
            sensor.fetchFrame(*pool, *frame_);
            // With worker threads allowed, the next capture is requested before the engine step
            // starts on the frame just fetched.
            if (!globals.mSingleThreaded)
                sensor.startCapture(*pool);
            grabbed = true;
        } catch (const std::exception& error) {
            Tlog::line().markError() << "Cameradriver exception: " << error.what() << std::endl;
            events |= CaptureEvent::CameraDriverError;
            // Stays set after this frame, which stops renderLocked() from coming here again until
            // it is cleared.
            cameraDriverError_ = true;
        }
    }

    bool stepRan = false;
    const bool usable = grabbed && hasPixels(*frame_);
    // ScanFinished can already be set by this frame's commands; the frame just fetched is then not
    // given to the engine.
    if (usable && framebufferName_ != kNoFramebuffer && (events & CaptureEvent::ScanFinished) == 0 && runner_ &&
        runner_->hasTarnOperator()) {
        UiFrameSettings settings;
        settings.relocalizerMode = renderData_.relocalizerMode;
        settings.relocalizerState = renderData_.relocalisationCode;
        settings.enableHighResSensorFramesExport = renderData_.enableHighResSensorFramesExport;
        settings.do6DofPosePrediction = renderData_.do6DofPosePrediction;
        settings.trackingChecksSuspended = renderData_.trackingChecksSuspended;
        FrameAnalysisStats stats;
        const bool haveGl = QOpenGLContext::currentContext() != nullptr;
        GlStateSnapshot before;
        // Recorded before the first call that may throw, so that there is a known state to return
        // to.
        if (haveGl)
            before.capture();
        try {
            flushGlObjectDeletions();
            output = runner_->runFrame(*frame_, settings, &stats);
            if (runner_->overlay() != nullptr)
                runner_->drawOverlay(static_cast<int>(framebufferName_));
            flushGlObjectDeletions();
            // Set after the overlay has been drawn as well. If the engine step succeeds but the
            // drawing throws, the frame still counts as not processed and its output is replaced
            // by the empty one.
            stepRan = true;
            events |= statisticsEventBits(stats);
        } catch (const std::exception& error) {
            // The frame counts as not processed; the next frame runs normally.
            Tlog::line().markError() << "HvCapturingHandler: frame step failed: " << error.what() << std::endl;
            output = emptyTrackingStepOutput();
        } catch (...) {
            Tlog::line().markError() << "HvCapturingHandler: frame step failed with an unknown exception" << std::endl;
            output = emptyTrackingStepOutput();
        }
        // Needed after a failure alone. Without a current context nothing was recorded and no GL
        // call may be made.
        if (!stepRan && haveGl)
            restoreGlStateAfterFailedStep(before);
    }
    if (!stepRan)
        events |= CaptureEvent::NoFrameProcessed;
}

// Waits for a running frame to end; the renders after it see the flag.
void HvCapturingHandler::unplug()
{
    std::lock_guard<std::mutex> lock(mutex_);
    unplugged_ = true;
}

// Deletes the engine but keeps the runner. An attached engine survives.
void HvCapturingHandler::discardScan()
{
    std::lock_guard<std::mutex> lock(mutex_);
    deleteOwnedEngineAndRelease();
}

bool HvCapturingHandler::ownsEngine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return runner_ && runner_->hasTarnOperator() && runner_->ownsEngine();
}

// The runner keeps ownership. The lock covers the look-up and not what the caller does with the
// pointer afterwards.
TarnOperator* HvCapturingHandler::ownedEngine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return runner_ && runner_->ownsEngine() ? runner_->engine() : nullptr;
}

// Ownership passes to the caller, who must delete the engine. Null means there is no runner or the
// engine is merely attached.
TarnOperator* HvCapturingHandler::takeOwnedEngine()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!runner_ || !runner_->ownsEngine())
        return nullptr;
    return runner_->takeEngine();
}

// Lets the next render read the sensor again.
void HvCapturingHandler::clearCameraDriverError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cameraDriverError_ = false;
}

// Does not lock, because its callers already hold the mutex and locking it twice would hang.
TarnOperator* HvCapturingHandler::runningEngine() const
{
    return runner_ && runner_->hasTarnOperator() ? runner_->engine() : nullptr;
}

void HvCapturingHandler::applyHeldStairCaseSettings()
{
    TarnOperator* engine = runningEngine();
    if (engine == nullptr)
        return;
    // A setting that was never made is skipped, which leaves the engine's own value in place.
    if (heldStairCaseLandings_)
        engine->setStairCaseTargetLandings(*heldStairCaseLandings_);
    if (heldStairCaseMinRangeMm_)
        engine->setStairCaseMinRange(*heldStairCaseMinRangeMm_);
}

std::optional<StairCaseSnapshot> HvCapturingHandler::stairCaseSnapshot()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (TarnOperator* engine = runningEngine())
        return engine->stairCaseSnapshot();
    if (!heldStairCaseLandings_ && !heldStairCaseMinRangeMm_)
        return std::nullopt;
    StairCaseSnapshot held;
    // -1 stands for the setting that was not made: with 3 landings held and no range, the result
    // is 3 and -1.
    held.targetLandings = heldStairCaseLandings_.value_or(-1);
    held.minRangeMm = heldStairCaseMinRangeMm_.value_or(-1);
    return held;
}

std::optional<int> HvCapturingHandler::stairCaseStatus()
{
    std::lock_guard<std::mutex> lock(mutex_);
    TarnOperator* engine = runningEngine();
    // An empty result tells "no engine" apart from any status number an engine may return.
    if (engine == nullptr)
        return std::nullopt;
    return engine->stairCaseStatus();
}

bool HvCapturingHandler::setStairCaseTargetLandings(int landings)
{
    // Any value is taken: a target of 0 or less makes the scan an ordinary
    // one again.
    std::lock_guard<std::mutex> lock(mutex_);
    // Held before the engine is looked up, so a value set ahead of the sensor's start reaches the
    // engine made later. With no engine the answer is true, since holding the value counts as
    // taking it.
    heldStairCaseLandings_ = landings;
    TarnOperator* engine = runningEngine();
    return engine == nullptr || engine->setStairCaseTargetLandings(landings);
}

bool HvCapturingHandler::setStairCaseMinRange(int millimetres)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Any negative range is held as -1, so -250 becomes -1, the same mark stairCaseSnapshot() uses
    // for a range that is not set.
    heldStairCaseMinRangeMm_ = millimetres < 0 ? -1 : millimetres;
    TarnOperator* engine = runningEngine();
    return engine == nullptr || engine->setStairCaseMinRange(millimetres);
}
