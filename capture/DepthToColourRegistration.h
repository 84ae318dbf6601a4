#pragma once

#include <cstdint>

#include "drivers/CalibrationParameters.h"
#include "imaging/Image.h"
#include "imaging/ImageRef.h"
#include "imaging/kernels/DepthRegistration.h"
#include "sensors/Aff3.h"

class BufferAllocator;
class ThreadPool;
struct FrameMetadata;
namespace sensors {
class ImuHistory;
}

// Report lines of the registration set-up.
namespace depth_registration_lines {
inline constexpr int kCameraTooSmall = 1902;
inline constexpr int kOctaveCameraTooSmall = 1871;
inline constexpr int kNoImuHistory = 2033;
inline constexpr int kWorkNotOfRayMapSize = 1958;
inline constexpr int kStreamTimestamp = 1611;
} // namespace depth_registration_lines

// The registration set-up of one target (colour) camera and one depth camera
// at the working octave: the derived intrinsics and the ray maps that the
// projection reads. Built once and cached by the processor for as long as the
// cameras, the output width and the raw depth size stay what it was made for.
class CameraParametersManager {
public:
    // Both cameras at least 10 x 10 pixels (internal error otherwise).
    CameraParametersManager(const cameraDrivers::CalibrationParameters& target,
                            const cameraDrivers::CalibrationParameters& depth, bool scaleByHeight, int size,
                            bool buildMatchedRayMap, bool buildDepthRayMap);

    cameraDrivers::CalibrationParameters mTarget;
    cameraDrivers::CalibrationParameters mDepthCamera;
    cameraDrivers::CalibrationParameters mTargetAtOutput;
    cameraDrivers::CalibrationParameters mUndistortedMatched;
    cameraDrivers::CalibrationParameters mMatchedDepthCamera;
    CVD::Image<RayMapPixel> mDepthRays;
    CVD::Image<RayMapPixel> mMirroredDepthRays;
    CVD::Image<RayMapPixel> mMatchedRays;
    bool mScaleByHeight = false;

    // What the set-up was made for: the target and depth camera before the
    // octave, the output width and the raw depth size, and the octave it
    // reduces the depth by. A frame that differs in any needs a new set-up.
    struct Key {
        cameraDrivers::CalibrationParameters target;
        cameraDrivers::CalibrationParameters depth;
        int outputWidth = 0;
        CVD::ImageRef rawDepthSize;
    };
    Key mKey;
    int mOctave = 0;

    bool madeFor(const Key& key) const;
};

// Octaves by which the depth image is halved (negative: doubled) to come
// close to the target's pixel density at outputWidth: trunc(log2(depth
// width / matched width)). Both cameras at least 10 x 10 (internal error).
int registrationOctaveOffset(const cameraDrivers::CalibrationParameters& target,
                             const cameraDrivers::CalibrationParameters& depth, int outputWidth);

// The distortion-free fit of a camera (fx, fy, cx, cy refitted, k and p 0)
// when it has distortion: the model-based fit for target cameras, the
// corner fit for depth cameras.
cameraDrivers::CalibrationParameters distortionFreeFit(const cameraDrivers::CalibrationParameters& camera,
                                                       bool targetCamera);

// A depth frame whose columns were exposed one after another over
// scanDuration: every column is moved by the device rotation at its time
// relative to mid-scan, then projected. A null history is an internal
// error; false (out untouched) when the history cannot cover the scan.
bool registerScannedDepthToTarget(const CVD::SubImage<unsigned short>& depth, const CVD::SubImage<RayMapPixel>& rays,
                                  CVD::SubImage<unsigned short>& out,
                                  const cameraDrivers::CalibrationParameters& camera, const Aff3<double>& transform,
                                  const Aff3<double>& imuToDepth, std::int64_t depthTimestamp, float leadFactor,
                                  int scanDuration, BufferAllocator* allocator, sensors::ImuHistory* imuHistory,
                                  unsigned char parts, ThreadPool* pool);

// The timestamp of stream type 2 ... 5 in frame metadata; others are an
// internal error.
std::int64_t streamTimestamp(const FrameMetadata& metadata, int streamType);

// The rotation a gyro history reports at a time, row-major; false (out
// untouched) when the history cannot answer.
bool rotationAtTime(sensors::ImuHistory& history, std::int64_t time, TooN::Matrix<3, 3, double>& out);
