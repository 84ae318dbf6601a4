/*
 * Turns capture settings into the parameter records of the two driver families. Both preparing
 * functions copy the settings into the record and adjust only the record, so the caller's settings
 * stay as they were. The RealSense path also corrects the copy by sensor UID and loads the text of
 * a preset file. No state is kept between calls.
 */
#include "drivers/DriverParamsPreparation.h"

#include <fstream>
#include <iterator>

#include "core/GSException.h"
#include "core/Tlog.h"
#include "sensors/SensorUID.h"

namespace cameraDrivers {

namespace {

// The capture settings' three IMU-use flags.
bool anyImuUse(const StreamSelection& s)
{
    return s.compensateColorMotion || s.correctColorRollingShutter || s.compensateDepthScan;
}

void clearImuUse(StreamSelection& s)
{
    s.compensateColorMotion = false;
    s.correctColorRollingShutter = false;
    s.compensateDepthScan = false;
}

} // namespace

void loadRealsenseJsonConfig(RealsenseParams& params, const StreamSelection& captureSettings, std::int32_t sensorUid,
                             const std::string& presetPath)
{
    params.streams = captureSettings;
    StreamSelection& s = params.streams;
    // A sensor with an IMU but no IMU use requested keeps the imuKey the caller put in the record.
    if (!sensorUidHasImu(sensorUid)) {
        params.imuKey = 0;
        clearImuUse(s);
    } else if (anyImuUse(s)) {
        params.imuKey = 1;
    }
    // The throw comes after params.streams was overwritten, so a caller that catches it holds a
    // partly prepared record.
    if (sensorUid >= 18 && sensorUid <= 21) {
        if (s.colorEnabled)
            throw GSUserException("The connected camera does not have a color/RGB sensor!");
        params.colorSize = {1280, 720};
    }
    const bool d400 = (sensorUid >= 16 && sensorUid <= 21) || (sensorUid >= 23 && sensorUid <= 29);
    if (sensorUid == 23)
        s.compensateDepthScan = false;
    if (d400) {
        if (s.trackingColorStream == 4)
            params.infraredSize = params.depthSize;
        if (s.secondaryIrEnabled)
            s.primaryIrEnabled = true;
    } else if (sensorUid == 30 && s.trackingColorStream == 4) {
        params.infraredSize = params.depthSize;
        params.ambientLight = true;
    }
    // An empty path leaves advancedModeJson as the caller set it, whereas a file that cannot be
    // opened clears it, so no earlier preset text stays behind. The text is stored unparsed.
    if (!presetPath.empty()) {
        std::ifstream file(presetPath, std::ios::binary);
        if (!file) {
            Tlog::verboseLine() << "Could not open RealSense configuration file " << presetPath << std::endl;
            Tlog::verboseLine() << "Not applying advanced configuration!" << std::endl;
            params.advancedModeJson.clear();
        } else {
            Tlog::verboseLine() << "Reading RealSense configuration file " << presetPath << std::endl;
            params.advancedModeJson.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    // The codes differ by family: device registration is 1 here but 0 in applyCaptureSettings(),
    // while both use 2 when it is off.
    params.registrationMode = s.deviceRegistration ? 1 : 2;
}

void applyCaptureSettings(PrimesenseParams& params, const StreamSelection& captureSettings)
{
    params.streams = captureSettings;
    params.registrationMode = captureSettings.deviceRegistration ? 0 : 2;
}

std::string builtInRealsensePreset(std::int32_t sensorUid)
{
    switch (sensorUid) {
    case 16:
    case 23:
    case 24: return ":/resources/D455_v3.json";
    case 17: return ":/resources/D415_v3.json";
    case 18: return ":/resources/RS400_v2_noslo.json";
    case 19: return ":/resources/RS410_v2_noir_noslo.json";
    case 30: return ":/resources/L515_Low_Ambient_HV.json";
    // UIDs without a case of their own, such as 20 and 21, land here.
    default:
        Tlog::line() << "No advanced-mode preset for sensor " << sensorUid << "; using the default one" << std::endl;
        return ":/resources/RS_norgb_def.json";
    }
}

} // namespace cameraDrivers
