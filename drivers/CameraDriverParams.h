#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace cameraDrivers {

// Which streams a driver delivers and how the post-grab processing treats
// them; copied as one block.
struct StreamSelection {
    // 2 colour, 3 second visible, 4 primary infrared, 5 secondary infrared.
    std::int32_t trackingColorStream = 2;
    bool depthEnabled = true;
    bool colorEnabled = true;
    bool secondVisibleEnabled = false;
    bool primaryIrEnabled = false;
    bool secondaryIrEnabled = false;
    bool deviceRegistration = true;
    // Negative: the sensor model's own corner fraction of the depth border mask.
    float borderCornerOverride = -1.0f;
    bool outputSecondStream = true;
    bool filterDepth = true;
    bool compensateColorMotion = false;
    bool correctColorRollingShutter = false;
    bool compensateDepthScan = false;
};

// Base of every driver parameter record: plain values, copied member by member.
struct CameraDriverParamsBase {
    virtual ~CameraDriverParamsBase() = default;

    std::string deviceId;
    StreamSelection streams;
    std::int32_t frameRate = 30;
    // 0 the device registers depth to colour, 1 the post-grab registration
    // always registers, 2 the post-grab registration decides.
    std::int32_t registrationMode = 2;
    bool registrationFlag = false;
};

using SizePair = std::pair<std::int32_t, std::int32_t>; // width, height

struct PrimesenseParams : CameraDriverParamsBase {
    std::string calibrationFilePath;
    // OpenNI2 configuration location, handed to the process-wide context.
    std::string iniFileLocation;
    SizePair colorSize{320, 240};
    SizePair depthSize{320, 240};
    // Read time-outs in a row that are tolerated; one more ends capture.
    std::int32_t maxConsecutiveTimeouts = 3;
    bool skipModelDetection = false;
};

struct RealsenseParams : CameraDriverParamsBase {
    std::string advancedModeJson;
    std::string calibrationFilePath;
    std::string auxiliaryText;
    // A recording to play back instead of a live camera; empty for live.
    std::string recordingPath;
    SizePair colorSize{1920, 1080};
    SizePair depthSize{1280, 720};
    SizePair infraredSize{1280, 720};
    bool irTrackingEnhance = false;
    float laserPower = 1.0f;
    bool ambientLight = false;
    bool forceRoi = true;
    // Key of the sensor's IMU history; 0 = no IMU.
    std::uint64_t imuKey = 0;
    // Gyroscope and accelerometer rates.
    std::int32_t driverOptionA = -1;
    std::int32_t driverOptionB = -1;
};

} // namespace cameraDrivers
