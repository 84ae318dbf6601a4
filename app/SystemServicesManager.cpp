#include "app/SystemServicesManager.h"

#include <QDebug>

#include <algorithm>
#include <climits>

#include "shell/ExceptionReporting.h"
#include "app/PlatformUtilities.h"
#include "platform/MemoryStatus.h"

void SystemServicesManager::disableScreenSaver()
{
    guardSlot("SystemServicesManager::disableScreenSaver", [] { disableScreenSaverTimeouts(); });
}

void SystemServicesManager::resetScreenSaverSettings()
{
    guardSlot("SystemServicesManager::resetScreenSaverSettings", [] { restoreScreenSaverTimeouts(); });
}

void SystemServicesManager::disableSystemSleepSetting()
{
    guardSlot("SystemServicesManager::disableSystemSleepSetting", [] { keepSystemAwake(); });
}

void SystemServicesManager::resetSystemSleepSetting()
{
    guardSlot("SystemServicesManager::resetSystemSleepSetting", [] { releaseSystemAwake(); });
}

void SystemServicesManager::lockScreenAutoRotation()
{
    guardSlot("SystemServicesManager::lockScreenAutoRotation", [] {
        QString message;
        int state = 0;
        lockScreenRotation(message, state);
        qDebug().noquote() << message + QStringLiteral(" ARSTATE:") + QString::number(state);
    });
}

void SystemServicesManager::unlockScreenAutoRotation()
{
    guardSlot("SystemServicesManager::unlockScreenAutoRotation", [] {
        QString message;
        unlockScreenRotation(message);
        qDebug().noquote() << message;
    });
}

QString SystemServicesManager::getAutoLoadHVFile()
{
    return autoLoadFile();
}

void SystemServicesManager::clearAutoLoadHVFile()
{
    guardSlot("SystemServicesManager::clearAutoLoadHVFile", [] { clearAutoLoadFile(); });
}

float SystemServicesManager::getSystemFreeMemInMegs()
{
    try {
        return systemFreeMemMegs();
    } catch (...) {
        return 0.0f;
    }
}

float SystemServicesManager::getSystemTotalMemInMegs()
{
    try {
        return systemTotalMemMegs();
    } catch (...) {
        return 0.0f;
    }
}

int SystemServicesManager::getSystemAvailableMemInMegs()
{
    // Asked of the kernel rather than found by allocating until allocation
    // fails: with overcommitting memory that never fails in time, and the
    // answer is megabytes, which a 32-bit count holds for any machine.
    try {
        const auto status = platform::memoryStatus();
        if (!status)
            return -1;
        return static_cast<int>(std::min<std::uint64_t>(status->availablePhysicalBytes >> 20, INT_MAX));
    } catch (...) {
        reportSlotException("SystemServicesManager::getSystemAvailableMemInMegs");
        return -1;
    }
}
