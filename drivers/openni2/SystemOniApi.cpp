#include "drivers/openni2/OniApi.h"

namespace cameraDrivers {

namespace {

class SystemOniApi final : public OniApi {
public:
    OniStatus initialize(int apiVersion) override { return oniInitialize(apiVersion); }
    void shutdown() override { oniShutdown(); }
    const char* getExtendedError() override { return oniGetExtendedError(); }
    OniStatus deviceOpen(const char* uri, OniDeviceHandle* device) override { return oniDeviceOpen(uri, device); }
    OniStatus deviceClose(OniDeviceHandle device) override { return oniDeviceClose(device); }
    OniStatus deviceGetInfo(OniDeviceHandle device, OniDeviceInfo* info) override
    {
        return oniDeviceGetInfo(device, info);
    }
    OniStatus deviceGetProperty(OniDeviceHandle device, int propertyId, void* data, int* dataSize) override
    {
        return oniDeviceGetProperty(device, propertyId, data, dataSize);
    }
    OniStatus deviceSetProperty(OniDeviceHandle device, int propertyId, const void* data, int dataSize) override
    {
        return oniDeviceSetProperty(device, propertyId, data, dataSize);
    }
    OniStatus deviceEnableDepthColorSync(OniDeviceHandle device) override
    {
        return oniDeviceEnableDepthColorSync(device);
    }
    OniStatus deviceCreateStream(OniDeviceHandle device, OniSensorType sensorType, OniStreamHandle* stream) override
    {
        return oniDeviceCreateStream(device, sensorType, stream);
    }
    void streamDestroy(OniStreamHandle stream) override { oniStreamDestroy(stream); }
    OniStatus streamSetProperty(OniStreamHandle stream, int propertyId, const void* data, int dataSize) override
    {
        return oniStreamSetProperty(stream, propertyId, data, dataSize);
    }
    OniStatus streamStart(OniStreamHandle stream) override { return oniStreamStart(stream); }
    void streamStop(OniStreamHandle stream) override { oniStreamStop(stream); }
    OniStatus streamReadFrame(OniStreamHandle stream, OniFrame** frame) override
    {
        return oniStreamReadFrame(stream, frame);
    }
    void frameRelease(OniFrame* frame) override { oniFrameRelease(frame); }
    OniStatus waitForAnyStream(OniStreamHandle* streams, int count, int* readyIndex, int timeoutMs) override
    {
        return oniWaitForAnyStream(streams, count, readyIndex, timeoutMs);
    }
};

} // namespace

OniApi& systemOniApi()
{
    static SystemOniApi api;
    return api;
}

} // namespace cameraDrivers
