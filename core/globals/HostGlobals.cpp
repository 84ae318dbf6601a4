#include "core/globals/HostGlobals.h"

#include "core/Tlog.h"

GuardedText hostPlatformName{"Unspecified"};
GuardedText hostFrontendVersion{"Unknown Frontend v0.0.0"};
GuardedText usedCalibrationFile{"0"};

void logHostSystemData(int dev, const std::string& pi, const std::string& fnv)
{
    Tlog::line() << "Host system data: dev=" << dev << ", pi=" << pi << ", fnv=" << fnv << std::endl;
    currentHostDeviceId = dev;
    setGuardedText(hostPlatformName, pi);
    setGuardedText(hostFrontendVersion, fnv);
}

std::mutex appVersionMutex;
