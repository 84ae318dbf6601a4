#pragma once

// The process-wide engine context: host records, the engine-wide settings
// that depend on the host device (worker count, single-thread mode, scene
// size limit), the thread pools of the engine thread and the render thread,
// and the one-time OpenGL set-up.

#include <cstdint>
#include <memory>
#include <string>

class ThreadPool;

// The settings the host device table gives for a device id and a worker-count
// argument.
struct HostDeviceSettings {
    int workerCount = 4;
    bool singleThreaded = false;
    int sceneSizeLimit = 180;
};
// The worker-count argument clamped: 4 for 0 or less, at most 12.
int clampedWorkerCount(int requested);
HostDeviceSettings hostDeviceSettings(int hostDevice, int workerCount);

class EngineContext {
public:
    EngineContext(int hostDevice, const std::string& platform, const std::string& frontEnd, int workerCount);
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

    // False without a context; else makes sure the calling thread has the
    // render pool and tells whether it owns it.
    bool ensureRenderPool();

    ThreadPool* enginePool() const { return enginePool_.get(); }
    ThreadPool* renderPool() const { return renderPool_.get(); }

private:
    std::unique_ptr<ThreadPool> enginePool_;
    std::unique_ptr<ThreadPool> renderPool_;
    std::uint32_t renderPoolOwner_ = 0;
};

void initialiseEngineAndLogHost(int hostDevice, const std::string& platform, const std::string& frontEnd,
                                int workerCount);
bool isEngineInitialised();
EngineContext* engineContext();
// Initialises the GL entry points on the calling thread's current context.
// Never ends the process: a failure is logged and gives false, for the
// engine bridge to report.
bool setupAfterWeHaveGoodGlContext();
bool setupEngineGl();
bool ensureOwnerThreadPool();
void shutdownEngine();
