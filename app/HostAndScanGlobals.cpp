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
