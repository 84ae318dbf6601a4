#pragma once

#include "imaging/SubImage.h"

class HVCalibration;
class ThreadPool;

// Corrects one depth frame (millimetres, 0 = no depth) with the calibration,
// at the capture stage given (false: raw depth before registration, true:
// after post-grab processing). Nothing happens when the stage is not the
// calibration's. The 2020 correction runs when the calibration holds 2020
// data and its correction is enabled; otherwise the old-style maps, followed
// by border masking. Input and output must have the same size and may be one
// image. Runs in up to `stripes` stripes on `pool`, which the calling thread
// must own. Failures throw before any output pixel is written. Changes the
// calibration's working state (sorted entries, working maps, the correction
// camera): one calibration must not be corrected on two threads at once.
void applyDepthCorrectionToFrame(HVCalibration& calibration, const CVD::SubImage<unsigned short>& input,
                                 CVD::SubImage<unsigned short>& output, bool stage, unsigned char stripes,
                                 ThreadPool* pool);

// The old-style correction: one to three maps measured at reference depths,
// interpolated per pixel by depth.
class TarnDepthCorrection {
public:
    using DepthView = CVD::SubImage<unsigned short>;
    using MapView = CVD::SubImage<float>;

    // Sorts the entries when needed, prepares their working maps for the
    // input size, corrects with the (at most three) deepest entries and masks
    // the borders. Without entries, or when the first entry is made for the
    // other stage, the input is copied and masked.
    static void applyDepthCorrection(HVCalibration& calibration, const DepthView& input, DepthView& output,
                                     bool stage, unsigned char stripes, ThreadPool* pool);

    // Index 0 is the entry with the largest reference depth; B is entry 0's
    // baseline. The stored value is trunc(clamp(D B / (B - c D) + 0.5, 0,
    // 65535)); a result that is not finite gives 0.
    static void correctWithOneMap(const MapView& map0, float referenceDepth0, float baseline, const DepthView& input,
                                  DepthView& output, unsigned char stripes, ThreadPool* pool);
    static void correctWithTwoMaps(const MapView& map1, const MapView& map0, float referenceDepth1,
                                   float referenceDepth0, float baseline, const DepthView& input, DepthView& output,
                                   unsigned char stripes, ThreadPool* pool);
    static void correctWithThreeMaps(const MapView& map2, const MapView& map1, const MapView& map0,
                                     float referenceDepth2, float referenceDepth1, float referenceDepth0,
                                     float baseline, const DepthView& input, DepthView& output,
                                     unsigned char stripes, ThreadPool* pool);

    // Stand-ins for NEON builds, which this program never is: they log and fail.
    [[noreturn]] static void applyDepthCorrectionNEON();
    [[noreturn]] static void applyDepthCorrection2NEON();
    [[noreturn]] static void applyDepthCorrection3NEON();
};
