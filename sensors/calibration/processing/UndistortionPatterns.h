#pragma once

#include <vector>

#include "sensors/calibration/CalibrationInputRecord.h"
#include "sensors/calibration/DepthCorrectionData.h"
#include "sensors/calibration/DepthUndistortionData.h"

class BasicCameraHelper;
class BufferAllocator;
class CameraHelperCache;
struct DepthCorrectionSteps;

// Brings a recorded calibration frame into the state the depth correction
// would give it: the camera gets the corrected focal lengths and principal
// point (a helper from `cameras` when it holds one), the depth images are
// corrected, and every used plane is carried through the correction and
// re-estimated from the corrected depth.
void correctRecordedFrame(CalibrationInputRecord& record, const DepthCorrectionParams& params,
                          DepthUndistortionData* patterns, CameraHelperCache* cameras);

// The plane as the corrected camera and depth see it: rendered through the
// previous camera at level 5, corrected, and fitted again by least squares;
// kept as it was when no point remains, and oriented like before.
void transferPlaneThroughCorrection(const BasicCameraHelper& previous, const BasicCameraHelper& corrected,
                                    DepthUndistortionData* patterns, const DepthCorrectionParams& params,
                                    const DepthCorrectionSteps& steps, BufferAllocator* allocator,
                                    CalibrationInputRecord::Plane& plane);

// Re-estimates plane slot `slot` from the record's depth image; true on success.
bool refitRecordPlane(CalibrationInputRecord& record, int slot, BufferAllocator* allocator);

// The undistortion patterns of a calibration from its recorded input: per
// taking-part record (kind 0, second flag set) the depth error against its
// plane, hole-filled, smoothed and reduced to 1/16 of the calibration
// camera's size relative to the distance; sorted by distance and closed by an
// all-zero sentinel at 2.5 times the farthest distance; for sensors whose
// pattern moves with distance, the shift between neighbouring patterns. The
// records' work images receive the error maps. Internal errors: no
// taking-part record with a camera, a recorded depth image under half the
// camera size, patterns of unequal size.
// Columns (or rows, for a vertical baseline) of a pattern that a disparity
// of `disparity` pattern pixels pushes out of view, as (left, right, top,
// bottom): trunc(1 - e) on the low side for a negative disparity, trunc(e + 1)
// on the high side for a positive one.
struct PatternMargins {
    int left = 0, right = 0, top = 0, bottom = 0;
    friend bool operator==(const PatternMargins&, const PatternMargins&) = default;
};
PatternMargins patternMargins(double disparity, bool verticalBaseline);

void computeUndistortionPatterns(DepthUndistortionData& patterns, std::vector<CalibrationInputRecord>& records,
                                 const DepthCorrectionParams& params);
