/*
 * Builds and reads the textual device paths and decides from ids, path and serial whether two
 * events mean the same device.
 */
#include "ui/capture/DeviceConnectionEvent.h"

#include <cstdlib>

std::string usbPseudoDevicePath(int vendorId, int productId, int bus, int port, int address)
{
    return "_USB_PSEUDO_ID_" + std::to_string(vendorId) + "_" + std::to_string(productId) + "_" +
           std::to_string(bus) + "_" + std::to_string(port) + "_" + std::to_string(address);
}

bool parseIntegratedCameraPath(const std::string& path, int& vendorId, int& productId)
{
    const size_t vid = path.find("_VID_");
    const size_t pid = path.find("_PID_");
    if (path.find("_INT_CAM_") == std::string::npos || vid == std::string::npos || pid == std::string::npos)
        return false;
    // The vendor text ends where "_PID_" begins; a text that is no number reads 0.
    const std::string vendorText = pid > vid + 5 ? path.substr(vid + 5, pid - vid - 5) : std::string();
    vendorId = static_cast<int>(std::strtol(vendorText.c_str(), nullptr, 10));
    // strtol stops at the first character that is no digit, so a suffix does no harm:
    // "_INT_CAM_0_VID_12_PID_34_x" gives 12 and 34.
    productId = static_cast<int>(std::strtol(path.c_str() + pid + 5, nullptr, 10));
    return true;
}

bool DeviceConnectionEvent::sameDevice(const DeviceConnectionEvent& other) const
{
    int vendor = 0, product = 0;
    if (parseIntegratedCameraPath(devicePath, vendor, product)) {
        int otherVendor = other.vendorId, otherProduct = other.productId;
        // The parser writes only on success. If the other path carries no ids, its plain USB ids
        // set above stay in place and are compared.
        parseIntegratedCameraPath(other.devicePath, otherVendor, otherProduct);
        return vendor == otherVendor && product == otherProduct;
    }
    if (vendorId != other.vendorId || productId != other.productId)
        return false;
    // Empty serials must not count as equal, or two devices of one model without serials would be
    // taken for one.
    return devicePath == other.devicePath || (!serial.empty() && !other.serial.empty() && serial == other.serial);
}
