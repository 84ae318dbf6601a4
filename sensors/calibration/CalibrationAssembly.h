#pragma once

#include <string>
#include <utility>

#include "imaging/ImageRef.h"

struct CameraIntrinsics;

// The working size at which driver intrinsics are stored, by aspect ratio:
// 848 x 480 -> 424 x 240; square -> 288 x 288; 4:3 -> 320 x 240; 16:9 ->
// 384 x 216; 3:2 -> 336 x 224; 16:10 -> 384 x 240 (the reference size; a
// component is stored at twice its width). Sides of 50 or less and other
// ratios are an internal error.
std::pair<int, int> calibrationReferenceSize(int width, int height);

// How well a calibration file made for `fileUid` suits the sensor
// `sensorUid`: 2 the same model, 1 the same family (PrimeSense 0 ... 2 or
// RealSense 15 ... 21), 0 not at all (also for negative codes). When forced,
// or for a PrimeSense code on either side, a non-empty serial must occur in a
// non-empty file name, else 0.
int calibrationMatchLevel(int sensorUid, int fileUid, const std::string& serial, const std::string& fileName,
                          bool forceSerialCheck);

// Whether the camera models can be built for these intrinsics and size
// without their fixed-point and table arithmetic leaving its range or their
// maps growing beyond reason: sides 1 to 4096, finite values, focal lengths
// 1 to 30000, principal point within +-30000, radial terms within +-10 and
// tangential terms within +-1. Files are outside input; a camera beyond this
// is refused rather than built.
bool isPlausibleCamera(const CameraIntrinsics& intrinsics, CVD::ImageRef size);
