#include "sensors/SensorUID.h"

#include <array>
#include <string_view>

namespace {

struct SensorNames {
    int code;
    std::string_view displayName;
    std::string_view shortName;
};

constexpr std::array<SensorNames, 36> kSensorNames{{
    {0, "Primesense Carmine 1.08x", "PS 1.08x"},
    {1, "Primesense Carmine 1.09", "PS 1.09"},
    {2, "ASUS Xtion Pro Live", "XtionProLive"},
    {3, "Intel R200", "Intel R200"},
    {5, "Mantis Vision F5", "Mantis F5"},
    {6, "Mantis Vision Pocket Cam", "Mantis Pocket Cam"},
    {11, "Google Tango Mantis", "Google Tango Mantis"},
    {12, "Google Tango PMD", "Google Tango PMD"},
    {13, "Mantis Vision F6", "Mantis F6"},
    {14, "Dataset", "Dataset"},
    {15, "Intel RealSense (Unknown)", "RealSense (Unknown)"},
    {16, "Intel RealSense D435", "D435"},
    {17, "Intel RealSense D415", "D415"},
    {18, "Intel RealSense D400", "D400"},
    {19, "Intel RealSense D410", "D410"},
    {20, "Intel RealSense D420", "D420"},
    {21, "Intel RealSense D430", "D430"},
    {22, "Intel RealSense D465", "D465"},
    {23, "Intel RealSense D435i", "D435i"},
    {24, "Intel RealSense D455", "D455"},
    {30, "Intel RealSense L515", "L515"},
    {50, "Orbbec Astra", "Orbbec Astra"},
    {51, "Orbbec Astra S", "Orbbec Astra S"},
    {52, "Orbbec Astra Pro", "Orbbec Astra Pro"},
    {70, "Structure Core", "Structure Core"},
    {71, "Structure Core Color", "Structure Core RGB"},
    {72, "Structure Core Fish-Eye", "Structure Core FE"},
    {100, "ARKit LiDAR v1 (2020)", "ARKit LiDAR v1"},
    {500, "Intel RealSense D435i IMU", "D435i IMU"},
    {501, "Structure Core IMU", "Structure Core IMU"},
    {502, "Intel RealSense L515 IMU", "L515 IMU"},
    {503, "Intel RealSense D455 IMU", "D455 IMU"},
    {1000, "2D Camera", "2D Camera"},
    {1001, "2D Camera", "2D Camera"},
    {-2, "No Sensor Connected", "No Sensor Connected"},
    {-1, "Unknown Sensor", "Unknown Sensor"},
}};

constexpr std::string_view kUnknownSensorName = "Unknown Sensor";

// One USB device model. Devices with an IMU report it as a second sensor
// entry; imuCode is -1 for devices without one.
struct UsbSensorDevice {
    int vendorId;
    int productId;
    int depthCode;
    int imuCode;
    int entryCount;
};

constexpr std::array<UsbSensorDevice, 15> kUsbSensorDevices{{
    {kUsbVendorPrimesense, 0x0601, kSensorCarmine108, -1, 1},
    {kUsbVendorPrimesense, 0x0609, kSensorCarmine109, -1, 1},
    {kUsbVendorPrimesense, 0x0600, kSensorXtionProLive, -1, 1},
    {kUsbVendorIntel, 0x0B07, kSensorRealsenseD435, -1, 1},
    {kUsbVendorIntel, 0x0AD3, kSensorRealsenseD415, -1, 1},
    {kUsbVendorIntel, 0x0AD1, kSensorRealsenseD400, -1, 1},
    {kUsbVendorIntel, 0x0AD2, kSensorRealsenseD410, -1, 1},
    {kUsbVendorIntel, 0x0AF6, kSensorRealsenseD420, -1, 1},
    {kUsbVendorIntel, 0x0AD4, kSensorRealsenseD430, -1, 1},
    {kUsbVendorIntel, 0x0B3A, kSensorRealsenseD435i, kSensorRealsenseD435iImu, 2},
    {kUsbVendorIntel, 0x0B5C, kSensorRealsenseD455, kSensorRealsenseD455Imu, 2},
    {kUsbVendorIntel, 0x0B3D, kSensorRealsenseL515, kSensorRealsenseL515Imu, 2},
    // This L515 revision has an IMU code but is enumerated with one entry only.
    {kUsbVendorIntel, 0x0B64, kSensorRealsenseL515, kSensorRealsenseL515Imu, 1},
    {kUsbVendorOrbbec, 0x0401, kSensorOrbbecAstra, -1, 1},
    {kUsbVendorOccipital, 0x3001, kSensorStructureCore, kSensorStructureCoreImu, 2},
}};

const UsbSensorDevice* findUsbSensorDevice(int vendorId, int productId)
{
    for (const UsbSensorDevice& device : kUsbSensorDevices) {
        if (device.vendorId == vendorId && device.productId == productId)
            return &device;
    }
    return nullptr;
}

bool inRange(int code, int first, int last)
{
    return code >= first && code <= last;
}

} // namespace

std::string sensorTypeName(int code, bool shortName)
{
    for (const SensorNames& names : kSensorNames) {
        if (names.code == code)
            return std::string(shortName ? names.shortName : names.displayName);
    }
    return std::string(kUnknownSensorName);
}

int sensorUidFromUsbIds(int vendorId, int productId, int entryIndex)
{
    // Pseudo ids name sensors that are not USB devices; the product field
    // only repeats the vendor field.
    switch (vendorId) {
    case kPseudoUsbIdLidar:
        return kSensorArkitLidarV1;
    case kPseudoUsbId2DCameraSecondKind:
        return kSensor2DCameraSecondKind;
    case kPseudoUsbId2DCameraFirstKind:
        return kSensor2DCameraFirstKind;
    default:
        break;
    }
    const UsbSensorDevice* device = findUsbSensorDevice(vendorId, productId);
    if (device == nullptr)
        return kSensorUnknown;
    if (entryIndex > 0 && device->imuCode >= 0)
        return device->imuCode;
    return device->depthCode;
}

int usbSensorEntryCount(int vendorId, int productId)
{
    const UsbSensorDevice* device = findUsbSensorDevice(vendorId, productId);
    return device == nullptr ? 1 : device->entryCount;
}

bool usbIdsForSensorUid(int code, int& vendorOut, int& productOut)
{
    vendorOut = productOut = 0;
    for (const UsbSensorDevice& device : kUsbSensorDevices) {
        if (device.depthCode == code) {
            vendorOut = device.vendorId;
            productOut = device.productId;
            return true;
        }
    }
    return false;
}

bool pseudoUsbIdsForSensorUid(int code, int& vendorOut, int& productOut)
{
    int pseudoId = 0;
    bool is2DCamera = false;
    switch (code) {
    case kSensorArkitLidarV1:
        pseudoId = kPseudoUsbIdLidar;
        break;
    case kSensor2DCameraFirstKind:
        pseudoId = kPseudoUsbId2DCameraFirstKind;
        is2DCamera = true;
        break;
    case kSensor2DCameraSecondKind:
        pseudoId = kPseudoUsbId2DCameraSecondKind;
        is2DCamera = true;
        break;
    default:
        break;
    }
    vendorOut = pseudoId;
    productOut = pseudoId;
    return is2DCamera;
}

bool isSensorUid3D(int code)
{
    // Codes below -2 are not assigned; they count as depth sensors so that
    // only the two reserved negatives (-2 none, -1 unknown) are excluded.
    return inRange(code, 0, 499) || code <= -3;
}

bool canSensorUidTakeHighResPics(int code)
{
    return inRange(code, 0, 499) || inRange(code, 1000, 1010);
}

bool isSensorUid2DCamera(int code)
{
    return code == kSensor2DCameraFirstKind || code == kSensor2DCameraSecondKind;
}

bool isOpenNI2SensorUid(int code)
{
    return inRange(code, kSensorCarmine108, kSensorXtionProLive);
}

bool sensorUidHasImu(int code)
{
    switch (code) {
    case kSensorRealsenseD465:
    case kSensorRealsenseD435i:
    case kSensorRealsenseD455:
    case kSensorRealsenseL515:
    case kSensorStructureCore:
    case kSensorStructureCoreColor:
    case kSensorStructureCoreFishEye:
    case kSensorArkitLidarV1:
        return true;
    default:
        return false;
    }
}

bool sensorUidUsesCalibrationFile(int code)
{
    // Recorded datasets, the L515, IMU entries and 2-D cameras bring their own
    // calibration or need none.
    if (code == kSensorDataset || code == kSensorRealsenseL515 || isSensorUid2DCamera(code))
        return false;
    return !inRange(code, 500, 550);
}

int sensorBootTimeMs(int code)
{
    if (isOpenNI2SensorUid(code))
        return 1500;
    if (inRange(code, 15, 22) || code == kSensorRealsenseD455 || code == kSensorRealsenseL515)
        return 1000;
    return 0;
}

int sessionWarmupSeconds(int code)
{
    return isOpenNI2SensorUid(code) ? 40 : 0;
}

int systemWarmupSeconds(int code)
{
    return isOpenNI2SensorUid(code) ? 900 : 0;
}

namespace {

struct StreamResolutions {
    int colourWidth, colourHeight;
    int depthWidth, depthHeight;
};

StreamResolutions defaultStreamResolutions(int code)
{
    constexpr StreamResolutions none{0, 0, 0, 0};
    if (code <= 2)
        return {320, 240, 320, 240};
    if (code <= 14)
        return none;
    switch (code) {
    case kSensorRealsenseD435:
    case kSensorRealsenseD420:
    case kSensorRealsenseD430:
    case kSensorRealsenseD435i:
    case kSensorRealsenseD455:
        return {1280, 720, 848, 480};
    case kSensorRealsenseL515:
        return {1280, 720, 320, 240};
    default:
        break;
    }
    if (code <= 49)
        return {1280, 720, 1280, 720};
    if (code <= 69)
        return {1280, 720, 320, 240};
    if (code <= 72)
        return {640, 480, 320, 240};
    return none;
}

} // namespace

void defaultResolutionForSensorUid(int code, bool isDepth, int& widthOut, int& heightOut)
{
    const StreamResolutions resolutions = defaultStreamResolutions(code);
    widthOut = isDepth ? resolutions.depthWidth : resolutions.colourWidth;
    heightOut = isDepth ? resolutions.depthHeight : resolutions.colourHeight;
}

bool l515ImuTimeOffset(int code, int value, int& offsetOut)
{
    if (code != kSensorRealsenseL515)
        return false;
    // Piecewise-linear fit with its knee at 15300; both pieces meet at 2809.
    constexpr int knee = 15300;
    const double offset = value <= knee ? 0.53 * value - 5300.0
                                        : (value - knee) * 0.6618471337579618 + 2809.0;
    offsetOut = static_cast<int>(offset);
    return true;
}

bool colorExposureLead(int sensor, int exposureUs, int& lead)
{
    if (sensor != kSensorRealsenseL515)
        return false;
    const double e = exposureUs;
    lead = exposureUs > 15300 ? int((e - 15300.0) * 0.6618471337579618 + 2809.0) : int(e * 0.53 - 5300.0);
    return true;
}
