#pragma once

// USB device discovery: lists the machine's USB devices and, while
// notifications run, finds out which device arrived or left by comparing a
// fresh listing with the previous one, and reports it through the callback.

#include "drivers/CameraDriverRegistry.h"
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
    // The playback cameras of the RealSense layer (devices that play a
    // recorded or synthetic sequence, never on the USB bus).
    using PlaybackLister = std::function<std::vector<cameraDrivers::SensorDescription>()>;

    // The process-wide instance over the machine's devices.
    static UsbDevices& instance();

    // An instance over another listing (tests script one); without a
    // playback lister it reports USB devices only.
    explicit UsbDevices(Lister lister, PlaybackLister playback = {});
    ~UsbDevices();
    UsbDevices(const UsbDevices&) = delete;
    UsbDevices& operator=(const UsbDevices&) = delete;

    // Starts watching device changes; false when already running or when
    // libusb or the device monitor cannot start.
    bool startNotifications();
    // Replaces out, and the kept listing, by a fresh listing: the USB devices,
    // then each playback camera as a device of its model's USB ids with the
    // path "_PLAYBACK_<n>" and its serial. False when the USB devices cannot
    // be listed; out then holds the playback cameras alone.
    bool rescan(std::vector<DeviceConnectionEvent>& out);
    // A device of these ids arrived or left: report which one.
    void reportChange(int vendorId, int productId, bool arrived);
    // What the device monitor delivers: a device-interface name.
    void onDeviceInterfaceChange(const std::string& name, bool arrived);

    void setCallback(Callback callback);
    bool hasCallback();

private:
    bool rescanLocked(std::vector<DeviceConnectionEvent>& out);

    Lister lister_;
    PlaybackLister playback_;
    std::mutex mutex_; // guards devices_ and callback_
    std::vector<DeviceConnectionEvent> devices_;
    Callback callback_;
    platform::UsbContext context_;
    platform::UsbHotplugMonitor monitor_;
};

// The devices the RealSense driver context lists after a fresh query: in this
// build its camera library has no live cameras, only playback cameras.
std::vector<cameraDrivers::SensorDescription> systemPlaybackCameras();

// Reads the USB ids from a device-interface name ("...USB#VID_vvvv&PID_pppp#...").
// With requireDeviceNode the product digits must be followed by "#" (the device
// itself, not one of its interfaces). rest gets everything after "USB#".
bool parseUsbDevicePath(const char* path, int* vendorId, int* productId, std::string* rest, bool requireDeviceNode);

// "<what> failed with error <code>: <system message>" for the thread's last error.
QString formatLastError(QString what);
