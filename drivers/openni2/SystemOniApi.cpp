/*
 * Forwards OpenNI2 calls through a table of function pointers that is filled from the shared
 * library at run time. The first call to initialize, shutdown, getExtendedError or deviceOpen
 * triggers the loading, and its outcome, good or bad, is kept for the life of the object. The
 * remaining calls go straight through the table, so they must follow a successful deviceOpen. The
 * table is published only when complete, and a failed load leaves a text that getExtendedError
 * returns.
 */
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "drivers/openni2/OniApi.h"

namespace cameraDrivers {

namespace {

// libOpenNI2 loaded on first use, so that programs which never reach a
// camera do not load it (and its device plug-ins) at start.
class SystemOniApi final : public OniApi {
public:
    OniStatus initialize(int apiVersion) override
    {
        // A library that fails to load looks like an ordinary OpenNI2 error to the caller, who can
        // then ask getExtendedError for the reason.
        if (!load())
            return ONI_STATUS_ERROR;
        return fn_.initialize(apiVersion);
    }
    void shutdown() override
    {
        if (load())
            fn_.shutdown();
    }
    const char* getExtendedError() override
    {
        // The pointer stays valid as long as this object, because loadError_ is not written again
        // once the single load attempt has ended.
        if (!load())
            return loadError_.c_str();
        return fn_.getExtendedError();
    }
    OniStatus deviceOpen(const char* uri, OniDeviceHandle* device) override
    {
        return load() ? fn_.deviceOpen(uri, device) : ONI_STATUS_ERROR;
    }
    // There is no load check here or in the calls below: before a successful load the pointer is
    // null and calling through it would crash.
    OniStatus deviceClose(OniDeviceHandle device) override { return fn_.deviceClose(device); }
    OniStatus deviceGetInfo(OniDeviceHandle device, OniDeviceInfo* info) override
    {
        return fn_.deviceGetInfo(device, info);
    }
    OniStatus deviceGetProperty(OniDeviceHandle device, int propertyId, void* data, int* dataSize) override
    {
        return fn_.deviceGetProperty(device, propertyId, data, dataSize);
    }
    OniStatus deviceSetProperty(OniDeviceHandle device, int propertyId, const void* data, int dataSize) override
    {
        return fn_.deviceSetProperty(device, propertyId, data, dataSize);
    }
    OniStatus deviceEnableDepthColorSync(OniDeviceHandle device) override
    {
        return fn_.deviceEnableDepthColorSync(device);
    }
    OniStatus deviceCreateStream(OniDeviceHandle device, OniSensorType sensorType, OniStreamHandle* stream) override
    {
        return fn_.deviceCreateStream(device, sensorType, stream);
    }
    void streamDestroy(OniStreamHandle stream) override { fn_.streamDestroy(stream); }
    OniStatus streamSetProperty(OniStreamHandle stream, int propertyId, const void* data, int dataSize) override
    {
        return fn_.streamSetProperty(stream, propertyId, data, dataSize);
    }
    OniStatus streamStart(OniStreamHandle stream) override { return fn_.streamStart(stream); }
    void streamStop(OniStreamHandle stream) override { fn_.streamStop(stream); }
    OniStatus streamReadFrame(OniStreamHandle stream, OniFrame** frame) override
    {
        return fn_.streamReadFrame(stream, frame);
    }
    void frameRelease(OniFrame* frame) override { fn_.frameRelease(frame); }
    OniStatus waitForAnyStream(OniStreamHandle* streams, int count, int* readyIndex, int timeoutMs) override
    {
        return fn_.waitForAnyStream(streams, count, readyIndex, timeoutMs);
    }

private:
    // Every other entry is reached only through a device or stream that an
    // earlier, loaded, call handed out.
    struct Functions {
        // decltype does not evaluate its operand, so these fields take their signatures from the
        // declared functions without making the program link against the library.
        decltype(&oniInitialize) initialize = nullptr;
        decltype(&oniShutdown) shutdown = nullptr;
        decltype(&oniGetExtendedError) getExtendedError = nullptr;
        decltype(&oniDeviceOpen) deviceOpen = nullptr;
        decltype(&oniDeviceClose) deviceClose = nullptr;
        decltype(&oniDeviceGetInfo) deviceGetInfo = nullptr;
        decltype(&oniDeviceGetProperty) deviceGetProperty = nullptr;
        decltype(&oniDeviceSetProperty) deviceSetProperty = nullptr;
        decltype(&oniDeviceEnableDepthColorSync) deviceEnableDepthColorSync = nullptr;
        decltype(&oniDeviceCreateStream) deviceCreateStream = nullptr;
        decltype(&oniStreamDestroy) streamDestroy = nullptr;
        decltype(&oniStreamSetProperty) streamSetProperty = nullptr;
        decltype(&oniStreamStart) streamStart = nullptr;
        decltype(&oniStreamStop) streamStop = nullptr;
        decltype(&oniStreamReadFrame) streamReadFrame = nullptr;
        decltype(&oniFrameRelease) frameRelease = nullptr;
        decltype(&oniWaitForAnyStream) waitForAnyStream = nullptr;
    };

    // Concurrent first callers wait until one of them has finished bind. A false result also
    // counts as done, so a failed load is not tried again, even when initialize is called again
    // later.
    bool load()
    {
        std::call_once(once_, [this] { loaded_ = bind(); });
        return loaded_;
    }

    // The cast is unchecked: the name passed must belong to the function whose type the target
    // field has, or calls through it have undefined behaviour.
    template <typename F>
    bool resolve(void* library, F& target, const char* name)
    {
        target = reinterpret_cast<F>(dlsym(library, name));
        if (target == nullptr)
            loadError_ = std::string("libOpenNI2 lacks ") + name;
        return target != nullptr;
    }

    bool bind()
    {
        // RTLD_NOW makes unresolved functions fail here instead of at a later call, and RTLD_LOCAL
        // keeps the library's symbols out of the lookup for libraries loaded afterwards.
        void* library = dlopen("libOpenNI2.so.0", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            // Read once into a variable because dlerror clears the error as it returns it; a
            // second call could give null.
            const char* error = dlerror();
            loadError_ = std::string("libOpenNI2 could not be loaded: ") + (error ? error : "unknown error");
            return false;
        }
        // Filled locally so that a partly resolved set never reaches fn_.
        Functions f;
        // The chain stops at the first missing symbol, so loadError_ names that one: without
        // oniStreamStart it reads "libOpenNI2 lacks oniStreamStart", and oniStreamStop is not
        // looked up.
        const bool complete = resolve(library, f.initialize, "oniInitialize") &&
                              resolve(library, f.shutdown, "oniShutdown") &&
                              resolve(library, f.getExtendedError, "oniGetExtendedError") &&
                              resolve(library, f.deviceOpen, "oniDeviceOpen") &&
                              resolve(library, f.deviceClose, "oniDeviceClose") &&
                              resolve(library, f.deviceGetInfo, "oniDeviceGetInfo") &&
                              resolve(library, f.deviceGetProperty, "oniDeviceGetProperty") &&
                              resolve(library, f.deviceSetProperty, "oniDeviceSetProperty") &&
                              resolve(library, f.deviceEnableDepthColorSync, "oniDeviceEnableDepthColorSync") &&
                              resolve(library, f.deviceCreateStream, "oniDeviceCreateStream") &&
                              resolve(library, f.streamDestroy, "oniStreamDestroy") &&
                              resolve(library, f.streamSetProperty, "oniStreamSetProperty") &&
                              resolve(library, f.streamStart, "oniStreamStart") &&
                              resolve(library, f.streamStop, "oniStreamStop") &&
                              resolve(library, f.streamReadFrame, "oniStreamReadFrame") &&
                              resolve(library, f.frameRelease, "oniFrameRelease") &&
                              resolve(library, f.waitForAnyStream, "oniWaitForAnyStream");
        if (!complete)
            return false; // the library stays loaded: the process may hold others of its objects
        // Nothing here calls dlclose, so the copied pointers stay usable after the local handle is
        // gone.
        fn_ = f;
        return true;
    }

    std::once_flag once_;
    bool loaded_ = false;
    std::string loadError_;
    Functions fn_;
};

} // namespace

OniApi& systemOniApi()
{
    // Built once, on the first call, even with several threads; building it does not yet load the
    // library.
    static SystemOniApi api;
    return api;
}

} // namespace cameraDrivers
