/*
 * Checks how stored settings, USB mode and calibration state become setting keys, picture sizes,
 * problem codes and user messages. The settings tests go through SensorSettingsAccess to an ini
 * file in a temporary directory; the others call free functions, largely from tables of cases. For
 * a sensor's status, the connection check runs first, its result is combined with the sensor state
 * into one problem code, and the overall status then decides whether a message is shown for it.
 */
#include "testsupport/TempDir.h"
#include "ui/capture/SensorSettingsKeys.h"
#include "ui/capture/SensorStatus.h"

#include <gtest/gtest.h>

namespace {

class SensorSettingsTest : public ::testing::Test {
protected:
    // The order of these members matters: settings takes its file path from dir, and access refers
    // to settings and the mutex. On destruction settings writes its pending changes while the
    // directory still exists.
    testsupport::TempDir dir;
    QSettings settings{QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat};
    std::mutex modelMutex;
    SensorSettingsAccess access{settings, modelMutex};
};

TEST_F(SensorSettingsTest, KeysLieUnderTheSensorsUniqueId)
{
    // The largest 64-bit value shows that the id is printed unsigned; as a signed number it would
    // read -1.
    EXPECT_EQ(sensorSettingKey(18446744073709551615ull, calibFileKey),
              "SensorSettings/18446744073709551615/CalibrationFilePath");
    // Without a sensor id the key is empty, which the getters answer with the caller's default and
    // the setters refuse.
    EXPECT_EQ(sensorSettingKey(std::nullopt, calibFileKey), "");
}

TEST_F(SensorSettingsTest, SettersWriteOnlyChanges)
{
    const QString key = sensorSettingKey(42, laserPowerKey);
    EXPECT_DOUBLE_EQ(access.getReal(key, 1.0), 1.0); // until the slider writes
    // An absent key reads as 0: writing 0 writes nothing.
    EXPECT_FALSE(access.setInt(sensorSettingKey(42, whiteBalanceKey), 0));
    EXPECT_FALSE(settings.contains(sensorSettingKey(42, whiteBalanceKey)));
    // The default of -1 comes back, which proves the key is absent and not stored as 0.
    EXPECT_EQ(access.getInt(sensorSettingKey(42, whiteBalanceKey), -1), -1);

    EXPECT_TRUE(access.setReal(key, 0.5));
    EXPECT_FALSE(access.setReal(key, 0.5));
    EXPECT_DOUBLE_EQ(access.getReal(key, 1.0), 0.5);

    const QString path = sensorSettingKey(42, calibFileKey);
    EXPECT_TRUE(access.setString(path, "/cal/a.cal"));
    EXPECT_FALSE(access.setString(path, "/cal/a.cal"));
    EXPECT_EQ(access.getString(path, ""), "/cal/a.cal");

    // Without a sensor nothing is read or written.
    EXPECT_FALSE(access.setInt("", 5));
    EXPECT_EQ(access.getInt("", 7), 7);
    // The two keys are laser power and calibration path. Neither the skipped 0 nor the write under
    // an empty key left an entry.
    EXPECT_EQ(settings.allKeys().size(), 2);
}

TEST(ResolutionString, BlanksAroundTheCommaAreKept)
{
    // Accepted are exactly two positive integers with one comma between them, and blanks around
    // either number are ignored. Another separator, a zero, a third part or plain words give no
    // size.
    struct Case {
        const char* text;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {"1280 , 720", std::make_pair(1280, 720)}, // as the settings dialog stores it
        {"1920,1080", std::make_pair(1920, 1080)},
        {" 640 ,480 ", std::make_pair(640, 480)},
        {"1280 x 720", std::nullopt},
        {"0,720", std::nullopt},
        {"wide,tall", std::nullopt},
        {"1,2,3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseResolutionString(c.text), c.size) << c.text;
}

TEST(SensorProblems, UsbModeCalibrationAndMessages)
{
    SensorState usable;
    usable.calibMatch = CAM_MATCH_USABLE;
    // A default-constructed state counts as a calibration mismatch, so the other states must set
    // calibMatch explicitly.
    SensorState mismatch; // e.g. a PrimeSense sensor without calibration file
    SensorState d415NoFallback;
    d415NoFallback.calibMatch = CAM_MATCH_USABLE;
    d415NoFallback.defCalibStatus = DEFCALIB_UNKNOWN;

    // USB 2.1 is a problem for uid 16 but just a warning for uid 30, while an empty USB type
    // raises neither. An unknown fallback calibration warns without blocking the sensor.
    struct Case {
        const char* what;
        bool inList;
        int sensorUid;
        const char* usb;
        const SensorState* state;
        SensorProblem problem;
        SensorWarning warning;
    } cases[] = {
        {"D435 on USB 3.2", true, 16, "3.2", &usable, SENSOR_PROBLEM_NONE, SENSOR_WARNING_NONE},
        {"D435 on USB 2.1", true, 16, "2.1", &usable, SENSOR_PROBLEM_USB_TYPE_DESC, SENSOR_WARNING_BAD_USB_TYPE_DESC},
        {"L515 on USB 2.1", true, 30, "2.1", &usable, SENSOR_PROBLEM_NONE, SENSOR_WARNING_BAD_USB_TYPE_DESC},
        {"no calibration", true, 0, "", &mismatch, SENSOR_PROBLEM_CALIBRATION, SENSOR_WARNING_NONE},
        {"no state yet", true, 16, "", nullptr, SENSOR_PROBLEM_CONNECTION, SENSOR_WARNING_NONE},
        {"outside the list", false, 16, "", &usable, SENSOR_PROBLEM_CONNECTION, SENSOR_WARNING_NONE},
        {"D415 without fallback", true, 17, "3.2", &d415NoFallback, SENSOR_PROBLEM_NONE,
         SENSOR_WARNING_DEFAULT_CALIBRATION},
    };
    for (const auto& c : cases) {
        // A connection problem outranks the state: the row outside the list has a usable state and
        // still reports SENSOR_PROBLEM_CONNECTION. A null state is allowed and gives the same
        // code.
        EXPECT_EQ(sensorProblemFor(connectionProblemFor(c.inList, c.sensorUid, c.usb), c.state), c.problem) << c.what;
        // Takes no uid, so the warning for "2.1" is the same for both models.
        EXPECT_EQ(sensorWarningFor(c.usb, c.state), c.warning) << c.what;
    }

    EXPECT_EQ(errorMessageFor(STATUS_SENSOR_PROBLEM, SENSOR_PROBLEM_USB_TYPE_DESC),
              "Your camera is not operating in USB-3 mode.");
    EXPECT_EQ(errorMessageFor(STATUS_SENSOR_PROBLEM, SENSOR_PROBLEM_CALIBRATION),
              "At least one calibration file does not match a connected camera or camera type.");
    EXPECT_EQ(errorMessageFor(STATUS_NO_PRIMARY_SENSOR, SENSOR_PROBLEM_NONE),
              "The selected primary 3D sensor is not available. Please choose another one.");
    EXPECT_EQ(errorMessageFor(STATUS_OTHER_PROBLEM, SENSOR_PROBLEM_NONE), "A connected sensor cannot be used.");
    // The status gates the text: with STATUS_OK a leftover problem code produces no message, and
    // the same holds for warnings below.
    EXPECT_EQ(errorMessageFor(STATUS_OK, SENSOR_PROBLEM_CALIBRATION), "");
    EXPECT_EQ(warningMessageFor(STATUS_WARNING, SENSOR_WARNING_BAD_USB_TYPE_DESC),
              "The sensor is operating in USB-2 mode.");
    EXPECT_EQ(warningMessageFor(STATUS_OK, SENSOR_WARNING_BAD_USB_TYPE_DESC), "");

    EXPECT_EQ(defCalibTextList(), (QStringList{"No Fallback Calibration", "China Fallback Calibration",
                                               "Thailand Fallback Calibration"}));
    EXPECT_EQ(defCalibText(0), "No Fallback Calibration");
    // The list has three texts, so 4 lies outside it and gets the unknown text.
    EXPECT_EQ(defCalibText(4), "Unknown Calibration Status");
}

TEST(PreferredResolution, ShapeFirstThenNearest)
{
    const std::vector<std::pair<int, int>> colour = {{640, 480}, {1280, 720}, {1920, 1080}, {1280, 800}};
    // Sizes with the wanted aspect ratio are preferred, and distance decides among the rest. Both
    // 16:9 sizes differ from 1600 x 900 by 320 and 180, so that row also fixes that the smaller
    // one is returned. A zero side or an empty list gives 0 x 0.
    struct Case {
        std::pair<int, int> wanted, best;
    } cases[] = {
        {{1280, 720}, {1280, 720}},  // offered as is
        {{1600, 900}, {1280, 720}},  // 16:9 wins over the nearer 1280 x 800
        {{1024, 768}, {640, 480}},   // 4:3
        {{1000, 1000}, {1280, 800}}, // no square size: the nearest
        {{0, 720}, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(preferredResolutionFor(colour, c.wanted), c.best) << c.wanted.first << "x" << c.wanted.second;
    EXPECT_EQ(preferredResolutionFor({}, {1280, 720}), std::make_pair(0, 0));
}

} // namespace
