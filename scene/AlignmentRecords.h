#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <TooN/TooN.h>
#include <TooN/sim3.h>

#include "imaging/ImageRef.h"
#include "scene/tags/TagObservation.h"

class BasicCamera;
class Quince;
class MestimatorSettings;

// Plain records that alignment, relocalisation, the backup tracker and the
// optimisation terms pass their settings and sums through. Each key frame
// carries a TrackerState; every field starts at a defined value so that a
// record never carries stale memory into a later alignment.

// Five floats in order: score, weight, mean depth and two more.
struct KeyFrameScore {
    float score = 99999.9f;
    float weight = 1.0f;
    float meanDepth = 0.0f;
    float extra0 = 0.0f;
    float extra1 = 0.0f;
    bool operator==(const KeyFrameScore&) const = default;
};

struct DepthPreprocessingParams {
    float firstFactor = 0.125f;
    float secondFactor = 0.086430423f;
    void* firstBuffer = nullptr;
    void* secondBuffer = nullptr;
    float thirdFactor = 0.79f;
    float fourthFactor = 0.14f;
    int count = 0;
};
void initDepthPreprocessingParams(DepthPreprocessingParams& params, void* firstBuffer, void* secondBuffer, int count);

struct AlignmentAccumulator {
    std::array<double, 7> sumsA{};
    std::array<double, 7> sumsB{};
    std::array<double, 28> hessianA{};
    std::array<double, 28> hessianB{};
    std::int64_t count = 0;
    void* first = nullptr;
    void* second = nullptr;
};
void initAlignmentAccumulator(AlignmentAccumulator& accumulator, void* first, void* second);

struct AlignmentStatistics {
    std::uint16_t code = 0;
    std::array<float, 3> ratios{1.0f, 1.0f, 1.0f};
    int count0 = 0;
    bool flag0 = false;
    std::int64_t stamp0 = 0;
    int count1 = 0;
    bool flag1 = false;
    std::array<float, 2> ratios2{1.0f, 1.0f};
    int count2 = 0;
    float ratio3 = 1.0f;
    std::array<float, 4> distances{1000.0f, 1000.0f, 1000.0f, 1000.0f};
    bool flag2 = true;
    std::int64_t stamp1 = 0;
    int count3 = 0;
};
void initAlignmentStatistics(AlignmentStatistics& statistics);

// The alignment state of one key frame, used when tracking resumes there.
// The trailing block is filled by the tracker before first use; it starts
// zeroed here rather than undefined.
struct TrackerState {
    TrackerState();
    AlignmentAccumulator accumulator;
    AlignmentStatistics statistics;
    TooN::SIM3<double> poseA;
    TooN::SIM3<double> poseB;
    std::array<std::uint8_t, 64> trackerBlock{};
};

// The settings every alignment job copies. The M-estimator settings are the
// process-wide defaults that the tracking layer installs (see
// scene/TrackingHooks.h); without them construction fails.
struct AlignmentConfiguration {
    AlignmentConfiguration(std::uint8_t firstSmall, std::uint8_t secondSmall, void* firstBuffer, void* secondBuffer,
                           void* thirdBuffer, int secondCount, int preprocessingCount, int firstCount);

    DepthPreprocessingParams preprocessing;
    const MestimatorSettings* mestimator = nullptr;
    int one = 1;
    void* thirdBuffer = nullptr;
    int firstSmall = 0;
    int secondSmall = 0;
    int firstCount = 0;
    int secondCount = 0;
    bool flag0 = false;
    float limit = -1.0f;
    std::array<bool, 4> flags4{false, false, true, true};
    std::array<bool, 2> flags2{false, false};
    int result0 = 0;
    std::int64_t result1 = 0;
    bool result2 = false;
    bool result3 = false;
    std::int64_t result4 = 0;
    bool result5 = false;
    std::int64_t result6 = 0;
    bool result7 = false;
    bool result8 = false;
    int result9 = 0;
    std::int64_t value20 = 20;
    int result10 = 0;
    bool result11 = false;
    bool result12 = false;
    std::array<float, 4> thresholds{-1.0f, -1.0f, -1.0f, -1.0f};
    void* resultPointer = nullptr;
    bool flagTrue = true;
    int largeCount = 99999999;
    int index = -1;
    bool flagLast = false;
};

void initTagObservation(TagObservation& observation);
