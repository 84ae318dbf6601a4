#include "core/TimeUtil.h"

#include <ctime>
#include <ios>
#include <locale>
#include <mutex>

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/SystemErrors.h"

namespace TimeUtil {

std::int64_t counterToNanoseconds(std::int64_t counts, std::int64_t frequency)
{
    constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
    return (counts / frequency) * kNanosecondsPerSecond + ((counts % frequency) * kNanosecondsPerSecond) / frequency;
}

std::int64_t nowNanoseconds()
{
    const platform::CounterReading reading = platform::readPerformanceCounter();
    return counterToNanoseconds(reading.counts, reading.frequency);
}

std::int64_t nowMilliseconds()
{
    return nowNanoseconds() / 1'000'000;
}

void sleepMicroseconds(std::uint32_t microseconds)
{
    platform::sleepNanoseconds(static_cast<std::uint64_t>(microseconds) * 1000);
}

std::int64_t utcToLocalNanoseconds(std::int64_t nanoseconds)
{
    return utcToLocalNanoseconds(nanoseconds, std::time(nullptr));
}

std::int64_t utcToLocalNanoseconds(std::int64_t nanoseconds, std::time_t moment)
{
    // The offset of local time, daylight saving included, at that moment.
    // (Converting the UTC fields back through mktime with daylight saving
    // cleared would give the standard offset all summer long.)
    std::tm local{};
    if (localtime_r(&moment, &local) == nullptr)
        return nanoseconds;
    return nanoseconds + static_cast<std::int64_t>(local.tm_gmtoff) * 1'000'000'000;
}

} // namespace TimeUtil

namespace {

std::string withoutTrailingSpace(std::string text)
{
    const std::locale locale;
    while (!text.empty() && std::isspace(text.back(), locale))
        text.pop_back();
    return text;
}

} // namespace

std::string fileErrorText(bool endOfFile, int errorCode)
{
    if (endOfFile)
        return "Unexpected end of file.";
    if (errorCode != 0)
        return withoutTrailingSpace(platform::errorMessage(errorCode));
    return "Unknown file error.";
}

std::string fileErrorText(const std::ios& stream)
{
    return fileErrorText(stream.eof(), platform::lastErrorCode());
}

bool directoryExists(const char* path)
{
    static std::mutex serialised;
    std::lock_guard<std::mutex> hold(serialised);
    return platform::isDirectory(path);
}

bool createDirectory(const std::string& path)
{
    return platform::makeDirectory(path);
}
