/*
 * Answers the OpenNI2 calls behind OniApi from queues and plain fields, and counts what the caller
 * opens, starts, reads and gives back. A test sets the fields and queues, lets the driver run,
 * then compares the counts. Waits and reads take their scripted entries from the front, and an
 * empty queue falls back to success or to automatic times. The overrides that touch shared state
 * hold one mutex, but the public fields are unguarded, so a test should read or set them only
 * while no other thread is calling in.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "drivers/openni2/OniApi.h"

// A scripted OpenNI2: one default device (or none), streams whose waits and
// frame times come from queues, and a ledger of what the driver did.
class ScriptedOni : public cameraDrivers::OniApi {
public:
    // One recorded call of waitForAnyStream. For a wait on a single stream, firstType tells which
    // stream it was.
    struct Wait {
        int count;
        int timeoutMs;
        OniSensorType firstType;
    };

    // Set up by a test before use.
    OniStatus initialiseStatus = ONI_STATUS_OK;
    bool devicePresent = true;
    std::uint16_t productId = 0x0601;
    std::string serial = "1403120048";
    std::string deviceName = "PS1080";
    OniStatus inputFormatStatus = ONI_STATUS_OK;
    OniStatus depthStartStatus = ONI_STATUS_OK;
    // Keyed by property id. An id without an entry succeeds, so a test lists only the settings to
    // be refused.
    std::map<int, OniStatus> deviceSetStatus;

    // Each wait call uses up one status. A frame pair normally takes two waits, so {OK, OK}
    // scripts one whole pair.
    void scriptWaits(std::initializer_list<OniStatus> statuses)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waitStatuses_.insert(waitStatuses_.end(), statuses);
    }
    // Used only by waits on two streams; a wait on one stream reports index 0 and leaves this
    // queue alone.
    void scriptReady(int index)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        readyIndexes_.push_back(index);
    }
    // Each read of that type uses up one time. Scripted times do not move the automatic clock:
    // after two automatic reads (33333, 66666) and one scripted 1000000, the next automatic time
    // is 99999.
    void scriptTimes(OniSensorType type, std::initializer_list<std::uint64_t> times)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& queue = times_[type];
        queue.insert(queue.end(), times);
    }

    // The ledger.
    int initialiseCalls = 0;
    int shutdownCalls = 0;
    int openDevices = 0; // negative: a device closed twice
    int streamsAlive = 0; // negative: a stream destroyed twice
    int framesOut = 0;
    std::map<OniSensorType, int> starts, stops, reads;
    // In call order, with repeats, and including settings that were refused.
    std::vector<std::pair<OniSensorType, int>> streamProperties;
    std::map<int, int> deviceProperties;
    std::map<OniSensorType, OniVideoMode> videoModes;
    std::vector<Wait> waits;

    // The call is counted even when the version is refused.
    OniStatus initialize(int apiVersion) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++initialiseCalls;
        return apiVersion == 2002 ? initialiseStatus : ONI_STATUS_ERROR;
    }
    void shutdown() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++shutdownCalls;
        // Shutting down releases every open device and stream.
        openDevices = 0;
        // framesOut is not reset, so a frame read before the shutdown must still be released to
        // bring it back to 0.
        streamsAlive = 0;
    }
    // The blanks and the line end matter: a test expects the message to arrive as "scripted
    // failure" without them.
    const char* getExtendedError() override { return "  scripted failure \n"; }
    OniStatus deviceOpen(const char* uri, OniDeviceHandle* device) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a null uri, the default device, can be opened.
        if (!devicePresent || uri != nullptr)
            return ONI_STATUS_ERROR;
        // Counting first makes the handle of the first device 0xD001, which is never null.
        ++openDevices;
        *device = reinterpret_cast<OniDeviceHandle>(std::uintptr_t(0xD000 + openDevices));
        return ONI_STATUS_OK;
    }
    OniStatus deviceClose(OniDeviceHandle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --openDevices;
        return ONI_STATUS_OK;
    }
    OniStatus deviceGetInfo(OniDeviceHandle, OniDeviceInfo* info) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        *info = OniDeviceInfo{};
        // The struct was zeroed above and the last byte is not written, so a longer name is cut
        // but still terminated.
        std::strncpy(info->name, deviceName.c_str(), sizeof(info->name) - 1);
        info->usbVendorId = 0x1d27;
        info->usbProductId = productId;
        return ONI_STATUS_OK;
    }
    OniStatus deviceGetProperty(OniDeviceHandle, int propertyId, void* data, int* dataSize) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // On entry *dataSize is the room in the buffer. The terminator needs one byte more than
        // the text, so a serial of 10 characters is refused at 10 bytes and accepted at 11.
        if (propertyId != 3 || int(serial.size()) >= *dataSize)
            return ONI_STATUS_ERROR;
        std::memcpy(data, serial.c_str(), serial.size() + 1);
        return ONI_STATUS_OK;
    }
    OniStatus deviceSetProperty(OniDeviceHandle, int propertyId, const void* data, int dataSize) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The value is stored before the status is looked up, so a refused setting shows up in the
        // ledger too.
        if (dataSize == 4)
            std::memcpy(&deviceProperties[propertyId], data, 4);
        const auto status = deviceSetStatus.find(propertyId);
        return status == deviceSetStatus.end() ? ONI_STATUS_OK : status->second;
    }
    OniStatus deviceEnableDepthColorSync(OniDeviceHandle) override { return ONI_STATUS_OK; }
    // The handle is the sensor type itself, which lets typeOf recover the type without a table.
    OniStatus deviceCreateStream(OniDeviceHandle, OniSensorType type, OniStreamHandle* stream) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++streamsAlive;
        *stream = reinterpret_cast<OniStreamHandle>(std::uintptr_t(type));
        return ONI_STATUS_OK;
    }
    void streamDestroy(OniStreamHandle) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --streamsAlive;
    }
    // Property 3 must carry a whole OniVideoMode; streamReadFrame takes its frame size from the
    // mode kept here.
    OniStatus streamSetProperty(OniStreamHandle stream, int propertyId, const void* data, int) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        streamProperties.emplace_back(typeOf(stream), propertyId);
        if (propertyId == 3)
            std::memcpy(&videoModes[typeOf(stream)], data, sizeof(OniVideoMode));
        return propertyId == 0x10800001 ? inputFormatStatus : ONI_STATUS_OK;
    }
    OniStatus streamStart(OniStreamHandle stream) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++starts[typeOf(stream)];
        // The start is counted before the status is chosen, so a refused depth start counts as
        // well.
        return typeOf(stream) == ONI_SENSOR_DEPTH ? depthStartStatus : ONI_STATUS_OK;
    }
    void streamStop(OniStreamHandle stream) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++stops[typeOf(stream)];
    }
    OniStatus streamReadFrame(OniStreamHandle stream, OniFrame** frame) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const OniSensorType type = typeOf(stream);
        ++reads[type];
        // A stream whose mode was not set has a mode of zeros and gives an empty frame. At 320x240
        // the buffer holds 153600 bytes.
        const OniVideoMode mode = videoModes[type];
        const int bytes = mode.resolutionX * mode.resolutionY * 2; // both formats: 2 bytes a pixel
        auto* made = new OniFrame{};
        made->dataSize = bytes;
        made->data = new std::uint8_t[bytes];
        // Different fill bytes let a test see that colour and depth were not swapped.
        std::memset(made->data, type == ONI_SENSOR_COLOR ? 0xC0 : 0xD0, bytes);
        made->sensorType = type;
        made->width = mode.resolutionX;
        made->height = mode.resolutionY;
        made->videoMode = mode;
        auto& queue = times_[type];
        if (queue.empty()) {
            // Each type has its own clock with the same step, so the nth colour and nth depth
            // frame carry equal times and need no re-pairing.
            nextAutoTime_[type] += 33333;
            made->timestamp = nextAutoTime_[type];
        } else {
            made->timestamp = queue.front();
            queue.pop_front();
        }
        // The caller now owns the frame and its buffer until it calls frameRelease.
        ++framesOut;
        *frame = made;
        return ONI_STATUS_OK;
    }
    void frameRelease(OniFrame* frame) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --framesOut;
        delete[] static_cast<std::uint8_t*>(frame->data);
        delete frame;
    }
    // Returns at once whatever the time-out, so time-out tests take no real time. The array must
    // hold at least one stream.
    OniStatus waitForAnyStream(OniStreamHandle* streams, int count, int* readyIndex, int timeoutMs) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waits.push_back({count, timeoutMs, typeOf(streams[0])});
        *readyIndex = 0;
        if (count == 2 && !readyIndexes_.empty()) {
            *readyIndex = readyIndexes_.front();
            readyIndexes_.pop_front();
        }
        if (waitStatuses_.empty())
            return ONI_STATUS_OK;
        const OniStatus status = waitStatuses_.front();
        waitStatuses_.pop_front();
        return status;
    }

private:
    static OniSensorType typeOf(OniStreamHandle stream)
    {
        return static_cast<OniSensorType>(reinterpret_cast<std::uintptr_t>(stream));
    }

    // Not recursive: a method that holds it must not call another override that locks it.
    std::mutex mutex_;
    std::deque<OniStatus> waitStatuses_;
    std::deque<int> readyIndexes_;
    std::map<OniSensorType, std::deque<std::uint64_t>> times_;
    std::map<OniSensorType, std::uint64_t> nextAutoTime_;
};
