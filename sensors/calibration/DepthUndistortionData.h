#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Image.h"

class BufferAllocator;
class ThreadPool;

// The "Depth Undistortion (2020)" component of a calibration: maps of the
// sensor's relative depth error, one per calibration distance. Reached as
// HVCalibration::DepthUndistortionData.
struct DepthUndistortionData {
    struct Pattern {
        // Depth error divided by distance, at pattern resolution; shared, not
        // duplicated, between copies.
        CVD::Image<double> relativeError;
        double distance = 0.0; // mm, along the optical axis
        // Set when the set is prepared for an image size.
        float disparity = 0.0f;
        float inverseDisparityStep = 0.0f;
        std::array<float, 2> adjustedShift{};
        float stackRow = 0.0f;
        // Measured sub-pixel shift to the next pattern; (0, 0) when not measured.
        std::array<float, 2> shift{};
        // Index of the calibration input record the pattern came from.
        std::int64_t sourceIndex = 0;
    };

    // Sorted by increasing distance; when not empty the last one is an
    // all-zero sentinel.
    std::vector<Pattern> patterns;
    double baseline = 0.0;    // mm, signed
    double focalLength = 0.0; // pixels at calibrationWidth
    bool verticalBaseline = false;
    std::int32_t calibrationWidth = 0;
    std::int32_t calibrationHeight = 0;
    // Per 8 mm of distance, the lower pattern of the bracketing pair.
    std::vector<std::int32_t> distanceIndex;
    CVD::Image<float> stackedPatterns;

    std::size_t patternCount() const { return patterns.size(); }
    // Appends a copy that shares the pattern's error map.
    void append(const Pattern& pattern) { patterns.push_back(pattern); }

    // Fills the per-size fields (disparities, steps, adjusted shifts, stack
    // rows, the float stack and the distance index) for images of `size`.
    // Called before every use: the set belongs to one correcting thread.
    void prepare(CVD::ImageRef size);

    // Writes the undistorted depth of `input` into `output` (same size; may
    // be the same image). Without patterns the input is copied with a
    // warning. Images of 50000 pixels or more get their map at half size.
    void undistort(const CVD::SubImage<float>& input, CVD::SubImage<float>& output, BufferAllocator* allocator,
                   unsigned char stripes, ThreadPool* pool);
};
