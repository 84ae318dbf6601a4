#pragma once

// The built-in cameras of a tablet, listed through the tablet camera library
// and described as arrived devices for the sensor connection model.

#include "lumigrab/Lumigrab.h"
#include "ui/capture/DeviceConnectionEvent.h"

#include <QSize>
#include <QString>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

// The library functions the scan calls; systemTabletCameraLibrary() binds the
// real library, tests bind scripted ones.
struct TabletCameraLibrary {
    std::function<void(bool, const std::function<void(bool)>&)> initialize;
    std::function<bool(std::vector<LumiqDeviceEntry>*)> getDeviceList;
    std::function<const wchar_t*()> getLastErrorMsg;
};
const TabletCameraLibrary& systemTabletCameraLibrary();

// Clears out (and names), initialises the library and waits for it, then
// appends one event per built-in camera: path "_INT_CAM_<n>" (with
// "_VID_<v>_PID_<p>" when the ids are known), the pseudo ids of a 2-D camera
// and the FNV-1a hash of the name as serial. Cameras of depth sensors that are
// listed through USB are skipped. False when the library cannot start, or when
// the cameras cannot be listed through it (useLibrary false).
bool scanForTabletIntegratedCameras(std::vector<DeviceConnectionEvent>& out, std::vector<std::wstring>* names,
                                    bool useLibrary = true,
                                    const TabletCameraLibrary& library = systemTabletCameraLibrary());

// The position in the library's resolution list of a "width,height" text;
// 0 when the text does not parse or names no listed size.
int lumiqResolutionIndex(const QString& resolutionString, const QVariantList& resolutions);
