#pragma once

#include <OniCAPI.h>

namespace cameraDrivers {

// The OpenNI2 functions the driver uses, as one table: the system library
// behind systemOniApi(), a scripted device in tests. Each entry has the
// meaning and status codes of the oni* function of the same name
// (0 OK, 1 error, 102 time-out).
class OniApi {
public:
    virtual ~OniApi() = default;

    virtual OniStatus initialize(int apiVersion) = 0;
    virtual void shutdown() = 0;
    virtual const char* getExtendedError() = 0;
    virtual OniStatus deviceOpen(const char* uri, OniDeviceHandle* device) = 0;
    virtual OniStatus deviceClose(OniDeviceHandle device) = 0;
    virtual OniStatus deviceGetInfo(OniDeviceHandle device, OniDeviceInfo* info) = 0;
    virtual OniStatus deviceGetProperty(OniDeviceHandle device, int propertyId, void* data, int* dataSize) = 0;
    virtual OniStatus deviceSetProperty(OniDeviceHandle device, int propertyId, const void* data, int dataSize) = 0;
    virtual OniStatus deviceEnableDepthColorSync(OniDeviceHandle device) = 0;
    virtual OniStatus deviceCreateStream(OniDeviceHandle device, OniSensorType sensorType,
                                         OniStreamHandle* stream) = 0;
    virtual void streamDestroy(OniStreamHandle stream) = 0;
    virtual OniStatus streamSetProperty(OniStreamHandle stream, int propertyId, const void* data, int dataSize) = 0;
    virtual OniStatus streamStart(OniStreamHandle stream) = 0;
    virtual void streamStop(OniStreamHandle stream) = 0;
    virtual OniStatus streamReadFrame(OniStreamHandle stream, OniFrame** frame) = 0;
    virtual void frameRelease(OniFrame* frame) = 0;
    virtual OniStatus waitForAnyStream(OniStreamHandle* streams, int count, int* readyIndex, int timeoutMs) = 0;
};

// The table over the system's libOpenNI2.
OniApi& systemOniApi();

} // namespace cameraDrivers
