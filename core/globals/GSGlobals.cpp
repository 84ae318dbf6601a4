#include "core/globals/GSGlobals.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/InternalError.h"
#include "core/PerThreadStackBufferAllocator.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "gl/GLObjectRegistry.h"
#include "gl/GlObjectCalls.h"
#include "gl/GpuCapabilities.h"
#include "platform/ThreadId.h"
#include "sensors/CameraHelper.h"
#include "sensors/LinearCamera.h"
#include "sensors/PrimesenseProperties.h"
#include "sensors/calibration/HVCalibration.h"

std::shared_ptr<const SensorProperties> currentSensorProperties;
std::int32_t currentHostDeviceId = 1001;

namespace {

constexpr int kComponentCount = 8;
constexpr int kLinearModel = 0;
constexpr int kShortRangeVendorId = 0x1D27;
constexpr float kShortRangeDepthLimit = 2500.0f;
constexpr std::size_t kFirstStackOfSlotZero = 0x800000;  // 8 MiB
constexpr std::size_t kFirstStackOfOtherSlots = 0x200000; // 2 MiB

// The instance is made on first use, by whichever thread comes first: the
// creation is serialised, and the pointer published once it is complete.
// While it is destroyed, what its destructor reaches reads the same one.
std::mutex instanceCreation;
std::unique_ptr<GSGlobals> heldInstance;
std::atomic<GSGlobals*> publishedInstance{nullptr};

bool validComponent(int componentIndex)
{
    return static_cast<unsigned>(componentIndex) < static_cast<unsigned>(kComponentCount);
}

[[noreturn]] void raiseNoSensorState(int reportLine)
{
    GS_RAISE_INTERNAL_ERROR("No sensor has been selected, or its cameras are missing", reportLine);
}

} // namespace

// ---------------------------------------------------------------------------
// Lifetime

GSGlobals& GSGlobals::instance()
{
    if (GSGlobals* published = publishedInstance.load(std::memory_order_acquire))
        return *published;
    std::lock_guard<std::mutex> hold(instanceCreation);
    if (!heldInstance) {
        heldInstance.reset(new GSGlobals());
        publishedInstance.store(heldInstance.get(), std::memory_order_release);
    }
    return *heldInstance;
}

void GSGlobals::destroyInstance()
{
    std::unique_ptr<GSGlobals> going;
    {
        std::lock_guard<std::mutex> hold(instanceCreation);
        going = std::move(heldInstance);
    }
    // Still published while its destructor runs (it may reach instance()).
    going.reset();
    publishedInstance.store(nullptr, std::memory_order_release);
}

GSGlobals::GSGlobals()
{
    Tlog::line() << "Constructing GSGlobals." << std::endl;
}

std::string GSGlobals::calibrationName() const
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    return mCalibrationName;
}

void GSGlobals::setCalibrationName(const std::string& name)
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    mCalibrationName = name;
}

std::string GSGlobals::sensorIdentification() const
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    return mSensorIdentification;
}

void GSGlobals::setSensorIdentification(const std::string& identification)
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    mSensorIdentification = identification;
}

std::int32_t GSGlobals::engineSensorType() const
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    return mEngineSensorType;
}

void GSGlobals::setEngineSensorType(std::int32_t type)
{
    std::lock_guard<std::mutex> hold(mTextMutex);
    mEngineSensorType = type;
}

GSGlobals::~GSGlobals()
{
    // Destroyed at process exit, when no GL context is current and the GL
    // object registries (statics of the GL library) may be gone already:
    // names still queued die with their contexts, so they are dropped here
    // rather than handed on.
    mShaderProgramsToDelete.clear();
    shutdown();
}

void GSGlobals::initialise()
{
    if (mInitialised)
        return;
    {
        std::lock_guard<std::mutex> hold(mSelectionMutex);
        currentSensorProperties.reset();
    }
    mInitialised = true;
}

void GSGlobals::shutdown()
{
    {
        std::lock_guard<std::mutex> hold(mMutex);
        mThreadBufferAllocators.clear();
    }
    {
        std::lock_guard<std::mutex> hold(mSelectionMutex);
        currentSensorProperties.reset();
        mSelection = CameraSelection{};
    }
    {
        std::lock_guard<std::mutex> hold(mPreparedMutex);
        mPreparedLinearParts.clear();
    }
    handShaderProgramsToRegistry();
}

// ---------------------------------------------------------------------------
// Sensor and camera

bool GSGlobals::setSensor(const SensorProperties* properties, HVCalibration& calibration, int componentIndex)
{
    std::shared_ptr<const SensorProperties> newProperties(properties);
    if (!mInitialised)
        GS_RAISE_INTERNAL_ERROR("The engine global state is used before its initialisation", 394);
    if (!validComponent(componentIndex))
        GS_RAISE_INTERNAL_ERROR("Calibration component index out of range", 399);
    // Everything is built before anything is replaced: a failure leaves the
    // previous sensor in place, whole.
    CameraSelection selection = buildCameraSelection(calibration, componentIndex, newProperties);
    commitSelection(std::move(selection), std::move(newProperties));
    updateAvailableFeatures();
    return true;
}

bool GSGlobals::selectSensorCamera(HVCalibration& calibration, int componentIndex)
{
    std::shared_ptr<const SensorProperties> properties;
    {
        std::lock_guard<std::mutex> hold(mSelectionMutex);
        properties = currentSensorProperties;
    }
    CameraSelection selection = buildCameraSelection(calibration, componentIndex, properties);
    commitSelection(std::move(selection), std::move(properties));
    return true;
}

GSGlobals::CameraSelection GSGlobals::buildCameraSelection(HVCalibration& calibration, int componentIndex,
                                                           std::shared_ptr<const SensorProperties>& properties) const
{
    if (!validComponent(componentIndex))
        GS_RAISE_INTERNAL_ERROR("Calibration component index out of range", 439);
    std::shared_ptr<BasicCameraHelper> helper = calibration.componentCameraHelper(componentIndex);
    if (!helper || !helper->camera)
        GS_RAISE_INTERNAL_ERROR("The calibration has no camera for the selected component", 444);

    const bool linearModel = helper->camera->modelType() == kLinearModel;
    if (linearModel && (!std::dynamic_pointer_cast<LinearCameraHelper>(helper) ||
                        !std::dynamic_pointer_cast<LinearCamera>(helper->camera)))
        GS_RAISE_INTERNAL_ERROR("A linear camera needs a linear camera helper", 453);
    const LinearParts linear = linearPartsFor(helper);
    CameraSelection selection{helper->camera, linear.camera, 
                              linearModel ? std::shared_ptr<BasicCameraHelper>(linear.helper) : helper, linear.helper};

    // A close-range unit is recognised by its calibration: its
    // old-style depth corrections stop short of the long-range distances.
    if (properties && properties->vendorId() == kShortRangeVendorId && !calibration.oldStyleCorrections.empty() &&
        calibration.maxReferenceDepth() < kShortRangeDepthLimit)
        properties = std::make_shared<CarmineShortRangeProperties>();
    return selection;
}

GSGlobals::LinearParts GSGlobals::linearPartsFor(const std::shared_ptr<BasicCameraHelper>& source) const
{
    std::lock_guard<std::mutex> hold(mPreparedMutex);
    std::erase_if(mPreparedLinearParts, [](const PreparedLinearParts& entry) { return entry.source.expired(); });
    for (const PreparedLinearParts& entry : mPreparedLinearParts)
        if (entry.source.lock() == source && entry.sourceCamera == source->camera)
            return entry.parts;

    LinearParts parts;
    if (source->camera->modelType() == kLinearModel) {
        // The calibration's helper stays as it is; the selection gets a helper
        // of its own with every level map from level 0 built before anyone
        // can see it.
        parts.camera = std::dynamic_pointer_cast<LinearCamera>(source->camera);
        parts.helper = std::make_shared<LinearCameraHelper>(source->camera);
        parts.helper->setFirstCachedLevel(0);
    } else {
        // Code that needs a distortion-free camera gets a linear one fitted to
        // the sensor's camera.
        parts.camera = std::make_shared<LinearCamera>(CVD::ImageRef(640, 480),
                                                      std::vector<float>{500.0f, 500.0f, 250.0f, 250.0f});
        source->camera->makeLinearApproximation(*parts.camera);
        parts.helper = std::make_shared<LinearCameraHelper>(parts.camera);
    }
    mPreparedLinearParts.push_back({source, source->camera, parts});
    return parts;
}

void GSGlobals::commitSelection(CameraSelection selection, std::shared_ptr<const SensorProperties> properties)
{
    std::lock_guard<std::mutex> hold(mSelectionMutex);
    currentSensorProperties = std::move(properties);
    mSelection = std::move(selection);
}

GSGlobals::CameraSelection GSGlobals::checkedSelection(int reportLine) const
{
    std::lock_guard<std::mutex> hold(mSelectionMutex);
    if (!currentSensorProperties)
        raiseNoSensorState(reportLine);
    return mSelection;
}

std::shared_ptr<const SensorProperties> GSGlobals::checkedProperties(int reportLine) const
{
    std::lock_guard<std::mutex> hold(mSelectionMutex);
    if (!currentSensorProperties)
        raiseNoSensorState(reportLine);
    return currentSensorProperties;
}

namespace {
template <typename Pointer>
Pointer present(Pointer pointer, int reportLine)
{
    if (!pointer)
        raiseNoSensorState(reportLine);
    return pointer;
}
} // namespace

BasicCamera& GSGlobals::camera() const { return *present(checkedSelection(525).camera, 525); }
std::shared_ptr<BasicCamera> GSGlobals::cameraPtr() const { return present(checkedSelection(534).camera, 534); }
LinearCamera& GSGlobals::linearCamera() const { return *present(checkedSelection(543).linearCamera, 543); }
std::shared_ptr<LinearCamera> GSGlobals::linearCameraPtr() const
{
    return present(checkedSelection(552).linearCamera, 552);
}
BasicCameraHelper& GSGlobals::cameraHelper() const { return *present(checkedSelection(561).cameraHelper, 561); }
std::shared_ptr<BasicCameraHelper> GSGlobals::cameraHelperPtr() const
{
    return present(checkedSelection(570).cameraHelper, 570);
}
LinearCameraHelper& GSGlobals::linearCameraHelper() const
{
    return *present(checkedSelection(579).linearCameraHelper, 579);
}
std::shared_ptr<LinearCameraHelper> GSGlobals::linearCameraHelperPtr() const
{
    return present(checkedSelection(588).linearCameraHelper, 588);
}
const SensorProperties& GSGlobals::sensorProperties() const { return *checkedProperties(597); }
std::shared_ptr<const SensorProperties> GSGlobals::sensorPropertiesPtr() const { return checkedProperties(606); }

bool GSGlobals::hasSensorProperties() const
{
    std::lock_guard<std::mutex> hold(mSelectionMutex);
    return static_cast<bool>(currentSensorProperties);
}

std::shared_ptr<BasicCamera> GSGlobals::EngineCameras::cameraPtr() const { return globals_.cameraPtr(); }
std::shared_ptr<BasicCamera> GSGlobals::EngineCameras::linearCameraPtr() const
{
    return globals_.linearCameraPtr();
}
std::shared_ptr<BasicCameraHelper> GSGlobals::EngineCameras::cameraHelperPtr() const
{
    return globals_.cameraHelperPtr();
}
std::shared_ptr<BasicCameraHelper> GSGlobals::EngineCameras::linearCameraHelperPtr() const
{
    return globals_.linearCameraHelperPtr();
}

// ---------------------------------------------------------------------------
// Features

void GSGlobals::setRequestedFeatures(const bool requested[kFeatureCount])
{
    std::copy(requested, requested + kFeatureCount, mRequestedFeatures.begin());
}

bool GSGlobals::isFeature1Requested() const
{
    return mRequestedFeatures[1];
}

GSGlobals::FeatureSwitches GSGlobals::enabledFeatures() const
{
    FeatureSwitches enabled{};
    for (int i = 0; i < kFeatureCount; ++i)
        enabled[i] = mRequestedFeatures[i] && mAvailableFeatures[i];
    return enabled;
}

void GSGlobals::updateAvailableFeatures()
{
    std::shared_ptr<const SensorProperties> properties;
    bool hasLinearCamera = false;
    {
        std::lock_guard<std::mutex> hold(mSelectionMutex);
        properties = currentSensorProperties;
        hasLinearCamera = static_cast<bool>(mSelection.linearCamera);
    }
    const GpuCapabilities& gpu = GpuCapabilities::instance();
    if (!properties || !hasLinearCamera || !gpu.probed)
        GS_RAISE_INTERNAL_ERROR("Features need a sensor, its linear camera and probed GPU capabilities", 701);
    mAvailableFeatures[0] = true;
    mAvailableFeatures[1] = true;
    mAvailableFeatures[2] = true;
    mAvailableFeatures[3] = properties->options().allowFloatTargets != 0 && gpu.hasDepthTextures;
}

SensorOptions GSGlobals::sensorOptions() const
{
    SensorOptions options = checkedProperties(597)->options();
    options.allowFloatTargets = enabledFeatures()[3] ? 1 : 0;
    return options;
}

// ---------------------------------------------------------------------------
// Threads and scratch memory

void GSGlobals::registerThreadPool(ThreadPool* pool)
{
    std::lock_guard<std::mutex> hold(mMutex);
    for (ThreadPool* registered : mThreadPools) {
        if (registered == pool)
            return;
        if (registered->ownerThread() == pool->ownerThread())
            GS_RAISE_INTERNAL_ERROR("A thread may register only one thread pool", 315);
    }
    mThreadPools.push_back(pool);
}

ThreadPool* GSGlobals::threadPool()
{
    const std::uint32_t caller = platform::currentThreadId();
    std::lock_guard<std::mutex> hold(mMutex);
    for (ThreadPool* pool : mThreadPools)
        if (pool->ownerThread() == caller)
            return pool;
    GS_RAISE_INTERNAL_ERROR("No thread pool is registered for the calling thread", 303);
}

void GSGlobals::stopIdlePoolThreads()
{
    const std::uint32_t caller = platform::currentThreadId();
    std::lock_guard<std::mutex> hold(mMutex);
    for (ThreadPool* pool : mThreadPools)
        if (pool->ownerThread() == caller)
            pool->stopIdleThreads();
}

BufferAllocator* GSGlobals::threadBufferAllocator(int slot)
{
    const std::uint32_t caller = platform::currentThreadId();
    const auto slotByte = static_cast<std::uint8_t>(slot & 0xFF);
    std::lock_guard<std::mutex> hold(mMutex);
    for (const ThreadAllocatorEntry& entry : mThreadBufferAllocators)
        if (entry.threadId == caller && entry.slot == slotByte)
            return entry.allocator.get();
    auto allocator = std::make_unique<PerThreadStackBufferAllocator>();
    allocator->reserve(slotByte == 0 ? kFirstStackOfSlotZero : kFirstStackOfOtherSlots);
    mThreadBufferAllocators.push_back({std::move(allocator), caller, slotByte});
    return mThreadBufferAllocators.back().allocator.get();
}

void GSGlobals::releaseThreadBufferAllocators()
{
    const std::uint32_t caller = platform::currentThreadId();
    std::lock_guard<std::mutex> hold(mMutex);
    std::erase_if(mThreadBufferAllocators, [caller](const ThreadAllocatorEntry& entry) { return entry.threadId == caller; });
}

int GSGlobals::fusionThreadCount() const
{
    return mSingleThreaded ? 1 : std::min(mNumWorkerThreads, 2);
}

// ---------------------------------------------------------------------------
// Gravity and GL

void GSGlobals::setGravity(float x, float y, float z)
{
    std::lock_guard<std::mutex> hold(mMutex);
    mGravity[0] = x;
    mGravity[1] = y;
    mGravity[2] = z;
}

void GSGlobals::gravity(float& x, float& y, float& z) const
{
    std::lock_guard<std::mutex> hold(mMutex);
    x = mGravity[0];
    y = mGravity[1];
    z = mGravity[2];
}

void GSGlobals::queueShaderProgramDeletion(unsigned shaderA, unsigned shaderB, unsigned program)
{
    // Programs die on whichever thread drops them (the render thread among
    // them); the engine thread hands them on.
    std::lock_guard<std::mutex> hold(mMutex);
    mShaderProgramsToDelete.push_back({shaderA, shaderB, program});
}

std::size_t GSGlobals::queuedShaderProgramCount() const
{
    std::lock_guard<std::mutex> hold(mMutex);
    return mShaderProgramsToDelete.size();
}

void GSGlobals::flushGlDeletionsB()
{
    handShaderProgramsToRegistry();
}

void GSGlobals::handShaderProgramsToRegistry()
{
    std::vector<ShaderProgram> queued;
    {
        std::lock_guard<std::mutex> hold(mMutex);
        queued.swap(mShaderProgramsToDelete);
    }
    for (const ShaderProgram& entry : queued) {
        glObjectCalls().detachShader(entry.program, entry.shaderA);
        GLObjectRegistry::deleteShader(entry.shaderA);
        glObjectCalls().detachShader(entry.program, entry.shaderB);
        GLObjectRegistry::deleteShader(entry.shaderB);
        GLObjectRegistry::deleteProgram(entry.program);
    }
}
