/*
 * Turns the USB listing and the playback cameras into connection events, and turns a monitor
 * notification, which names only a vendor and product id, into a report about one concrete device.
 * A device-interface name goes through parseUsbDevicePath to reportChange, which rescans and
 * compares the new listing with the kept one. devices_ and callback_ are shared between the
 * monitor's handler and callers, so both are used under mutex_. The free functions at the end
 * parse interface names and format system errors, and need no instance.
 */
#include "ui/capture/UsbDevices.h"

#include "core/Tlog.h"
#include "platform/SystemErrors.h"
#include "sensors/SensorUID.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A record whose descriptor could not be read still yields an event, but with no ids or path
// filled in.
DeviceConnectionEvent describeDevice(const platform::UsbDeviceRecord& record)
{
    DeviceConnectionEvent event;
    event.connected = 1;
    if (!record.descriptorRead) {
        Tlog::verboseLine() << "USB device without a readable descriptor skipped" << std::endl;
        return event;
    }
    event.vendorId = record.vendorId;
    event.productId = record.productId;
    event.devicePath = usbPseudoDevicePath(record.vendorId, record.productId, record.busNumber, record.portNumber,
                                           record.deviceAddress);
    return event;
}

bool systemLister(std::vector<platform::UsbDeviceRecord>& out) { return platform::listUsbDevices(out); }

DeviceConnectionEvent describePlaybackCamera(const cameraDrivers::SensorDescription& camera, int index)
{
    DeviceConnectionEvent event;
    event.connected = 1;
    usbIdsForSensorUid(camera.sensorUID, event.vendorId, event.productId);
    event.devicePath = "_PLAYBACK_" + std::to_string(index);
    event.serial = camera.serial;
    return event;
}

} // namespace

UsbDevices& UsbDevices::instance()
{
    // Built on the first call; its destructor runs at process exit and stops the monitor.
    static UsbDevices devices(systemLister, systemPlaybackCameras);
    return devices;
}

UsbDevices::UsbDevices(Lister lister, PlaybackLister playback)
    : lister_(std::move(lister)), playback_(std::move(playback))
{
}

std::vector<cameraDrivers::SensorDescription> systemPlaybackCameras()
{
    cameraDrivers::CameraDriverContext* context = cameraDrivers::driverContextFor("Realsense", "");
    context->detectSensor(std::string()); // a fresh query fills the list
    return context->availableSensors();
}

UsbDevices::~UsbDevices()
{
    // The monitor's handler captures this and reaches the mutex, the kept listing and the
    // callback, so it has to be stopped before those members are destroyed.
    monitor_.stop();
}

bool UsbDevices::startNotifications()
{
    if (monitor_.running())
        return false;
    std::string error;
    if (!context_.open(&error)) {
        std::printf("failed to initialise libusb: %s\n", error.c_str());
        return false;
    }
    if (!monitor_.start([this](const std::string& name, bool arrived) { onDeviceInterfaceChange(name, arrived); },
                        &error)) {
        Tlog::verboseLine() << "USB device notifications unavailable: " << error << std::endl;
        return false;
    }
    return true;
}

// The caller must hold mutex_, which is not recursive. Both listers run under that lock, so
// neither may call back into rescan, setCallback or hasCallback on this object.
bool UsbDevices::rescanLocked(std::vector<DeviceConnectionEvent>& out)
{
    out.clear();
    devices_.clear();
    std::vector<platform::UsbDeviceRecord> records;
    const bool listed = lister_(records);
    for (const auto& record : records)
        out.push_back(describeDevice(record));
    // Playback cameras do not depend on the bus: they are listed even when
    // the USB listing fails.
    if (playback_) {
        // The index advances for skipped cameras too, so the path number is the position in the
        // playback list. With three cameras of which the second has no USB ids, the paths are
        // _PLAYBACK_0 and _PLAYBACK_2.
        int index = 0;
        for (const auto& camera : playback_()) {
            DeviceConnectionEvent event = describePlaybackCamera(camera, index++);
            if (event.vendorId == 0) {
                Tlog::verboseLine() << "Playback camera of model " << camera.sensorUID << " has no USB ids; skipped"
                                    << std::endl;
                continue;
            }
            out.push_back(event);
        }
    }
    if (!listed)
        return false;
    // The kept listing includes the playback cameras, so later comparisons see the same kind of
    // list on both sides.
    devices_ = out;
    return true;
}

bool UsbDevices::rescan(std::vector<DeviceConnectionEvent>& out)
{
    std::lock_guard lock(mutex_);
    return rescanLocked(out);
}

// The ids alone cannot tell two identical devices apart, so the listings decide. If one camera of
// these ids was listed before and two are listed now, an arrival searches the new listing and
// picks the entry for which no earlier entry is the sameDevice. For a removal the two lists swap
// roles.
void UsbDevices::reportChange(int vendorId, int productId, bool arrived)
{
    DeviceConnectionEvent found;
    bool haveOne = false;
    Callback callback;
    {
        std::lock_guard lock(mutex_);
        // Copied before the rescan, because rescanLocked clears and replaces devices_.
        const std::vector<DeviceConnectionEvent> previous = devices_;
        std::vector<DeviceConnectionEvent> current;
        // A listing that failed says nothing about which device changed; it
        // must not read as every known device having left.
        const bool listed = rescanLocked(current);
        // Arrival: the first entry now listed that was not there before;
        // removal: the first entry listed before that is gone now.
        const auto& searched = arrived ? current : previous;
        const auto& other = arrived ? previous : current;
        for (const auto& entry : listed ? searched : std::vector<DeviceConnectionEvent>{}) {
            if (entry.vendorId != vendorId || entry.productId != productId)
                continue;
            bool present = false;
            for (const auto& o : other)
                present = present || entry.sameDevice(o);
            if (!present) {
                found = entry;
                haveOne = true;
                break;
            }
        }
        // Copied under the lock and called after it is released, so the callback can itself call
        // rescan or setCallback without deadlocking.
        callback = callback_;
    }
    if (!haveOne || found.vendorId == 0 || found.productId == 0) {
        Tlog::line() << "USB device change not identified: " << vendorId << ":" << productId << " --> "
                     << (arrived ? 1 : 0) << " (no matching device in the listing)" << std::endl;
        return;
    }
    // A removed device's entry comes from the earlier listing, where it was marked connected; the
    // flag is set here to match the change.
    found.connected = arrived ? 1 : 0;
    if (callback)
        callback(found); // a change before a callback is installed is dropped
}

void UsbDevices::onDeviceInterfaceChange(const std::string& name, bool arrived)
{
    int vendorId = 0, productId = 0;
    std::string rest;
    // Names of single interfaces of a composite device, where "&" follows the product digits, are
    // rejected, so they do not start a rescan of their own.
    if (parseUsbDevicePath(name.c_str(), &vendorId, &productId, &rest, true))
        reportChange(vendorId, productId, arrived);
}

void UsbDevices::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

bool UsbDevices::hasCallback()
{
    std::lock_guard lock(mutex_);
    return static_cast<bool>(callback_);
}

// Example: "USB#VID_1234&PID_00AB#7" gives vendor 0x1234 (4660), product 0x00AB (171) and the rest
// "VID_1234&PID_00AB#7". The markers are matched in upper case. Each output pointer may be null,
// and on a false return none of the outputs has been written.
bool parseUsbDevicePath(const char* path, int* vendorId, int* productId, std::string* rest, bool requireDeviceNode)
{
    if (!path)
        return false;
    const std::string text(path);
    const size_t usb = text.find("USB#");
    if (text.size() < 4 || usb == std::string::npos)
        return false;
    const size_t vid = text.find("VID_");
    const size_t pid = text.find("PID_");
    if (vid == std::string::npos || pid == std::string::npos)
        return false;
    const std::string vendorText = text.substr(vid + 4, 4);
    const std::string productText = text.substr(pid + 4, 4);
    if (requireDeviceNode) {
        // In the example above the product marker starts at 13, so the character checked is at 13
        // + 4 + 4 = 21. A name that ends within or right after the digits fails the check.
        const size_t after = pid + 4 + productText.size();
        if (productText.size() < 4 || after >= text.size() || text[after] != '#')
            return false;
    }
    if (rest)
        *rest = text.substr(usb + 4);
    if (vendorId)
        *vendorId = static_cast<int>(std::strtol(vendorText.c_str(), nullptr, 16));
    if (productId)
        *productId = static_cast<int>(std::strtol(productText.c_str(), nullptr, 16));
    return true;
}

QString formatLastError(QString what)
{
    // Read first, since the string conversions below may make system calls that replace the
    // thread's last error.
    const int code = platform::lastErrorCode();
    return QString::asprintf("%s failed with error %d: %s", what.toUtf8().constData(), code,
                             platform::errorMessage(code).c_str());
}
