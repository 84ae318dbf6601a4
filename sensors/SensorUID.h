#pragma once

#include <cstdint>
#include <string>

// The sensor-model code that every layer switches on. The code travels as a
// plain signed 32-bit integer (settings keys, scene files, connection
// records), so the questions below take any int and never fail; ranges carry
// meaning: 0-499 depth sensors, 500-550 IMU companion entries, 1000-1010
// built-in 2-D cameras, -2 no sensor, -1 unknown.
enum SensorUID : std::int32_t {
    kSensorNoneConnected = -2,
    kSensorUnknown = -1,

    kSensorCarmine108 = 0,
    kSensorCarmine109 = 1,
    kSensorXtionProLive = 2,
    kSensorIntelR200 = 3,
    kSensorTetravuePrototypeA = 4,
    kSensorMantisF5 = 5,
    kSensorMantisPocketCam = 6,
    kSensorMantisAquila = 7,
    kSensorSamsungMantis = 8,
    kSensorInuitiveM31M = 9,
    kSensorInuitiveM31L = 10,
    kSensorTangoMantis = 11,
    kSensorTangoPMD = 12,
    kSensorMantisF6 = 13,
    kSensorDataset = 14,
    kSensorRealsenseUnknown = 15,
    kSensorRealsenseD435 = 16,
    kSensorRealsenseD415 = 17,
    kSensorRealsenseD400 = 18,
    kSensorRealsenseD410 = 19,
    kSensorRealsenseD420 = 20,
    kSensorRealsenseD430 = 21,
    kSensorRealsenseD465 = 22,
    kSensorRealsenseD435i = 23,
    kSensorRealsenseD455 = 24,
    kSensorRealsenseL515 = 30,
    kSensorOrbbecAstra = 50,
    kSensorOrbbecAstraS = 51,
    kSensorOrbbecAstraPro = 52,
    kSensorStructureCore = 70,
    kSensorStructureCoreColor = 71,
    kSensorStructureCoreFishEye = 72,
    kSensorArkitLidarV1 = 100,

    kSensorRealsenseD435iImu = 500,
    kSensorStructureCoreImu = 501,
    kSensorRealsenseL515Imu = 502,
    kSensorRealsenseD455Imu = 503,

    kSensor2DCameraFirstKind = 1000,
    kSensor2DCameraSecondKind = 1001,
};

// USB vendor ids of the supported makers.
inline constexpr int kUsbVendorPrimesense = 0x1D27;
inline constexpr int kUsbVendorIntel = 0x8086;
inline constexpr int kUsbVendorOrbbec = 0x2BC5;
inline constexpr int kUsbVendorOccipital = 0x2959;

// Sensors that are not USB devices carry a pseudo id in both the vendor and
// the product field of their connection record.
inline constexpr int kPseudoUsbIdLidar = -100;
inline constexpr int kPseudoUsbId2DCameraFirstKind = -23;
inline constexpr int kPseudoUsbId2DCameraSecondKind = -42;

// Display name, or the short name when shortName is set; "Unknown Sensor" for
// every code without a name (codes 4 and 7 to 10 included).
std::string sensorTypeName(int code, bool shortName);

// The code of entry entryIndex of a USB device. Devices with an IMU yield the
// depth sensor for entries 0 and below and the IMU above; -1 for unknown ids.
int sensorUidFromUsbIds(int vendorId, int productId, int entryIndex);

// The USB ids of the first listed device whose main sensor is `code`; false
// (ids 0) for a model without a USB device.
bool usbIdsForSensorUid(int code, int& vendorOut, int& productOut);

// How many sensor entries the sensor manager enumerates for a USB device.
int usbSensorEntryCount(int vendorId, int productId);

// Writes the pseudo ids of a non-USB sensor ((0, 0) for every other code);
// returns whether the code is a 2-D camera.
bool pseudoUsbIdsForSensorUid(int code, int& vendorOut, int& productOut);

bool isSensorUid3D(int code);
bool canSensorUidTakeHighResPics(int code);
bool isSensorUid2DCamera(int code);
bool isOpenNI2SensorUid(int code);
bool sensorUidHasImu(int code);
bool sensorUidUsesCalibrationFile(int code);

// How long a newly found device needs before its driver may be opened.
int sensorBootTimeMs(int code);
// Warm-up after each start of capture, and once per system start.
int sessionWarmupSeconds(int code);
int systemWarmupSeconds(int code);

// Default colour or depth stream resolution; 0 x 0 means no default.
void defaultResolutionForSensorUid(int code, bool isDepth, int& widthOut, int& heightOut);

// Offset between the L515's IMU clock and its frame clock for a stream value.
// Only code 30 has one: it writes offsetOut and returns true; for any other
// code it returns false and leaves offsetOut alone.
bool l515ImuTimeOffset(int code, int value, int& offsetOut);

// How long before its timestamp the colour exposure of a sensor starts, in
// microseconds, for a colour exposure in microseconds. Only the L515 (30)
// has a measured rule: true with `lead` written; false for every other
// sensor, `lead` untouched.
bool colorExposureLead(int sensor, int exposureUs, int& lead);
