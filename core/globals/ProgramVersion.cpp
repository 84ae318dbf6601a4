#include "core/globals/ProgramVersion.h"

#include <mutex>

#include "core/globals/HostGlobals.h"

namespace {
std::int32_t appVersionNumber = 0; // guarded by appVersionMutex
}

std::int32_t versionNumberOf(int major, int minor, int revision)
{
    return 1000000 + (major % 100) * 10000 + (minor % 100) * 100 + (revision % 100);
}

void setAppVersionNumber(std::int32_t number)
{
    std::lock_guard<std::mutex> hold(appVersionMutex);
    appVersionNumber = number;
}

std::int32_t appVersionNumberValue()
{
    std::lock_guard<std::mutex> hold(appVersionMutex);
    return appVersionNumber;
}
