/*
 * Keeps a single engine context for the process, from start-up to shutdown.
 * initialiseEngineAndLogHost fills the slot once, and the context's constructor writes general
 * defaults into the shared globals before a per-device table overrides some of them. The engine
 * pool is made there and then, while the render pool waits for the first thread that calls
 * ensureOwnerThreadPool. GL set-up is a separate step that needs a current GL context on the
 * calling thread. shutdownEngine empties the slot first and destroys the context afterwards.
 */
#include "tracking/engine/EngineContext.h"

#include <GL/glew.h>

#include <algorithm>
#include <mutex>

#include "core/ObjectPool.h"
#include "core/ThreadPool.h"
#include "core/Tlog.h"
#include "core/globals/GSGlobals.h"
#include "core/globals/HostGlobals.h"
#include "gl/GpuCapabilities.h"
#include "platform/HeapSettings.h"
#include "platform/ThreadId.h"

namespace {

std::unique_ptr<EngineContext>& contextSlot()
{
    // Made on the first call, so code that runs during static initialisation can use the slot
    // already.
    static std::unique_ptr<EngineContext> slot;
    return slot;
}

std::uint32_t callingThreadId();

} // namespace

// Keeps the worker count within 1 to 12: a request of 0 or -3 gives 4, 7 stays 7 and 20 becomes
// 12.
int clampedWorkerCount(int requested)
{
    if (requested <= 0)
        return 4;
    return std::min(requested, 12);
}

HostDeviceSettings hostDeviceSettings(int hostDevice, int workerCount)
{
    HostDeviceSettings s;
    s.workerCount = clampedWorkerCount(workerCount);
    s.sceneSizeLimit = 180;
    // A worker value of 0 in the table keeps the caller's clamped count; a positive one replaces
    // it, whatever the caller asked for.
    auto set = [&s](int workers, bool single, int limit) {
        if (workers > 0)
            s.workerCount = workers;
        s.singleThreaded = single;
        s.sceneSizeLimit = limit;
    };
    // Device 5 with a request of 20 gives 12 workers and a limit of 320; device 15 gives 8
    // workers, single-threaded, with a limit of 220. An id without a case keeps the clamped count,
    // threading on and a limit of 180.
    switch (hostDevice) {
    case 1: set(2, false, 100); break;
    case 5: set(0, false, 320); break;
    case 6: set(0, false, 220); break;
    case 9: case 12: case 13: set(0, false, 130); break;
    case 14: set(4, false, 140); break;
    case 15: case 19: case 23: set(8, true, 220); break;
    case 16: set(8, true, 100); break;
    case 17: set(8, false, 220); break;
    case 22: case 27: case 28: case 29: set(8, true, 185); break;
    case 25: set(4, false, 230); break;
    case 30: set(8, true, 165); break;
    default: break;
    }
    return s;
}

EngineContext::EngineContext(int hostDevice, const std::string& platform, const std::string& frontEnd,
                             int workerCount)
{
    currentHostDeviceId = hostDevice;
    setGuardedText(hostPlatformName, platform);
    setGuardedText(hostFrontendVersion, frontEnd);

    // Key frames and frame scratch reuse freed heap memory instead of
    // faulting in fresh pages for every large buffer.
    platform::keepLargeBuffersInHeap();
    GSGlobals& globals = GSGlobals::instance();
    globals.initialise();
    globals.mNumWorkerThreads = clampedWorkerCount(workerCount);
    GpuCapabilities& gpu = GpuCapabilities::instance();
    gpu.maxVerticesPerBuffer = 65535;
    gpu.hasFragDepth = false;
    // Default only: the device table replaces this limit and the worker count further down.
    globals.mSceneSizeLimit = 180;
    {
        ModeRecord& modes = modeRecord();
        std::lock_guard<std::mutex> hold(modes.mutex);
        modes.overlayMode = 1;
    }
    globals.setCalibrationName("default_calibration");
    setGuardedText(usedCalibrationFile, "default_calibration");

    // The pool size is fixed at 8 and does not follow mNumWorkerThreads.
    enginePool_ = std::make_unique<ThreadPool>(8);
    globals.registerThreadPool(enginePool_.get());

    const HostDeviceSettings settings = hostDeviceSettings(hostDevice, workerCount);
    globals.mSingleThreaded = settings.singleThreaded;
    globals.mNumWorkerThreads = settings.workerCount;
    globals.mSceneSizeLimit = settings.sceneSizeLimit;
    Tlog::line() << "Device Scene Size Limit: " << globals.mSceneSizeLimit << std::endl;
    if (settings.singleThreaded) {
        // The switch is static, so it is not tied to the engine pool alone and is set before any
        // render pool exists.
        ThreadPool::setRunEverythingOnCaller(true);
        Tlog::line() << "Engine work runs single-threaded on this device." << std::endl;
    }
}

EngineContext::~EngineContext()
{
    // Moving the pool out first makes enginePool() return null while the pool is being destroyed.
    // The engine pool goes before the globals; the render pool, whose raw pointer was registered
    // with them, is still alive when they are destroyed.
    std::unique_ptr<ThreadPool> engine = std::move(enginePool_);
    engine.reset();
    GSGlobals::destroyInstance();
    renderPool_.reset();
}

// The first calling thread becomes the owner for the life of the context. Later calls make no
// second pool: they give true to the owner and false to every other thread.
bool EngineContext::ensureRenderPool()
{
    const std::uint32_t self = callingThreadId();
    if (renderPool_)
        return self == renderPoolOwner_;
    renderPool_ = std::make_unique<ThreadPool>(8);
    GSGlobals::instance().registerThreadPool(renderPool_.get());
    renderPoolOwner_ = self;
    return true;
}

namespace {

// The id the pools record for their owner.
std::uint32_t callingThreadId()
{
    return platform::currentThreadId();
}

} // namespace

void initialiseEngineAndLogHost(int hostDevice, const std::string& platform, const std::string& frontEnd,
                                int workerCount)
{
    Tlog::line() << "Engine initialisation for host: dev=" << hostDevice << ", pi=" << platform
                 << ", fnv=" << frontEnd << ", tc=" << workerCount << std::endl;
    GSGlobals::instance();
    // A repeated call is logged but changes nothing: the first call's host records and device
    // settings stay in force.
    if (contextSlot())
        return;
    contextSlot() = std::make_unique<EngineContext>(hostDevice, platform, frontEnd, workerCount);
}

bool isEngineInitialised()
{
    return contextSlot() != nullptr;
}

EngineContext* engineContext()
{
    return contextSlot().get();
}

bool setupAfterWeHaveGoodGlContext()
{
    Tlog::line() << "Setup GL." << std::endl;
    // Must be set before glewInit, which otherwise may leave entry points unloaded on core
    // contexts that do not list their extensions the old way.
    glewExperimental = GL_TRUE;
    const GLenum status = glewInit();
    if (status != GLEW_OK) {
        // The engine thread must not end the process: the bridge reports a
        // false set-up to the user instead.
        Tlog::line().markError() << "setupAfterWeHaveGoodGlContext: Error: "
                                 << reinterpret_cast<const char*>(glewGetErrorString(status)) << std::endl;
        return false;
    }
    glGetError();  // GLEW may leave an error behind on core contexts
    Tlog::line() << "setupAfterWeHaveGoodGlContext: Status: Using GLEW "
                 << reinterpret_cast<const char*>(glewGetString(GLEW_VERSION)) << std::endl;
    GpuCapabilities& gpu = GpuCapabilities::instance();
    gpu.probe();
    // GL's default alignment of 4 pads rows: an 8-bit image 641 pixels wide would take 644 bytes a
    // row. With 1, rows are read and written without padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The frame step's GL work reuses its driver memory from frame to frame
    // instead of faulting it in anew (a software rasteriser spends most of
    // the fusion passes' time there otherwise).
    if (!platform::keepLargeBuffersInHeap())
        Tlog::line().markError() << "setupAfterWeHaveGoodGlContext: heap limits for frame reuse not taken" << std::endl;
    // GLEW starting up is not enough: a 2.1 context gets this far and still gives false, because
    // the major version must be at least 3.
    return gpu.majorVersion > 2;
}

bool setupEngineGl()
{
    return setupAfterWeHaveGoodGlContext();
}

bool ensureOwnerThreadPool()
{
    EngineContext* context = engineContext();
    return context != nullptr && context->ensureRenderPool();
}

void shutdownEngine()
{
    // The slot is empty before teardown begins, so isEngineInitialised() is already false while
    // the pools go down. A second shutdown finds nothing and returns without logging.
    std::unique_ptr<EngineContext> context = std::move(contextSlot());
    if (!context)
        return;
    context.reset();
    Tlog::line() << "Engine context shut down." << std::endl;
}
