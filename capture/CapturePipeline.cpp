/*
 * Captures camera frames one at a time as a job on a worker pool and hands each finished frame to
 * the caller. The job fetches raw images, repeats incomplete grabs, converts them, corrects and
 * limits the depth, and can build pyramids. It writes straight into the pipeline's own frame, so
 * that frame must not be read until the barrier has been signalled. A state value guards the
 * order: 0 is idle, 1 is a job in flight, 2 is a finished frame waiting to be taken. Failures
 * travel as text in the frame and are raised again on the thread that collects it.
 */
#include "capture/CapturePipeline.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <boost/exception/diagnostic_information.hpp>

#include "capture/SensorCapture.h"
#include "core/InternalError.h"
#include "core/OneTimeBarrier.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "drivers/CameraDriverExceptions.h"
#include "imaging/Histograms.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraGeometry.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/DepthBorderMasking.h"
#include "sensors/calibration/processing/DepthCorrectionOnFrame.h"

namespace {

bool hasPixels(CVD::ImageRef size)
{
    return size.x > 0 && size.y > 0;
}

bool streamPresent(CVD::ImageRef size, const std::vector<std::uint8_t>& bytes)
{
    return hasPixels(size) && !bytes.empty();
}

// Copies row by row because the two images may have different strides; one memcpy over the whole
// block would then shift the rows. The destination is resized only when the size differs, so a
// pooled image of the right size keeps its memory.
void copyDepth(const CVD::SubImage<unsigned short>& source, CVD::Image<unsigned short>& destination)
{
    if (destination.size() != source.size())
        destination.resize(source.size());
    for (int y = 0; y < source.size().y; ++y)
        std::memcpy(destination.data() + std::ptrdiff_t(y) * destination.stride(),
                    source.data() + std::ptrdiff_t(y) * source.stride(),
                    std::size_t(source.size().x) * sizeof(unsigned short));
}

bool singleThreaded()
{
    return GSGlobals::instance().mSingleThreaded;
}

} // namespace

// Only enabled streams count, so an absent image of a disabled stream does not cause another grab.
// An enabled stream needs both a positive size and some data: a 640 x 480 colour size with an
// empty byte vector makes the frame incomplete.
bool isRawFrameComplete(const cameraDrivers::RawDriverFrame& raw, const cameraDrivers::StreamSelection& streams)
{
    // The landed raw frame carries no point list, so depth must be an image.
    if (streams.depthEnabled && !streamPresent(raw.depthSize, raw.depthData))
        return false;
    if (streams.colorEnabled && !streamPresent(raw.colorSize, raw.colorData))
        return false;
    if (streams.secondVisibleEnabled && !streamPresent(raw.secondVisibleSize, raw.secondVisibleData))
        return false;
    if (streams.primaryIrEnabled && !streamPresent(raw.infrared1Size, raw.infrared1Data))
        return false;
    if (streams.secondaryIrEnabled && !streamPresent(raw.infrared2Size, raw.infrared2Data))
        return false;
    return true;
}

// Driver, calibration and processor are held weakly, so a queued job does not keep them alive;
// each is locked when the job needs it. The frame, IMU history, recorder and pyramids are plain
// pointers that must stay valid until the job ends.
AsyncFrameCaptureFunc::AsyncFrameCaptureFunc(
    boost::weak_ptr<cameraDrivers::CameraDriver> driver, std::weak_ptr<HVCalibration> calibration,
    std::weak_ptr<PostGrabProcessor> processor,
    std::shared_ptr<cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>> rgbdPool, ProcessedRGBDImage* frame,
    sensors::ImuHistory* imuHistory, cameraDrivers::FileRecorder* recorder, PyramidResources* pyramids, int maxDepth)
    : driver_(std::move(driver)), calibration_(std::move(calibration)), processor_(std::move(processor)),
      rgbdPool_(std::move(rgbdPool)), frame_(frame), recorder_(recorder), imuHistory_(imuHistory),
      pyramids_(pyramids), maxDepth_(maxDepth)
{
}

// No exception leaves this method: each handler turns the failure into mErrorText, which
// checkError later raises on the collecting side.
void AsyncFrameCaptureFunc::run()
{
    ProcessedRGBDImage& frame = *frame_;
    try {
        // The inner block resets the half-filled frame and rethrows. The outer handlers therefore
        // write the error text after the reset, onto a frame that holds no partial result.
        try {
            getNextProcessedRGBDImage(frame);
        } catch (...) {
            frame.reset();
            throw;
        }
    } catch (const cameraDrivers::exceptions::CameraDriverException& e) {
        Tlog::line().markError() << "getNextProcessedRGBDImage caught a camera driver exception" << std::endl;
        const std::string message = cameraDrivers::exceptions::messageOf(e);
        std::string text = "(Error code: ";
        text += "UNKNOWN";
        text += ") ";
        text += message.empty() ? boost::current_exception_diagnostic_information() + "\n" : message;
        Tlog::line() << text << std::endl;
        frame.mErrorText = text;
    } catch (const boost::exception&) {
        const std::string details = boost::current_exception_diagnostic_information();
        Tlog::line().markError() << "getNextProcessedRGBDImage caught an exception. Details follow: " << std::endl;
        Tlog::line() << details << std::endl;
        frame.mErrorText = details;
    } catch (const GSInternalException& e) {
        // The log carries the exception's detail only from level 2 upwards, while mErrorText gets
        // it at any level.
        std::string text = "getNextProcessedRGBDImage caught an internal error";
        if (Tlog::instance().level() >= 2)
            text += std::string(": ") + e.what();
        Tlog::line().markError() << text << std::endl;
        frame.mErrorText = e.what();
    } catch (...) {
        Tlog::line() << "getNextProcessedRGBDImage caught unknown exception" << std::endl;
        frame.mErrorText = "Unknown camera error";
    }
}

void AsyncFrameCaptureFunc::getNextProcessedRGBDImage(ProcessedRGBDImage& frame)
{
    const boost::shared_ptr<cameraDrivers::CameraDriver> driver = driver_.lock();
    // A driver that has gone away is not an error here: the frame is reset and the job ends
    // without throwing. A missing processor or calibration, in contrast, raises.
    if (!driver) {
        frame.reset();
        return;
    }
    std::shared_ptr<cameraDrivers::RawDriverFrame> raw = driver->getNextImage();
    frame.mRawFrame = raw;
    if (!raw) {
        // Nothing was captured: the pooled depth images of an earlier frame
        // must not pass for this frame's depth.
        frame.mDepth.reset();
        frame.mCorrectedDepth.reset();
        return;
    }

    const std::shared_ptr<PostGrabProcessor> processor = processor_.lock();
    if (!processor) {
        Tlog::line() << "getNextProcessedRGBDImage" << " No Post-grab Processor available!" << std::endl;
        GS_RAISE_INTERNAL_ERROR("No post-grab processor", 1321);
    }
    const cameraDrivers::CameraDriverParamsBase* params = processor->params();
    if (params == nullptr)
        GS_RAISE_INTERNAL_ERROR("Post-grab processor without driver parameters", 1326);

    int grabs = 1;
    // The first grab counts as 1, so at most kMaxGrabs - 1 more follow. If the limit were 3, two
    // recaptures would be made and a third incomplete frame would raise the error.
    while (!isRawFrameComplete(*raw, params->streams)) {
        if (grabs >= kMaxGrabs)
            GS_RAISE_INTERNAL_ERROR_DETAIL("No complete frame from the camera", 1339,
                                           "gave up after " + std::to_string(kMaxGrabs) + " grabs");
        Tlog::line() << "Frame incomplete! Recapturing..." << std::endl;
        std::shared_ptr<cameraDrivers::RawDriverFrame> next = driver->getNextImage();
        // The time is taken once the grab has returned, so the pause runs from the frame's arrival
        // and not from the start of the grab.
        const auto arrived = std::chrono::steady_clock::now();
        ++grabs;
        std::this_thread::sleep_until(arrived + std::chrono::milliseconds(kRecapturePauseMs));
        // An empty grab keeps the previous incomplete frame, so raw never becomes null. The
        // attempt still counts towards the limit.
        if (next)
            raw = std::move(next);
    }
    // The frame keeps the raw frame that was processed, so both agree.
    frame.mRawFrame = raw;

    const std::shared_ptr<HVCalibration> calibration = calibration_.lock();
    if (!calibration) {
        Tlog::line() << "getNextProcessedRGBDImage" << " No Post-grab Processor available!" << std::endl;
        GS_RAISE_INTERNAL_ERROR("No calibration", 1352);
    }

    const std::shared_ptr<cameraDrivers::RGBDImage> rgbd = rgbdPool_->allocate();
    processor->process(*raw, *rgbd, *calibration, allocator, imuHistory_, recorder_, pool);
    frame.mRgbd = rgbd;

    const int streamType = params->streams.trackingColorStream;
    // Type 6 is marked uncalibrated without a component lookup. Any other type selects a
    // calibration component, which counts as calibrated only if it has intrinsics and a positive
    // width and height.
    if (streamType == 6) {
        frame.mColorUncalibrated = true;
    } else {
        const int component = HVCalibration::componentIndexForStream(streamType);
        const CalibrationComponent& c = calibration->components[std::size_t(component)];
        frame.mColorUncalibrated = c.intrinsics.empty() || c.width <= 0 || c.height <= 0;
    }

    // The cap of 4 bounds the number of parts and keeps the later narrowing to an 8-bit type free
    // of overflow.
    const int parts = std::min(GSGlobals::instance().workerThreadCount(), 4);
    if (hasPixels(rgbd->mDepth.size())) {
        // startCapture puts both images into the frame before it queues the job; the code below
        // dereferences them without further tests.
        if (!frame.mDepth || !frame.mCorrectedDepth)
            GS_RAISE_INTERNAL_ERROR("Frame without its depth images", 1378);
        const CVD::ImageRef size = rgbd->mDepth.size();
        if (frame.mDepth->size() != size)
            frame.mDepth->resize(size);
        if (frame.mCorrectedDepth->size() != size)
            frame.mCorrectedDepth->resize(size);
        // mCorrectedDepth is filled on either path, so it never keeps the pixels of an earlier
        // frame. Correction needs both the calibration data and the switch, and the border masking
        // runs only on corrected depth.
        if (calibration->hasDepthCorrection() && calibration->depthCorrectionSwitch) {
            applyDepthCorrectionToFrame(*calibration, rgbd->mDepth, *frame.mCorrectedDepth, true,
                                        static_cast<unsigned char>(parts), pool);
            maskDepthImageBorders(*calibration, *frame.mCorrectedDepth);
        } else {
            copyDepth(rgbd->mDepth, *frame.mCorrectedDepth);
        }
        // This system's raw frames report no minimum depth.
        const int minDepth = 0;
        // With minDepth fixed at 0, maxDepth_ alone decides: 3000 takes the clamping copy, while 0
        // means no limit and takes the plain copy.
        if (maxDepth_ > 0 || minDepth > 0)
            CVD::clampDepthRangeCopy(frame.bestDepth(), maxDepth_, minDepth, *frame.mDepth, std::uint8_t(parts),
                                     pool);
        else
            copyDepth(frame.bestDepth(), *frame.mDepth);
    }
    frame.mHasDepthCorrection = calibration->hasDepthCorrection();

    if (driver->wantsDepthHistogram())
        processor->reportGreyHistogram(frame, rgbd->mMetadata.secondValue, *driver, pool);
    frame.mColorStreamType = streamType;

    // Pyramids are optional, and a null pointer skips them. The step comes last because it works
    // on the frame whose images were filled above.
    if (pyramids_ != nullptr) {
        GSGlobals& globals = GSGlobals::instance();
        const int level = pyramidLevelForSize(globals.camera().size, CVD::ImageRef(40, 30));
        PyramidPreparation::prepare(frame, globals.sensorProperties(), maxDepth_, 0, *pyramids_, level, allocator,
                                    pool, 255);
    }
}

CapturePipeline::CapturePipeline(std::shared_ptr<HVCalibration> calibration)
    : calibration_(std::move(calibration)),
      depthPool_(std::make_unique<cameraDrivers::PoolObjectAllocator<CVD::Image<unsigned short>>>(0)),
      rgbdPool_(std::make_shared<cameraDrivers::PoolObjectAllocator<cameraDrivers::RGBDImage>>(0))
{
}

// A running job holds plain pointers to frame_, recorder_ and a pyramid buffer, so destruction has
// to wait for it without a time limit. The wait does not go through checkError, so a failed
// capture does not throw from here.
CapturePipeline::~CapturePipeline()
{
    if (state_ == 1 && barrier_ && !singleThreaded())
        barrier_->waitUntilSignalled(-1);
    // The frame lets go of its pooled images before the pools themselves are released further
    // down.
    frame_.reset();
    barrier_.reset();
    state_ = 0;
    rgbdPool_.reset();
    depthPool_.reset();
    recorder_.close();
    calibration_.reset();
    processor_.reset();
}

// A processor must have been set first. It takes over the parameters, and the capture job reads
// its stream selection through the processor.
void CapturePipeline::setPostGrabParams(std::unique_ptr<cameraDrivers::CameraDriverParamsBase> params)
{
    if (!processor_)
        GS_RAISE_INTERNAL_ERROR("setPostGrabParams without a post-grab processor", 1130);
    processor_->setParams(std::move(params));
}

// Only one capture may be outstanding: the previous frame has to be taken, or the pipeline
// stopped, before this is called again. It must run on the thread that owns the pool.
void CapturePipeline::startCapture(boost::weak_ptr<cameraDrivers::CameraDriver> driver, ThreadPool& pool,
                                   sensors::ImuHistory* imuHistory, int maxDepth)
{
    if (state_ != 0)
        GS_RAISE_INTERNAL_ERROR("startCapture while a frame is in flight or waiting", 1164);
    pool.checkOwnerThread();
    state_ = 1;
    // The barrier is created once and reused; waitForFrame rearms it after each completed wait.
    if (!barrier_)
        barrier_ = std::make_unique<OneTimeBarrier>();
    frame_.reset();
    frame_.mDepth = depthPool_->allocate();
    frame_.mCorrectedDepth = depthPool_->allocate();
    // Whether this frame is recorded is settled here, before the job is queued.
    cameraDrivers::FileRecorder* recorder = isRecording() ? &recorder_ : nullptr;
    // The index is only read here and does not change until takeFrame, so takeFrame returns the
    // very buffer this job filled.
    PyramidResources* pyramids = usePyramids_ ? &pyramidBuffers_[nextPyramidBuffer_] : nullptr;

    ObjectPoolSet& items = pool.objectPoolSet();
    auto* item = newPooledItem<AsyncFrameCaptureFunc>(items, std::move(driver), std::weak_ptr<HVCalibration>(calibration_),
                                                      std::weak_ptr<PostGrabProcessor>(processor_), rgbdPool_, &frame_,
                                                      imuHistory, recorder, pyramids, maxDepth);
    bool started = false;
    try {
        started = pool.runWithBarrier(item, barrier_.get(), &items, true, true, true, true, true, singleThreaded());
    } catch (...) {
        state_ = 0;
        throw;
    }
    // No worker took the item, so it is given back to its pool here. State 0 is restored before
    // the raise, which leaves the pipeline open to another startCapture.
    if (!started) {
        destroyPooledItem(item, items);
        state_ = 0;
        GS_RAISE_INTERNAL_ERROR("No worker for the frame capture", 1189);
    }
}

// Returns false only on a timeout. True can also mean that there was nothing to wait for, for
// example when no capture was started, so it does not prove that a frame exists. In
// single-threaded mode the state stays 1.
bool CapturePipeline::waitForFrame(int timeoutMs)
{
    if (!barrier_ || state_ != 1 || singleThreaded())
        return true;
    // Until kFirstFrames waits have succeeded, the fixed timeout replaces the caller's, even -1.
    // Callers that want to wait without limit therefore have to loop.
    const int timeout = framesWaited_ < kFirstFrames ? kFirstFramesTimeoutMs : timeoutMs;
    if (barrier_->waitUntilSignalled(timeout) == 1)
        return false;
    // Reached only after a signal, so a timed-out wait leaves the barrier, the counter and the
    // state untouched and can be repeated.
    barrier_->rearm();
    ++framesWaited_;
    state_ = 2;
    return true;
}

// The text is not cleared, so every further call raises the same error until the frame is reset.
void CapturePipeline::checkError()
{
    if (frame_.mErrorText.empty())
        return;
    GS_RAISE_INTERNAL_ERROR_DETAIL("Frame capture failed:", 1242, frame_.mErrorText);
}

void CapturePipeline::takeFrame(ProcessedRGBDImage& output, PyramidResources** pyramids)
{
    if (state_ == 0)
        GS_RAISE_INTERNAL_ERROR("takeFrame without a capture", 1210);
    // The frame is read only once the worker is done with it.
    while (!waitForFrame(-1)) {
    }
    // Raises before the state changes: after a failed capture the output is untouched, and the
    // frame stays in the pipeline with its error.
    checkError();
    state_ = 0;
    output = frame_;
    frame_.reset();
    if (pyramids != nullptr) {
        if (usePyramids_) {
            *pyramids = &pyramidBuffers_[nextPyramidBuffer_];
            // Switches between 0 and 1, so the next capture writes the other buffer while the
            // caller reads this one. The returned buffer is used again by the capture after that.
            // If the caller passes no pyramids pointer, the index stays put.
            nextPyramidBuffer_ ^= 1;
        } else {
            *pyramids = nullptr;
        }
    }
}

// Waits for a running job and then drops its frame if nobody took it. Dropping the barrier is
// possible only after that wait, since the job was started with a pointer to it; the next
// startCapture makes a new one.
void CapturePipeline::stopCapture()
{
    while (state_ == 1 && !waitForFrame(-1)) {
    }
    if (state_ == 0 && !barrier_)
        return;
    // An error stays with the frame: the pipeline keeps reporting it.
    checkError();
    frame_.reset();
    barrier_.reset();
    state_ = 0;
}

// The recorder's sensor UID doubles as the flag: -2 stands for no recording.
bool CapturePipeline::isRecording()
{
    return recorder_.sensorUID() != -2;
}

std::string CapturePipeline::stopRecording()
{
    recorder_.close();
    // The path is copied between close and reset, while the recorder still describes the finished
    // file.
    const std::string path = recorder_.filePath();
    recorder_.reset();
    return path;
}

// Assigning the new pipeline destroys an earlier one, whose destructor waits for its running job.
// Calibration and driver may both be null, in which case the matching global entry is left as it
// was; a capture job that gets a complete frame without a calibration raises an error.
void startCapturePipeline(SensorCapture& capture, std::shared_ptr<HVCalibration> calibration, int sensorCode)
{
    GSGlobals& globals = GSGlobals::instance();
    globals.setEngineSensorType(0);
    capture.pipeline = std::make_unique<CapturePipeline>(calibration);
    capture.pipeline->setProcessor(std::shared_ptr<PostGrabProcessor>(createPostGrabProcessor(sensorCode)));
    if (calibration)
        globals.setCalibrationName(calibration->inputName);
    if (capture.driver)
        globals.setSensorIdentification(capture.driver->serialNumber());
}
