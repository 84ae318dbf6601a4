#pragma once

// USB device discovery: lists the machine's USB devices and, while
// notifications run, finds out which device arrived or left by comparing a
// fresh listing with the previous one, and reports it through the callback.

#include "platform/UsbDevices.h"
#include "ui/capture/DeviceConnectionEvent.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UsbDevices {
public:
    using Lister = std::function<bool(std::vector<platform::UsbDeviceRecord>&)>;
    using Callback = std::function<void(DeviceConnectionEvent)>;

    // The process-wide instance over the machine's devices.
    static UsbDevices& instance();

    // An instance over another listing (tests script one).
    explicit UsbDevices(Lister lister);
    ~UsbDevices();
    UsbDevices(const UsbDevices&) = delete;
    UsbDevices& operator=(const UsbDevices&) = delete;

    // Starts watching device changes; false when already running or when
    // libusb or the device monitor cannot start.
    bool startNotifications();
    // Replaces out, and the kept listing, by a fresh listing.
    bool rescan(std::vector<DeviceConnectionEvent>& out);
    // A device of these ids arrived or left: report which one.
    void reportChange(int vendorId, int productId, bool arrived);
    // What the device monitor delivers: a device-interface name.
    void onDeviceInterfaceChange(const std::string& name, bool arrived);

    void setCallback(Callback callback);

private:
    bool rescanLocked(std::vector<DeviceConnectionEvent>& out);

    Lister lister_;
    std::mutex mutex_; // guards devices_ and callback_
    std::vector<DeviceConnectionEvent> devices_;
    Callback callback_;
    platform::UsbContext context_;
    platform::UsbHotplugMonitor monitor_;
};

// Reads the USB ids from a device-interface name ("...USB#VID_vvvv&PID_pppp#...").
// With requireDeviceNode the product digits must be followed by "#" (the device
// itself, not one of its interfaces). rest gets everything after "USB#".
bool parseUsbDevicePath(const char* path, int* vendorId, int* productId, std::string* rest, bool requireDeviceNode);

// "<what> failed with error <code>: <system message>" for the thread's last error.
QString formatLastError(QString what);
