#pragma once

#include <TooN/TooN.h>

#include "imaging/SubImage.h"
#include "sensors/calibration/DepthCorrectionData.h"
#include "sensors/calibration/DepthUndistortionData.h"

class BufferAllocator;
class ThreadPool;

// Depth correction with the 2020 parameters: the undistortion map, a tilt of
// the depth plane, a scale that may change between near (1000 mm) and far
// (3000 mm) range, and a Z offset. Depth in millimetres; below 10 is no depth.

// Which steps a correction applies. Both callers set all six.
struct DepthCorrectionSteps {
    bool applyScale = true;
    bool applyZOffset = true;
    bool applyTilt = true;
    // Carried for the calibration computation; the correction does not read them.
    bool applyFocalLengthFactors = true;
    bool applyOcShift = true;
    bool applyScaleBlend = true;
};

// The numbers one correction runs with, single precision, neutral where the
// step is switched off.
struct DepthCorrectionFactors {
    float tiltX = 0.0f;
    float tiltY = 0.0f;
    float scale = 1.0f;     // S, from 3000 mm on
    float scaleNear = 1.0f; // Snear, up to 1000 mm
    float zOffset = 0.0f;   // millimetres
    float farDepth = 3000.0f;
    float nearDepth = 1000.0f;

    static DepthCorrectionFactors from(const DepthCorrectionParams& params, const DepthCorrectionSteps& steps);
    bool hasTilt() const;
    // (1 - c) Snear + c S with c = clamp((v - near) / (far - near), 0, 1).
    float blendedScale(float depth) const
    {
        const float c = (depth - nearDepth) / (farDepth - nearDepth);
        const float limited = c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
        return (1.0f - limited) * scaleNear + limited * scale;
    }
};

using UnprojectionMapView = CVD::SubImage<TooN::Vector<2, float>>;

// The 16-bit correction in one pass per pixel. Input and output must have the
// same size and may be one image; the unprojection map is the depth camera's
// at the input's size. The set, when given and not empty, is prepared for the
// map size (it changes). Always true.
bool applyDepthCorrection2020(const DepthCorrectionParams& params, const CVD::SubImage<unsigned short>& input,
                              const UnprojectionMapView& unprojection, const DepthCorrectionSteps& steps,
                              DepthUndistortionData* patterns, BufferAllocator* allocator,
                              CVD::SubImage<unsigned short>& output, unsigned char stripes, ThreadPool* pool);

// The 16-bit kernels: output = trunc(clamp(F n_z (v + m) T + Z + 0.5, 0, 65535))
// for v >= 10, else 0; a result that is not finite gives 0.
// With the map m = map(x >> shift, (row + rowOffset) >> shift) and F the
// blended scale when Snear != 1, else S; the map must cover the image at
// 2^shift.
void correctDepthWithMap(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                         const CVD::SubImage<float>& map, int shift, const DepthCorrectionFactors& factors,
                         CVD::SubImage<unsigned short>& output, int rowOffset, unsigned char stripes,
                         ThreadPool* pool);
// m = 0, F = the blended scale.
void correctDepthBlended(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                         const DepthCorrectionFactors& factors, CVD::SubImage<unsigned short>& output,
                         unsigned char stripes, ThreadPool* pool);
// m = 0, F = S.
void correctDepthLinear(const CVD::SubImage<unsigned short>& input, const UnprojectionMapView& unprojection,
                        const DepthCorrectionFactors& factors, CVD::SubImage<unsigned short>& output,
                        unsigned char stripes, ThreadPool* pool);

// The float steps, in place. Tilt: depth >= 10 becomes n_z D T, then every
// pixel is clamped to [0, 65535]. Blend: depth >= 10 becomes R(D) D.
void correctDepthTilt(CVD::SubImage<float>& depth, const UnprojectionMapView& unprojection,
                      const DepthCorrectionFactors& factors);
void blendDepthScale(CVD::SubImage<float>& depth, const DepthCorrectionFactors& factors);
// trunc(clamp(D, 0, 65535) + 0.5); NaN gives 0. Sizes must agree.
void convertDepthToU16(const CVD::SubImage<float>& depth, CVD::SubImage<unsigned short>& output);
