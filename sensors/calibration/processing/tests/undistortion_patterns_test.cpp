#include "sensors/calibration/processing/UndistortionPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "core/GSException.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraFactory.h"
#include "sensors/CameraHelper.h"
#include "sensors/CameraHelperCache.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/processing/CalibrationLoading.h"
#include "sensors/calibration/tests/CalibrationFileBuilder.h"
#include "testsupport/LogReader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const CVD::ImageRef kCameraSize(768, 432);

// Relative depth error of the sensor at full resolution, moved by `shift`
// pixels along x.
using ErrorShape = std::function<double(double x, double y)>;

ErrorShape cosineError(double amplitude, double shift)
{
    return [=](double x, double y) {
        return amplitude * std::cos(2 * kPi * (x - shift) / kCameraSize.x) * std::cos(2 * kPi * y / kCameraSize.y);
    };
}

std::shared_ptr<BasicCameraHelper> testCamera()
{
    return createCameraWithHelper(CameraIntrinsics(400, 400, 383.5f, 215.5f), kCameraSize, false);
}

// A flat wall at `distance` mm facing the camera, seen with the relative error.
CalibrationInputRecord wallRecord(const std::shared_ptr<BasicCameraHelper>& camera, float distance, int sensorUid,
                                  const ErrorShape& error)
{
    CalibrationInputRecord record;
    record.kind = 0;
    record.sensorUid = sensorUid;
    record.camera = camera;
    record.planes[0].normal = {0.0f, 0.0f, 1.0f};
    record.planes[0].distance = distance;
    record.depthImage = CVD::Image<unsigned short>(kCameraSize);
    for (int y = 0; y < kCameraSize.y; ++y)
        for (int x = 0; x < kCameraSize.x; ++x)
            record.depthImage[CVD::ImageRef(x, y)] =
                static_cast<unsigned short>(std::lround(distance * (1.0 - error(x, y))));
    return record;
}

// The error shape averaged over the 16 x 16 block of a pattern pixel.
double blockMean(const ErrorShape& error, int px, int py)
{
    double sum = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            sum += error(px * 16 + x, py * 16 + y);
    return sum / 256;
}

} // namespace

TEST(UndistortionPatterns, RecoverTheRelativeErrorOfWallsAtThreeDistances)
{
    const auto camera = testCamera();
    const ErrorShape error = cosineError(0.01, 0.0);
    std::vector<CalibrationInputRecord> records;
    for (float distance : {1500.0f, 1000.0f, 2000.0f})
        records.push_back(wallRecord(camera, distance, 16, error));
    // Left out: a record of another kind; kept but not a pattern: an unusable one.
    records.push_back(wallRecord(camera, 1200.0f, 16, error));
    records.back().kind = 3;
    records.back().workImage = CVD::Image<int>(CVD::ImageRef(2, 2), 7);
    records.push_back(wallRecord(camera, 1700.0f, 16, error));
    records.back().usable = 0;
    // A recording without any depth gives no pattern, only its level-1 map.
    records.push_back(wallRecord(camera, 1900.0f, 16, error));
    records.back().depthImage = CVD::Image<unsigned short>(kCameraSize, 0);

    DepthUndistortionData data;
    data.distanceIndex = {1, 2, 3}; // emptied first
    testsupport::ProcessLogCapture log;
    computeUndistortionPatterns(data, records, DepthCorrectionParams{});

    EXPECT_TRUE(data.distanceIndex.empty());
    EXPECT_EQ(data.calibrationWidth, 768);
    EXPECT_EQ(data.calibrationHeight, 432);
    EXPECT_EQ(data.baseline, -50.0);
    EXPECT_FLOAT_EQ(data.focalLength, 400.0);
    ASSERT_EQ(data.patterns.size(), 4u);
    const double distances[] = {1000, 1500, 2000, 5000};
    const std::int64_t sources[] = {1, 0, 2, 2};
    for (std::size_t i = 0; i < 4; ++i) {
        const DepthUndistortionData::Pattern& pattern = data.patterns[i];
        EXPECT_NEAR(pattern.distance, distances[i], 1e-9) << i;
        EXPECT_EQ(pattern.sourceIndex, sources[i]) << i;
        ASSERT_EQ(pattern.relativeError.size(), CVD::ImageRef(48, 27)) << i;
        EXPECT_EQ(pattern.shift[0], 0.0f) << i; // a D435's pattern does not move
    }
    // Away from the band the projector's shadow removes on the left.
    for (std::size_t i = 0; i < 3; ++i) {
        double worst = 0;
        for (int py = 0; py < 27; ++py)
            for (int px = 4; px < 48; ++px)
                worst = std::max(worst, std::fabs(data.patterns[i].relativeError[CVD::ImageRef(px, py)] -
                                                  blockMean(error, px, py)));
        EXPECT_LT(worst, 0.0015) << "pattern " << i;
    }
    EXPECT_EQ(data.patterns[3].relativeError[CVD::ImageRef(20, 10)], 0.0);

    // Work images: patterns for the usable records, the level-1 map for the
    // unusable one, untouched for the one that took no part.
    EXPECT_EQ(records[0].workImage.size(), CVD::ImageRef(48, 27));
    EXPECT_NEAR(records[1].workImage[CVD::ImageRef(24, 13)], 1000.0 * 1000 * blockMean(error, 24, 13), 100);
    EXPECT_EQ(records[4].workImage.size(), CVD::ImageRef(384, 216));
    EXPECT_EQ(records[3].workImage.size(), CVD::ImageRef(2, 2));
    EXPECT_EQ(records[5].workImage.size(), CVD::ImageRef(384, 216));
    EXPECT_TRUE(log.contains("HF ([192 108], 9): "));
    EXPECT_TRUE(log.contains("Calibration input record 5: no depth measured against its plane, no pattern"));
}

TEST(UndistortionPatterns, MovingPatternGivesItsShiftBack)
{
    const auto camera = testCamera();
    std::vector<CalibrationInputRecord> records;
    // 0.3 pattern pixels (4.8 camera pixels) further per distance step.
    const float distances[] = {1400.0f, 1800.0f, 2200.0f};
    for (int step = 0; step < 3; ++step)
        records.push_back(wallRecord(camera, distances[step], 17, cosineError(0.01, 4.8 * step)));
    DepthUndistortionData data;
    testsupport::ProcessLogCapture log;
    computeUndistortionPatterns(data, records, DepthCorrectionParams{});
    ASSERT_EQ(data.patterns.size(), 4u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(data.patterns[i].shift[0], 0.3, 0.05) << i;
        EXPECT_NEAR(data.patterns[i].shift[1], 0.0, 0.05) << i;
    }
    // Against the flat sentinel there is nothing to align.
    EXPECT_EQ(data.patterns[2].shift[0], 0.0f);
    EXPECT_EQ(data.patterns[3].shift[0], 0.0f);
    EXPECT_TRUE(log.contains("Pattern Shift: [48 27] -0.982143 "));
    EXPECT_TRUE(log.contains(" / 1 0 0 0  / 1 0 0 0 "));
}

TEST(UndistortionPatterns, MarginsAlongTheBaseline)
{
    EXPECT_EQ(patternMargins(-4.34, false), (PatternMargins{5, 0, 0, 0}));
    EXPECT_EQ(patternMargins(-3.36, false), (PatternMargins{4, 0, 0, 0}));
    EXPECT_EQ(patternMargins(2.2, false), (PatternMargins{0, 3, 0, 0}));
    EXPECT_EQ(patternMargins(-4.34, true), (PatternMargins{0, 0, 5, 0}));
    EXPECT_EQ(patternMargins(0.0, false), (PatternMargins{0, 0, 0, 0}));
}

TEST(UndistortionPatterns, FailuresAreInternalErrors)
{
    testsupport::ProcessLogCapture log;
    const auto camera = testCamera();
    DepthUndistortionData data;
    std::vector<CalibrationInputRecord> none;
    computeUndistortionPatterns(data, none, DepthCorrectionParams{});
    EXPECT_TRUE(data.patterns.empty());

    std::vector<CalibrationInputRecord> withoutCamera(1);
    withoutCamera[0].kind = 0;
    EXPECT_THROW(computeUndistortionPatterns(data, withoutCamera, DepthCorrectionParams{}), GSInternalException);

    std::vector<CalibrationInputRecord> tooSmall{wallRecord(camera, 1000, 16, cosineError(0, 0))};
    tooSmall[0].depthImage = CVD::Image<unsigned short>(CVD::ImageRef(192, 108), 1000);
    EXPECT_THROW(computeUndistortionPatterns(data, tooSmall, DepthCorrectionParams{}), GSInternalException);
}

TEST(UndistortionPatterns, ComputedWhenAFileLoads)
{
    using namespace calibrationtest;
    CalibrationFileBuilder file;
    file.block(300, ints({16})).beginInput();
    for (float distance : {900.0f, 1600.0f})
        file.planeRecord(400.0f, 768, 432, distance, static_cast<unsigned short>(distance));
    HVCalibration calibration;
    std::istringstream in(file.bytes());
    testsupport::ProcessLogCapture log;
    ASSERT_TRUE(loadCalibrationFromStream(calibration, in, false, true, false, true));
    EXPECT_TRUE(calibration.inputRecords.empty());
    ASSERT_EQ(calibration.undistortion.patterns.size(), 3u);
    EXPECT_NEAR(calibration.undistortion.patterns[2].distance, 4000.0, 1e-9);
    EXPECT_NEAR(calibration.undistortion.patterns[0].relativeError[CVD::ImageRef(30, 13)], 0.0, 1e-4);
    EXPECT_TRUE(calibration.hasComponent(7));

    // A recorded depth image under half its camera's size fails the load, not the program.
    CalibrationFileBuilder small;
    small.beginInput();
    small.field(2, floats({400, 400, 383.5f, 215.5f, 0, 0, 0, 0, 0}) + ints({768, 432}));
    small.field(1, ints({96, 54}) + std::string(96 * 54 * 2, '\x10'));
    small.field(3, ints({0, 0, 0, 0, 1})).field(4, floats({0, 0, 1, 900})).field(8, ints({16})).endRecord();
    HVCalibration refused;
    std::istringstream smallIn(small.bytes());
    EXPECT_FALSE(loadCalibrationFromStream(refused, smallIn, false, true, false, true));
}

TEST(RecordedFrameCorrection, PrincipalPointShiftReplacesTheCameraAndMovesThePlanes)
{
    const auto camera = testCamera();
    CalibrationInputRecord record = wallRecord(camera, 1000.0f, 16, cosineError(0, 0));
    record.planes[1] = {{0.0f, 0.0f, 1.0f}, 0.0f};

    // Neutral parameters: nothing changes.
    correctRecordedFrame(record, DepthCorrectionParams{}, nullptr, nullptr);
    EXPECT_EQ(record.camera, camera);
    EXPECT_EQ(record.planes[0].distance, 1000.0f);

    DepthCorrectionParams params;
    params.ocShift = {0.01, 0.0};
    CameraHelperCache cache;
    correctRecordedFrame(record, params, nullptr, &cache);
    ASSERT_NE(record.camera, camera);
    EXPECT_NEAR(record.camera->camera->levelIntrinsics[0].cx, 383.5f + 7.68f, 1e-3);
    EXPECT_EQ(record.depthImage[CVD::ImageRef(100, 100)], 1000); // depth pixels unchanged
    // The wall re-estimated from the depth: still facing the camera at 1000 mm.
    EXPECT_NEAR(record.planes[0].distance, 1000.0f, 1.0f);
    EXPECT_NEAR(record.planes[0].normal[2], 1.0f, 1e-3);
    EXPECT_EQ(record.planes[1].distance, 0.0f); // an unused slot is skipped

    // The cache's camera is taken when it has these intrinsics.
    CalibrationInputRecord second = wallRecord(camera, 1200.0f, 16, cosineError(0, 0));
    CameraHelperCache filled;
    const CameraIntrinsics moved(400, 400, 383.5f + 7.68f, 215.5f);
    filled.getOrCreateCamera(moved, kCameraSize);
    correctRecordedFrame(second, params, nullptr, &filled);
    EXPECT_EQ(second.camera, filled.findHelper(moved));
}
