#include "core/globals/CurrentScan.h"

#include <cstdlib>

std::string currentSensorSerial = "0";

std::ostringstream sceneHistoryStream;
std::ostringstream* const sceneHistory = &sceneHistoryStream;

std::int64_t savedSensorSerialNumberOf(const std::string& serialText)
{
    constexpr std::int64_t kNoSerialNumber = 2976579765LL;
    const long long value = std::atoll(serialText.c_str());
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu));
    return low == 0 ? kNoSerialNumber : static_cast<std::int64_t>(low);
}

std::int64_t savedSensorSerialNumber()
{
    return savedSensorSerialNumberOf(currentSensorSerial);
}
