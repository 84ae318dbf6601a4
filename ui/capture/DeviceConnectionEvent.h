#pragma once

#include <string>

// One device that arrived (or is present) or left, as USB discovery and the
// built-in camera scan report it to the sensor connection model.
struct DeviceConnectionEvent {
    int connected = 0;  // 1 arrived or present, 0 left
    int vendorId = 0;   // USB ids; -42 for a built-in tablet camera
    int productId = 0;
    std::string devicePath; // "_USB_PSEUDO_ID_..." or "_INT_CAM_..." form
    std::string serial;
    std::string contextLocation;
    std::string displayName; // UTF-8

    // Whether other is the device this event looks for. A built-in camera
    // whose path carries its USB ids ("_INT_CAM_n_VID_v_PID_p") matches by
    // those ids alone, since its index n depends on the scan; every other
    // device matches by ids and then by path or by a shared non-empty serial.
    bool sameDevice(const DeviceConnectionEvent& other) const;
};

// The path of a USB device: "_USB_PSEUDO_ID_" + vendor, product, bus, port
// and address in decimal, joined by "_".
std::string usbPseudoDevicePath(int vendorId, int productId, int bus, int port, int address);

// Whether path names a built-in camera with known USB ids; if so, writes the
// decimal ids that follow "_VID_" and "_PID_".
bool parseIntegratedCameraPath(const std::string& path, int& vendorId, int& productId);
