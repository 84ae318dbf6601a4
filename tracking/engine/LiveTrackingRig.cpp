#include "tracking/engine/LiveTrackingRig.h"

#include <chrono>

#include "core/InternalError.h"
#include "core/ThreadPool.h"
#include "core/globals/GSGlobals.h"
#include "gl/GpuCapabilities.h"
#include "imaging/ColourConversions.h"
#include "imaging/FormatConversions.h"
#include "platform/HeapSettings.h"
#include "sensors/CameraFactory.h"
#include "sensors/RealsenseProperties.h"
#include "tracking/engine/LiveTracking.h"
#include "tracking/engine/SceneEngineAdapter.h"

namespace engine {

namespace {
constexpr unsigned short kNoIntensityGrey = 0xFFFF;
} // namespace

ProcessedRGBDImage processedFrame(const CVD::Image<CVD::Rgb<unsigned char>>& colour,
                                  const CVD::Image<unsigned short>& depth)
{
    ProcessedRGBDImage frame;
    const CVD::ImageRef size = depth.size();
    if (colour.size() != size)
        GS_RAISE_INTERNAL_ERROR("Colour and depth frames differ in size", 2610);
    auto rgbd = std::make_shared<cameraDrivers::RGBDImage>();
    rgbd->mColor = CVD::ThreadSafeImage<CVD::Rgb<unsigned char>>(size);
    rgbd->mGrey = CVD::ThreadSafeImage<unsigned short>(size);
    rgbd->mDepth = CVD::ThreadSafeImage<unsigned short>(size);
    frame.mDepth = std::make_shared<CVD::Image<unsigned short>>(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const CVD::ImageRef at(x, y);
            const CVD::Rgb<unsigned char> c = colour[at];
            rgbd->mColor[at] = c;
            // The key colour marks a pixel without colour; its grey is the
            // engine's "no intensity", as the capture's conversion makes it.
            rgbd->mGrey[at] = c == CVD::kNoColourKey ? kNoIntensityGrey
                                                     : static_cast<unsigned short>(CVD::greyOf(c.red, c.green, c.blue));
            rgbd->mDepth[at] = depth[at];
            (*frame.mDepth)[at] = depth[at];
        }
    frame.mRgbd = rgbd;
    frame.mColorUncalibrated = false;
    return frame;
}

TooN::SE3<double> cameraToWorldMetres(const TooN::SIM3<double>& worldToCamera)
{
    const TooN::SIM3<double> inverse = worldToCamera.inverse();
    return TooN::SE3<double>(inverse.get_rotation(), inverse.get_translation() / 1000.0);
}

LiveTrackingRig::LiveTrackingRig(CVD::ImageRef frameSize, const CameraIntrinsics& k, int threads,
                                 std::unique_ptr<const SensorProperties> sensor)
{
    // As the engine start-up does: large buffers stay in the heap.
    platform::keepLargeBuffersInHeap();
    GSGlobals::destroyInstance();
    GpuCapabilities& gpu = GpuCapabilities::instance();
    gpu.probed = true;
    GSGlobals& globals = GSGlobals::instance();
    globals.initialise();
    // The frames are level 1 of the engine's camera.
    const CameraIntrinsics camera(2.0f * k.fx, 2.0f * k.fy, 2.0f * k.cx + 0.5f, 2.0f * k.cy + 0.5f);
    calibration_.componentHelpers[0] =
        createCameraWithHelper(camera, CVD::ImageRef(2 * frameSize.x, 2 * frameSize.y), true);
    if (!sensor)
        sensor = std::make_unique<RealsenseD415Properties>();
    if (!globals.setSensor(sensor.release(), calibration_, 0))
        GS_RAISE_INTERNAL_ERROR("The sequence camera could not be selected", 2611);
    // As the engine start-up configures a program of `threads` workers: the
    // striped kernels split their work that many ways.
    globals.mNumWorkerThreads = threads;
    pool_ = std::make_unique<ThreadPool>(threads);
    // The capture runner's own pool of the backup tracker's steps.
    backupPool_ = std::make_unique<ThreadPool>(4);
    globals.registerThreadPool(pool_.get());
    engine_ = std::make_unique<TarnOperator>(makeSceneModelForEngine(), std::make_unique<LiveTrackingParts>());
    engine_->frameSettings.relocalizerState = 1;
}

LiveTrackingRig::~LiveTrackingRig()
{
    engine_.reset();
    backupPool_.reset();
    GSGlobals::destroyInstance();
    pool_.reset();
}

bool LiveTrackingRig::step(ProcessedRGBDImage frame)
{
    if (!started_) {
        engine_->postRequest(EngineRequest::StartNewModel);
        started_ = true;
    }
    lastStats_ = FrameAnalysisStats();
    const auto start = std::chrono::steady_clock::now();
    const bool result = engine_->processFrame(frame, nullptr, &lastStats_, nullptr);
    lastStepMilliseconds_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // As the capture runner does after the step: while the backup tracker is
    // engaged it checks this frame's pose, and the next step reads its
    // verdict (a refusal loses tracking).
    if (engine_->backupTrackerEngaged) {
        engine_->runBackupTracker(frame, backupPool_.get());
        if (!GSGlobals::instance().mSingleThreaded)
            backupPool_->waitForGroup(-1, 0);
    }
    return result;
}

} // namespace engine
