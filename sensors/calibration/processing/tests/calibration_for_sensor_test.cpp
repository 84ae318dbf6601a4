/*
 * Checks how a calibration is put together for one sensor from the driver's cameras, a calibration
 * file and a calibration handed in by the caller. The tests build a synthetic driver, write small
 * files into a temporary directory and compare the merged cameras, transforms and log lines. The
 * driver and the file use different numbers for the same quantity, so an expected value tells
 * which source won. The last test goes through the parameters that choose the colour camera.
 */
#include "sensors/calibration/processing/CalibrationLoading.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/GSException.h"
#include "sensors/calibration/HVCalibration.h"
#include "sensors/calibration/tests/CalibrationFileBuilder.h"
#include "testsupport/LogReader.h"
#include "testsupport/TempDir.h"

using namespace calibrationtest;

namespace {

// The principal point is (size - 1) / 2, which puts pixel centres at whole coordinates: 1280 wide
// gives cx = 639.5.
cameraDrivers::CalibrationParameters camera(int width, int height, float fx)
{
    cameraDrivers::CalibrationParameters p;
    p.width = width;
    p.height = height;
    p.fx = p.fy = fx;
    p.cx = (width - 1) * 0.5f;
    p.cy = (height - 1) * 0.5f;
    return p;
}

// The colour camera's fx of 640 is expected as 384 in the tests, because the result is 768 wide:
// 640 x 768 / 1280. The depth camera stays 848 wide and keeps its 420.
DriverCalibration realsenseDriver()
{
    DriverCalibration driver;
    driver.colour = camera(1280, 720, 640);
    driver.depth = camera(848, 480, 420);
    driver.accelIntrinsics = ImuIntrinsics{};
    driver.accelIntrinsics->matrix[0] = 2.0f;
    // Entry (2, 5) is -15 here and 25 in fileFor(), which shows who filled it. Entry (0, 2) exists
    // only in the driver.
    ComponentTransformTable::setTransform(driver.transforms, 2, 5, std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}.data(),
                                          std::array<double, 3>{-15, 0, 0}.data(), true, 1.0);
    ComponentTransformTable::setTransform(driver.transforms, 0, 2, std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}.data(),
                                          std::array<double, 3>{3, 0, 0}.data(), true, 1.0);
    return driver;
}

class CalibrationForSensor : public ::testing::Test {
protected:
    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_.file(name), std::ios::binary) << bytes;
        return dir_.file(name);
    }
    // A file for `sensorUid` with its own colour camera and a stereo extrinsic.
    std::string fileFor(int sensorUid)
    {
        // fx = 390 at 768 wide lies near the driver's scaled 384 but is distinct from it, so the
        // two sources cannot be confused.
        CalibrationFileBuilder file;
        file.block(300, ints({sensorUid}))
            .component(0, 768, 432, 390, 390, 383.5f, 215.5f)
            .block(903, poseMatrix(0.0, 25, 0, 0));
        // The uid is part of the name, so files for several sensors can lie side by side in the
        // directory.
        return writeFile("sensor" + std::to_string(sensorUid) + ".cal", file.bytes());
    }

    testsupport::TempDir dir_;
};

} // namespace

TEST_F(CalibrationForSensor, DriverCamerasAloneWithoutFile)
{
    // An empty path and a null calibration leave the driver as the only source.
    const auto calibration = loadCalibrationForSensor("", nullptr, 16, {}, realsenseDriver());
    ASSERT_TRUE(calibration);
    EXPECT_EQ(calibration->sensorUid, 16);
    // The colour camera is reduced by 768 / 1280 = 0.6, while nativeWidth keeps the size the
    // driver reported.
    EXPECT_EQ(calibration->components[0].width, 768);
    EXPECT_EQ(calibration->components[0].nativeWidth, 1280);
    EXPECT_EQ(calibration->components[1].width, 848);
    EXPECT_FALSE(calibration->hasComponent(2));
    EXPECT_EQ(calibration->accelIntrinsics.matrix[0], 2.0f);
    EXPECT_EQ(calibration->transforms.entry(2, 5).translation[0], -15.0);
    EXPECT_TRUE(calibration->transforms.entry(0, 2).known);
    EXPECT_NE(calibration->componentHelpers[0], nullptr);
    EXPECT_NE(calibration->componentHelpers[1], nullptr);
}

TEST_F(CalibrationForSensor, FileOfTheSameFamilyIsUsedWithAWarning)
{
    testsupport::ProcessLogCapture log;
    const std::string path = fileFor(16);
    // Uid 16 in the file is accepted for sensor 17 with a warning; uid 24 for sensor 16 throws at
    // the end of this test.
    const auto calibration = loadCalibrationForSensor(path, nullptr, 17, {}, realsenseDriver());
    EXPECT_TRUE(log.contains(
        "Calibration file does not perfectly match the given sensor: 16 vs 17. Accuracy may be impaired."));
    EXPECT_EQ(calibration->filePath, path);
    EXPECT_EQ(calibration->components[0].intrinsics[0], 390.0f); // from the file
    EXPECT_EQ(calibration->components[1].width, 848);            // completed from the driver
    // The file's stereo extrinsic wins over the driver's entry; other entries come from the driver.
    EXPECT_EQ(calibration->transforms.entry(2, 5).translation[0], 25.0);
    EXPECT_TRUE(calibration->transforms.entry(0, 2).known);

    EXPECT_THROW(loadCalibrationForSensor(fileFor(24), nullptr, 16, {}, realsenseDriver()), GSInternalException);
}

TEST_F(CalibrationForSensor, UnreadableFileKeepsTheDriverCameras)
{
    testsupport::ProcessLogCapture log;
    const std::string missing = dir_.file("missing.cal");
    const auto calibration = loadCalibrationForSensor(missing, nullptr, 16, {}, realsenseDriver());
    EXPECT_TRUE(log.contains("COULD NOT LOAD CALIBRATION FILE " + missing));
    EXPECT_EQ(calibration->components[0].intrinsics[0], 384.0f);

    // A damaged file in a folder scan is refused, not thrown.
    const std::string cut = writeFile("cut.cal", std::string("HV_CALIBRATION__") + ints({300, 4}));
    // The bytes end right after 300 and 4, so the block has no content. The result falls back to
    // the driver as it does for a missing file.
    const auto fromCut = loadCalibrationForSensor(cut, nullptr, 16, {}, realsenseDriver());
    EXPECT_EQ(fromCut->components[0].intrinsics[0], 384.0f);

    // A file whose colour camera lacks intrinsics takes the driver's.
    CalibrationFileBuilder partial;
    // Block 0 carries only a width and a height here, so the component has a size but no focal
    // length until the driver completes it.
    partial.block(300, ints({16})).block(0, ints({768, 432}));
    const auto completed =
        loadCalibrationForSensor(writeFile("partial.cal", partial.bytes()), nullptr, 16, {}, realsenseDriver());
    EXPECT_EQ(completed->components[0].intrinsics.size(), 9u);
    EXPECT_EQ(completed->components[0].intrinsics[0], 384.0f);
}

TEST_F(CalibrationForSensor, GivenCalibrationTakesThePlaceOfTheFile)
{
    auto given = std::make_shared<HVCalibration>();
    given->components[5].width = 640;
    given->components[5].height = 480;
    given->components[5].intrinsics = {500, 500, 319.5f, 239.5f, 0, 0, 0};
    given->sensorUid = 99;
    // This file throws for sensor 16 when it is the source, so getting a result at all shows that
    // the given calibration replaced it. Its own uid of 99 does not lead to a refusal either.
    const auto calibration = loadCalibrationForSensor(fileFor(24), given, 16, {}, realsenseDriver());
    EXPECT_EQ(calibration->components[5].intrinsics[0], 500.0f);
    // The given calibration sets only component 5; the colour camera is completed from the driver.
    EXPECT_EQ(calibration->components[0].width, 768);
    EXPECT_NE(calibration.get(), given.get());
}

TEST_F(CalibrationForSensor, ColourCameraChoices)
{
    struct Case {
        const char* name;
        CalibrationDriverParameters parameters;
        bool withDepth;
        float colourFx;  // expected; 0 = the call fails
        float depthFx;
    };
    const float driverColourFx = 384.0f, driverDepthFx = 420.0f;
    // Divided by 2, the colour fx is 384 / 2 = 192; narrowing the depth camera gives 420 / 1.1,
    // about 381.8, and leaves the colour camera alone. Without a depth camera, source 3 falls back
    // to the colour camera's own values, whereas source 2 fails.
    const Case cases[] = {
        {"as it is", {0, 0, 1.0f, false}, true, driverColourFx, driverDepthFx},
        {"own pinhole, divided", {0, 1, 2.0f, false}, true, driverColourFx / 2, driverDepthFx},
        {"depth camera's", {0, 2, 1.0f, false}, true, driverDepthFx, driverDepthFx},
        {"automatic with a depth camera", {2, 0, 1.0f, true}, true, driverDepthFx, driverDepthFx},
        {"3 without a depth camera", {0, 3, 1.0f, false}, false, driverColourFx, 0},
        {"depth camera narrowed", {4, 0, 1.0f, true}, true, driverColourFx, driverDepthFx / 1.1f},
        {"2 without a depth camera", {0, 2, 1.0f, false}, false, 0, 0},
        {"unknown source", {0, 7, 1.0f, false}, true, 0, 0},
    };
    testsupport::ProcessLogCapture log;
    for (const Case& c : cases) {
        // Each case gets a fresh driver, since removing the depth camera would otherwise carry
        // over into the cases after it.
        DriverCalibration driver = realsenseDriver();
        if (!c.withDepth)
            driver.depth.reset();
        if (c.colourFx == 0) {
            EXPECT_THROW(loadCalibrationForSensor("", nullptr, 16, c.parameters, driver), GSInternalException)
                << c.name;
            continue;
        }
        const auto calibration = loadCalibrationForSensor("", nullptr, 16, c.parameters, driver);
        EXPECT_NEAR(calibration->components[0].intrinsics[0], c.colourFx, 1e-3) << c.name;
        if (c.withDepth) {
            EXPECT_NEAR(calibration->components[1].intrinsics[0], c.depthFx, 1e-3) << c.name;
        }
    }
}
