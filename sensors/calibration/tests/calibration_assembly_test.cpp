#include "sensors/calibration/CalibrationAssembly.h"

#include <gtest/gtest.h>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "drivers/CalibrationParameters.h"
#include "sensors/BasicCamera.h"
#include "sensors/CameraHelper.h"
#include "sensors/calibration/HVCalibration.h"
#include "testsupport/LogReader.h"

namespace {

cameraDrivers::CalibrationParameters driverCamera(int width, int height, float fx, float cx, float cy)
{
    cameraDrivers::CalibrationParameters p;
    p.width = width;
    p.height = height;
    p.fx = p.fy = fx;
    p.cx = cx;
    p.cy = cy;
    return p;
}

CalibrationComponent pinhole(float fx, int width = 640, int height = 480)
{
    CalibrationComponent c;
    c.width = width;
    c.height = height;
    c.intrinsics = {fx, fx, (width - 1) * 0.5f, (height - 1) * 0.5f, 0, 0, 0, 0, 0};
    return c;
}

} // namespace

TEST(CalibrationAssembly, ReferenceSizes)
{
    const struct {
        int width, height, referenceWidth, referenceHeight;
    } cases[] = {
        {848, 480, 424, 240}, {640, 640, 288, 288}, {640, 480, 320, 240}, {1280, 720, 384, 216},
        {1280, 800, 384, 240}, {720, 480, 336, 224}, {51, 51, 288, 288},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calibrationReferenceSize(c.width, c.height), std::make_pair(c.referenceWidth, c.referenceHeight))
            << c.width << " x " << c.height;
    testsupport::ProcessLogCapture log;
    EXPECT_THROW(calibrationReferenceSize(1280, 1024), GSInternalException);
    EXPECT_THROW(calibrationReferenceSize(50, 40), GSInternalException);
    EXPECT_THROW(calibrationReferenceSize(640, 50), GSInternalException);
}

TEST(CalibrationAssembly, DriverIntrinsicsAreStoredAtTheWorkingSize)
{
    HVCalibration calibration;
    calibration.setComponentFromIntrinsics(driverCamera(1280, 720, 640, 639.5f, 359.5f), 0);
    const CalibrationComponent& colour = calibration.components[0];
    EXPECT_EQ(colour.width, 768);
    EXPECT_EQ(colour.height, 432);
    EXPECT_EQ(colour.nativeWidth, 1280);
    ASSERT_EQ(colour.intrinsics.size(), 9u);
    EXPECT_FLOAT_EQ(colour.intrinsics[0], 384.0f);
    EXPECT_FLOAT_EQ(colour.intrinsics[2], 383.5f);
    EXPECT_FLOAT_EQ(colour.intrinsics[3], 215.5f);

    calibration.setComponentFromIntrinsics(driverCamera(640, 480, 580, 319.5f, 239.5f), 1);
    EXPECT_EQ(calibration.components[1].width, 640);
    EXPECT_FLOAT_EQ(calibration.components[1].intrinsics[0], 580.0f);

    // Invalid parameters (cy 0) leave the component alone.
    calibration.setComponentFromIntrinsics(driverCamera(1280, 720, 700, 640, 0), 0);
    EXPECT_FLOAT_EQ(calibration.components[0].intrinsics[0], 384.0f);
    testsupport::ProcessLogCapture log;
    EXPECT_THROW(calibration.setComponentFromIntrinsics(driverCamera(1280, 1024, 700, 640, 512), 2),
                 GSInternalException);
}

TEST(CalibrationAssembly, ScaledCopyKeepsTheOldComponentAsOverride)
{
    HVCalibration calibration;
    calibration.components[1] = pinhole(580);
    calibration.components[0] = pinhole(500, 768, 432);
    calibration.copyComponentScaled(1, 0, 1.1f);
    const CalibrationComponent& colour = calibration.components[0];
    EXPECT_EQ(colour.width, 640);
    ASSERT_EQ(colour.intrinsics.size(), 9u);
    EXPECT_NEAR(colour.intrinsics[0], 580.0f / 1.1f, 1e-3);
    EXPECT_NEAR(colour.intrinsics[2], 319.5f, 1e-3);
    for (int i = 4; i < 9; ++i)
        EXPECT_EQ(colour.intrinsics[static_cast<std::size_t>(i)], 0.0f);
    EXPECT_EQ(calibration.overrideComponents[0].width, 768);

    // A distorted source is replaced by its linear approximation.
    calibration.components[2] = pinhole(580);
    calibration.components[2].intrinsics[4] = -0.2f;
    calibration.copyComponentScaled(2, 5, 1.0f);
    EXPECT_NE(calibration.components[5].intrinsics[0], 580.0f);
    EXPECT_EQ(calibration.components[5].intrinsics[4], 0.0f);

    testsupport::ProcessLogCapture log;
    HVCalibration empty;
    EXPECT_THROW(empty.copyComponentScaled(1, 0, 1.0f), GSInternalException);
    EXPECT_TRUE(empty.overrideComponents[0].intrinsics.empty());
}

TEST(CalibrationAssembly, MatchLevels)
{
    const struct {
        int sensor, file;
        const char* serial;
        const char* name;
        bool force;
        int level;
    } cases[] = {
        {16, 16, "", "", false, 2},
        {15, 16, "123", "cal_999.cal", false, 1}, // RealSense codes: serial not checked
        {15, 16, "123", "cal_999.cal", true, 0},
        {16, 16, "123", "x/cal_123.cal", true, 2},
        {1, 1, "123", "cal_999.cal", false, 0}, // PrimeSense: always checked
        {1, 0, "", "", false, 1},
        {1, 15, "", "", false, 0},
        {-1, -1, "", "", false, 0},
        {16, 17, "", "", false, 1},
        {16, 24, "", "", false, 0},
        {22, 16, "", "", false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calibrationMatchLevel(c.sensor, c.file, c.serial, c.name, c.force), c.level)
            << c.sensor << " " << c.file << " " << c.serial << " " << c.name << " " << c.force;
}

TEST(CalibrationAssembly, FillingFromAnotherCalibration)
{
    HVCalibration driver;
    driver.components[0] = pinhole(500);
    driver.components[0].nativeWidth = 1280;
    driver.components[1] = pinhole(580);
    driver.components[5] = pinhole(300);
    driver.stereo.translation = {15, 0, 0};
    driver.transforms.entry(2, 5).known = true;
    driver.transforms.entry(2, 5).translation = {1, 2, 3};
    driver.transforms.entry(0, 1).known = true;

    HVCalibration file;
    file.components[0] = pinhole(400);
    file.components[0].intrinsics.resize(6); // too few: taken from the driver
    file.components[1] = pinhole(590);
    file.components[5] = pinhole(310);
    file.components[5].enabled = false;
    file.transforms.entry(2, 5).known = true;
    file.transforms.entry(2, 5).translation = {9, 9, 9};

    testsupport::ProcessLogCapture log;
    const std::uint8_t level = Tlog::instance().level();
    Tlog::instance().setLevel(2); // the copy lines are verbose
    file.fillMissingComponentsFrom(driver);
    Tlog::instance().setLevel(level);
    file.fillMissingTransforms(driver.transforms);
    EXPECT_EQ(file.components[0].intrinsics[0], 500.0f);
    EXPECT_EQ(file.components[0].nativeWidth, 1280);
    EXPECT_EQ(file.components[1].intrinsics[0], 590.0f);
    EXPECT_EQ(file.components[5].intrinsics[0], 300.0f);
    EXPECT_TRUE(file.components[5].enabled);
    EXPECT_TRUE(file.hasComponent(3));
    EXPECT_EQ(file.transforms.entry(2, 5).translation[0], 9.0);
    EXPECT_TRUE(file.transforms.entry(0, 1).known);
    EXPECT_FALSE(file.transforms.entry(3, 3).known);
    EXPECT_TRUE(log.contains("Copying calibration component 5"));

    // A plain copy keeps the component's own native width.
    HVCalibration other;
    other.components[1].nativeWidth = 77;
    other.copyComponent(1, driver, false);
    EXPECT_EQ(other.components[1].nativeWidth, 77);
    EXPECT_EQ(other.components[1].intrinsics[0], 580.0f);
}

TEST(CalibrationAssembly, ComponentCamerasAndLogLines)
{
    HVCalibration calibration;
    calibration.components[0] = pinhole(500);
    calibration.components[1] = pinhole(580);
    calibration.components[1].intrinsics[4] = 0.1f;
    calibration.overrideComponents[1] = pinhole(560);
    calibration.buildComponentCameras();
    ASSERT_NE(calibration.componentHelpers[0], nullptr);
    EXPECT_EQ(calibration.scaledHelpers[0], calibration.componentHelpers[0]);
    EXPECT_NE(calibration.componentHelpers[1], nullptr);
    EXPECT_NE(calibration.overrideHelpers[1], nullptr);
    EXPECT_EQ(calibration.componentHelpers[2], nullptr);
    EXPECT_EQ(calibration.overrideHelpers[0], nullptr);

    calibration.depthCorrectionParams.pwFlFactor = 1.05;
    calibration.buildComponentCameras();
    ASSERT_NE(calibration.scaledHelpers[0], calibration.componentHelpers[0]);
    EXPECT_FLOAT_EQ(calibration.scaledHelpers[0]->camera->levelIntrinsics[0].fx, 525.0f);

    cameraDrivers::CalibrationParameters out;
    out.rotation[1] = 5;
    calibration.components[1].toCalibrationParameters(out);
    EXPECT_EQ(out.rotation[1], 0.0f);
    EXPECT_EQ(out.k1, 0.1f);
    EXPECT_EQ(out.width, 640);

    testsupport::ProcessLogCapture log;
    calibration.logParams();
    EXPECT_TRUE(log.contains("PARAMS: "));
    EXPECT_TRUE(log.contains("Mono RGB: [640 480]: 500 500 319.5 239.5 0 0 0 0 0"));
    EXPECT_TRUE(log.contains("Mono Second Visible: [0 0]:"));
}
