#include "app/PlatformUtilities.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <array>
#include <atomic>
#include <ostream>
#include <string>
#include <vector>

#include "app/BrandingProvider.h"
#include "app/DesktopInhibitions.h"
#include "shell/StandardFolders.h"
#include "core/Tlog.h"
#include "platform/MemoryStatus.h"
#include "platform/PowerSettings.h"
#include "platform/RotationLockLibrary.h"

namespace {

const std::array<std::uint32_t, 3> timeoutReadCodes = {
    platform::kGetLowPowerTimeout, platform::kGetPowerOffTimeout, platform::kGetScreenSaveTimeout};
const std::array<std::uint32_t, 3> timeoutWriteCodes = {
    platform::kSetLowPowerTimeout, platform::kSetPowerOffTimeout, platform::kSetScreenSaveTimeout};
// The user's time-outs while they are switched off; empty when nothing is to be restored.
std::vector<std::int32_t> savedTimeouts;

QString autoLoadPath;

// The rotation library's first argument; it is never changed.
int rotationLockArgument = 1;

// The rotation-lock library is optional and either there for the whole run or
// not: its absence is told once, the first time the log takes the line, not
// at every scan that locks and unlocks the rotation.
void reportMissingEntryPointOnce(std::atomic<bool>& reported, const char* line)
{
    if (Tlog::instance().level() < 2 || reported.exchange(true))
        return;
    Tlog::verboseLine().markError() << line << std::endl;
}

std::atomic<bool> missingLockReported{false};
std::atomic<bool> missingUnlockReported{false};


} // namespace



bool isOpenableScanFileName(const QString& path)
{
    const BrandingProvider* branding = BrandingProvider::instance();
    return path.endsWith("." + branding->nativeFileExtension(), Qt::CaseInsensitive) ||
           path.endsWith("." + branding->freeVersionFileExtension(), Qt::CaseInsensitive);
}





void disableScreenSaverTimeouts()
{
    // Already off: reading now would record the zeros set before and lose
    // the user's values for good.
    if (!savedTimeouts.empty())
        return;
    savedTimeouts.assign(timeoutReadCodes.size(), 0);
    for (std::size_t i = 0; i < savedTimeouts.size() && i < timeoutReadCodes.size(); ++i) {
        platform::systemParametersInfo(timeoutReadCodes[i], 0, &savedTimeouts[i]);
        platform::systemParametersInfo(timeoutWriteCodes[i], 0, nullptr);
    }
    desktop::holdOffScreenSaver();
}

void restoreScreenSaverTimeouts()
{
    desktop::releaseScreenSaver();
    if (savedTimeouts.empty()) {
        qDebug() << "No SPI_<Settings> set!";
        return;
    }
    for (std::size_t i = 0; i < savedTimeouts.size() && i < timeoutWriteCodes.size(); ++i)
        platform::systemParametersInfo(timeoutWriteCodes[i], static_cast<std::uint32_t>(savedTimeouts[i]), nullptr);
    savedTimeouts.clear();
}

unsigned int keepSystemAwake()
{
    desktop::holdOffIdleSleep();
    return platform::setThreadExecutionState(platform::kEsContinuous | platform::kEsAwayModeRequired |
                                             platform::kEsDisplayRequired | platform::kEsSystemRequired);
}

unsigned int releaseSystemAwake()
{
    desktop::releaseIdleSleep();
    return platform::setThreadExecutionState(platform::kEsContinuous);
}

float systemFreeMemMegs()
{
    const auto status = platform::memoryStatus();
    return status ? static_cast<float>(status->availablePhysicalBytes) * (1.0f / 1048576.0f) : 0.0f;
}

float systemTotalMemMegs()
{
    const auto status = platform::memoryStatus();
    return status ? static_cast<float>(status->totalPhysicalBytes) * (1.0f / 1048576.0f) : 0.0f;
}

bool setAutoLoadFile(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    autoLoadPath = path;
    return true;
}

QString autoLoadFile()
{
    return autoLoadPath;
}

void clearAutoLoadFile()
{
    autoLoadPath.clear();
}

void lockScreenRotation(QString& message, int& state)
{
    const platform::RotationLockLibrary& library = platform::rotationLockLibrary();
    if (library.lockRotation == nullptr) {
        reportMissingEntryPointOnce(missingLockReported, "PivolineSupport: lockRotation not loaded.");
        return;
    }
    std::string text;
    library.lockRotation(&rotationLockArgument, &text, &state);
    message = QString::fromStdString(text);
}

void unlockScreenRotation(QString& message)
{
    const platform::RotationLockLibrary& library = platform::rotationLockLibrary();
    if (library.unlockRotation == nullptr) {
        reportMissingEntryPointOnce(missingUnlockReported, "PivolineSupport: unlockRotation not loaded.");
        return;
    }
    std::string text;
    library.unlockRotation(&rotationLockArgument, &text);
    message = QString::fromStdString(text);
}
