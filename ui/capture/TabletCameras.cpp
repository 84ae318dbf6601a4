/*
 * Lists a tablet's built-in cameras as connection events and finds a stored resolution in a list.
 * The scan starts the camera library, waits for its answer, fetches the devices and drops those
 * that the USB ids identify as depth sensors. The rest become events with substitute USB ids, a
 * path made from their position and a serial made from their name.
 */
#include "ui/capture/TabletCameras.h"

#include "core/Fnv1a.h"
#include "core/Tlog.h"
#include "sensors/SensorUID.h"
#include "ui/capture/UsbDevices.h"

#include <QStringList>

#include <future>

const TabletCameraLibrary& systemTabletCameraLibrary()
{
    static const TabletCameraLibrary library{&Initialize, &GetDeviceList, &GetLastErrorMsg};
    return library;
}

bool scanForTabletIntegratedCameras(std::vector<DeviceConnectionEvent>& out, std::vector<std::wstring>* names,
                                    bool useLibrary, const TabletCameraLibrary& library)
{
    out.clear();
    if (names)
        names->clear();
    if (!useLibrary) {
        Tlog::line() << "Built-in cameras are listed only through the tablet camera library" << std::endl;
        return false;
    }
    // The library answers on its own worker, never inside the call, so this
    // thread may wait for it.
    std::promise<bool> initialised;
    library.initialize(true, [&initialised](bool ok) { initialised.set_value(ok); });
    // The callback refers to a promise on this stack frame, so the function must not return before
    // the answer has come. If the library never answers, this waits forever.
    if (!initialised.get_future().get())
        return false;

    std::vector<LumiqDeviceEntry> list;
    if (!library.getDeviceList(&list)) {
        Tlog::line() << "WinRT returned false! Error: " << QString::fromWCharArray(library.getLastErrorMsg()).toStdString()
                     << std::endl;
        // A failed listing is treated as no cameras and the scan still returns true; false means
        // the library was not used or did not initialise.
        list.clear();
    }
    int n = 0;
    for (const auto& entry : list) {
        const std::string name = QString::fromStdWString(entry.name).toStdString();
        const std::string identifier = QString::fromStdWString(entry.groupName).toStdString();
        int vendor = entry.vendorId, product = entry.productId;
        bool idsKnown = vendor != 0 || product != 0;
        // Only when both ids are 0 are they sought in the group name, read as a USB device path.
        if (!idsKnown) {
            std::string rest;
            idsKnown = parseUsbDevicePath(identifier.c_str(), &vendor, &product, &rest, false);
        }
        // For position 0 and ids 1234 and 5678 the path is "_INT_CAM_0_VID_1234_PID_5678", with
        // the ids in decimal. The counter moves on only for listed cameras, so skipped ones leave
        // no gap.
        std::string path = "_INT_CAM_" + std::to_string(n);
        if (idsKnown) {
            path += "_VID_" + std::to_string(vendor) + "_PID_" + std::to_string(product);
            if (sensorUidFromUsbIds(vendor, product, 0) >= 0) {
                Tlog::verboseLine() << "Camera: " << name << " belongs to a depth sensor listed through USB; skipped"
                                    << std::endl;
                continue;
            }
        }
        DeviceConnectionEvent event;
        event.connected = 1;
        // Every camera listed here gets the ids belonging to sensor uid 1001; its own ids, if
        // known, remain only in the path.
        pseudoUsbIdsForSensorUid(1001, event.vendorId, event.productId);
        event.devicePath = path;
        // Hashing the name alone keeps the serial the same when the camera's position in the list
        // changes.
        event.serial = std::to_string(fnv1a64(name));
        event.displayName = name;
        Tlog::verboseLine() << "Camera Name: " << name << std::endl;
        Tlog::verboseLine() << "Camera Driver: " << identifier << std::endl;
        out.push_back(event);
        if (names)
            names->push_back(entry.name);
        ++n;
    }
    return true;
}

// Falls back to 0, the first entry, for unusable text, no match or an empty list, so 0 does not
// prove a match and the caller must check for an empty list before indexing.
int lumiqResolutionIndex(const QString& resolutionString, const QVariantList& resolutions)
{
    if (resolutionString.isEmpty() || !resolutionString.contains(','))
        return 0;
    const QStringList parts = resolutionString.split(',');
    const int width = parts[0].toInt();
    const int height = parts[1].toInt();
    for (int i = 0; i < resolutions.size(); ++i) {
        const QSize size = resolutions[i].toSize();
        if (size.width() == width && size.height() == height)
            return i;
    }
    return 0;
}
