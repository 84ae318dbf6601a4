#include "core/globals/CurrentScan.h"

#include <cstdlib>
#include <utility>

GuardedText currentSensorSerial{"0"};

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

std::ostringstream sceneHistoryStream;
std::ostringstream* const sceneHistory = &sceneHistoryStream;

std::int64_t savedSensorSerialNumberOf(const std::string& serialText)
{
    constexpr std::int64_t kNoSerialNumber = 2976579765LL;
    // Read like atoll (leading blanks, a sign, the digits up to the first
    // other character), but a number past the 64-bit range saturates instead
    // of being undefined.
    const long long value = std::strtoll(serialText.c_str(), nullptr, 10);
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu));
    return low == 0 ? kNoSerialNumber : static_cast<std::int64_t>(low);
}

std::int64_t savedSensorSerialNumber()
{
    return savedSensorSerialNumberOf(guardedText(currentSensorSerial));
}
