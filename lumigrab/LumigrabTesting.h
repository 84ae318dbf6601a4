#pragma once

// Seams of the tablet camera library for its own tests; not exported from the
// shared library.

#include "lumigrab/Lumigrab.h"
#include "platform/VideoCapture.h"

#include <string>
#include <vector>

namespace lumigrab::testing {

// Replaces the capture platform (nullptr: back to V4L2) and resets the
// library's process-wide state to that of a freshly loaded library.
void resetLibrary(platform::VideoCaptureSystem* system);
// How long a start drops frames so that exposure can settle (1000 ms).
void setSettleMilliseconds(int ms);
int requestedResolution();
int previewResolution();

// Pure parts of discovery, exposed for direct tests.
void parseUsbIdentifiers(const std::wstring& deviceId, int& vendorId, int& productId);
int choosePreviewResolution(const std::vector<Lumigrab::LumiqResolution>& list, int requested);

} // namespace lumigrab::testing
