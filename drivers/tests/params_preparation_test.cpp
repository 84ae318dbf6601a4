/*
 * Checks how the model number, the stream selection and the preset path shape the parameters that
 * the capture code reads. A case fills a selection, passes it through loadRealsenseJsonConfig and
 * then inspects the params, whose streams member holds the selection as adjusted for that model.
 * Blocks start from fresh params, so one model's changes cannot reach the next. The second test
 * covers preset text, registration numbers and the built-in preset paths.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/GSException.h"
#include "drivers/DriverParamsPreparation.h"
#include "testsupport/TempDir.h"

using namespace cameraDrivers;

namespace {

// All three IMU uses start switched on, so a flag that is false after the load was cleared by the
// model step.
StreamSelection allImuFlags()
{
    StreamSelection s;
    s.colorEnabled = false;
    s.compensateColorMotion = true;
    s.correctColorRollingShutter = true;
    s.compensateDepthScan = true;
    return s;
}

} // namespace

TEST(RealsenseParamsPreparation, ModelAdjustments)
{
    {
        // No colour camera: the colour size is fixed; asking for colour fails.
        RealsenseParams params;
        StreamSelection s;
        s.colorEnabled = false;
        loadRealsenseJsonConfig(params, s, 19, "");
        EXPECT_EQ(params.colorSize, (SizePair{1280, 720}));
        // Only this flag changes between the two calls, so the exception comes from asking for
        // colour and not from the model alone.
        s.colorEnabled = true;
        try {
            loadRealsenseJsonConfig(params, s, 19, "");
            FAIL() << "colour on a model without it";
        } catch (const GSUserException& e) {
            EXPECT_STREQ(e.what(), "The connected camera does not have a color/RGB sensor!");
        }
    }
    {
        // No IMU: everything IMU is switched off.
        RealsenseParams params;
        // A nonzero key going in shows that the load itself writes the 0, which a default value
        // could otherwise hide.
        params.imuKey = 7;
        loadRealsenseJsonConfig(params, allImuFlags(), 17, "");
        EXPECT_EQ(params.imuKey, 0u);
        EXPECT_FALSE(params.streams.compensateColorMotion || params.streams.correctColorRollingShutter ||
                     params.streams.compensateDepthScan);
    }
    {
        // The D435i keeps the IMU but drops the third use.
        RealsenseParams params;
        loadRealsenseJsonConfig(params, allImuFlags(), 23, "");
        EXPECT_EQ(params.imuKey, 1u);
        EXPECT_TRUE(params.streams.compensateColorMotion);
        EXPECT_FALSE(params.streams.compensateDepthScan);
    }
    // Stream 4 makes infrared take the 848 x 480 depth size on both models, while stream 2 leaves
    // the sizes different. Ambient light follows the same choice on model 30 but stays off on
    // model 16.
    for (int primary : {4, 2}) {
        RealsenseParams params;
        params.depthSize = {848, 480};
        StreamSelection s;
        s.trackingColorStream = primary;
        s.secondaryIrEnabled = true;
        loadRealsenseJsonConfig(params, s, 30, "");
        EXPECT_EQ(params.ambientLight, primary == 4) << primary;
        EXPECT_EQ(params.infraredSize == params.depthSize, primary == 4) << primary;
        EXPECT_FALSE(params.streams.primaryIrEnabled) << "the L515 does not pair its infrared streams";

        RealsenseParams d435;
        d435.depthSize = {848, 480};
        loadRealsenseJsonConfig(d435, s, 16, "");
        EXPECT_EQ(d435.infraredSize == d435.depthSize, primary == 4);
        EXPECT_TRUE(d435.streams.primaryIrEnabled);
        EXPECT_FALSE(d435.ambientLight);
    }
    {
        // The D465 takes only the generic steps.
        RealsenseParams params;
        StreamSelection s;
        s.trackingColorStream = 4;
        s.secondaryIrEnabled = true;
        s.deviceRegistration = false;
        loadRealsenseJsonConfig(params, s, 22, "");
        EXPECT_FALSE(params.streams.primaryIrEnabled);
        EXPECT_EQ(params.infraredSize, (SizePair{1280, 720}));
        EXPECT_EQ(params.registrationMode, 2);
    }
}

TEST(RealsenseParamsPreparation, PresetFileIsReadWhole)
{
    testsupport::TempDir dir;
    // The length is explicit because a constructor given only the pointer would stop at the
    // embedded NUL, after 33 characters. The 39 are those 33, the NUL, "tail" and the literal's
    // own terminating NUL.
    const std::string text("{\n \"param-disparityshift\": \"0\"\n}\n\0tail", 39);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. Binary mode keeps the newlines as single bytes on every platform.
    std::ofstream(dir.file("preset.json"), std::ios::binary) << text;
    RealsenseParams params;
    loadRealsenseJsonConfig(params, StreamSelection(), 16, dir.file("preset.json"));
    EXPECT_EQ(params.advancedModeJson, text);
    EXPECT_EQ(params.registrationMode, 1);

    // The same params are reused on purpose: a preset that cannot be read must clear the text of
    // the earlier load, not leave it in place.
    loadRealsenseJsonConfig(params, StreamSelection(), 16, dir.file("missing.json"));
    EXPECT_TRUE(params.advancedModeJson.empty());
    EXPECT_EQ(params.registrationMode, 1);

    PrimesenseParams openni;
    StreamSelection s;
    s.deviceRegistration = true;
    applyCaptureSettings(openni, s);
    EXPECT_EQ(openni.registrationMode, 0);
    s.deviceRegistration = false;
    applyCaptureSettings(openni, s);
    EXPECT_EQ(openni.registrationMode, 2);
    EXPECT_EQ(builtInRealsensePreset(30), ":/resources/L515_Low_Ambient_HV.json");
    EXPECT_EQ(builtInRealsensePreset(21), ":/resources/RS_norgb_def.json");
}
