/*
 * Checks the lookup functions for integer sensor codes by comparing them with literal expected
 * values, mostly held in tables. One file-level table drives the per-code checks, while the USB,
 * pseudo id and time offset tests keep their own small row types next to their loops. Codes link
 * the tests: a USB id pair plus an entry index gives a code, and that code selects names,
 * predicates, times and resolutions. The tests share only constant data, so they can run in any
 * order. Loops open a scoped trace for each row, so a failure names the row it came from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensors/SensorUID.h"

namespace {

// Plain pair in pixels; the test compares width and height separately, so no equality operator is
// needed.
struct Resolution {
    int width;
    int height;
};

// Everything a code answers, one row per code: the listed codes, the unnamed
// codes that have properties, and the ends of every range the predicates test.
struct SensorUidRow {
    // Rows are filled by position, so the field order here must match the columns of the table.
    // Swapping two neighbouring bools or ints would still compile and would silently change what
    // is expected.
    int code;
    const char* displayName;
    const char* shortName;
    // Not simply "code is zero or more": the table expects true at -5 and -3, false at -2 and -1,
    // true again from 0 through 499, and false from 500 on.
    bool is3D;
    // Reaches further than the 2D camera flag. Code 1010 still expects true here although it is
    // not a 2D camera, and 1011 is the first code past that range. Negative codes expect false,
    // even those that count as 3D.
    bool takesHighResPics;
    bool is2DCamera;
    bool isOpenNI2;
    // Set on the code of the device that carries the IMU, not on the code of the IMU entry itself:
    // 23 expects true, while its IMU entry 500 expects false.
    bool hasImu;
    // True is the usual answer, even for unnamed codes such as -1 or 999. The exceptions in the
    // table are 14, 30, the codes from 500 to 550, and the two 2D cameras 1000 and 1001.
    bool usesCalibrationFile;
    // In milliseconds, unlike the two warmups below, which are checked against functions that
    // answer in seconds. Neighbouring codes can differ: 22 and 24 expect 1000, but 23 between them
    // expects 0.
    int bootTimeMs;
    int sessionWarmup;
    int systemWarmup;
    // Expected result when the bool argument of defaultResolutionForSensorUid is false; depth is
    // the result when it is true. The two may differ, as for code 16 with 1280x720 colour and
    // 848x480 depth.
    Resolution colour;
    Resolution depth;
};

constexpr const char* kUnknown = "Unknown Sensor";
// Stands for a code with no default resolution. The function must then write zeros to both
// outputs, not leave them alone.
constexpr Resolution kNone{0, 0};
constexpr Resolution kQvga{320, 240};
constexpr Resolution kVga{640, 480};
constexpr Resolution kHd{1280, 720};
constexpr Resolution kWvga{848, 480};

// clang-format off
const std::vector<SensorUidRow> kSensorUidTable = {
    // code  display name                    short name              3D     hi-res 2D     OpenNI IMU    calib  boot  sess sys  colour depth
    {-5,   kUnknown,                       kUnknown,               true,  false, false, false, false, true,  0,    0,  0,   kQvga, kQvga},
    {-3,   kUnknown,                       kUnknown,               true,  false, false, false, false, true,  0,    0,  0,   kQvga, kQvga},
    {-2,   "No Sensor Connected",          "No Sensor Connected",  false, false, false, false, false, true,  0,    0,  0,   kQvga, kQvga},
    {-1,   kUnknown,                       kUnknown,               false, false, false, false, false, true,  0,    0,  0,   kQvga, kQvga},
    {0,    "Primesense Carmine 1.08x",     "PS 1.08x",             true,  true,  false, true,  false, true,  1500, 40, 900, kQvga, kQvga},
    {1,    "Primesense Carmine 1.09",      "PS 1.09",              true,  true,  false, true,  false, true,  1500, 40, 900, kQvga, kQvga},
    {2,    "ASUS Xtion Pro Live",          "XtionProLive",         true,  true,  false, true,  false, true,  1500, 40, 900, kQvga, kQvga},
    {3,    "Intel R200",                   "Intel R200",           true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {4,    kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {5,    "Mantis Vision F5",             "Mantis F5",            true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {6,    "Mantis Vision Pocket Cam",     "Mantis Pocket Cam",    true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {7,    kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {10,   kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {11,   "Google Tango Mantis",          "Google Tango Mantis",  true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {12,   "Google Tango PMD",             "Google Tango PMD",     true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {13,   "Mantis Vision F6",             "Mantis F6",            true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {14,   "Dataset",                      "Dataset",              true,  true,  false, false, false, false, 0,    0,  0,   kNone, kNone},
    {15,   "Intel RealSense (Unknown)",    "RealSense (Unknown)",  true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kHd},
    {16,   "Intel RealSense D435",         "D435",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kWvga},
    {17,   "Intel RealSense D415",         "D415",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kHd},
    {18,   "Intel RealSense D400",         "D400",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kHd},
    {19,   "Intel RealSense D410",         "D410",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kHd},
    {20,   "Intel RealSense D420",         "D420",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kWvga},
    {21,   "Intel RealSense D430",         "D430",                 true,  true,  false, false, false, true,  1000, 0,  0,   kHd,   kWvga},
    {22,   "Intel RealSense D465",         "D465",                 true,  true,  false, false, true,  true,  1000, 0,  0,   kHd,   kHd},
    {23,   "Intel RealSense D435i",        "D435i",                true,  true,  false, false, true,  true,  0,    0,  0,   kHd,   kWvga},
    {24,   "Intel RealSense D455",         "D455",                 true,  true,  false, false, true,  true,  1000, 0,  0,   kHd,   kWvga},
    {25,   kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kHd},
    {30,   "Intel RealSense L515",         "L515",                 true,  true,  false, false, true,  false, 1000, 0,  0,   kHd,   kQvga},
    {49,   kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kHd},
    {50,   "Orbbec Astra",                 "Orbbec Astra",         true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kQvga},
    {51,   "Orbbec Astra S",               "Orbbec Astra S",       true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kQvga},
    {52,   "Orbbec Astra Pro",             "Orbbec Astra Pro",     true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kQvga},
    {69,   kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kHd,   kQvga},
    {70,   "Structure Core",               "Structure Core",       true,  true,  false, false, true,  true,  0,    0,  0,   kVga,  kQvga},
    {71,   "Structure Core Color",         "Structure Core RGB",   true,  true,  false, false, true,  true,  0,    0,  0,   kVga,  kQvga},
    {72,   "Structure Core Fish-Eye",      "Structure Core FE",    true,  true,  false, false, true,  true,  0,    0,  0,   kVga,  kQvga},
    {73,   kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {100,  "ARKit LiDAR v1 (2020)",        "ARKit LiDAR v1",       true,  true,  false, false, true,  true,  0,    0,  0,   kNone, kNone},
    {499,  kUnknown,                       kUnknown,               true,  true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {500,  "Intel RealSense D435i IMU",    "D435i IMU",            false, false, false, false, false, false, 0,    0,  0,   kNone, kNone},
    {501,  "Structure Core IMU",           "Structure Core IMU",   false, false, false, false, false, false, 0,    0,  0,   kNone, kNone},
    {502,  "Intel RealSense L515 IMU",     "L515 IMU",             false, false, false, false, false, false, 0,    0,  0,   kNone, kNone},
    {503,  "Intel RealSense D455 IMU",     "D455 IMU",             false, false, false, false, false, false, 0,    0,  0,   kNone, kNone},
    {550,  kUnknown,                       kUnknown,               false, false, false, false, false, false, 0,    0,  0,   kNone, kNone},
    {551,  kUnknown,                       kUnknown,               false, false, false, false, false, true,  0,    0,  0,   kNone, kNone},
    {999,  kUnknown,                       kUnknown,               false, false, false, false, false, true,  0,    0,  0,   kNone, kNone},
    {1000, "2D Camera",                    "2D Camera",            false, true,  true,  false, false, false, 0,    0,  0,   kNone, kNone},
    {1001, "2D Camera",                    "2D Camera",            false, true,  true,  false, false, false, 0,    0,  0,   kNone, kNone},
    {1010, kUnknown,                       kUnknown,               false, true,  false, false, false, true,  0,    0,  0,   kNone, kNone},
    {1011, kUnknown,                       kUnknown,               false, false, false, false, false, true,  0,    0,  0,   kNone, kNone},
};
// clang-format on

} // namespace

TEST(SensorUid, EveryCodeAnswersItsNamesPredicatesTimesAndResolutions)
{
    for (const SensorUidRow& row : kSensorUidTable) {
        // The trace lives until the end of the iteration, so it covers every check for this row.
        // The checks are non-fatal EXPECTs, so one wrong answer does not hide the others or the
        // remaining rows.
        SCOPED_TRACE("code " + std::to_string(row.code));
        EXPECT_EQ(sensorTypeName(row.code, false), row.displayName);
        EXPECT_EQ(sensorTypeName(row.code, true), row.shortName);
        EXPECT_EQ(isSensorUid3D(row.code), row.is3D);
        EXPECT_EQ(canSensorUidTakeHighResPics(row.code), row.takesHighResPics);
        EXPECT_EQ(isSensorUid2DCamera(row.code), row.is2DCamera);
        EXPECT_EQ(isOpenNI2SensorUid(row.code), row.isOpenNI2);
        EXPECT_EQ(sensorUidHasImu(row.code), row.hasImu);
        EXPECT_EQ(sensorUidUsesCalibrationFile(row.code), row.usesCalibrationFile);
        EXPECT_EQ(sensorBootTimeMs(row.code), row.bootTimeMs);
        EXPECT_EQ(sessionWarmupSeconds(row.code), row.sessionWarmup);
        EXPECT_EQ(systemWarmupSeconds(row.code), row.systemWarmup);

        // No resolution in the table has -7, so a colour call that left its outputs unwritten
        // would fail, including on rows that expect 0x0.
        int width = -7;
        int height = -7;
        defaultResolutionForSensorUid(row.code, false, width, height);
        EXPECT_EQ(width, row.colour.width);
        EXPECT_EQ(height, row.colour.height);
        defaultResolutionForSensorUid(row.code, true, width, height);
        EXPECT_EQ(width, row.depth.width);
        EXPECT_EQ(height, row.depth.height);
    }
}

TEST(SensorUid, UsbIdsMapToCodesPerSensorEntry)
{
    // entryIndex picks one of the sensors that a single USB device presents: 0 is the main sensor,
    // and for a device with an IMU entry, 1 is the IMU.
    struct UsbRow {
        int vendor;
        int product;
        int entryIndex;
        int expectedCode;
    };
    // The vendor and product must match as a pair: 0x0601 gives code 0 under 0x1D27 but -1 under
    // 0x8086. The rows for 0x0B3A also fix the out-of-range indices: -1 falls back to the main
    // code 23, and 5 gives the IMU code 500, just as 1 does. For the negative pseudo ids the
    // vendor alone decides, so -100 with product 3 still gives 100.
    const std::vector<UsbRow> rows = {
        {0x1D27, 0x0601, 0, 0},    {0x1D27, 0x0609, 0, 1},    {0x1D27, 0x0600, 0, 2},
        {0x1D27, 0x0601, 1, 0},    // devices without an IMU ignore the entry index
        {0x8086, 0x0B07, 0, 16},   {0x8086, 0x0AD3, 0, 17},   {0x8086, 0x0AD1, 0, 18},
        {0x8086, 0x0AD2, 0, 19},   {0x8086, 0x0AF6, 0, 20},   {0x8086, 0x0AD4, 0, 21},
        {0x8086, 0x0B3A, 0, 23},   {0x8086, 0x0B3A, 1, 500},  {0x8086, 0x0B3A, -1, 23},
        {0x8086, 0x0B3A, 5, 500},  {0x8086, 0x0B5C, 0, 24},   {0x8086, 0x0B5C, 1, 503},
        {0x8086, 0x0B3D, 0, 30},   {0x8086, 0x0B3D, 1, 502},  {0x8086, 0x0B64, 0, 30},
        {0x8086, 0x0B64, 1, 502},  {0x2BC5, 0x0401, 0, 50},   {0x2959, 0x3001, 0, 70},
        {0x2959, 0x3001, 1, 501},
        // Pseudo ids map whatever the product field says.
        {-100, -100, 0, 100},      {-100, 3, 0, 100},         {-42, 7, 0, 1001},
        {-23, -23, 0, 1000},
        // Unknown devices, including a known product id under another vendor.
        {0x1D27, 0x0602, 0, -1},   {0x8086, 0x0601, 0, -1},   {0, 0, 0, -1},
        {0x2BC5, 0x0402, 0, -1},
    };
    for (const UsbRow& row : rows) {
        // The ids are printed in decimal although the rows use hex: 0x8086 with 0x0B3A shows up as
        // 32902:2874.
        SCOPED_TRACE(std::to_string(row.vendor) + ":" + std::to_string(row.product) + " entry " +
                     std::to_string(row.entryIndex));
        EXPECT_EQ(sensorUidFromUsbIds(row.vendor, row.product, row.entryIndex), row.expectedCode);
    }
}

TEST(SensorUid, DevicesWithImuYieldTwoEntriesExceptTheSecondL515Revision)
{
    // The count fits the index used by sensorUidFromUsbIds: with 2 entries, indices 0 and 1 give
    // codes 23 and 500 for this device.
    EXPECT_EQ(usbSensorEntryCount(0x8086, 0x0B3A), 2);
    EXPECT_EQ(usbSensorEntryCount(0x8086, 0x0B3D), 2);
    EXPECT_EQ(usbSensorEntryCount(0x8086, 0x0B5C), 2);
    EXPECT_EQ(usbSensorEntryCount(0x2959, 0x3001), 2);
    // Only the count differs for this revision. Asking sensorUidFromUsbIds for entry 1 still gives
    // 502, so code that stops at the count gets just code 30.
    EXPECT_EQ(usbSensorEntryCount(0x8086, 0x0B64), 1);
    EXPECT_EQ(usbSensorEntryCount(0x8086, 0x0B07), 1);
    // An unknown device counts as one entry, not zero, even though unknown ids map to code -1.
    EXPECT_EQ(usbSensorEntryCount(0x1234, 0x5678), 1);
}

TEST(SensorUid, PseudoUsbIdsOfNonUsbSensorsRoundTrip)
{
    struct PseudoRow {
        int code;
        int expectedId;
        // Also the expected return value of pseudoUsbIdsForSensorUid. False does not mean that no
        // id was written: code 100 returns false and still sets both outputs to -100.
        bool is2DCamera;
    };
    for (const PseudoRow& row : std::vector<PseudoRow>{{100, -100, false}, {1000, -23, true}, {1001, -42, true},
                                                        {16, 0, false}, {-1, 0, false}}) {
        SCOPED_TRACE("code " + std::to_string(row.code));
        // Starting from 99 shows that both outputs are overwritten, also for codes such as 16 that
        // have no pseudo id and must give 0.
        int vendor = 99;
        int product = 99;
        EXPECT_EQ(pseudoUsbIdsForSensorUid(row.code, vendor, product), row.is2DCamera);
        EXPECT_EQ(vendor, row.expectedId);
        EXPECT_EQ(product, row.expectedId);
        // Zero means there is no pseudo id, so there is nothing to map back: the pair 0, 0 gives
        // -1, which would not match code 16.
        if (row.expectedId != 0) {
            EXPECT_EQ(sensorUidFromUsbIds(vendor, product, 0), row.code);
        }
    }
}

TEST(SensorUid, L515ImuTimeOffsetIsPiecewiseLinearAroundItsKnee)
{
    // Up to 15300 the expected values follow value x 0.53 - 5300; above it they follow (value -
    // 15300) x 0.6618... + 2809. Both give 2809 at 15300, so the line has no jump there. For 401
    // the result is -5087.47, which truncates to -5087, where rounding down would give -5088.
    struct OffsetRow {
        int value;
        int expected;
    };
    // Truncation towards zero on both sides of the knee and below zero.
    for (const OffsetRow& row : std::vector<OffsetRow>{
             {15300, 2809}, {20000, 5919}, {15301, 2809}, {15302, 2810}, {10000, 0}, {0, -5300}, {401, -5087}}) {
        SCOPED_TRACE("value " + std::to_string(row.value));
        int offset = -1;
        EXPECT_TRUE(l515ImuTimeOffset(30, row.value, offset));
        EXPECT_EQ(offset, row.expected);
    }

    // A refused code must return false and leave the output as it was. Code 502, the IMU entry of
    // the same device, is refused too, so callers have to pass 30.
    int untouched = 12345;
    EXPECT_FALSE(l515ImuTimeOffset(24, 20000, untouched));
    EXPECT_FALSE(l515ImuTimeOffset(502, 20000, untouched));
    EXPECT_EQ(untouched, 12345);
}

TEST(ColorExposureLead, OnlyTheL515HasARule)
{
    int lead = -7;
    // The starting value -7 must survive the refused call, as with the IMU offset.
    EXPECT_FALSE(colorExposureLead(16, 20000, lead));
    EXPECT_EQ(lead, -7);
    // ASSERT stops the test here, because after a failed call lead would still hold the earlier
    // value and the next comparison would mean nothing.
    ASSERT_TRUE(colorExposureLead(30, 20000, lead));
    // Works out to 5919, the same number the IMU offset test expects for 20000; the cast drops the
    // fraction of 5919.68.
    EXPECT_EQ(lead, int((20000 - 15300) * 0.6618471337579618 + 2809));
    ASSERT_TRUE(colorExposureLead(30, 10000, lead));
    EXPECT_EQ(lead, 0); // 10000 x 0.53 - 5300
    ASSERT_TRUE(colorExposureLead(30, 8000, lead));
    // Below 10000 the lead turns negative: 4240 - 5300 gives -1060, and it is not clamped to 0.
    EXPECT_EQ(lead, int(8000 * 0.53 - 5300));
}
