#include "app/HostAndScanGlobals.h"

#include <utility>

#include "core/Tlog.h"

GuardedText hostPlatformName{"Unspecified"};
GuardedText hostFrontendVersion{"Unknown Frontend v0.0.0"};
GuardedText currentSensorSerial{"0"};
GuardedText usedCalibrationFile{"0"};

std::string guardedText(GuardedText& text)
{
    GuardedText::ReadAccess access(text);
    return access.value();
}

void setGuardedText(GuardedText& text, std::string value)
{
    GuardedText::WriteAccess access(text);
    access.value() = std::move(value);
}

void logHostSystemData(int dev, const std::string& pi, const std::string& fnv)
{
    Tlog::line() << "Host system data: dev=" << dev << ", pi=" << pi << ", fnv=" << fnv << std::endl;
    currentHostDeviceId = dev;
    setGuardedText(hostPlatformName, pi);
    setGuardedText(hostFrontendVersion, fnv);
}

std::ostringstream sceneHistoryStream;
std::ostringstream* const sceneHistory = &sceneHistoryStream;

std::mutex appVersionMutex;

const std::string ipcObjectNamePrefix = "de_hvLLC_IPC_";

namespace cameraDrivers {

namespace {

DriverOsRequirements buildDriverOsRequirements()
{
    DriverOsRequirements requirements;
    // insert() keeps the first entry of a name.
    requirements.lowestMajorVersionByName.insert({"Realsense", 10});
    requirements.lowestMajorVersionByName.insert({"OpenNI2", 7});
    requirements.lowestMajorVersionByName.insert({"DatasetDriver", 0});
    requirements.lowestMajorVersionByName.insert({"IntegratedTabletCam_Windows", 0});
    return requirements;
}

} // namespace

bool DriverOsRequirements::isDriverAllowed(const std::string& name) const
{
    const auto entry = lowestMajorVersionByName.find(name);
    return entry != lowestMajorVersionByName.end() && entry->second <= hostOsMajorVersion;
}

DriverOsRequirements driverMinOsVersionByName = buildDriverOsRequirements();

} // namespace cameraDrivers
