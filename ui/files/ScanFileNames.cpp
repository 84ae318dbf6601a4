/*
 * Builds file names from a time stamp.
 */
#include "ui/files/ScanFileNames.h"

#include "shell/FileTypes.h"

QString formatTimestampForFileName(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[80];
    // The fields are zero-padded and run from year to second, so names sort by local time.
    const std::size_t length = std::strftime(text, sizeof text, "%Y_%m_%d__%H_%M_%S", &local);
    return QString::fromLatin1(text, static_cast<int>(length));
}

QString makeDefaultSceneFileName(std::time_t time)
{
    return formatTimestampForFileName(time) + nativeFileExtensionWithDot();
}
