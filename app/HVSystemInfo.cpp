#include "app/HVSystemInfo.h"

#include "core/globals/GSGlobals.h"
#include "core/globals/HostGlobals.h"

HVSystemInfo::HVSystemInfo(QObject* parent) : QObject(parent) {}

int HVSystemInfo::hostDeviceID() const
{
    return GSGlobals::instance().hostDeviceId();
}

QString HVSystemInfo::platformInfo() const
{
    return QString::fromStdString(guardedText(hostPlatformName));
}

QString HVSystemInfo::frontEndInfo() const
{
    return QString::fromStdString(guardedText(hostFrontendVersion));
}

int HVSystemInfo::hostDeviceLimitNumFrames() const
{
    return GSGlobals::instance().mSceneSizeLimit;
}
