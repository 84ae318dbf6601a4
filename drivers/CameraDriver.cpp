#include "drivers/CameraDriver.h"

namespace cameraDrivers {

CameraDriver::~CameraDriver() = default;

bool CameraDriver::updateFirmware(std::string, std::vector<std::uint8_t>, std::string, std::string*, std::string*,
                                  int*)
{
    return false; // the arguments, taken by value, are destroyed on return
}

} // namespace cameraDrivers
