#include "app/HostAndScanGlobals.h"

#include "core/Tlog.h"

std::string hostPlatformName = "Unspecified";
std::string hostFrontendVersion = "Unknown Frontend v0.0.0";
std::string usedCalibrationFile = "0";

void logHostSystemData(int dev, const std::string& pi, const std::string& fnv)
{
    Tlog::line() << "Host system data: dev=" << dev << ", pi=" << pi << ", fnv=" << fnv << std::endl;
    currentHostDeviceId = dev;
    if (&pi != &hostPlatformName)
        hostPlatformName = pi;
    if (&fnv != &hostFrontendVersion)
        hostFrontendVersion = fnv;
}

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
