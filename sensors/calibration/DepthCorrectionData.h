#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "imaging/Image.h"
#include "imaging/SubImage.h"

#include <TooN/TooN.h>

class BufferAllocator;
class ThreadPool;
struct DepthCorrectionSteps;
struct DepthUndistortionData;

// One old-style depth-correction map ("Depth" component), measured at one
// reference depth.
struct OldStyleDepthCorrection {
    // The map as read from the file.
    CVD::Image<float> sourceMap;
    // sourceMap resampled to the current depth-image size, or sharing its
    // pixels when the sizes agree.
    CVD::Image<float> workingMap;
    // Read from the file and carried along; not interpreted by the calibration.
    std::uint32_t carriedValue1 = 0;
    float referenceDepth = 0.0f;
    std::uint32_t carriedValue2 = 0;
    std::uint32_t carriedValue3 = 0;
    float baseline = 0.0f;
    // The correction mode this entry belongs to.
    bool stage = true;
};

// The depth-correction parameters of 2020, ten numbers. Neutral values leave
// the depth unchanged.
struct DepthCorrectionParams {
    double scaleFactor = 1.0;
    double zOffset = 0.0;
    std::array<double, 2> tilt = {0.0, 0.0};
    std::array<double, 2> focalLengthFactors = {1.0, 1.0};
    std::array<double, 2> ocShift = {0.0, 0.0};
    double scaleFactorSR = 1.0;
    double pwFlFactor = 1.0;

    // The step-by-step correction of recorded calibration frames, on a float
    // copy of the input: undistortion, tilt, scale, Z offset, then rounding
    // to 16 bits. True when a step changed the image. Input, output and the
    // unprojection map must have one size; input and output may be one image.
    bool applyDepthCorrection2020Float(const CVD::SubImage<unsigned short>& input,
                                       const CVD::SubImage<TooN::Vector<2, float>>& unprojection,
                                       const DepthCorrectionSteps& steps, DepthUndistortionData* patterns,
                                       BufferAllocator* allocator, CVD::SubImage<unsigned short>& output,
                                       unsigned char stripes, ThreadPool* pool) const;

    // Compared bit for bit, so that -0 or a NaN counts as a change.
    bool isNeutral() const
    {
        const DepthCorrectionParams neutral;
        return sameBits(scaleFactor, neutral.scaleFactor) && sameBits(zOffset, neutral.zOffset) &&
               sameBits(tilt[0], neutral.tilt[0]) && sameBits(tilt[1], neutral.tilt[1]) &&
               sameBits(focalLengthFactors[0], neutral.focalLengthFactors[0]) &&
               sameBits(focalLengthFactors[1], neutral.focalLengthFactors[1]) &&
               sameBits(ocShift[0], neutral.ocShift[0]) && sameBits(ocShift[1], neutral.ocShift[1]) &&
               sameBits(scaleFactorSR, neutral.scaleFactorSR) && sameBits(pwFlFactor, neutral.pwFlFactor);
    }

private:
    static bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};
