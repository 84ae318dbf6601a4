#pragma once

// Stand-ins for the USB side of device discovery: the listing of the
// machine's USB devices (libusb, as on every platform) and the system's
// device-change notifications, which Windows delivers to a hidden window and
// Linux through a udev monitor.

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

struct UsbDeviceRecord {
    bool descriptorRead = false; // false: ids unknown (0)
    int vendorId = 0;
    int productId = 0;
    int busNumber = 0;
    int portNumber = 0;
    int deviceAddress = 0;
};

// Lists the USB devices in libusb's order with a libusb context of the call's
// own; false (and an empty list) when libusb cannot start or list. error gets
// libusb's error name then.
bool listUsbDevices(std::vector<UsbDeviceRecord>& out, std::string* error = nullptr);

// A libusb context kept open for as long as device notifications run.
class UsbContext {
public:
    UsbContext() = default;
    ~UsbContext();
    UsbContext(const UsbContext&) = delete;
    UsbContext& operator=(const UsbContext&) = delete;
    // false, with libusb's error name in error, when libusb cannot start.
    bool open(std::string* error = nullptr);
    bool isOpen() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

// Watches udev for USB devices (not their interfaces) that arrive or leave and
// reports each as the device-interface name the Windows notification carries:
// "\\?\USB#VID_vvvv&PID_pppp#<sysname>#{A5DCBF10-6530-11D2-901F-00C04FB951ED}",
// so that the same path parsing serves both. The handler runs on the
// monitor's own thread.
class UsbHotplugMonitor {
public:
    using Handler = std::function<void(const std::string& deviceInterfaceName, bool arrived)>;

    UsbHotplugMonitor() = default;
    ~UsbHotplugMonitor();
    UsbHotplugMonitor(const UsbHotplugMonitor&) = delete;
    UsbHotplugMonitor& operator=(const UsbHotplugMonitor&) = delete;

    // false, with a reason in error, when udev cannot be watched.
    bool start(Handler handler, std::string* error = nullptr);
    void stop();
    bool running() const { return running_; }

private:
    std::atomic<bool> running_{false};
    std::thread thread_;
    int wakeFd_ = -1;
};

// The device-interface name for a USB device of those ids, as the monitor
// reports it (exposed for tests of the parsing that follows it).
std::string usbDeviceInterfaceName(int vendorId, int productId, const std::string& sysname);

} // namespace platform
