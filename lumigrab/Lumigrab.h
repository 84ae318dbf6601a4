#pragma once

// The tablet camera library: lists built-in cameras and their resolutions,
// runs a small live preview and takes JPEG photographs. Its surface is
// thirteen C-linkage functions that pass standard-library objects, so the
// library and its callers must be built with the same compiler and standard
// library. Failures come back as boolean results, empty lists and the
// process-wide last-error text; no exception crosses these functions.
// Completion function objects run on the library's worker thread, never
// inside the call that received them; the frame function object runs on the
// frame-reader thread with a buffer valid only during the call.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(LUMIGRAB_BUILDING_SHARED)
#define LUMIGRAB_EXPORT __attribute__((visibility("default")))
#else
#define LUMIGRAB_EXPORT
#endif

// One capture device.
struct LumiqDeviceEntry {
    std::wstring name;      // display name
    std::wstring groupName; // display name of the source group it was found in
    std::wstring deviceId;  // device interface path; unique within one list
    int vendorId = 0;       // USB ids read from deviceId, 0 when absent
    int productId = 0;
    int panel = 0; // 1 front, 2 back, 3 top, 4 bottom, 5 left, 6 right, 0 unknown
};

namespace Lumigrab {
struct LumiqResolution {
    uint32_t width = 0;
    uint32_t height = 0;
};
} // namespace Lumigrab

extern "C" {
LUMIGRAB_EXPORT void Initialize(bool sortAscending, const std::function<void(bool)>& done);
LUMIGRAB_EXPORT bool GetDeviceList(std::vector<LumiqDeviceEntry>* devices);
LUMIGRAB_EXPORT void GetResolutionList(int deviceIndex,
                                       const std::function<void(std::vector<Lumigrab::LumiqResolution>)>& done);
LUMIGRAB_EXPORT void StartPreview(int deviceIndex, int resolutionIndex, const std::function<void(bool)>& done);
LUMIGRAB_EXPORT void ChangeResolution(int resolutionIndex, const std::function<void(bool)>& done);
LUMIGRAB_EXPORT int GetPreviewWidth();
LUMIGRAB_EXPORT int GetPreviewHeight();
LUMIGRAB_EXPORT void InstallPreviewFrameCallback(const std::function<void(unsigned char*, long, long, long)>& onFrame);
LUMIGRAB_EXPORT void InstallTakePhotoCallback(const std::function<void(bool, std::wstring)>& onPhoto);
LUMIGRAB_EXPORT void TakePhoto(std::wstring folder, std::wstring fileName, bool replaceExisting);
LUMIGRAB_EXPORT void RemoveAllCallback();
LUMIGRAB_EXPORT void DeInitCamera();
LUMIGRAB_EXPORT const wchar_t* GetLastErrorMsg();
}
